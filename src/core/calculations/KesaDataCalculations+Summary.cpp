// Summary values of a track range and of the whole activity, and the device's own lap totals.

#include "BRFramework/geo/BRGeodesicDistanceMemo.h"
#include "platform/foundation/dispatch/MainThread.h"
#include "src/core/model/Activity.h"
#include "src/core/model/ActivityStepLengths.h"
#include "platform/foundation/values/VectorState.h"
#include "src/core/calculations/KesaDataCalculations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using platform::Value;

namespace {

double summaryNumber(const platform::ValueDictionary& lap, const char* key)
{
    return lap.value(QString::fromLatin1(key)).toDouble();
}

bool summaryHasKey(const platform::ValueDictionary& lap, const char* key)
{
    return !lap.value(QString::fromLatin1(key)).isNull();
}

double summarySeconds(const TrackPoint& later, const TrackPoint& earlier)
{
    if (!later.hasTimeStamp() || !earlier.hasTimeStamp()) return 0.0;
    return later.timeStamp()->timeIntervalSinceReferenceDate - earlier.timeStamp()->timeIntervalSinceReferenceDate;
}

// One moving interval in the window of the ten newest.
struct SummaryWindowSlot {
    double distance = 0;
    double seconds = 0;
    double altitude = 0;
};

// Per channel: the last-known value carried over the intervals and the sums of its averages.
struct SummaryChannel {
    int64_t last = -1;
    int64_t allSum = 0, allCount = 0;
    int64_t movingSum = 0, movingCount = 0;
    double weightedSum = 0, weightedTime = 0;
    std::optional<int64_t> minimum;
    int64_t maximum = 0;

    // A moving interval of `seconds` that carries the last reading, if there is one. Readings
    // below `lowestMinimum` never become the minimum; a zero reading weighs in the time-weighted
    // average only when `zeroIsWeighted`.
    void addMovingInterval(double seconds, int64_t lowestMinimum, bool zeroIsWeighted)
    {
        if (last < 0) return;
        movingSum += last;
        ++movingCount;
        if (last >= lowestMinimum) minimum = std::min(minimum.value_or(last), last);
        maximum = std::max(maximum, last);
        if (seconds != 0 && (zeroIsWeighted || last > 0)) {
            weightedSum += double(last) * seconds;
            weightedTime += seconds;
        }
    }

    int64_t average() const
    {
        const int64_t sum = movingSum != 0 ? movingSum : allSum;
        const int64_t count = movingCount != 0 ? movingCount : allCount;
        int64_t result = count > 0 ? sum / count : 0;
        if (weightedTime > 0) result = int64_t(std::trunc(weightedSum / weightedTime));
        return result;
    }
};

// One pass of the summary over a track range, a step per concern: the channels (heart rate,
// cadence, power and energy) of each interval, the altitude, the distance with its moving window,
// and the speed channel. The steps share nothing but the point; the pass is local to one call.
// A pass for the distances alone takes only the distance step, without its window.
class SummaryPass {
public:
    enum class Reach { Everything, Distances };
    SummaryChannel hr, cd, pw;

    SummaryPass(const Activity& activity, Reach reach)
        : m_everything(reach == Reach::Everything),
          m_altitudeNeedsValidCoordinate(activity.hasTrackFlag(TrackFlagCoordinates) ||
                                         !activity.hasTrackFlag(TrackFlagRawElevation)),
          m_trackTiming(activity.hasTrackFlag(TrackFlagCoordinatesAndTiming)),
          m_distanceTiming(!m_trackTiming && activity.hasTrackFlag(TrackFlagDistanceAndTiming)),
          m_coordinatesOnly(!m_trackTiming && !m_distanceTiming && activity.hasTrackFlag(TrackFlagCoordinates)),
          m_measureByCoordinates(m_trackTiming || m_coordinatesOnly), m_untimed(!m_trackTiming && !m_distanceTiming),
          m_speedChannel(activity.hasTrackFlag(TrackFlagSpeedAndTiming))
    {
    }

