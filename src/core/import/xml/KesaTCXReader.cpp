#include "src/core/import/xml/KesaTCXReader.h"

#include "BRFramework/BRDateArithmetic.h"
#include "src/core/import/KesaImportSink.h"

#include <cmath>
#include <limits>

using platform::Date;
using platform::Value;
using platform::ValueDictionary;

namespace {

std::optional<Date> timeStampOfText(std::optional<std::string_view> text)
{
    return text ? dateWithGPSTimeStampUTF8(*text) : std::nullopt;
}

} // namespace

void KesaTCXReader::resetStoredProperties()
{
    m_activity.clearPending();
    m_lapDistanceStart = 0;
    m_lapDistanceLast = 0;
    m_lastTrackPointElement = {};
}

void KesaTCXReader::importTCXActivities(const BRXMLElement& firstActivity)
{
    for (BRXMLElement activity = firstActivity; activity; activity = activity.nextSibling()) {
        if (!activity.isElementNodeWithName("Activity")) continue;
        resetStoredProperties();

        const QString sport = activity.attributeWithName("Sport");
        if (m_sink.readerOptions().useActivityTypeFromTCXData && !sport.isNull()
            && sport.toLower() != QLatin1String("other"))
            m_activity.info.activityType = sport;

        m_stopMarkerCounter = 0;
        const BRXMLElement firstLap = activity.firstSubNodeNamed("Lap");
        if (!firstLap) continue;
        if (importTCXLaps(firstLap)) {
            m_sink.addImportedActivity(m_activity);
            continue;
        }
        // No point carried data: an activity from the laps' totals, timed by the last point when
        // the laps state no time.
        const std::optional<Date> start = dateWithGPSTimeStamp(firstLap.attributeWithName("StartTime"));
        if (m_lastTrackPointElement && start && m_activity.summary.duration.value_or(0) == 0) {
            if (const std::optional<Date> last = timeStampOfText(m_text.childText(m_lastTrackPointElement, "Time")))
                m_activity.summary.duration = std::trunc(std::fabs(last->timeIntervalSinceDate(*start)));
        }
        m_sink.addSummaryActivity(start, m_activity, false);
    }
}

void KesaTCXReader::importTCXMultiSportSession(const BRXMLElement& firstSport)
{
    for (BRXMLElement sport = firstSport; sport; sport = sport.nextSibling()) {
        if (!sport.isElementNodeWithName("FirstSport") && !sport.isElementNodeWithName("NextSport")) continue;
        if (const BRXMLElement activity = sport.firstSubNodeNamed("Activity")) importTCXActivities(activity);
    }
}

bool KesaTCXReader::importTCXLaps(const BRXMLElement& firstLap)
{
    bool imported = false;
    for (BRXMLElement element = firstLap; element; element = element.nextSibling()) {
        if (element.isElementNodeWithName("Lap")) {
            m_firstPointIsSplit = true;
            storeTCXProperties(element);
            const std::optional<Date> start = dateWithGPSTimeStamp(element.attributeWithName("StartTime"));
            const BRXMLElement track = element.firstSubNodeNamed("Track");
            if (track && importTCXTracks(track, false, start)) {
                storeTCXLapDistanceIfNeeded();
                imported = true;
            }
        } else if (element.isElementNodeWithName("Notes")) {
            // Notes follow the laps, so they reach an activity that already has points.
            const QString notes = element.stringValue();
            if (!notes.isEmpty())
                setImportedNotes(notes, m_activity.track());
        }
    }
    return imported;
}

bool KesaTCXReader::importTCXTracks(const BRXMLElement& firstTrack, bool creatingActivitiesPerTrack,
                                    std::optional<Date> lapStartTimestamp)
{
    bool imported = false;
    for (BRXMLElement track = firstTrack; track; track = track.nextSibling()) {
        if (!track.isElementNodeWithName("Track")) continue;
        if (creatingActivitiesPerTrack) m_stopMarkerCounter = 0;
        for (BRXMLElement point = track.firstChild(); point; point = point.nextSibling()) {
            if (!point.isElementNodeWithName("Trackpoint")) continue;
            if (importTCXTrackPoint(point, lapStartTimestamp)) {
                lapStartTimestamp.reset();
                imported = true;
            } else {
                m_lastTrackPointElement = point;
            }
        }
        if (creatingActivitiesPerTrack) m_sink.addImportedActivity(m_activity);
    }
    return imported;
}

