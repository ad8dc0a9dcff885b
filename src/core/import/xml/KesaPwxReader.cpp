/*
 * Builds one activity from a workout: totals from its summary, laps and splits from its segments,
 * points from its samples. The workout and its segments share one summary parser, which answers in
 * lap dictionary form; a segment keeps that dictionary as its lap, while the workout copies the
 * values into the activity's summary. Sample times are offsets from the workout's start, so
 * without a start nothing is handed on. The activity reaches the sink only after at least one
 * sample gave a point.
 */
#include "src/core/import/xml/KesaPwxReader.h"

#include "BRFramework/NSDate+BRFramework.h"
#include "src/core/import/KesaImportSink.h"
#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/xml/KesaXMLReaderSupport.h"
#include "src/core/units/Units.h"

#include <cmath>
#include <limits>

namespace {

using namespace KesaXMLReaderSupport;

// Leaves the key out for an absent or negative value, so readers of the dictionary can tell "not
// stated" from 0, which is stored.
template <class T> void insertNonNegative(platform::ValueDictionary& values, const QString& key, std::optional<T> value)
{
    if (value && *value >= 0) values.insert(key, *value);
}

} // namespace

std::optional<platform::ValueDictionary> KesaPwxReader::importPeakswareSummaryData(const BRXMLElement& summary,
                                                                                   std::optional<double>* startOffset)
{
    platform::ValueDictionary values;
    insertNonNegative(values, kKesaLapTotalTimeKey, childNumber(summary, "duration"));
    insertNonNegative(values, kKesaLapDistanceKey, childNumber(summary, "dist"));
    const BRXMLElement speed = summary.firstSubNodeNamed("spd");
    insertPresent(values, kKesaLapMaxSpeedKey, attributeNumber(speed, "max"));
    insertPresent(values, kKesaLapAvgSpeedKey, attributeNumber(speed, "avg"));
    const BRXMLElement heartrate = summary.firstSubNodeNamed("hr");
    insertNonNegative(values, kKesaLapAvgHeartrateKey, attributeWholeNumber(heartrate, "avg"));
    insertNonNegative(values, kKesaLapMaxHeartrateKey, attributeWholeNumber(heartrate, "max"));
    // Work has no lap key of its own: it is divided into kilocalories, rounded to a whole number
    // and stored as the calories.
    if (auto work = childNumber(summary, "work")) {
        insertNonNegative(values, kKesaLapCaloriesKey,
                          KesaImportWholeNumber(std::round(*work / units::kKilojoulesPerKilocalorie)));
    }

    const QString beginning = summary.nodeContentForSubNode("beginning");
    *startOffset = beginning.isNull() ? std::optional<double>(0) : KesaImportDouble(beginning);
    // The offset is already written at this point, so the caller has it even when no dictionary
    // comes back.
    if (values.isEmpty()) return std::nullopt;
    return values;
}