    // The step lengths of the activity's loaded track when `track` is it (see stepLengthsFor), so
    // that a step between neighbouring points is read instead of measured.
    void useStepLengths(std::shared_ptr<const std::vector<double>> lengths, const TrackPoint* first)
    {
        m_stepLengths = std::move(lengths);
        m_firstPoint = first;
    }

    void addPoint(const TrackPoint& point)
    {
        const bool valid = point.hasValidCoordinate();
        if (!m_everything) return addDistance(point, valid, 0);
        const double altitude = addAltitude(point, valid);
        addDistance(point, valid, altitude);
        addPointSpeed(point);
    }

    // The interval from the previous point: channel values (a heart rate below 20 is noise; a
    // point without a value carries the last one), their moving averages and the energy.
    void addChannelsOfInterval(const TrackPoint& point, const TrackPoint& previous)
    {
        if (point.heartrate() && point.heartrateValue() >= 20) hr.last = point.heartrateValue();
        if (point.cadence() && point.cadenceValue() >= 0) cd.last = point.cadenceValue();
        if (point.power() && point.powerValue() >= 0) pw.last = point.powerValue();
        for (SummaryChannel* c : {&hr, &cd, &pw}) {
            if (c->last < 0) continue;
            c->allSum += c->last;
            ++c->allCount;
        }
        if (!previous.isStop()) {
            const double dt = previous.hasTimeStamp() ? summarySeconds(point, previous) : 0.0;
            hr.addMovingInterval(dt, 20, true);
            cd.addMovingInterval(dt, 0, false); // a zero cadence stays out of the weighted average
            pw.addMovingInterval(dt, 0, true);
            if (m_previousPower > 0 && dt > 0) m_energy += double(m_previousPower) * dt;
        }
        if (pw.last >= 0) m_previousPower = pw.last;
    }

    // The speeds and elevation, distances and channel averages of the pass (the distances, the
    // durations and the average speed alone for a pass of the distances); the elapsed time is the
    // caller's.
    void write(SummaryValues& out, double rawDuration) const
    {
        const double duration = m_movingTime != 0 ? m_movingTime : rawDuration;
        const double distance = m_movingDistance != 0 ? m_movingDistance : m_totalDistance;
        out.rawDuration = rawDuration;
        out.duration = duration;
        out.distance = distance;
        out.rawDistance = m_totalDistance;
        out.averageSpeed = duration != 0 ? distance / duration : 0.0;
        if (m_everything) writeTheRest(out, distance);
    }

private:
    void writeTheRest(SummaryValues& out, double distance) const
    {
        // The lowest speed is only known when one was found.
        const auto lowest = [](double speed) {
            return speed < std::numeric_limits<double>::max() ? std::optional(speed) : std::nullopt;
        };
        if (m_speedChannel && m_lastPointSpeed >= 0) {
            out.minSpeed = lowest(m_lowPointSpeed);
            out.maxSpeed = m_highPointSpeed;
            out.lastSpeed = m_lastPointSpeed;
        } else {
            out.minSpeed = lowest(m_lowWindowSpeed);
            out.maxSpeed = m_highWindowSpeed;
            out.lastSpeed = m_latestSpeed;
        }
        out.ascent = m_ascent;
        out.descent = m_descent;
        if (m_firstAltitude) { // else no point had an altitude
            out.lowestElevation = m_lowElev;
            out.highestElevation = m_highElev;
        }
        out.averageGradient = distance != 0 ? (m_lastAltitude - m_firstAltitude.value_or(0.0)) / distance : 0.0;
        out.maxGradient = m_maxGradient;
        out.averageHeartrate = hr.average();
        out.averageCadence = cd.average();
        out.averagePower = pw.average();
        out.minHeartrate = hr.minimum;
        out.minCadence = cd.minimum;
        out.minPower = pw.minimum;
        out.maxHeartrate = hr.maximum;
        out.maxCadence = cd.maximum;
        out.maxPower = pw.maximum;
        out.totalEnergy = m_energy;
    }

