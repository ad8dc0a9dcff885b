/*
 * Keeps per-point figures for a track and assembles one table row from them on demand. Steps
 * between usable points come first, filled by rebuild or refreshed by update; accumulate then
 * derives running distance, speed and durations from them. row reads those arrays next to the
 * point's own values and hides the channels that the activity lacks. A missing figure is NaN in
 * the arrays, nullopt in a row and a null Value once read by key. The command rules at the end
 * hold no state and work only from an index and a count.
 */
#include "src/presentation/panes/TrackPointProxy.h"

#include "BRFramework/BRColors.h"
#include "src/core/model/Activity.h"

#include <cmath>
#include <limits>

namespace {

// NaN compares unequal even to itself, so a test for this marker has to go through std::isnan.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Only NaN becomes nullopt. A 0.0 stays a value, so the first usable point shows a distance of 0
// rather than nothing.
std::optional<double> someOrNone(double value)
{
    return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

// Needs both the activity's flag and the point's own reading; a reading on a point is dropped when
// the flag is off. The template lets readings of different numeric types end up as double.
template <typename T>
std::optional<double> channel(bool has, const std::optional<T>& value)
{
    return has && value ? std::optional<double>(double(*value)) : std::nullopt;
}

platform::Value numberOrNull(const std::optional<double>& value)
{
    return value ? platform::Value(*value) : platform::Value();
}

} // namespace

// The raw elevation flag alone decides altitude, and row uses that one flag for both altitudeRaw
// and altitude.
TrackPointChannels TrackPointChannels::ofActivity(const Activity& activity)
{
    TrackPointChannels c;
    c.altitude = activity.hasTrackFlag(TrackFlagRawElevation);
    c.heartrate = activity.hasTrackFlag(TrackFlagHeartrate);
    c.cadence = activity.hasTrackFlag(TrackFlagCadence);
    c.power = activity.hasTrackFlag(TrackFlagPower);
    c.distance = activity.hasTrackFlag(TrackFlagDistance);
    c.speed = activity.hasTrackFlag(TrackFlagSpeed);
    c.temperature = activity.hasTrackFlag(TrackFlagTemperature);
    c.verticalOscillation = activity.hasTrackFlag(TrackFlagVerticalOscillation);
    c.stanceTime = activity.hasTrackFlag(TrackFlagStanceTime);
    c.leftRightBalance = activity.hasTrackFlag(TrackFlagLeftRightBalance);
    return c;
}

// ---- a row ----------------------------------------------------------------------------------------

platform::Value TrackPointProxy::valueForKey(const QString& key) const
{
    if (key == QLatin1String("index")) return platform::Value(displayIndex());
    if (key == QLatin1String("timeStamp")) return timeStamp ? platform::Value(*timeStamp) : platform::Value();
    if (key == QLatin1String("isForcedStop")) return platform::Value(isForcedStop);
    if (key == QLatin1String("isSplitPoint")) return platform::Value(isSplitPoint);
    if (key == QLatin1String("isIgnored")) return platform::Value(isIgnored);
    if (key == QLatin1String("pointBackupAvailable")) return platform::Value(pointBackupAvailable);
    // The table holds addresses of this row's own fields, so it is built on each call and must not
    // become static. A numeric field left out of it reads as null by key.
    const std::pair<const char*, const std::optional<double>*> numbers[] = {
        {"latitude", &latitude},
        {"longitude", &longitude},
        {"altitudeRaw", &altitudeRaw},
        {"altitude", &altitude},
        {"heartrate", &heartrate},
        {"cadence", &cadence},
        {"power", &power},
        {"distance", &distance},
        {"speed", &speed},
        {"temperature", &temperature},
        {"verticalOscillation", &verticalOscillation},
        {"stanceTime", &stanceTime},
        {"leftRightBalance", &leftRightBalance},
        {"distanceFromStart", &distanceFromStart},
        {"distanceFromLastPoint", &distanceFromLastPoint},
        {"durationSinceStart", &durationSinceStart},
        {"durationSinceLastPoint", &durationSinceLastPoint},
        {"speedSinceLastPoint", &speedSinceLastPoint},
    };
    for (const auto& [name, value] : numbers)
        if (key == QLatin1String(name)) return numberOrNull(*value);
    // An unknown key gives the same null as an absent value, so a misspelt key goes unnoticed by
    // the caller.
    return {};
}

platform::Color TrackPointProxy::pointTextColor() const
{
    return pointBackupAvailable ? BRColors::redColor() : BRColors::labelColor();
}

const QStringList& TrackPointProxy::editableKeys()
{
    static const QStringList keys = {
        QStringLiteral("isIgnored"),        QStringLiteral("latitude"),    QStringLiteral("longitude"),
        QStringLiteral("altitudeRaw"),      QStringLiteral("altitude"),    QStringLiteral("heartrate"),
        QStringLiteral("cadence"),          QStringLiteral("power"),       QStringLiteral("distance"),
        QStringLiteral("speed"),            QStringLiteral("temperature"), QStringLiteral("verticalOscillation"),
        QStringLiteral("stanceTime"),       QStringLiteral("leftRightBalance"), QStringLiteral("isForcedStop"),
        QStringLiteral("isSplitPoint"),
    };
    return keys;
}

// Does not check that the key is editable: "latitude" becomes "coordinate.latitude", while "power"
// or an unknown name comes back unchanged.
QString TrackPointProxy::trackPointKeyPath(const QString& key)
{
    static const QStringList coordinateKeys = {QStringLiteral("isIgnored"), QStringLiteral("latitude"), QStringLiteral("longitude"),
                                               QStringLiteral("altitudeRaw"), QStringLiteral("altitude")};
    return coordinateKeys.contains(key) ? QStringLiteral("coordinate.%1").arg(key) : key;
}

// ---- the rows -------------------------------------------------------------------------------------

void TrackPointRows::clear()
{
    // Leaves m_channels as it was, so a later update with a non-empty track sees a different
    // length and rebuilds with the earlier channels.
    m_step.clear();
    m_fromStart.clear();
    m_speed.clear();
    m_sinceStart.clear();
    m_sinceLast.clear();
}

// Must give the same result as the pass in rebuild: NaN for an unusable point, 0 for the first
// usable one, else the distance from the nearest usable point before it. The index is not checked
// here; update filters it first.
double TrackPointRows::stepTo(std::span<const TrackPoint> track, int64_t index) const
{
    const TrackPoint& point = track[size_t(index)];
    if (!point.hasValidCoordinate()) return kNone;
    for (int64_t before = index - 1; before >= 0; --before)
        if (track[size_t(before)].hasValidCoordinate()) return track[size_t(before)].distanceTo(point, true);
    return 0.0;
}

void TrackPointRows::rebuild(std::span<const TrackPoint> track, const TrackPointChannels& channels)
{
    m_channels = channels;
    const size_t n = track.size();
    m_step.assign(n, kNone);
    int64_t lastUsable = -1;
    for (size_t i = 0; i < n; ++i) {
        if (!track[i].hasValidCoordinate()) continue;
        m_step[i] = lastUsable < 0 ? 0.0 : track[size_t(lastUsable)].distanceTo(track[i], true);
        // Moves on only at usable points, so a step spans any gap. With points 0 and 2 usable and
        // 1 not, the steps are 0, NaN and the distance from 0 to 2.
        lastUsable = int64_t(i);
    }
    accumulate(track);
}

void TrackPointRows::update(std::span<const TrackPoint> track, const std::set<int64_t>& changedIndexes)
{
    if (int64_t(track.size()) != count()) {
        // After a change of length the stored steps no longer line up with the indexes. The
        // argument refers to the member that rebuild assigns, which leaves the channels unchanged.
        rebuild(track, m_channels);
        return;
    }
    for (int64_t changed : changedIndexes) {
        if (changed < 0 || changed >= count()) continue;
        // A point that has become unusable gets NaN here, and the loop below then measures the
        // next usable point from the one before the gap.
        m_step[size_t(changed)] = stepTo(track, changed);
        // The next usable point measures from whatever is usable before it now.
        for (int64_t next = changed + 1; next < count(); ++next)
            if (track[size_t(next)].hasValidCoordinate()) {
                m_step[size_t(next)] = stepTo(track, next);
                // Later points measure from this one or from points after it, so their steps still
                // hold.
                break;
            }
    }
    // Runs over the whole track because one changed step shifts each later sum, and a changed time
    // stamp affects durations and speeds without altering any step.
    accumulate(track);
}

// Expects m_step to be current and as long as the track. Steps 0, NaN, 30, 20 at seconds 0, 5, 10,
// 14 give distances 0, NaN, 30, 50, speeds NaN, NaN, 3, 5 and durations since the last point 0, 5,
// 5, 4.
void TrackPointRows::accumulate(std::span<const TrackPoint> track)
{
    const size_t n = track.size();
    m_fromStart.assign(n, kNone);
    m_speed.assign(n, kNone);
    m_sinceStart.assign(n, kNone);
    m_sinceLast.assign(n, kNone);
    double sum = 0.0;
    std::optional<platform::Date> lastUsableTime, firstTime, lastTime;
    bool hadUsable = false;
    for (size_t i = 0; i < n; ++i) {
        const TrackPoint& point = track[i];
        const std::optional<platform::Date> time = point.timeStamp();
        if (!std::isnan(m_step[i])) {
            sum += m_step[i];
            m_fromStart[i] = sum;
            if (hadUsable && time && lastUsableTime) {
                const double seconds = time->timeIntervalSinceDate(*lastUsableTime);
                // With equal time stamps the speed stays NaN, which avoids a division by zero.
                if (seconds != 0) m_speed[i] = m_step[i] / seconds;
            }
            hadUsable = true;
            // Stored even when empty: the next step starts at this point, so without its time that
            // step has no speed. Keeping an older time would pair the step with too long an
            // interval.
            lastUsableTime = time;
        }
        if (time) {
            if (!firstTime) firstTime = time;
            // Durations count timed points whether or not their coordinate is usable, so this
            // interval can be shorter than the one used for the speed above.
            m_sinceLast[i] = lastTime ? time->timeIntervalSinceDate(*lastTime) : 0.0;
            m_sinceStart[i] = time->timeIntervalSinceDate(*firstTime);
            lastTime = time;
        }
    }
}

TrackPointProxy TrackPointRows::row(std::span<const TrackPoint> track, int64_t index) const
{
    const TrackPoint& point = track[size_t(index)];
    const size_t i = size_t(index);
    const TrackPointChannels& c = m_channels;
    TrackPointProxy row;
    row.index = index;
    row.timeStamp = point.timeStamp();
    row.isForcedStop = point.isForcedStop();
    row.isSplitPoint = point.isSplitPoint();
    row.isIgnored = point.isCoordinateIgnored();
    if (point.latitude() != 0 && point.longitude() != 0) {
        row.latitude = point.latitude();
        row.longitude = point.longitude();
    }
    if (c.altitude) {
        row.altitudeRaw = point.altitudeRaw();
        row.altitude = point.altitude();
    }
    row.heartrate = channel(c.heartrate, point.heartrate());
    row.cadence = channel(c.cadence, point.cadence());
    row.power = channel(c.power, point.power());
    row.distance = channel(c.distance, point.distance());
    row.speed = channel(c.speed, point.speed());
    row.temperature = channel(c.temperature, point.temperature());
    row.verticalOscillation = channel(c.verticalOscillation, point.verticalOscillation());
    row.stanceTime = channel(c.stanceTime, point.stanceTime());
    row.leftRightBalance = channel(c.leftRightBalance, point.leftRightBalance());
    // The derived values do not depend on the channel flags: a distance measured from coordinates
    // shows even when the activity has no distance channel.
    row.distanceFromLastPoint = someOrNone(m_step[i]);
    row.distanceFromStart = someOrNone(m_fromStart[i]);
    row.speedSinceLastPoint = someOrNone(m_speed[i]);
    row.durationSinceStart = someOrNone(m_sinceStart[i]);
    row.durationSinceLastPoint = someOrNone(m_sinceLast[i]);
    row.pointBackupAvailable = point.backupAvailable();
    return row;
}

// ---- the commands ---------------------------------------------------------------------------------

bool TrackEditorCommandRules::isEnabled(TrackEditorCommand command, std::optional<int64_t> firstIndex, int64_t count,
                                        bool selectionHasBackups)
{
    // An empty track has count 0 and so refuses each index; RestoreFromBackup needs a valid first
    // index too. With 5 points, TrimBefore runs at 1 to 4, TrimAfter and SplitAt at 0 to 3.
    if (!firstIndex || *firstIndex < 0 || *firstIndex >= count) return false;
    const int64_t k = *firstIndex;
    switch (command) {
    case TrackEditorCommand::TrimBefore: return k > 0;
    case TrackEditorCommand::TrimAfter: return k < count - 1;
    case TrackEditorCommand::RestoreFromBackup: return selectionHasBackups;
    case TrackEditorCommand::SplitAt: return k < count - 1;
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return false;
}

bool TrackEditorCommandRules::isSplitButtonEnabled(std::optional<int64_t> firstIndex, int64_t count)
{
    // Stricter than SplitAt, which also accepts index 0. With 5 points the button is on at 1 to 3,
    // and a track of fewer than 3 points never enables it.
    return firstIndex && *firstIndex >= 1 && *firstIndex < count - 1;
}
