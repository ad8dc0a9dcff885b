#include "src/core/import/xml/KesaFitlogReader.h"

#include "BRFramework/BRDateArithmetic.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/KesaDataImportKeys.h"
#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/xml/KesaXMLReaderSupport.h"
#include "src/core/import/xml/KesaGPXReader.h"

namespace {

enum FitlogCategoryOption : unsigned { CategoryNotRead = 0, CategoryAsType = 1, CategoryAsTag = 2 };

using namespace KesaXMLReaderSupport;

void insertNonEmptyText(platform::ValueDictionary& info, const QString& key, const QString& text)
{
    if (!text.isEmpty()) info.insert(key, text);
}

// The attribute of the first child of that name, as a number.
std::optional<double> childAttributeNumber(const BRXMLElement& parent, std::string_view child, std::string_view attribute)
{
    return attributeNumber(parent.firstSubNodeNamed(child), attribute);
}
std::optional<int64_t> childAttributeWholeNumber(const BRXMLElement& parent, std::string_view child,
                                                 std::string_view attribute)
{
    return attributeWholeNumber(parent.firstSubNodeNamed(child), attribute);
}

QString fitlogWeatherCondition(const BRXMLElement& weather)
{
    QString mapped = KesaGPXReader::mapSporttracksWeatherCondition(weather.attributeForName("Conditions"));
    if (mapped.isEmpty()) mapped = KesaGPXReader::mapSporttracksWeatherCondition(weather.stringValue());
    return mapped;
}

platform::ValueDictionary fitlogLapDictionary(const BRXMLElement& lap)
{
    platform::ValueDictionary values;
    insertPresent(values, kKesaLapTotalTimeKey, attributeNumber(lap, "DurationSeconds"));
    insertPresent(values, kKesaLapDistanceKey, childAttributeNumber(lap, "Distance", "TotalMeters"));
    insertPresent(values, kKesaLapCaloriesKey, childAttributeWholeNumber(lap, "Calories", "TotalCal"));
    insertPresent(values, kKesaLapAvgHeartrateKey, childAttributeWholeNumber(lap, "HeartRate", "AverageBPM"));
    insertPresent(values, kKesaLapMaxHeartrateKey, childAttributeWholeNumber(lap, "HeartRate", "MaximumBPM"));
    insertPresent(values, kKesaLapAvgCadenceKey, childAttributeWholeNumber(lap, "Cadence", "AverageRPM"));
    insertPresent(values, kKesaLapMaxCadenceKey, childAttributeWholeNumber(lap, "Cadence", "MaximumRPM"));
    insertPresent(values, kKesaLapAvgPowerKey, childAttributeWholeNumber(lap, "Power", "AverageWatts"));
    insertPresent(values, kKesaLapMaxPowerKey, childAttributeWholeNumber(lap, "Power", "MaximumWatts"));
    return values;
}

} // namespace

void KesaFitlogReader::importFitlogActivities(const BRXMLElement& firstActivity)
{
    for (BRXMLElement activity = firstActivity; activity; activity = activity.nextSibling()) {
        if (!activity.isElementNodeWithName("Activity")) continue;
        platform::ValueDictionary info;
        platform::ValueArray splits;
        importFitlogActivityInfo(activity, info);
        if (BRXMLElement laps = activity.firstSubNodeNamed("Laps"))
            importFitlogSplits(laps.firstSubNodeNamed("Lap"), splits);
        if (BRXMLElement track = activity.firstSubNodeNamed("Track")) importFitlogTrack(track);

        const auto infoOrNone = dictionaryOrNone(info);
        if (m_collector.currentImportActivity()) {
            m_collector.addImportedActivityWithSplits(splits, {}, infoOrNone);
        } else {
            m_collector.addTrackDataLessActivityForDate(m_collector.TCXStartDate(), infoOrNone,
                                                        m_collector.importEmptyActivities());
        }
    }
}

