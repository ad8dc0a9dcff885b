/*
 * Turns a document holding one run into an activity and hands it to the import's sink, either with
 * track points or as totals alone. The shape chosen at construction decides which of two paths
 * runs. For the run document the sports data is read first, because it fills the two sensor series
 * that the waypoint pass then spreads over the points; the activity document is read in a single
 * method. Both paths fill context.activity step by step and call the sink only at the end, so a
 * false result means that nothing was handed over.
 */
#include "src/core/import/json/KesaNikePlusJSONReader.h"

#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/json/KesaJSONValues.h"
#include "src/core/model/Activity.h"

#include "BRFramework/NSDate+BRFramework.h"

using platform::Date;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {


// Hands out a series' values to points at least `interval` seconds apart.
class SeriesCursor {
public:
    // Keeps a reference to the list, so the list must outlive the cursor. Here the series belong
    // to importNikePlusServiceJSON, which is still running while the waypoints are read.
    SeriesCursor(const QStringList& values, int64_t interval) : m_values(values), m_interval(interval) {}

    // The next value for a point at `time`, when one is left and its interval has passed since the
    // point that took the last one. A value that is not a number uses up its place but gives the
    // point none (never a heart rate of 0 the sensor did not measure).
    std::optional<int64_t> valueAt(Date time)
    {
        if (m_next >= m_values.size()) return std::nullopt;
        // The first call takes a value whatever its time, as there is no earlier point to measure
        // from. With an interval of 10 and points at 0, 4, 10 and 13 seconds, the points at 0 and
        // 10 take the first two values and the others get none. With an interval of 0 each point
        // takes the next value, as long as time does not run backwards.
        if (m_hasTaken && time.timeIntervalSinceDate(m_lastTaken) < double(m_interval)) return std::nullopt;
        m_hasTaken = true;
        m_lastTaken = time;
        return KesaImportInteger(m_values[m_next++]);
    }

private:
    const QStringList& m_values;
    const int64_t m_interval;
    qsizetype m_next = 0;
    bool m_hasTaken = false;
    Date m_lastTaken;
};

} // namespace

QString KesaNikePlusJSONReader::rootKey() const
{
    // importWrappedObject branches on the same shape, so the key and the method that reads the
    // object under it must stay paired.
    return m_shape == Shape::RunDocument ? QStringLiteral("plusService") : QStringLiteral("activity");
}

bool KesaNikePlusJSONReader::importWrappedObject(KesaJSONImport& context, const ValueDictionary& object)
{
    // Each document is one activity: nothing of one read before may carry over, whichever entry
    // point brought it.
    context.startDate = std::nullopt;
    context.clearPending();
    return m_shape == Shape::RunDocument ? importNikePlusServiceJSON(context, object)
                                         : importNikePlusActivityJSON(context, object);
}

bool KesaNikePlusJSONReader::importNikePlusServiceJSON(KesaJSONImport& context, const ValueDictionary& object)
{
    const ValueDictionary* sportsData = kesajson::dictionary(object, QStringLiteral("sportsData"));
    const ValueDictionary* route = kesajson::dictionary(object, QStringLiteral("route"));
    const ValueArray* waypoints = route ? kesajson::array(*route, QStringLiteral("waypointList")) : nullptr;

    Series heartrate, cadence;
    // Must run before the waypoints are read, since it fills both series by reference. Without
    // sportsData they stay empty and the points get no heart rate or cadence.
    const bool hasSummary = sportsData && importNikePlusJSONSportsData(context, *sportsData, heartrate, cadence);
    // A track goes before a summary: hasSummary is not asked here, so one usable waypoint is
    // enough even when the totals are incomplete.
    if (waypoints && importNikePlusJSONWaypointList(context, *waypoints, heartrate, cadence)) {
        context.sink.addImportedActivity(context.activity);
        return true;
    }
    if (!hasSummary) return false;
    context.sink.addSummaryActivity(context.startDate, context.activity, false);
    return true;
}

