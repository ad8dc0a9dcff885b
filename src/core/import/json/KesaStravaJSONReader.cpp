/*
 * Reads a list of activities, each with a details object, laps and sample streams, and gives each
 * usable one to the import's sink. The details come first: they hold the start that sample times
 * count from and tell whether it is a swim. Laps follow and note the sample indexes at which they
 * begin, which the stream pass then marks as splits. For a swim the lap list is skipped, each
 * sample after the first becomes a pool length, and the result goes in as a summary. An
 * ActivityState carries these values from step to step.
 */
#include "src/core/import/json/KesaStravaJSONReader.h"

#include "src/core/import/json/KesaJSONValues.h"

#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/text/TimeZone.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <set>

using platform::Date;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

// The sample series this reader takes, by the stream's "type".
enum class SeriesKind { Time, LatLng, Altitude, Distance, Speed, HeartRate, Cadence, Power, Temperature, Moving };
// Relies on Moving being the last kind. It sizes an array that is indexed by kind, so a kind added
// after Moving would be written past the end.
constexpr int kSeriesKindCount = int(SeriesKind::Moving) + 1;

std::optional<SeriesKind> seriesKindForType(const QString& type)
{
    // Built at the first call and shared by later ones. A type that is not listed gives none, yet
    // importStravaStreams still keeps that stream for its length.
    static const QHash<QString, SeriesKind> kinds{
        {QStringLiteral("time"), SeriesKind::Time},
        {QStringLiteral("latlng"), SeriesKind::LatLng},
        {QStringLiteral("altitude"), SeriesKind::Altitude},
        {QStringLiteral("distance"), SeriesKind::Distance},
        {QStringLiteral("velocity_smooth"), SeriesKind::Speed},
        {QStringLiteral("heartrate"), SeriesKind::HeartRate},
        {QStringLiteral("cadence"), SeriesKind::Cadence},
        {QStringLiteral("watts"), SeriesKind::Power},
        {QStringLiteral("temp"), SeriesKind::Temperature},
        {QStringLiteral("moving"), SeriesKind::Moving},
    };
    const auto it = kinds.constFind(type);
    if (it == kinds.constEnd()) return std::nullopt;
    return *it;
}

// Lap members copied as they are, and the lap-data key each goes to.
struct LapMember {
    const char* member;
    // Bound to the key constant instead of copying it, so building the table at start-up does not
    // depend on the constant's text being set up already.
    const QString& key;
};
// Values go across without conversion, so a member belongs here only when its unit is already the
// one the lap key expects.
const LapMember kLapMembers[] = {
    {"moving_time", kKesaLapTotalTimeKey},          {"distance", kKesaLapDistanceKey},
    {"average_speed", kKesaLapAvgSpeedKey},         {"max_speed", kKesaLapMaxSpeedKey},
    {"average_cadence", kKesaLapAvgCadenceKey},     {"max_cadence", kKesaLapMaxCadenceKey},
    {"average_heartrate", kKesaLapAvgHeartrateKey}, {"max_heartrate", kKesaLapMaxHeartrateKey},
    {"average_watts", kKesaLapAvgPowerKey},         {"max_watts", kKesaLapMaxPowerKey},
};

// The working values of one activity.
struct ActivityState {
    std::set<int64_t> lapIndexes; // samples at which a lap starts
    // Empty when the details have no readable start_date. Samples then make no track points, while
    // swim lengths merely lack their time stamp.
    std::optional<Date> start;
    bool isSwimmingActivity = false;
    double lastSwimTime = 0.0; // the previous sample's time and distance
    double lastSwimDistance = 0.0;
};

// One kept stream: what it holds and its samples.
struct Series {
    std::optional<SeriesKind> kind; // none: a series this reader does not take (it still bounds the count)
    // Points into the JSON document, which must outlive the series.
    const ValueArray* data = nullptr;
};

