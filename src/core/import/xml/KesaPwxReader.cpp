#include "src/core/import/xml/KesaPwxReader.h"

#include "BRFramework/BRDateArithmetic.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/KesaDataImportKeys.h"
#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/xml/KesaXMLReaderSupport.h"
#include "src/core/units/Units.h"

#include <cmath>
#include <limits>

namespace {

using namespace KesaXMLReaderSupport;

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
    if (auto work = childNumber(summary, "work")) {
        insertNonNegative(values, kKesaLapCaloriesKey,
                          KesaImportWholeNumber(std::round(*work / units::kKilojoulesPerKilocalorie)));
    }

    const QString beginning = summary.nodeContentForSubNode("beginning");
    *startOffset = beginning.isNull() ? std::optional<double>(0) : KesaImportDouble(beginning);
    if (values.isEmpty()) return std::nullopt;
    return values;
}

bool KesaPwxReader::importPeakswareWorkout(const BRXMLElement& workout)
{
    m_collector.resetTCXStoredProperties();
    std::optional<platform::ValueDictionary> summary;
    if (BRXMLElement summaryData = workout.firstSubNodeNamed("summarydata")) {
        std::optional<double> unusedOffset;
        summary = importPeakswareSummaryData(summaryData, &unusedOffset);
        if (summary) {
            m_collector.setTCXTotalTimeSeconds(summary->value(kKesaLapTotalTimeKey).toDouble());
            m_collector.setTCXDistanceMeters(summary->value(kKesaLapDistanceKey).toDouble());
            m_collector.setTCXCalories(summary->value(kKesaLapCaloriesKey).toInt());
        }
    }
    auto start = dateWithGPSTimeStampUsingLocalTimezone(workout.nodeContentForSubNode("time"), true);
    if (!start) return false;

    platform::ValueArray splits;
    importPeakswareSegments(workout, splits);
    if (!importPeakswareSamples(workout, *start)) return false;
    m_collector.addImportedActivityWithSplits(splits, {}, summary);
    return true;
}

void KesaPwxReader::importPeakswareSegments(const BRXMLElement& workout, platform::ValueArray& splits)
{
    for (BRXMLElement child = workout.firstChild(); child; child = child.nextSibling())
        if (child.isElementNodeWithName("segment")) importPeakswareSegment(child, splits);
}

void KesaPwxReader::importPeakswareSegment(const BRXMLElement& segment, platform::ValueArray& splits)
{
    BRXMLElement summaryData = segment.firstSubNodeNamed("summarydata");
    if (!summaryData) return;
    std::optional<double> offset;
    auto summary = importPeakswareSummaryData(summaryData, &offset);
    if (!summary || !offset || *offset < 0) return;
    splits.push_back(*offset);
    m_collector.TCXLapData().push_back(std::move(*summary));
}

bool KesaPwxReader::importPeakswareSamples(const BRXMLElement& workout, platform::Date startTime)
{
    bool imported = false;
    for (BRXMLElement child = workout.firstChild(); child; child = child.nextSibling())
        if (child.isElementNodeWithName("sample")) imported |= importPeakswareSample(child, startTime);
    return imported;
}

bool KesaPwxReader::importPeakswareSample(const BRXMLElement& sample, platform::Date startTime)
{
    auto offset = childNumber(sample, "timeoffset");
    if (!offset) return false;
    auto number = [&](std::string_view name) { return childNumber(sample, name); };
    auto whole = [&](std::string_view name) { return childWholeNumber(sample, name); };
    m_collector.importTrackPointWithTimestamp({.timeStamp = startTime.dateByAddingTimeInterval(std::trunc(*offset)),
                                               .latitude = number("lat").value_or(0),
                                               .longitude = number("lon").value_or(0),
                                               .altitude = number("alt").value_or(0), .distance = number("dist"),
                                               .speed = number("spd"), .heartrate = whole("hr"),
                                               .cadence = whole("cad"), .power = whole("pwr")});
    m_collector.updateCurrentTrackpointWithVerticalOscillation(number("vertical_oscillation").value_or(-1),
                                                               number("stance_time").value_or(-1),
                                                               KesaDataImport::kMissingLeftRightBalance);
    return true;
}