    // Ascent, descent and the extremes; exactly 0 means no altitude. Answers the point's
    // altitude (0 for none).
    double addAltitude(const TrackPoint& point, bool valid)
    {
        if ((m_altitudeNeedsValidCoordinate && !valid) || point.altitude() == 0) return 0;
        const double altitude = point.altitude();
        if (m_riseReference == 0) {
            m_riseReference = altitude;
        } else {
            const double d = altitude - m_riseReference;
            if (d > 0) m_ascent += d;
            else if (d < 0) m_descent += d;
            if (d != 0) m_riseReference = altitude;
        }
        if (!m_firstAltitude) m_firstAltitude = altitude;
        m_lowElev = std::min(m_lowElev, altitude);
        m_highElev = std::max(m_highElev, altitude);
        m_lastAltitude = altitude;
        return altitude;
    }

    // The distance from the previous measured point, and over moving intervals the window of the
    // ten newest (its speeds and the steepest gradient).
    void addDistance(const TrackPoint& point, bool valid, double altitude)
    {
        const bool measured =
            (m_trackTiming && valid) || (m_distanceTiming && point.isDistanceValid()) || m_coordinatesOnly;
        if (!measured) return;
        if (m_previousMeasured) {
            const double d = distanceFromPreviousMeasured(point);
            m_totalDistance += d;
            if (!m_previousMeasured->isStop() && !m_untimed)
                addMovingInterval(d, summarySeconds(point, *m_previousMeasured), altitude);
        }
        m_previousMeasured = &point;
    }

    double distanceFromPreviousMeasured(const TrackPoint& point) const
    {
        if (m_stepLengths && m_measureByCoordinates && m_previousMeasured + 1 == &point) {
            const double length = (*m_stepLengths)[size_t(&point - m_firstPoint)];
            if (!std::isnan(length)) return length; // NaN: a coordinate is not valid, measured below
        }
        return point.distanceTo(*m_previousMeasured, m_measureByCoordinates);
    }

    // A moving interval of d metres in dt seconds ending at a point of that altitude (0: none).
    void addMovingInterval(double d, double dt, double altitude)
    {
        m_movingDistance += d;
        m_movingTime += dt;
        if (m_everything) addToWindow(d, dt, altitude);
    }

    void addToWindow(double d, double dt, double altitude)
    {
        if (dt != 0) m_latestSpeed = d / dt;
        SummaryWindowSlot& slot = m_window[size_t(m_movingIntervals % 10)];
        slot = SummaryWindowSlot{d, dt, altitude};
        m_windowDistance += d;
        m_windowTime += dt;
        ++m_movingIntervals;
        if (m_movingIntervals >= 10 && m_windowTime != 0) {
            const double speed = m_windowDistance / m_windowTime;
            m_lowWindowSpeed = std::min(m_lowWindowSpeed, speed);
            m_highWindowSpeed = std::max(m_highWindowSpeed, speed);
        }
        // Leave the nine newest intervals in the window.
        const SummaryWindowSlot& oldest = m_window[size_t(m_movingIntervals % 10)];
        m_windowDistance -= oldest.distance;
        m_windowTime -= oldest.seconds;
        if (m_movingIntervals >= 10 && m_windowDistance != 0 && altitude != 0 && oldest.altitude != 0)
            m_maxGradient = std::max(m_maxGradient, (altitude - oldest.altitude) / m_windowDistance);
    }

    void addPointSpeed(const TrackPoint& point)
    {
        if (!m_speedChannel || !point.speed()) return;
        const double v = point.speedValue();
        m_lastPointSpeed = v;
        m_highPointSpeed = std::max(m_highPointSpeed, v);
        if (v > 0 && v < m_lowPointSpeed) m_lowPointSpeed = v;
    }

    const bool m_everything; // else the distances alone
    // What the activity's track flags say about its points.
    const bool m_altitudeNeedsValidCoordinate;
    const bool m_trackTiming;
    const bool m_distanceTiming;
    const bool m_coordinatesOnly;
    const bool m_measureByCoordinates;
    const bool m_untimed;
    const bool m_speedChannel;

    double m_ascent = 0, m_descent = 0, m_riseReference = 0;
    std::optional<double> m_firstAltitude;
    double m_lastAltitude = 0;
    double m_lowElev = std::numeric_limits<double>::max();
    double m_highElev = std::numeric_limits<double>::lowest();