// The activity document: totals and info into the activity; false without moving time.
bool importStravaActivityDetails(KesaJSONImport& context, const ValueDictionary& details, ActivityState& state)
{
    if (const std::optional<QString> startDate = kesajson::string(details, QStringLiteral("start_date")))
        state.start = dateWithGPSTimeStamp(*startDate);
    // Moving time counts as the duration. The elapsed time, when given, is kept beside it as the
    // raw duration.
    context.activity.summary.duration = kesajson::number(details, QStringLiteral("moving_time")).value_or(0.0);
    context.activity.summary.distance = kesajson::number(details, QStringLiteral("distance")).value_or(0.0);
    context.activity.summary.calories = kesajson::integerPart(kesajson::number(details, QStringLiteral("calories")).value_or(0.0));
    if (const std::optional<double> elapsed = kesajson::number(details, QStringLiteral("elapsed_time")))
        context.activity.summary.rawDuration = *elapsed;
    ImportedActivityInfo& info = context.activity.info;

    const QString name = kesajson::string(details, QStringLiteral("name")).value_or(QString());
    // The name leads and the description follows after an empty line. Without a name the
    // description stands alone, with no blank lines before it.
    QString notes = name;
    if (const std::optional<QString> description = kesajson::string(details, QStringLiteral("description")))
        notes = name.isEmpty() ? *description : name + QStringLiteral("\n\n") + *description;

    QStringList location;
    // Only parts with text are joined, so a city and a country without a state give "Berlin,
    // Germany" and no doubled comma.
    for (const char* member : {"location_city", "location_state", "location_country"})
        if (const std::optional<QString> part = kesajson::string(details, QString::fromLatin1(member));
            part && !part->isEmpty())
            location.append(*part);

    info.startTimestamp = state.start;
    // "(GMT+01:00) Europe/Berlin": the zone's name follows the first blank.
    if (const std::optional<QString> zoneText = kesajson::string(details, QStringLiteral("timezone"))) {
        // In the example above the blank is at index 11 and the name starts at 12. Text without a
        // blank, or a name that gives no zone, leaves timeZoneName untouched.
        const qsizetype blank = zoneText->indexOf(QLatin1Char(' '));
        if (blank >= 0)
            if (const std::optional<platform::TimeZone> zone =
                    platform::TimeZone::fromName(zoneText->mid(blank + 1).trimmed()))
                info.timeZoneName = zone->name();
    }
    std::optional<QString> typeId;
    if (const std::optional<QString> type = kesajson::string(details, QStringLiteral("type")))
        typeId = KesaStravaJSONReader::activityTypeIdFromStravaActivityType(*type);
    info.activityType = typeId;
    if (!notes.isEmpty()) info.notes = notes;
    if (!location.isEmpty()) info.location = location.join(QStringLiteral(", "));
    // Compares the mapped id, not the service's own "Swim", so this text must match the type table
    // further down. A missing or unknown type compares unequal and is treated as no swim.
    state.isSwimmingActivity = typeId == QStringLiteral("Swimming");

    // number() serves only as a test here: the id is stored as the value it came as and does not
    // pass through a double. Repeats are kept, so a segment covered twice is listed twice.
    ValueArray segmentIds;
    if (const ValueArray* efforts = kesajson::array(details, QStringLiteral("segment_efforts")))
        for (const Value& element : *efforts)
            if (const ValueDictionary* effort = kesajson::dictionary(element))
                if (const ValueDictionary* segment = kesajson::dictionary(*effort, QStringLiteral("segment")))
                    if (const Value& id = segment->value(QStringLiteral("id")); kesajson::number(id))
                        segmentIds.push_back(id);
    if (!segmentIds.empty()) info.webSegmentIds = std::move(segmentIds);

    // A missing moving_time was stored as 0.0 and fails here too. Totals and info are already
    // filled in by then; the caller hands nothing to the sink on false.
    return context.activity.summary.duration.value_or(0) > 0.0;
}

void importStravaLap(KesaJSONImport& context, const ValueDictionary& lap, ActivityState& state)
{
    ValueDictionary record;
    for (const LapMember& member : kLapMembers) {
        const Value& value = lap.value(QString::fromLatin1(member.member));
        // Tested as a number but inserted unchanged, so an integer stays an integer in the lap
        // record.
        if (kesajson::number(value)) record.insert(member.key, value);
    }
    if (!record.isEmpty()) context.activity.laps.push_back(Value(std::move(record)));
    // Index 0 is left out, since the first sample begins the activity and does not split it. The
    // index is noted even when the lap had none of the table's members.
    if (const std::optional<double> startIndex = kesajson::number(lap, QStringLiteral("start_index"));
        startIndex && *startIndex > 0.0)
        state.lapIndexes.insert(kesajson::integerPart(*startIndex));
}