// Stores each total, text and series that is present, and returns true only when start, distance
// and duration were all read. On false, what was read stays in the context, where the waypoint
// path still uses it.
bool KesaNikePlusJSONReader::importNikePlusJSONSportsData(KesaJSONImport& context, const ValueDictionary& sportsData,
                                                          Series& heartrate, Series& cadence)
{
    bool hasStart = false, hasDistance = false, hasDuration = false;
    if (const ValueDictionary* summary = kesajson::dictionary(sportsData, QStringLiteral("runSummary"))) {
        if (const std::optional<QString> startTime = kesajson::string(*summary, QStringLiteral("startTime")))
            if (const std::optional<Date> start = dateWithGPSTimeStamp(*startTime)) {
                context.startDate = start;
                // Set only once the text has been read as a date, so an unreadable start time
                // counts like a missing one.
                hasStart = true;
            }
        // The run has one lap: the whole run.
        ValueDictionary lap;
        if (const std::optional<double> kilometres = kesajson::number(*summary, QStringLiteral("distance"))) {
            // The document's distance is scaled by 1000, so 5.2 is stored as 5200.0, in the
            // summary and in the lap alike.
            context.activity.summary.distance = *kilometres * 1000.0;
            lap.insert(kKesaLapDistanceKey, Value(*kilometres * 1000.0));
            hasDistance = true;
        }
        // Calories have no flag of their own: a run without them can still be a complete summary.
        if (const std::optional<double> calories = kesajson::number(*summary, QStringLiteral("calories"))) {
            context.activity.summary.calories = kesajson::integerPart(*calories);
            lap.insert(kKesaLapCaloriesKey,
                       Value(static_cast<long long>(kesajson::integerPart(*calories))));
        }
        // 1800000 milliseconds become 1800.0 seconds. Only the presence of the number counts, so a
        // duration of 0 also sets the flag.
        if (const std::optional<double> milliseconds = kesajson::number(*summary, QStringLiteral("duration"))) {
            context.activity.summary.duration = *milliseconds / 1000.0;
            lap.insert(kKesaLapTotalTimeKey, Value(*milliseconds / 1000.0));
            hasDuration = true;
        }
        // With none of the three numbers present the record is empty, and the activity then gets
        // no lap instead of a blank one.
        if (!lap.isEmpty()) context.activity.laps.push_back(Value(std::move(lap)));
    }

    // This route lies inside sportsData and gives only a name; the waypoints come from the route
    // that stands beside sportsData.
    if (const ValueDictionary* route = kesajson::dictionary(sportsData, QStringLiteral("route")))
        if (const std::optional<QString> name = kesajson::string(*route, QStringLiteral("name")))
            context.activity.info.route = *name;
    if (const std::optional<QString> description = kesajson::string(sportsData, QStringLiteral("description")))
        context.activity.info.notes = *description;

    const ValueDictionary* list = kesajson::dictionary(sportsData, QStringLiteral("extendedDataList"));
    const ValueArray* extended = list ? kesajson::array(*list, QStringLiteral("extendedData")) : nullptr;
    if (extended) {
        for (const Value& element : *extended) {
            const ValueDictionary* data = kesajson::dictionary(element);
            const std::optional<QString> type = data ? kesajson::string(*data, QStringLiteral("dataType")) : std::nullopt;
            // Covers elements that are not objects as well: data is null for them and type stays
            // empty, so data can be followed below.
            if (!type) continue;
            Series* series = *type == QLatin1String("heartRate") ? &heartrate
                             : *type == QLatin1String("cadence") ? &cadence
                                                                 : nullptr;
            if (!series) continue;
            // A later element of the same type replaces an earlier one.
            const std::optional<QString> values = kesajson::string(*data, QStringLiteral("data"));
            // The separator is a comma and a blank: "72, 75, 80" gives three texts, which are
            // turned into numbers only when a waypoint takes them. Without a data member the
            // series becomes empty.
            series->values = values ? values->split(QStringLiteral(", ")) : QStringList();
            const std::optional<QString> interval = kesajson::string(*data, QStringLiteral("intervalValue"));
            // The interval is read as text, too. When it is missing or not a number it becomes 0,
            // which sets no minimum gap between the points that take a value.
            series->interval = interval ? KesaImportInteger(*interval).value_or(0) : 0;
        }
    }
    return hasStart && hasDistance && hasDuration;
}