    double m_totalDistance = 0, m_movingDistance = 0, m_movingTime = 0;
    double m_latestSpeed = 0;
    double m_lowWindowSpeed = std::numeric_limits<double>::max(), m_highWindowSpeed = 0;
    double m_maxGradient = 0;
    std::array<SummaryWindowSlot, 10> m_window{};
    double m_windowDistance = 0, m_windowTime = 0;
    int64_t m_movingIntervals = 0;
    const TrackPoint* m_previousMeasured = nullptr;
    std::shared_ptr<const std::vector<double>> m_stepLengths; // of the points from m_firstPoint on
    const TrackPoint* m_firstPoint = nullptr;

    double m_lastPointSpeed = -1, m_highPointSpeed = 0;
    double m_lowPointSpeed = std::numeric_limits<double>::max();
    int64_t m_previousPower = -1;
    double m_energy = 0;
};

// The step lengths kept for the activity's loaded track when `track` is that track. The main
// thread measures them when they are not yet and the range is a good part of the track (it asks
// about the tracks on screen again and again); a short range, other threads and a recalculation
// with its own memo in scope only read lengths measured already.
std::shared_ptr<const std::vector<double>> stepLengthsFor(const Activity& activity, std::span<const TrackPoint> track,
                                                          int64_t steps)
{
    if (!activity.isTrackLoaded()) return nullptr;
    const TrackPointVector& loaded = activity.trackPoints();
    if (loaded.data() != track.data() || loaded.size() != track.size()) return nullptr;
    const bool worthMeasuring = 4 * steps >= int64_t(track.size());
    if (worthMeasuring && platform::isMainThread() && !BRGeodesicDistanceMemo::current())
        return ActivityStepLengths::of(activity);
    return ActivityStepLengths::measured(activity);
}

} // namespace

void KesaDataCalculations::fillDataBackwardsUsingTrack(const Activity& activity, std::span<const TrackPoint> track,
                                                       int64_t startIndex, int64_t& heartRate, int64_t& cadence,
                                                       int64_t& power) const
{
    bool wantHR = activity.hasTrackFlag(TrackFlagHeartrate);
    bool wantCD = activity.hasTrackFlag(TrackFlagCadence);
    bool wantPW = activity.hasTrackFlag(TrackFlagPower);
    if (track.empty()) return;
    for (int64_t i = std::min<int64_t>(startIndex, int64_t(track.size()) - 1); i >= 0; --i) {
        if (!wantHR && !wantCD && !wantPW) break;
        const TrackPoint& point = track[size_t(i)];
        if (wantHR && point.isHeartrateValid()) {
            heartRate = point.heartrateValue();
            wantHR = false;
        }
        if (wantCD && point.isCadenceValid()) {
            cadence = point.cadenceValue();
            wantCD = false;
        }
        if (wantPW && point.isPowerValid()) {
            power = point.powerValue();
            wantPW = false;
        }
    }
}

SummaryValues KesaDataCalculations::calculateAutomaticPropertiesInTrack(const Activity& activity,
                                                                        std::span<const TrackPoint> track,
                                                                        int64_t startIndex, int64_t endIndex,
                                                                        KesaAthlete* /*athlete*/) const
{
    return summaryOfRange(activity, track, startIndex, endIndex, true);
}

SummaryValues KesaDataCalculations::calculateDistancesInTrack(const Activity& activity,
                                                              std::span<const TrackPoint> track, int64_t startIndex,
                                                              int64_t endIndex) const
{
    return summaryOfRange(activity, track, startIndex, endIndex, false);
}