// Sample `index` of the streams as a track point, or for a swim as a pool length.
bool importStravaStreamPointWithIndex(KesaJSONImport& context, size_t index, const std::vector<Series>& series,
                                      bool isFirstPoint, ActivityState& state)
{
    // For each kind, the value of the first series of that kind whose sample here is usable.
    std::optional<double> values[kSeriesKindCount];
    std::optional<double> latitude, longitude;
    std::optional<bool> moving;
    for (const Series& s : series) {
        if (!s.kind) continue;
        // The index is within each kept stream, because the caller stops at the end of the
        // shortest one.
        const Value& sample = (*s.data)[index];
        switch (*s.kind) {
        case SeriesKind::LatLng:
            // Latitude and longitude are set together or not at all, so testing latitude is
            // enough. An unusable pair leaves both empty for a later series of this kind.
            if (!latitude && sample.isArray() && sample.toArray().size() >= 2) {
                const std::optional<double> lat = kesajson::number(sample.toArray()[0]);
                const std::optional<double> lon = kesajson::number(sample.toArray()[1]);
                if (lat && lon) {
                    latitude = lat;
                    longitude = lon;
                }
            }
            break;
        case SeriesKind::Moving:
            if (!moving) moving = kesajson::flag(sample);
            break;
        default:
            // The slot is a reference into values, so the assignment fills the array. A sample
            // that is not a number leaves it empty, and a later series of the same kind may still
            // supply one.
            if (std::optional<double>& slot = values[int(*s.kind)]; !slot) slot = kesajson::number(sample);
            break;
        }
    }
    const auto value = [&](SeriesKind kind) { return values[int(kind)]; };
    const auto integer = [&](SeriesKind kind) -> std::optional<int64_t> {
        if (const std::optional<double> v = value(kind)) return kesajson::integerPart(*v);
        return std::nullopt;
    };
    std::optional<Date> timestamp;
    // The time stamp uses whole seconds: a sample at 12.7 lies 12 seconds after the start. The
    // swim lengths below work with the untruncated time.
    if (state.start && value(SeriesKind::Time))
        timestamp = state.start->dateByAddingTimeInterval(double(kesajson::integerPart(*value(SeriesKind::Time))));

    if (!state.isSwimmingActivity) {
        // A track point needs a time. When no sample yields one, the activity ends up as a
        // summary.
        if (!timestamp) return false;
        // The first point has nothing before it to be cut off from, so it is not flagged. Without
        // a moving sample the athlete counts as moving.
        const bool forcedStop = !isFirstPoint && moving.has_value() && !*moving;
        // Missing positions and altitudes become 0.0, while the other measurements stay empty, so
        // a sensor that gave nothing is not recorded as zero.
        context.activity.addPoint({.timeStamp = timestamp, .latitude = latitude.value_or(0.0),
                                                 .longitude = longitude.value_or(0.0),
                                                 .altitude = value(SeriesKind::Altitude).value_or(0.0),
                                                 .distance = value(SeriesKind::Distance),
                                                 .speed = value(SeriesKind::Speed),
                                                 .temperature = value(SeriesKind::Temperature),
                                                 .heartrate = integer(SeriesKind::HeartRate),
                                                 .cadence = integer(SeriesKind::Cadence),
                                                 .power = integer(SeriesKind::Power),
                                                 .isSplit = state.lapIndexes.count(int64_t(index)) > 0,
                                                 .forcedStop = forcedStop});
        return true;
    }

    // A swim: each sample after the first closes one pool length; its distance and time are the
    // differences to the previous sample's cumulative values.
    context.lapsHaveSwimLengths = true;
    // Unlike the track path, this one asks for no time stamp: a swim without a start date still
    // gets its lengths.
    const std::optional<double> time = value(SeriesKind::Time);
    const std::optional<double> distance = value(SeriesKind::Distance);
    const std::optional<double> speed = value(SeriesKind::Speed);
    // For a swim this is sample 0, as each swim sample returns true. It only sets the baseline and
    // stores no length.
    if (isFirstPoint) {
        // The first sample starts the count afresh: nothing of an earlier swim carries over.
        state.lastSwimDistance = distance.value_or(0.0);
        state.lastSwimTime = time.value_or(0.0);
        return true;
    }
    bool active = moving.value_or(true);
    std::optional<double> lengthTime;
    // A sample without a time leaves lastSwimTime as it was, so the next length covers both: with
    // times 30, none and 90, the last length gets 60. Distance below works the same way.
    if (time) {
        lengthTime = *time - state.lastSwimTime;
        state.lastSwimTime = *time;
    }
    std::optional<double> lengthDistance;
    if (distance) {
        lengthDistance = *distance - state.lastSwimDistance;
        state.lastSwimDistance = *distance;
        // With cumulative distances 0, 25, 50 and 50 the lengths are 25, 25 and 0. The last is
        // stored as inactive, even when the moving stream says otherwise.
        if (*lengthDistance == 0.0) active = false;
    } else if (lengthTime && speed) {
        // Without a distance series: the length swum at the sample's speed over the length's time.
        lengthDistance = *lengthTime * *speed;
    }
    // Only known values go in, but the active flag is inserted in any case, so each sample after
    // the first adds exactly one record.
    ValueDictionary length;
    if (timestamp) length.insert(kKesaLapTimestampKey, Value(*timestamp));
    if (lengthTime) length.insert(kKesaLapTotalTimeKey, Value(*lengthTime));
    if (speed) length.insert(kKesaLapAvgSpeedKey, Value(*speed));
    if (lengthDistance) length.insert(kKesaLapDistanceKey, Value(*lengthDistance));
    length.insert(kKesaLapIsActiveExerciseKey, Value(active));
    context.activity.laps.push_back(Value(std::move(length)));
    return true;
}