bool KesaTCXReader::importTCXTrackPoint(const BRXMLElement& trackPoint, std::optional<Date> lapStartTimestamp)
{
    // One pass over the point's children (a large file has millions): the first child of a name
    // gives its value; Position, HeartRateBpm and Cadence are looked at until one gives a value.
    std::optional<std::string_view> timeText;
    std::optional<double> latitude, longitude, altitude, distance, speed;
    std::optional<int64_t> heartrate, cadence, power;
    bool seenTime = false, seenAltitude = false, seenDistance = false, seenHeartrate = false, seenCadence = false;
    BRXMLElement extensions;
    std::string timeScratch; // the time stays in view while other texts are read
    for (BRXMLElement child = trackPoint.firstChild(); child; child = child.nextSibling()) {
        const std::string_view name = child.utf8Name();
        if (name == "Time") {
            if (seenTime) continue;
            seenTime = true;
            const std::string_view text = child.utf8StringValue(timeScratch);
            if (!text.empty()) timeText = text;
        } else if (name == "Position") {
            static constexpr std::array<std::string_view, 2> kNames = {"LatitudeDegrees", "LongitudeDegrees"};
            const auto [latitudeElement, longitudeElement] = KesaXMLValues::firstChildrenNamed(child, kNames);
            if (!latitude) latitude = m_text.doubleValue(latitudeElement);
            if (!longitude) longitude = m_text.doubleValue(longitudeElement);
        } else if (name == "AltitudeMeters") {
            if (!seenAltitude) altitude = m_text.doubleValue(child);
            seenAltitude = true;
        } else if (name == "DistanceMeters") {
            if (!seenDistance) distance = m_text.doubleValue(child);
            seenDistance = true;
        } else if (name == "HeartRateBpm") {
            // Plain text (version 1) in the first one, else a Value inside one of them (version 2).
            if (!seenHeartrate) heartrate = m_text.integerValue(child);
            seenHeartrate = true;
            if (!heartrate) heartrate = m_text.childInteger(child, "Value");
        } else if (name == "Cadence") {
            if (!seenCadence) cadence = m_text.integerValue(child);
            seenCadence = true;
            if (!cadence) cadence = m_text.childInteger(child, "Value");
        } else if (name == "Extensions") {
            if (!extensions) extensions = child;
        }
    }
    // Every point raises the lap's distance so far, imported or not.
    if (distance && *distance > m_lapDistanceLast) m_lapDistanceLast = *distance;
    if (!timeText) return false;
    const std::optional<Date> timeStamp = dateWithGPSTimeStampUTF8(*timeText);

    // The extension block: "TPX", else "ns3:TPX" (whose children then carry the prefix too).
    if (extensions) {
        BRXMLElement block = extensions.firstSubNodeNamed("TPX");
        const bool prefixed = !block;
        if (prefixed) block = extensions.firstSubNodeNamed("ns3:TPX");
        if (block) {
            static constexpr std::array<std::string_view, 3> kNames = {"Speed", "Watts", "RunCadence"};
            static constexpr std::array<std::string_view, 3> kPrefixedNames = {"ns3:Speed", "ns3:Watts", "ns3:RunCadence"};
            const auto [speedElement, wattsElement, runCadenceElement] =
                KesaXMLValues::firstChildrenNamed(block, prefixed ? kPrefixedNames : kNames);
            speed = m_text.doubleValue(speedElement);
            power = m_text.integerValue(wattsElement);
            if (!cadence) cadence = m_text.integerValue(runCadenceElement);
        }
    }

    const bool hasData = (latitude && longitude) || distance || speed || altitude || heartrate || cadence || power;
    if (!hasData) {
        ++m_stopMarkerCounter;
        return false;
    }
    const bool split = m_firstPointIsSplit || trackPoint.utf8AttributeForName("split").has_value();
    double offset = 0;
    if (lapStartTimestamp && timeStamp) offset = lapStartTimestamp->timeIntervalSinceDate(*timeStamp);
    m_activity.addPoint({.timeStamp = timeStamp, .offset = offset,
                                               .latitude = latitude.value_or(0), .longitude = longitude.value_or(0),
                                               .altitude = altitude.value_or(0), .distance = distance, .speed = speed,
                                               .heartrate = heartrate, .cadence = cadence, .power = power,
                                               .isSplit = split, .forcedStop = m_stopMarkerCounter > 1});
    m_firstPointIsSplit = false;
    m_stopMarkerCounter = 0;
    return true;
}

void KesaTCXReader::storeTCXProperties(const BRXMLElement& lap)
{
    ValueDictionary values;
    const std::optional<double> totalTime = m_text.childDouble(lap, "TotalTimeSeconds");
    const std::optional<double> distance = m_text.childDouble(lap, "DistanceMeters");
    const std::optional<int64_t> calories = m_text.childInteger(lap, "Calories");
    if (totalTime) values.insert(kKesaLapTotalTimeKey, Value(*totalTime));
    if (distance) values.insert(kKesaLapDistanceKey, Value(*distance));
    if (const std::optional<double> maxSpeed = m_text.childDouble(lap, "MaximumSpeed"))
        values.insert(kKesaLapMaxSpeedKey, Value(*maxSpeed));
    if (calories) values.insert(kKesaLapCaloriesKey, Value(*calories));
    if (const std::optional<int64_t> cadence = m_text.childInteger(lap, "Cadence"))
        values.insert(kKesaLapAvgCadenceKey, Value(*cadence));
    if (const BRXMLElement average = lap.firstSubNodeNamed("AverageHeartRateBpm"))
        if (const std::optional<int64_t> bpm = m_text.childInteger(average, "Value"))
            values.insert(kKesaLapAvgHeartrateKey, Value(*bpm));
    if (const BRXMLElement maximum = lap.firstSubNodeNamed("MaximumHeartRateBpm"))
        if (const std::optional<int64_t> bpm = m_text.childInteger(maximum, "Value"))
            values.insert(kKesaLapMaxHeartrateKey, Value(*bpm));
    m_activity.laps.push_back(Value(std::move(values)));

    SummaryValues& totals = m_activity.summary;
    totals.duration = totals.duration.value_or(0) + totalTime.value_or(0);
    totals.distance = totals.distance.value_or(0) + distance.value_or(0);
    // A damaged file may state any number: the sum stays within 64 bits.
    int64_t sum = 0;
    if (__builtin_add_overflow(totals.calories.value_or(0), calories.value_or(0), &sum))
        sum = calories.value_or(0) < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    totals.calories = sum;
}

void KesaTCXReader::storeTCXLapDistanceIfNeeded()
{
    const double covered = m_lapDistanceLast - m_lapDistanceStart;
    platform::ValueArray& laps = m_activity.laps;
    if (covered > 0 && !laps.empty()) {
        ValueDictionary last = laps.back().toDictionary();
        if (!last.contains(kKesaLapDistanceKey)) {
            last.insert(kKesaLapDistanceKey, Value(covered));
            laps.back() = Value(std::move(last));
        }
    }
    m_lapDistanceStart = m_lapDistanceLast;
    m_lapDistanceLast = 0;
}