SummaryValues KesaDataCalculations::summaryOfRange(const Activity& activity, std::span<const TrackPoint> track,
                                                   int64_t startIndex, int64_t endIndex, bool everything) const
{
    platform::clearUpperVectorState();
    const int64_t count = int64_t(track.size());
    SummaryPass pass(activity, everything ? SummaryPass::Reach::Everything : SummaryPass::Reach::Distances);
    if (track.size() > 1 && endIndex > startIndex)
        pass.useStepLengths(stepLengthsFor(activity, track, endIndex - startIndex), track.data());
    if (everything && startIndex > 0 && startIndex < count)
        fillDataBackwardsUsingTrack(activity, track, startIndex, pass.hr.last, pass.cd.last, pass.pw.last);

    const bool visits = startIndex >= 0 && startIndex < count && startIndex <= endIndex;
    const int64_t lastIndex = visits ? std::min(endIndex, count - 1) : -1;
    for (int64_t i = visits ? startIndex : 0; visits && i <= lastIndex; ++i) {
        const TrackPoint& point = track[size_t(i)];
        if (everything && i > startIndex) pass.addChannelsOfInterval(point, track[size_t(i - 1)]);
        pass.addPoint(point);
    }

    // Elapsed time of the range. Only the whole track falls back to the stored duration (a track
    // without time stamps); a part of the track without elapsed time has none.
    double rawDuration = 0;
    if (visits) {
        rawDuration = summarySeconds(track[size_t(lastIndex)], track[size_t(startIndex)]);
        if (rawDuration == 0 && startIndex == 0 && lastIndex == count - 1 && count > 1)
            rawDuration = activity.duration().value_or(0.0);
    }
    SummaryValues out;
    pass.write(out, rawDuration);
    return out;
}

SummaryValues KesaDataCalculations::calculateOriginalLapDataPropertiesForLap(const Activity& activity, int64_t lap,
                                                                           std::optional<LapExercise>* exercise) const
{
    const auto& laps = activity.originalLapData();
    if (!laps) return {};
    double duration = 0, distance = 0, ascent = 0, descent = 0, maxSpeed = 0;
    int64_t calories = 0, maxHR = 0, maxCD = 0, maxPW = 0;
    double hrSum = 0, cdSum = 0, pwSum = 0;
    bool hasExercise = false;
    LapExercise lastExercise;
    int64_t position = 0;
    for (const Value& item : *laps) {
        ++position;
        if (lap != -1 && lap != position) continue;
        if (!item.isDictionary()) continue;
        const platform::ValueDictionary& d = item.toDictionary();
        const double time = summaryNumber(d, "totalTime");
        duration += time;
        distance += summaryNumber(d, "distance");
        ascent += summaryNumber(d, "totalAscent");
        descent += summaryNumber(d, "totalDescent");
        calories += int64_t(summaryNumber(d, "calories"));
        maxSpeed = std::max(maxSpeed, summaryNumber(d, "maxSpeed"));
        maxHR = std::max(maxHR, int64_t(summaryNumber(d, "maxHeartrate")));
        maxCD = std::max(maxCD, int64_t(summaryNumber(d, "maxCadence")));
        maxPW = std::max(maxPW, int64_t(summaryNumber(d, "maxPower")));
        hrSum += summaryNumber(d, "avgHeartrate") * time;
        cdSum += summaryNumber(d, "avgCadence") * time;
        pwSum += summaryNumber(d, "avgPower") * time;
        hasExercise = summaryHasKey(d, "exerciseGroup") || summaryHasKey(d, "numberOfExerciseUnits")
                      || summaryHasKey(d, "exerciseDescription") || summaryHasKey(d, "isActiveExercise");
        if (summaryHasKey(d, "exerciseGroup")) lastExercise.group = int64_t(summaryNumber(d, "exerciseGroup"));
        if (summaryHasKey(d, "numberOfExerciseUnits")) lastExercise.numberOfUnits = summaryNumber(d, "numberOfExerciseUnits");
        if (summaryHasKey(d, "isActiveExercise")) lastExercise.isActive = summaryNumber(d, "isActiveExercise") != 0;
        if (summaryHasKey(d, "exerciseDescription"))
            lastExercise.description = d.value(QStringLiteral("exerciseDescription")).toString();
    }
    if (exercise && hasExercise) *exercise = lastExercise;

    const auto positive = [](auto v) { return v > 0 ? std::optional(v) : std::nullopt; };
    SummaryValues totals;
    totals.duration = totals.rawDuration = positive(duration);
    totals.distance = totals.rawDistance = positive(distance);
    if (duration > 0 && distance > 0) totals.averageSpeed = distance / duration;
    totals.maxSpeed = positive(maxSpeed);
    totals.ascent = positive(ascent);
    if (descent != 0) totals.descent = -std::fabs(descent);
    totals.calories = positive(calories);
    totals.maxHeartrate = positive(maxHR);
    totals.maxCadence = positive(maxCD);
    totals.maxPower = positive(maxPW);
    if (duration > 0) {
        totals.averageHeartrate = positive(int64_t(std::trunc(hrSum / duration)));
        totals.averageCadence = positive(int64_t(std::trunc(cdSum / duration)));
        totals.averagePower = positive(int64_t(std::trunc(pwSum / duration)));
    }
    return totals;
}