bool importStravaStreams(KesaJSONImport& context, const ValueArray& streams, ActivityState& state)
{
    std::vector<Series> series;
    size_t count = 0;
    for (const Value& element : streams) {
        const ValueDictionary* stream = kesajson::dictionary(element);
        if (!stream) continue;
        const std::optional<QString> type = kesajson::string(*stream, QStringLiteral("type"));
        const ValueArray* data = kesajson::array(*stream, QStringLiteral("data"));
        if (!type || !data) continue;
        // The shortest kept stream sets the count: lengths of 100, 98 and 100 give 98. Elements
        // without a type or a data array do not take part.
        count = series.empty() ? data->size() : std::min(count, data->size());
        series.push_back(Series{seriesKindForType(*type), data});
    }
    // One empty stream brings the count to 0, and then no sample is read from the others either.
    if (series.empty() || count == 0) return false;

    // At most one point a sample: room for all of them at once instead of a track copied as it grows.
    context.activity.setExpectedPointCount(count);
    bool imported = false;
    // While nothing has been imported, !imported marks the next sample as the first point, so
    // leading samples without a time do not use up that role. The call stands before || so that it
    // runs for each sample.
    for (size_t i = 0; i < count; ++i)
        imported = importStravaStreamPointWithIndex(context, i, series, !imported, state) || imported;
    return imported;
}

bool importStravaActivity(KesaJSONImport& context, const ValueDictionary& activity)
{
    context.clearPending();
    const ValueDictionary* details =
        kesajson::dictionary(activity, QString::fromLatin1(kBRStravaActivityDetailsJSONObjectName));
    const ValueArray* laps = kesajson::array(activity, QString::fromLatin1(kBRStravaActivityLapsJSONObjectName));
    const ValueArray* streams =
        kesajson::array(activity, QString::fromLatin1(kBRStravaActivityStreamsJSONObjectName));
    // New for each activity, so lap indexes, the start and the swim counters do not reach the next
    // one.
    ActivityState state;
    // Without details or moving time the activity is given up here, before its laps and streams
    // are read.
    if (!details || !importStravaActivityDetails(context, *details, state)) return false;

    // A swim's laps are the lengths its streams give.
    if (!state.isSwimmingActivity && laps)
        for (const Value& element : *laps)
            if (const ValueDictionary* lap = kesajson::dictionary(element)) importStravaLap(context, *lap, state);

    // The streams must be read for a swim as well, because that call stores its lengths. Testing
    // for the swim first would skip the call and lose them, so the swim test comes last.
    if (streams && importStravaStreams(context, *streams, state) && !state.isSwimmingActivity) {
        context.sink.addImportedActivity(context.activity);
        return true;
    }
    // Reached by swims and by activities whose streams are missing or gave no point. The laps
    // gathered so far go along in context.activity, and the start may be empty.
    context.sink.addSummaryActivity(state.start, context.activity, false);
    return true;
}

} // namespace

