/*
 * Imports exercise elements from XML, giving the sink one activity for each exercise that can be
 * used. An exercise needs a time and a result; its totals and laps are read first, then its
 * comma-separated sample lists. Samples are not timed individually: position in the list times the
 * recording interval gives the offset from the start. With sample lists the activity goes out with
 * a track, without them as a summary with the result's heart rates. m_activity is shared by all
 * exercises and must be cleared before each one.
 */
#include "src/core/import/xml/KesaExerciseXMLReader.h"

#include "BRFramework/NSDate+BRFramework.h"
#include "src/core/import/KesaImportSink.h"
#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/xml/KesaXMLReaderSupport.h"
#include "src/core/units/Units.h"

#include <algorithm>

namespace {

using namespace KesaXMLReaderSupport;

// Heart rates below this are the monitor's "no contact".
constexpr double kLowestExerciseHeartrate = 20;

// The whole number of the child's child, as in heart-rate/average.
std::optional<int64_t> nestedWholeNumber(const BRXMLElement& parent, std::string_view child, std::string_view grandChild)
{
    return childWholeNumber(parent.firstSubNodeNamed(child), grandChild);
}

// Value i of a list, or nothing beyond its end, for a value that does not read, and (with a
// minimum) for a value below it.
std::optional<double> polarXMLSampleValueOfType(const QString& type, const KesaExerciseXMLReader::SampleLists& samples,
                                                qsizetype index, std::optional<double> minimumValue = std::nullopt)
{
    auto list = samples.constFind(type);
    // Lists may differ in length, so a short one simply stops contributing while the others go on.
    if (list == samples.constEnd() || index >= list->size()) return std::nullopt;
    auto value = KesaImportDouble((*list)[index]);
    if (value && minimumValue && *value < *minimumValue) return std::nullopt;
    return value;
}

std::optional<int64_t> wholeSampleValue(std::optional<double> value)
{
    return value ? KesaImportWholeNumber(*value) : std::nullopt;
}

} // namespace

bool KesaExerciseXMLReader::importPolarXML(const BRXMLElement& firstExercise)
{
    bool imported = false;
    // The compound assignment calls the import for every exercise, even after one has succeeded; a
    // short-circuiting "or" would stop at the first. One success is enough for a true answer.
    for (BRXMLElement exercise = firstExercise; exercise; exercise = exercise.nextSibling())
        if (exercise.isElementNodeWithName("exercise")) imported |= importPolarXMLExercise(exercise);
    return imported;
}

bool KesaExerciseXMLReader::importPolarXMLExercise(const BRXMLElement& exercise)
{
    // Clearing comes before the early return, so an exercise without a time or result leaves
    // nothing of its predecessor behind.
    m_activity.clearPending();
    const auto start = dateWithGPSTimeStampUsingLocalTimezone(exercise.nodeContentForSubNode("time"), true);
    const BRXMLElement result = exercise.firstSubNodeNamed("result");
    if (!start || !result) return false;

    SummaryValues& totals = m_activity.summary;
    if (auto distance = childNumber(result, "distance")) totals.distance = *distance;
    const QString duration = result.nodeContentForSubNode("duration");
    if (!duration.isNull()) totals.duration = timeIntervalFromTimestampString(duration);
    if (auto calories = childWholeNumber(result, "calories")) totals.calories = *calories;

    // The result's heart rates only go with an activity without a track.
    std::optional<int64_t> averageHeartrate, maximumHeartrate;
    // The presence of the heart-rate element decides which layout is read. The two are not mixed:
    // if it lacks an average, HRAvg is not consulted.
    if (result.firstSubNodeNamed("heart-rate")) {
        averageHeartrate = nestedWholeNumber(result, "heart-rate", "average");
        maximumHeartrate = nestedWholeNumber(result, "heart-rate", "maximum");
    } else {
        averageHeartrate = childWholeNumber(result, "HRAvg");
        maximumHeartrate = childWholeNumber(result, "HRMax");
    }

    // Laps are read before the choice between track and summary, so they accompany the activity
    // either way.
    if (const BRXMLElement laps = result.firstSubNodeNamed("laps"))
        if (const BRXMLElement firstLap = laps.firstSubNodeNamed("lap")) importPolarXMLLaps(firstLap);

    // Despite its name this is the number of seconds between two samples, not a frequency. A
    // missing or zero value leaves the lists unread, since their entries could not be placed in
    // time, and the exercise becomes a summary.
    const double sampleRate = double(childWholeNumber(result, "recording-rate").value_or(0));
    SampleLists samples;
    if (sampleRate > 0) {
        if (const BRXMLElement samplesElement = result.firstSubNodeNamed("samples"))
            samples = polarXMLExtractSamplesInNode(samplesElement);
    }
    if (!samples.isEmpty()) {
        // When lists exist but none of their entries gives a point, the exercise is not imported,
        // not even as a summary.
        if (!importPolarXMLSamples(samples, sampleRate, *start)) return false;
        m_sink.addImportedActivity(m_activity);
        return true;
    }
    totals.averageHeartrate = averageHeartrate;
    totals.maxHeartrate = maximumHeartrate;
    m_sink.addSummaryActivity(start, m_activity, false);
    return true;
}