bool KesaPwxReader::importPeakswareWorkout(const BRXMLElement& workout)
{
    m_activity.clearPending();
    if (BRXMLElement summaryData = workout.firstSubNodeNamed("summarydata")) {
        // The parser always writes an offset; for the workout as a whole it has no use.
        std::optional<double> unusedOffset;
        if (const auto summary = importPeakswareSummaryData(summaryData, &unusedOffset)) {
            SummaryValues& values = m_activity.summary;
            values.duration = summary->value(kKesaLapTotalTimeKey).toDouble();
            values.distance = summary->value(kKesaLapDistanceKey).toDouble();
            values.calories = summary->value(kKesaLapCaloriesKey).toInt();
            // The workout's speeds and heart rates are the activity's. They come in the lap
            // dictionary's spelling: heart rates under "avgHeartrate" and "maxHeartrate", the
            // second of the two spellings the activity's heart rates once had (no other spelling
            // is written here, so nothing takes precedence over them).
            const auto number = [&](const QString& key) {
                // The type is checked before converting, so a value the summary did not give stays
                // absent instead of turning into a number.
                const platform::Value& value = summary->value(key);
                return value.isNumber() ? std::optional(value.toDouble()) : std::nullopt;
            };
            const auto whole = [&](const QString& key) {
                // An integer is taken directly; another number goes through the whole number
                // conversion, and anything else stays absent.
                const platform::Value& value = summary->value(key);
                return value.isInt() ? std::optional(value.toInt()) : importedWholeNumber(number(key));
            };
            values.maxSpeed = number(kKesaLapMaxSpeedKey);
            values.averageSpeed = number(kKesaLapAvgSpeedKey);
            values.averageHeartrate = whole(kKesaLapAvgHeartrateKey);
            values.maxHeartrate = whole(kKesaLapMaxHeartrateKey);
        }
    }
    auto start = dateWithGPSTimeStampUsingLocalTimezone(workout.nodeContentForSubNode("time"), true);
    // Sample offsets need a start to count from, so this check has to precede the samples.
    if (!start) return false;

    importPeakswareSegments(workout);
    // Without an imported sample the workout is dropped, although its summary and segments may
    // have been read.
    if (!importPeakswareSamples(workout, *start)) return false;
    m_sink.addImportedActivity(m_activity);
    return true;
}

void KesaPwxReader::importPeakswareSegments(const BRXMLElement& workout)
{
    for (BRXMLElement child = workout.firstChild(); child; child = child.nextSibling())
        if (child.isElementNodeWithName("segment")) importPeakswareSegment(child);
}

void KesaPwxReader::importPeakswareSegment(const BRXMLElement& segment)
{
    BRXMLElement summaryData = segment.firstSubNodeNamed("summarydata");
    if (!summaryData) return;
    std::optional<double> offset;
    auto summary = importPeakswareSummaryData(summaryData, &offset);
    // A segment needs both a value and a usable start offset. Leaving here before either push
    // keeps splits and laps paired by index.
    if (!summary || !offset || *offset < 0) return;
    // The split is where the segment begins: a segment with beginning 600 and duration 300 gives a
    // split at 600 and a lap of 300 seconds.
    m_activity.splits.push_back(*offset);
    m_activity.laps.push_back(std::move(*summary));
}

bool KesaPwxReader::importPeakswareSamples(const BRXMLElement& workout, platform::Date startTime)
{
    // `|=` evaluates its right side each time, so every sample is imported and not just the first.
    bool imported = false;
    for (BRXMLElement child = workout.firstChild(); child; child = child.nextSibling())
        if (child.isElementNodeWithName("sample")) imported |= importPeakswareSample(child, startTime);
    return imported;
}

bool KesaPwxReader::importPeakswareSample(const BRXMLElement& sample, platform::Date startTime)
{
    auto offset = childNumber(sample, "timeoffset");
    // A sample that cannot be timed adds no point and does not count as imported.
    if (!offset) return false;
    auto number = [&](std::string_view name) { return childNumber(sample, name); };
    auto whole = [&](std::string_view name) { return childWholeNumber(sample, name); };
    // Offsets are cut to whole seconds, so 12.9 lands 12 seconds after the start. Missing position
    // and altitude become 0; the other values stay absent.
    m_activity.addPoint({.timeStamp = startTime.dateByAddingTimeInterval(std::trunc(*offset)),
                                               .latitude = number("lat").value_or(0),
                                               .longitude = number("lon").value_or(0),
                                               .altitude = number("alt").value_or(0), .distance = number("dist"),
                                               .speed = number("spd"), .heartrate = whole("hr"),
                                               .cadence = whole("cad"), .power = whole("pwr")});
    // These running values go to the point added last, so the call must directly follow addPoint.
    // -1 stands for a value the sample does not have.
    m_activity.updateLastPoint(number("vertical_oscillation").value_or(-1), number("stance_time").value_or(-1),
                               ImportedActivity::kMissingLeftRightBalance);
    return true;
}
