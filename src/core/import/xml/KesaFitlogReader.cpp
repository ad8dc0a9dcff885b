/*
 * Turns a chain of Activity elements into activities in the import sink. For one Activity the
 * order is fixed: details and totals are read first, then laps, then track points, and the result
 * goes to the sink before the next sibling is touched. One m_activity is reused for the whole
 * chain, so the details step also resets it. Texts and numbers that are missing leave their
 * optional fields unset instead of storing blanks or zeros; only a point's position and altitude
 * fall back to 0.
 */
#include "src/core/import/xml/KesaFitlogReader.h"

#include "BRFramework/NSDate+BRFramework.h"
#include "src/core/import/KesaImportSink.h"
#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/xml/KesaXMLReaderSupport.h"
#include "src/core/import/xml/KesaGPXReader.h"

namespace {

// Compared with the reader option fitlogCategoryImportOption as plain numbers, so the values must
// stay as they are.
enum FitlogCategoryOption : unsigned { CategoryNotRead = 0, CategoryAsType = 1, CategoryAsTag = 2 };

using namespace KesaXMLReaderSupport;

// Leaves the field as it was for an empty text, so an absent attribute never shows up as a present
// but blank value.
void setNonEmptyText(std::optional<QString>& field, const QString& text)
{
    if (!text.isEmpty()) field = text;
}

// The attribute of the first child of that name, as a number.
std::optional<double> childAttributeNumber(const BRXMLElement& parent, std::string_view child, std::string_view attribute)
{
    // The child is not checked here: a missing one has to read as a missing attribute.
    return attributeNumber(parent.firstSubNodeNamed(child), attribute);
}
std::optional<int64_t> childAttributeWholeNumber(const BRXMLElement& parent, std::string_view child,
                                                 std::string_view attribute)
{
    return attributeWholeNumber(parent.firstSubNodeNamed(child), attribute);
}

QString fitlogWeatherCondition(const BRXMLElement& weather)
{
    // The Conditions attribute wins; the element's own text is tried only when the attribute is
    // absent or not in the table. "ChanceRain" gives "overcast", while an unknown word in both
    // places gives an empty text, which the caller then does not store.
    QString mapped = KesaGPXReader::mapSporttracksWeatherCondition(weather.attributeForName("Conditions"));
    if (mapped.isEmpty()) mapped = KesaGPXReader::mapSporttracksWeatherCondition(weather.stringValue());
    return mapped;
}

// The duration sits on the Lap element itself, the other values on its child elements. A lap with
// nothing readable gives an empty dictionary, which importFitlogSplits drops.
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
        // Has to come before laps and track, because it resets what the previous sibling left in
        // m_activity.
        importFitlogActivityInfo(activity);
        if (BRXMLElement laps = activity.firstSubNodeNamed("Laps")) importFitlogSplits(laps.firstSubNodeNamed("Lap"));
        if (BRXMLElement track = activity.firstSubNodeNamed("Track")) importFitlogTrack(track);

        // m_startDate is handed over only for an activity without a track; otherwise the times
        // come from the points themselves.
        if (m_activity.track())
            m_sink.addImportedActivity(m_activity);
        else
            m_sink.addSummaryActivity(m_startDate, m_activity, m_sink.readerOptions().importEmptyActivities);
    }
}