void KesaDataCalculations::overloadPropertiesUsingOriginalLapDataForLap(const Activity& activity, int64_t lap,
                                                                        SummaryValues& s,
                                                                        std::optional<LapExercise>* exercise) const
{
    const SummaryValues d = calculateOriginalLapDataPropertiesForLap(activity, lap, exercise);
    // Every device value given replaces the computed one.
    for (auto field : {&SummaryValues::duration, &SummaryValues::rawDuration, &SummaryValues::distance,
                       &SummaryValues::rawDistance, &SummaryValues::maxSpeed, &SummaryValues::averageSpeed,
                       &SummaryValues::ascent, &SummaryValues::descent})
        if (d.*field) s.*field = d.*field;
    for (auto field : {&SummaryValues::averageHeartrate, &SummaryValues::averageCadence, &SummaryValues::averagePower,
                       &SummaryValues::maxHeartrate, &SummaryValues::maxCadence, &SummaryValues::maxPower,
                       &SummaryValues::calories})
        if (d.*field) s.*field = d.*field;
}

void KesaDataCalculations::updateAutomaticPropertiesWithAthlete(Activity& activity, KesaAthlete* athlete,
                                                                const QSet<QString>* keys)
{
    const TrackPointVector& track = activity.trackPoints();
    SummaryValues s = calculateAutomaticPropertiesInTrack(activity, track, 0, int64_t(track.size()) - 1, athlete);
    if (activity.usesOriginalLapData()) overloadPropertiesUsingOriginalLapDataForLap(activity, -1, s);
    const auto wanted = [keys](const char* key) { return !keys || keys->contains(QString::fromLatin1(key)); };
    if (wanted("duration")) activity.setDuration(s.duration);
    if (wanted("rawDuration")) activity.setRawDuration(s.rawDuration);
    if (wanted("distance")) activity.setDistance(s.distance);
    if (wanted("rawDistance")) activity.setRawDistance(s.rawDistance);
    if (wanted("minSpeed") && s.minSpeed) activity.setMinSpeed(s.minSpeed);
    if (wanted("maxSpeed")) activity.setMaxSpeed(s.maxSpeed);
    if (wanted("averageSpeed")) activity.setAverageSpeed(s.averageSpeed);
    if (wanted("ascent")) activity.setAscent(s.ascent);
    if (wanted("descent")) activity.setDescent(s.descent);
    if (wanted("averageHeartrate")) activity.setAverageHeartrate(s.averageHeartrate);
    if (wanted("minHeartrate") && s.minHeartrate) activity.setMinHeartrate(s.minHeartrate);
    if (wanted("maxHeartrate")) activity.setMaxHeartrate(s.maxHeartrate);
    if (wanted("averageCadence")) activity.setAverageCadence(s.averageCadence);
    if (wanted("minCadence") && s.minCadence) activity.setMinCadence(s.minCadence);
    if (wanted("maxCadence")) activity.setMaxCadence(s.maxCadence);
    if (wanted("averagePower")) activity.setAveragePower(s.averagePower);
    if (wanted("minPower") && s.minPower) activity.setMinPower(s.minPower);
    if (wanted("maxPower")) activity.setMaxPower(s.maxPower);
    if (wanted("totalEnergy")) activity.setTotalEnergy(s.totalEnergy);
    // Calories come from the device laps here; computed calories are not the pass's business.
    if (wanted("calories") && s.calories) activity.setCalories(s.calories);
}