void KesaFitlogReader::importFitlogActivityInfo(const BRXMLElement& activity, platform::ValueDictionary& info)
{
    m_collector.setTCXStartDate(std::nullopt);
    m_collector.resetTCXStoredProperties();
    m_collector.setTCXStartDate(dateWithGPSTimeStamp(activity.attributeForName("StartTime")));
    if (auto seconds = childAttributeNumber(activity, "Duration", "TotalSeconds")) m_collector.setTCXTotalTimeSeconds(*seconds);
    if (auto metres = childAttributeNumber(activity, "Distance", "TotalMeters")) m_collector.setTCXDistanceMeters(*metres);
    if (auto calories = childAttributeWholeNumber(activity, "Calories", "TotalCal")) m_collector.setTCXCalories(*calories);

    if (BRXMLElement weather = activity.firstSubNodeNamed("Weather")) {
        insertNonEmptyText(info, kKesaImportInfoWeatherKey, fitlogWeatherCondition(weather));
        insertPresent(info, kKesaImportInfoTemperatureKey, attributeNumber(weather, "Temp"));
    }
    const QString location = activity.firstSubNodeNamed("Location").attributeForName("Name");
    insertNonEmptyText(info, kKesaImportInfoLocationKey, location);

    const unsigned categoryOption = m_collector.fitlogCategoryImportOption();
    const QString category = activity.firstSubNodeNamed("Category").attributeForName("Name");
    if (categoryOption == CategoryAsType) insertNonEmptyText(info, kKesaImportInfoActivityTypeKey, category);
    else if (categoryOption == CategoryAsTag) insertNonEmptyText(info, kKesaImportInfoTagKey, category);

    if (m_collector.importFitlogNameAsRoute()) {
        const QString name = activity.nodeContentForSubNode("Name");
        // The location counts only when it was written into the info above.
        insertNonEmptyText(info, location.isEmpty() ? kKesaImportInfoLocationKey : kKesaImportInfoRouteKey, name);
    } else if (categoryOption != CategoryAsTag) {
        insertNonEmptyText(info, kKesaImportInfoTagKey, activity.nodeContentForSubNode("Name"));
    }

    platform::ValueArray equipment;
    if (BRXMLElement used = activity.firstSubNodeNamed("EquipmentUsed")) {
        for (BRXMLElement item = used.firstChild(); item; item = item.nextSibling()) {
            if (!item.isElementNodeWithName("EquipmentItem")) continue;
            const QString name = item.attributeForName("Name");
            if (!name.isEmpty()) equipment.push_back(name);
        }
    }
    if (!equipment.empty()) info.insert(kKesaImportInfoEquipmentNamesKey, std::move(equipment));
    insertNonEmptyText(info, kKesaImportInfoNotesKey, activity.nodeContentForSubNode("Notes"));
}

void KesaFitlogReader::importFitlogSplits(const BRXMLElement& firstLap, platform::ValueArray& splits)
{
    for (BRXMLElement lap = firstLap; lap; lap = lap.nextSibling()) {
        if (!lap.isElementNodeWithName("Lap")) continue;
        const QString startTime = lap.attributeForName("StartTime");
        if (startTime.isNull()) continue;
        if (auto date = dateWithGPSTimeStamp(startTime)) splits.push_back(*date);
        platform::ValueDictionary values = fitlogLapDictionary(lap);
        if (!values.isEmpty()) m_collector.TCXLapData().push_back(std::move(values));
    }
}

void KesaFitlogReader::importFitlogTrack(const BRXMLElement& track)
{
    auto start = dateWithGPSTimeStamp(track.attributeForName("StartTime"));
    if (!start) return;
    for (BRXMLElement point = track.firstChild(); point; point = point.nextSibling())
        if (point.isElementNodeWithName("pt")) importFitlogTrackPoint(point, *start);
}

void KesaFitlogReader::importFitlogTrackPoint(const BRXMLElement& point, platform::Date startDate)
{
    auto offset = attributeNumber(point, "tm");
    if (!offset) return;
    auto latitude = attributeNumber(point, "lat");
    auto longitude = attributeNumber(point, "lon");
    auto altitude = attributeNumber(point, "ele");
    auto distance = attributeNumber(point, "dist");
    auto heartrate = attributeWholeNumber(point, "hr");
    auto cadence = attributeWholeNumber(point, "cadence");
    auto power = attributeWholeNumber(point, "power");
    const bool hasPosition = latitude && longitude;
    if (!hasPosition && !distance && !altitude && !heartrate && !cadence && !power) return;
    m_collector.importTrackPointWithTimestamp({.timeStamp = startDate.dateByAddingTimeInterval(*offset),
                                               .latitude = hasPosition ? *latitude : 0,
                                               .longitude = hasPosition ? *longitude : 0,
                                               .altitude = altitude.value_or(0), .distance = distance,
                                               .heartrate = heartrate, .cadence = cadence, .power = power});
}