void KesaFitlogReader::importFitlogActivityInfo(const BRXMLElement& activity)
{
    // The reads below mostly write only what they find, so without this reset an Activity lacking
    // a distance, say, would keep the previous one's.
    m_activity.clearPending();
    m_startDate = dateWithGPSTimeStamp(activity.attributeForName("StartTime"));
    SummaryValues& totals = m_activity.summary;
    if (auto seconds = childAttributeNumber(activity, "Duration", "TotalSeconds")) totals.duration = *seconds;
    if (auto metres = childAttributeNumber(activity, "Distance", "TotalMeters")) totals.distance = *metres;
    if (auto calories = childAttributeWholeNumber(activity, "Calories", "TotalCal")) totals.calories = *calories;

    ImportedActivityInfo& info = m_activity.info;
    if (BRXMLElement weather = activity.firstSubNodeNamed("Weather")) {
        setNonEmptyText(info.weatherCondition, fitlogWeatherCondition(weather));
        info.temperature = attributeNumber(weather, "Temp");
    }
    const QString location = activity.firstSubNodeNamed("Location").attributeForName("Name");
    setNonEmptyText(info.location, location);

    // Any option value other than 1 or 2 leaves the category out.
    const unsigned categoryOption = m_sink.readerOptions().fitlogCategoryImportOption;
    const QString category = activity.firstSubNodeNamed("Category").attributeForName("Name");
    if (categoryOption == CategoryAsType) setNonEmptyText(info.activityType, category);
    else if (categoryOption == CategoryAsTag) setNonEmptyText(info.tag, category);

    // With the option on, Location "Park" and Name "Loop" give location "Park" and route "Loop";
    // without a Location, "Loop" becomes the location and the route stays unset.
    if (m_sink.readerOptions().importFitlogNameAsRoute) {
        const QString name = activity.nodeContentForSubNode("Name");
        // The location counts only when it was written into the info above.
        setNonEmptyText(location.isEmpty() ? info.location : info.route, name);
    } else if (categoryOption != CategoryAsTag) {
        // Skipped when the tag belongs to the category, even if the Activity has no category.
        setNonEmptyText(info.tag, activity.nodeContentForSubNode("Name"));
    }

    QStringList equipment;
    if (BRXMLElement used = activity.firstSubNodeNamed("EquipmentUsed")) {
        for (BRXMLElement item = used.firstChild(); item; item = item.nextSibling()) {
            if (!item.isElementNodeWithName("EquipmentItem")) continue;
            const QString name = item.attributeForName("Name");
            if (!name.isEmpty()) equipment.append(name);
        }
    }
    // Stored only when an item had a name, so no equipment stays unset rather than an empty list.
    if (!equipment.empty()) info.equipmentNames = std::move(equipment);
    setNonEmptyText(info.notes, activity.nodeContentForSubNode("Notes"));
}

void KesaFitlogReader::importFitlogSplits(const BRXMLElement& firstLap)
{
    for (BRXMLElement lap = firstLap; lap; lap = lap.nextSibling()) {
        if (!lap.isElementNodeWithName("Lap")) continue;
        const QString startTime = lap.attributeForName("StartTime");
        // Without a StartTime the whole lap is passed over, totals included.
        if (startTime.isNull()) continue;
        // A StartTime that does not parse costs only the split; the lap record is still added.
        // Three laps with one such time can give two splits and three records, so the two lists
        // must not be matched by index.
        if (auto date = dateWithGPSTimeStamp(startTime)) m_activity.splits.push_back(*date);
        platform::ValueDictionary values = fitlogLapDictionary(lap);
        if (!values.isEmpty()) m_activity.laps.push_back(std::move(values));
    }
}

void KesaFitlogReader::importFitlogTrack(const BRXMLElement& track)
{
    auto start = dateWithGPSTimeStamp(track.attributeForName("StartTime"));
    // Point times are offsets from this start, so without it no point can be placed in time and
    // none is added.
    if (!start) return;
    for (BRXMLElement point = track.firstChild(); point; point = point.nextSibling())
        if (point.isElementNodeWithName("pt")) importFitlogTrackPoint(point, *start);
}

void KesaFitlogReader::importFitlogTrackPoint(const BRXMLElement& point, platform::Date startDate)
{
    auto offset = attributeNumber(point, "tm");
    // With a start of 10:00:00, a "tm" of 90 puts the point at 10:01:30; a point without a
    // readable offset is dropped.
    if (!offset) return;
    auto latitude = attributeNumber(point, "lat");
    auto longitude = attributeNumber(point, "lon");
    auto altitude = attributeNumber(point, "ele");
    auto distance = attributeNumber(point, "dist");
    auto heartrate = attributeWholeNumber(point, "hr");
    auto cadence = attributeWholeNumber(point, "cadence");
    auto power = attributeWholeNumber(point, "power");
    // Latitude and longitude count only as a pair. A point with just a heart rate is still kept,
    // one with nothing but its offset is not.
    const bool hasPosition = latitude && longitude;
    if (!hasPosition && !distance && !altitude && !heartrate && !cadence && !power) return;
    // A missing position or altitude is passed on as 0, while the other channels stay optional, so
    // a missing heart rate differs from a zero one.
    m_activity.addPoint({.timeStamp = startDate.dateByAddingTimeInterval(*offset),
                                               .latitude = hasPosition ? *latitude : 0,
                                               .longitude = hasPosition ? *longitude : 0,
                                               .altitude = altitude.value_or(0), .distance = distance,
                                               .heartrate = heartrate, .cadence = cadence, .power = power});
}