void KesaExerciseXMLReader::importPolarXMLLaps(const BRXMLElement& firstLap)
{
    double splitTime = 0;
    for (BRXMLElement lap = firstLap; lap; lap = lap.nextSibling()) {
        if (!lap.isElementNodeWithName("lap")) continue;
        const double duration = timeIntervalFromTimestampString(lap.nodeContentForSubNode("duration"));
        // A lap without a positive duration is dropped before anything is stored, so a split and a
        // lap record are always added together and their positions correspond.
        if (!(duration > 0)) continue;
        splitTime += duration;
        // Splits are running end times, not durations: laps of 300 and 290 seconds give 300 and
        // 590.
        m_activity.splits.push_back(splitTime);
        platform::ValueDictionary record;
        record.insert(kKesaLapTotalTimeKey, duration);
        insertPresent(record, kKesaLapDistanceKey, childNumber(lap, "distance"));
        insertPresent(record, kKesaLapAvgSpeedKey,
                    childNumber(lap.firstSubNodeNamed("speed"), "average"));
        insertPresent(record, kKesaLapCaloriesKey, childWholeNumber(lap, "Calories"));
        insertPresent(record, kKesaLapAvgCadenceKey, nestedWholeNumber(lap, "cadence", "average"));
        insertPresent(record, kKesaLapAvgHeartrateKey, nestedWholeNumber(lap, "heart-rate", "average"));
        insertPresent(record, kKesaLapAvgPowerKey, nestedWholeNumber(lap, "power", "average"));
        m_activity.laps.push_back(std::move(record));
    }
}

KesaExerciseXMLReader::SampleLists KesaExerciseXMLReader::polarXMLExtractSamplesInNode(const BRXMLElement& samples)
{
    SampleLists lists;
    for (BRXMLElement sample = samples.firstChild(); sample; sample = sample.nextSibling()) {
        if (!sample.isElementNodeWithName("sample")) continue;
        const QString type = sample.nodeContentForSubNode("type");
        const QString values = sample.nodeContentForSubNode("values");
        // A later list of the same type replaces an earlier one.
        if (!type.isNull() && !values.isNull()) lists.insert(type, values.split(u','));
    }
    return lists;
}

bool KesaExerciseXMLReader::importPolarXMLSamples(const SampleLists& samples, double sampleRate, platform::Date startTime)
{
    qsizetype count = 0;
    // The longest list sets the number of steps, so no list is cut off by a shorter one.
    for (const QStringList& list : samples) count = std::max(count, list.size());
    // The choice is made once for the whole exercise: if a RUN_CADENCE list exists, CADENCE is not
    // used to fill its gaps.
    const QString cadenceType = samples.contains(QStringLiteral("RUN_CADENCE")) ? QStringLiteral("RUN_CADENCE")
                                                                                : QStringLiteral("CADENCE");
    bool imported = false;
    double runningDistance = 0;
    std::optional<double> previousSpeed;
    for (qsizetype i = 0; i < count; ++i) {
        // The limit itself passes: 20 is kept, while 19 is treated as no value.
        const auto heartrate = wholeSampleValue(polarXMLSampleValueOfType(QStringLiteral("HEARTRATE"), samples, i, kLowestExerciseHeartrate));
        const auto cadence = wholeSampleValue(polarXMLSampleValueOfType(cadenceType, samples, i));
        const auto temperature = polarXMLSampleValueOfType(QStringLiteral("TEMPERATURE"), samples, i);
        const auto altitude = polarXMLSampleValueOfType(QStringLiteral("ALTITUDE"), samples, i);
        auto speed = polarXMLSampleValueOfType(QStringLiteral("SPEED"), samples, i);
        if (speed) speed = units::metresPerSecondFromSpeed(*speed, true); // km/h
        auto distance = polarXMLSampleValueOfType(QStringLiteral("DISTANCE"), samples, i);
        // Without a distance of its own a sample lies as far on as the previous one's speed went.
        if (!distance && previousSpeed) {
            // The speed is already in metres per second, so multiplying by the interval gives
            // metres. With no distance list, a constant 36 km/h (10 m/s) and samples 5 seconds
            // apart, sample 0 has no distance, sample 1 gets 50 and sample 2 gets 100.
            runningDistance += *previousSpeed * sampleRate;
            distance = runningDistance;
        }
        // This must follow the distance step, which needs the preceding sample's speed, and come
        // before the skip below, so that a sample without speed clears it and the next one is not
        // moved on by an outdated value.
        previousSpeed = speed;
        // A skipped sample leaves a gap and does not shift the later ones, because their time is
        // computed from the index.
        if (!heartrate && !cadence && !temperature && !altitude && !speed && !distance) continue;
        // At an interval of 5 seconds, sample 12 lies 60 seconds after the start. A missing
        // altitude is stored as 0, whereas the other values stay unset.
        m_activity.addPoint({.timeStamp = startTime.dateByAddingTimeInterval(double(i) * sampleRate),
                                                   .altitude = altitude.value_or(0), .distance = distance,
                                                   .speed = speed, .temperature = temperature, .heartrate = heartrate,
                                                   .cadence = cadence});
        imported = true;
    }
    return imported;
}