// Matches the service's names exactly, including case. A name outside the table gives no type,
// whereas the RunKeeper reader keeps an unknown name as written.
std::optional<QString> KesaStravaJSONReader::activityTypeIdFromStravaActivityType(const QString& type)
{
    // Two names may lead to one id, as NordicSki and CrossCountrySkiing do. "Swimming" is also
    // what the details import compares with to recognise a swim.
    static const QHash<QString, QString> types{
        {QStringLiteral("Ride"), QStringLiteral("Biking")},
        {QStringLiteral("Run"), QStringLiteral("Running")},
        {QStringLiteral("Swim"), QStringLiteral("Swimming")},
        {QStringLiteral("Hike"), QStringLiteral("Hiking")},
        {QStringLiteral("Walk"), QStringLiteral("Walking")},
        {QStringLiteral("AlpineSki"), QStringLiteral("Skiing")},
        {QStringLiteral("BackcountrySki"), QStringLiteral("Ski Touring")},
        {QStringLiteral("Canoeing"), QStringLiteral("Canoeing")},
        {QStringLiteral("CrossCountrySkiing"), QStringLiteral("Cross Country Skiing")},
        {QStringLiteral("Crossfit"), QStringLiteral("Crossfit")},
        {QStringLiteral("Elliptical"), QStringLiteral("Elliptical")},
        {QStringLiteral("IceSkate"), QStringLiteral("Ice Skating")},
        {QStringLiteral("InlineSkate"), QStringLiteral("Inline Skating")},
        {QStringLiteral("Kayaking"), QStringLiteral("Kayaking")},
        {QStringLiteral("Kitesurf"), QStringLiteral("Kite Surfing")},
        {QStringLiteral("NordicSki"), QStringLiteral("Cross Country Skiing")},
        {QStringLiteral("RockClimbing"), QStringLiteral("Climbing")},
        {QStringLiteral("RollerSki"), QStringLiteral("Roller Skiing")},
        {QStringLiteral("Rowing"), QStringLiteral("Rowing")},
        {QStringLiteral("Snowboard"), QStringLiteral("Snowboarding")},
        {QStringLiteral("Snowshoe"), QStringLiteral("Snow Shoeing")},
        {QStringLiteral("StairStepper"), QStringLiteral("Stair Climbing")},
        {QStringLiteral("StandUpPaddling"), QStringLiteral("Standup Paddling")},
        {QStringLiteral("Surfing"), QStringLiteral("Surfing")},
        {QStringLiteral("WeightTraining"), QStringLiteral("Power")},
        {QStringLiteral("Windsurf"), QStringLiteral("Windsurfing")},
        {QStringLiteral("Workout"), QStringLiteral("Workout")},
        {QStringLiteral("Yoga"), QStringLiteral("Yoga")},
    };
    const auto it = types.constFind(type);
    if (it == types.constEnd()) return std::nullopt;
    return *it;
}

bool KesaStravaJSONReader::importWrappedObject(KesaJSONImport& context, const ValueDictionary& object)
{
    const ValueArray* activities = kesajson::array(object, QString::fromLatin1(kBRStravaActivitiesJSONObjectName));
    if (!activities) return false;
    bool imported = false;
    // An activity that fails does not stop the loop, and one success is enough for the result to
    // be true.
    for (const Value& element : *activities)
        if (const ValueDictionary* activity = kesajson::dictionary(element))
            imported = importStravaActivity(context, *activity) || imported;
    return imported;
}