bool KesaNikePlusJSONReader::importNikePlusJSONWaypointList(KesaJSONImport& context, const ValueArray& waypoints,
                                                            const Series& heartrate, const Series& cadence)
{
    // Both cursors live outside the loop because they remember their place from one waypoint to
    // the next. They are separate since the two series may have different intervals and lengths.
    SeriesCursor heartrates(heartrate.values, heartrate.interval);
    SeriesCursor cadences(cadence.values, cadence.interval);
    bool imported = false;
    for (const Value& element : waypoints) {
        const ValueDictionary* waypoint = kesajson::dictionary(element);
        if (!waypoint) continue;
        const std::optional<double> latitude = kesajson::number(*waypoint, QStringLiteral("lat"));
        const std::optional<double> longitude = kesajson::number(*waypoint, QStringLiteral("lon"));
        const std::optional<double> milliseconds = kesajson::number(*waypoint, QStringLiteral("time"));
        // Tested before a cursor is asked, so a skipped waypoint uses up no value of either
        // series.
        if (!latitude || !longitude || !milliseconds) continue;
        // The waypoint's time is in milliseconds and the date is made from seconds: 1500 gives
        // 1.5.
        const Date time = Date::fromUnixTime(*milliseconds / 1000.0);
        context.activity.addPoint({.timeStamp = time, .latitude = *latitude, .longitude = *longitude,
                                                 .altitude = kesajson::number(*waypoint, QStringLiteral("alt")).value_or(0.0),
                                                 .heartrate = heartrates.valueAt(time),
                                                 .cadence = cadences.valueAt(time)});
        imported = true;
    }
    return imported;
}

bool KesaNikePlusJSONReader::importNikePlusActivityJSON(KesaJSONImport& context, const ValueDictionary& object)
{
    const std::optional<QString> startText = kesajson::string(object, QStringLiteral("startTimeUtc"));
    const std::optional<Date> start = startText ? dateWithGPSTimeStamp(*startText) : std::nullopt;
    // Ends the import even when there are waypoints: they bring no time of their own, so nothing
    // else could date the activity.
    if (!start) return false;
    // Kept as an optional because the summary stores 0.0 for a missing duration, while the end of
    // the method must still tell missing from zero.
    const std::optional<double> duration = kesajson::number(object, QStringLiteral("duration"));
    // Stored as it stands, unlike the run document's distance, which is multiplied by 1000.
    context.activity.summary.distance = kesajson::number(object, QStringLiteral("distance")).value_or(0.0);
    context.activity.summary.duration = duration.value_or(0.0) / 1000.0;
    context.startDate = start;
    context.activity.summary.calories = kesajson::integerPart(kesajson::number(object, QStringLiteral("calories")).value_or(0.0));

    bool imported = false;
    const ValueDictionary* geo = kesajson::dictionary(object, QStringLiteral("geo"));
    if (const ValueArray* waypoints = geo ? kesajson::array(*geo, QStringLiteral("waypoints")) : nullptr) {
        for (const Value& element : *waypoints) {
            const ValueDictionary* waypoint = kesajson::dictionary(element);
            if (!waypoint) continue;
            const std::optional<double> latitude = kesajson::number(*waypoint, QStringLiteral("lat"));
            const std::optional<double> longitude = kesajson::number(*waypoint, QStringLiteral("lon"));
            if (!latitude || !longitude) continue;
            context.activity.addPoint({.latitude = *latitude, .longitude = *longitude,
                                                     .altitude = kesajson::number(*waypoint, QStringLiteral("ele")).value_or(0.0)});
            imported = true;
        }
    }
    // Asked before the duration, so an activity with at least one usable waypoint goes in even
    // without one.
    if (imported) {
        // The points carry no time, so the activity takes its date from the document.
        if (Activity* activity = context.activity.track()) activity->setDate(start);
        context.sink.addImportedActivity(context.activity);
        return true;
    }
    // Only presence is tested: a duration of 0 passes, and distance and calories may both be
    // missing.
    if (!duration) return false;
    context.sink.addSummaryActivity(start, context.activity, false);
    return true;
}
