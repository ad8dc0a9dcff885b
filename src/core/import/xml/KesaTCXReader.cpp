/*
 * Turns Training Center XML elements into activities for the import sink in two steps. Static read
 * functions pull the values out of one element without touching the reader's state, so the threads
 * that parse chunks can run them too. The import functions then apply those values on the import
 * thread in document order, because split points, forced stops and lap distances depend on what
 * came before. Points and lap data gather in one activity, which is reset for each Activity
 * element and handed over after its last lap, or as a summary when no point was imported. A
 * refused chunk ends the walk before that hand-over.
 */
#include "src/core/import/xml/KesaTCXReader.h"

#include "BRFramework/BRDateArithmetic.h"
#include "src/core/import/KesaImportSink.h"
#include "src/core/import/xml/KesaXMLChunks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

using platform::Date;
using platform::Value;
using platform::ValueDictionary;

namespace {

// Room for the points of chunks is made for a point every this many bytes (a point with a time and
// a position takes more): grown a point at a time, the values would be copied over and over.
constexpr size_t kLeastPointBytes = 160;
// The hint reaches this cap at 160 MiB of chunks (1,048,576 points of 160 bytes). It only sizes
// room: no point is dropped here for lying beyond it.
constexpr size_t kMostPointsExpected = size_t(1) << 20;

// An absent text and a text that yields no date both come out as nullopt, so a caller has one case
// to test.
std::optional<Date> timeStampOfText(std::optional<std::string_view> text)
{
    return text ? dateWithGPSTimeStampUTF8(*text) : std::nullopt;
}

} // namespace

// To be called before importTCXActivities and with a non-null pointer, which is used at once. The
// reader keeps the bare pointer and does not own the chunks, so they must outlive the import.
void KesaTCXReader::setChunks(KesaXMLChunks* chunks)
{
    m_chunks = chunks;
    // The activity that takes the chunks' points makes room for them at once.
    m_activity.setExpectedPointCount(std::min(chunks->byteCount() / kLeastPointBytes, kMostPointsExpected));
}

// Clears what one activity leaves behind. The stop-marker counter is zeroed by the callers
// instead, and m_chunksRefused is left set, so a refusal holds for the rest of the document.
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

        // A missing attribute and "Other" in any letter case set no activity type; a sport such as
        // "Running" is stored as written.
        const QString sport = activity.attributeWithName("Sport");
        if (m_sink.readerOptions().useActivityTypeFromTCXData && !sport.isNull()
            && sport.toLower() != QLatin1String("other"))
            m_activity.info.activityType = sport;

        // Time-only points at the end of one activity must not make the first point of the next a
        // forced stop.
        m_stopMarkerCounter = 0;
        const BRXMLElement firstLap = activity.firstSubNodeNamed("Lap");
        // An activity without a Lap reaches the sink in neither form, not even as a summary.
        if (!firstLap) continue;
        const bool imported = importTCXLaps(firstLap);
        // Must come before both sink calls: the laps of earlier chunks may already be in
        // m_activity, which is then only part of the activity.
        if (m_chunksRefused) return;
        m_activity.setExpectedPointCount(0); // the chunks' room only for the activity that has them
        if (imported) {
            m_sink.addImportedActivity(m_activity);
            continue;
        }
        // No point carried data: an activity from the laps' totals, timed by the last point when
        // the laps state no time. The chunks' laps come before the join: a first lap among the
        // skeleton's elements at the join is preceded by the first chunk's.
        const BRXMLElement firstOfAll =
            m_chunks && firstLap == m_chunks->joinElement() ? m_chunks->firstChunkElement() : firstLap;
        const std::optional<Date> start = dateWithGPSTimeStamp(firstOfAll.attributeWithName("StartTime"));
        // The duration is compared with zero and not tested for presence, because
        // storeTCXProperties sets it to 0 even when no lap states a time.
        if (m_lastTrackPointElement && start && m_activity.summary.duration.value_or(0) == 0) {
            // A start at 10:00:00 and a last point at 10:30:00.7 give 1800 seconds. The absolute
            // value keeps the duration from going negative when the point lies before the start.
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
        // One call per sport is enough, since importTCXActivities goes on to the Activity siblings
        // itself.
        if (const BRXMLElement activity = sport.firstSubNodeNamed("Activity")) importTCXActivities(activity);
    }
}

bool KesaTCXReader::importTCXLaps(const BRXMLElement& firstLap)
{
    bool imported = false;
    for (BRXMLElement element = firstLap; element; element = element.nextSibling()) {
        // The chunks' laps are imported first, then the join element goes through the loop like
        // any other. `imported` is passed along, so points from the chunks count in the result.
        if (m_chunks && element == m_chunks->joinElement() && !importTCXChunkLaps(imported)) {
            m_chunksRefused = true;
            // The result may be true here for points of the chunks before the refused one, so the
            // caller has to check m_chunksRefused before using it.
            return imported;
        }
        // One element is read at a time, so the list holds at most one entry and its point range
        // starts at 0. Clearing the vectors keeps their capacity for the next lap.
        m_readElement.clear();
        readTCXLapListElement(element, m_text, m_readElement);
        if (!m_readElement.elements.empty())
            importTCXLapListElement(m_readElement.elements.front(), m_readElement, imported);
    }
    return imported;
}

void KesaTCXReader::readTCXLapListElement(const BRXMLElement& element, KesaXMLValues::TextReader& text,
                                          ReadLapList& list)
{
    if (element.isElementNodeWithName("Notes")) {
        // isLap stays false, which is how importTCXLapListElement tells notes from a lap.
        ReadListElement& notes = list.elements.emplace_back();
        notes.element = element;
        return;
    }
    if (!element.isElementNodeWithName("Lap")) return;
    ReadListElement read{.element = element, .isLap = true, .lap = readTCXLap(element, text)};
    // The range is kept as indexes because the points vector moves its contents as it grows. With
    // 300 points already in the list, a lap of 120 gets [300, 420); a lap without points gets an
    // empty range.
    read.firstPoint = list.points.size();
    // The points importTCXTracks meets: every Trackpoint of the first Track and its Track siblings.
    for (BRXMLElement track = element.firstSubNodeNamed("Track"); track; track = track.nextSibling()) {
        if (!track.isElementNodeWithName("Track")) continue;
        for (BRXMLElement point = track.firstChild(); point; point = point.nextSibling())
            if (point.isElementNodeWithName("Trackpoint")) list.points.push_back({point, readTCXTrackPoint(point, text)});
    }
    read.endPoint = list.points.size();
    list.elements.push_back(std::move(read));
}

void KesaTCXReader::importTCXLapListElement(const ReadListElement& element, const ReadLapList& list, bool& imported)
{
    if (element.isLap) {
        // Set before the lap's points are imported, so that the first one accepted becomes the
        // split, however many are turned down before it.
        m_firstPointIsSplit = true;
        // Appends the lap's dictionary first: storeTCXLapDistanceIfNeeded later completes the last
        // one in the list, which must be this lap's.
        storeTCXProperties(element.lap);
        // A copy, because importTCXLapPoint resets it after the first imported point while the
        // read list stays constant.
        std::optional<Date> start = element.lap.start;
        bool lapImported = false;
        for (size_t i = element.firstPoint; i < element.endPoint; ++i)
            if (importTCXLapPoint(list.points[i].element, list.points[i].values, start)) lapImported = true;
        if (lapImported) {
            storeTCXLapDistanceIfNeeded();
            imported = true;
        }
    } else {
        // Notes follow the laps, so they reach an activity that already has points.
        const QString notes = element.element.stringValue();
        if (!notes.isEmpty())
            setImportedNotes(notes, m_activity.track());
    }
}

bool KesaTCXReader::importTCXChunkLaps(bool& imported)
{
    // The thread that parses a chunk reads its lap list ahead; the lists are then imported in
    // order here, without walking the chunks' elements again.
    std::vector<ReadLapList> lists(m_chunks->chunkCount());
    // Each chunk writes only its own slot of `lists`, which is sized beforehand and never resized,
    // so the reading threads need no lock.
    return m_chunks->readChunks(
        [&](size_t chunk, BRXMLElement first, size_t bytes) {
            // Chunks are read at the same time, so each call has its own text reader; m_text stays
            // with the import thread.
            KesaXMLValues::TextReader text;
            ReadLapList& list = lists[chunk];
            list.points.reserve(bytes / kLeastPointBytes);
            for (BRXMLElement element = first; element; element = element.nextSibling())
                readTCXLapListElement(element, text, list);
        },
        [&](size_t chunk, BRXMLElement) {
            const ReadLapList& list = lists[chunk];
            for (const ReadListElement& element : list.elements) importTCXLapListElement(element, list, imported);
            // Assigning an empty list gives the memory back, where clear() would keep it. The
            // chunk's document itself must stay: m_lastTrackPointElement may point into it, and
            // importTCXActivities still reads that element and the first chunk's after this call.
            lists[chunk] = {};
        });
}

// Reads and imports each point in turn, with no list in between. The lap start is shared by all
// the tracks, so only the first point imported from any of them receives it.
bool KesaTCXReader::importTCXTracks(const BRXMLElement& firstTrack, bool creatingActivitiesPerTrack,
                                    std::optional<Date> lapStartTimestamp)
{
    bool imported = false;
    for (BRXMLElement track = firstTrack; track; track = track.nextSibling()) {
        if (!track.isElementNodeWithName("Track")) continue;
        if (creatingActivitiesPerTrack) m_stopMarkerCounter = 0;
        for (BRXMLElement point = track.firstChild(); point; point = point.nextSibling()) {
            if (!point.isElementNodeWithName("Trackpoint")) continue;
            if (importTCXLapPoint(point, readTCXTrackPoint(point, m_text), lapStartTimestamp)) imported = true;
        }
        if (creatingActivitiesPerTrack) m_sink.addImportedActivity(m_activity);
    }
    return imported;
}

bool KesaTCXReader::importTCXLapPoint(const BRXMLElement& element, const PointValues& values,
                                      std::optional<Date>& lapStartTimestamp)
{
    if (importTCXTrackPoint(values, lapStartTimestamp)) {
        lapStartTimestamp.reset(); // the lap's first imported point took it
        return true;
    }
    // Only the handle is kept; its time is read later, and only if the activity ends up without an
    // imported point.
    m_lastTrackPointElement = element;
    return false;
}

KesaTCXReader::PointValues KesaTCXReader::readTCXTrackPoint(const BRXMLElement& trackPoint,
                                                             KesaXMLValues::TextReader& text)
{
    // One pass over the point's children (a large file has millions): the first child of a name
    // gives its value; Position, HeartRateBpm and Cadence are looked at until one gives a value.
    PointValues values;
    std::optional<std::string_view> timeText;
    bool seenTime = false, seenAltitude = false, seenDistance = false, seenHeartrate = false, seenCadence = false;
    BRXMLElement extensions;
    std::string timeScratch; // the time stays in view while other texts are read
    for (BRXMLElement child = trackPoint.firstChild(); child; child = child.nextSibling()) {
        const std::string_view name = child.utf8Name();
        if (name == "Time") {
            if (seenTime) continue;
            // Set even when the text is empty, so a second Time element is never consulted.
            seenTime = true;
            const std::string_view value = child.utf8StringValue(timeScratch);
            if (!value.empty()) timeText = value;
        } else if (name == "Position") {
            static constexpr std::array<std::string_view, 2> kNames = {"LatitudeDegrees", "LongitudeDegrees"};
            const auto [latitudeElement, longitudeElement] = KesaXMLValues::firstChildrenNamed(child, kNames);
            // Each coordinate is filled on its own, so a later Position can supply one that an
            // earlier one lacked.
            if (!values.latitude) values.latitude = text.doubleValue(latitudeElement);
            if (!values.longitude) values.longitude = text.doubleValue(longitudeElement);
        } else if (name == "AltitudeMeters") {
            if (!seenAltitude) values.altitude = text.doubleValue(child);
            seenAltitude = true;
        } else if (name == "DistanceMeters") {
            if (!seenDistance) values.distance = text.doubleValue(child);
            seenDistance = true;
        } else if (name == "HeartRateBpm") {
            // Plain text (version 1) in the first one, else a Value inside one of them (version 2).
            if (!seenHeartrate) values.heartrate = text.integerValue(child);
            // From the second HeartRateBpm on, the element's own text is ignored and only its
            // Value child can still fill the gap. Cadence below follows the same rule.
            seenHeartrate = true;
            if (!values.heartrate) values.heartrate = text.childInteger(child, "Value");
        } else if (name == "Cadence") {
            if (!seenCadence) values.cadence = text.integerValue(child);
            seenCadence = true;
            if (!values.cadence) values.cadence = text.childInteger(child, "Value");
        } else if (name == "Extensions") {
            // Only remembered here and read after the loop: RunCadence may be used only if no
            // Cadence gave a value, and a Cadence can also follow the Extensions.
            if (!extensions) extensions = child;
        }
    }
    // Kept apart from timeStamp: a point whose time text yields no date still has a time, so it
    // can be imported, without a time stamp and with offset 0.
    values.hasTime = timeText.has_value();
    if (timeText) values.timeStamp = dateWithGPSTimeStampUTF8(*timeText);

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
            values.speed = text.doubleValue(speedElement);
            values.power = text.integerValue(wattsElement);
            if (!values.cadence) values.cadence = text.integerValue(runCadenceElement);
        }
    }
    // The presence of the attribute is what counts, not its text.
    values.splitAttribute = trackPoint.utf8AttributeForName("split").has_value();
    return values;
}

bool KesaTCXReader::importTCXTrackPoint(const PointValues& point, std::optional<Date> lapStartTimestamp)
{
    // Every point raises the lap's distance so far, imported or not.
    if (point.distance && *point.distance > m_lapDistanceLast) m_lapDistanceLast = *point.distance;
    // A point without a time is turned down before the counter, so it is no stop marker and does
    // not end a run of them either.
    if (!point.hasTime) return false;
    // Latitude and longitude count only as a pair; any other value is enough alone. Presence is
    // tested, not size, so a stated heart rate of 0 is data.
    const bool hasData = (point.latitude && point.longitude) || point.distance || point.speed || point.altitude
                         || point.heartrate || point.cadence || point.power;
    if (!hasData) {
        ++m_stopMarkerCounter;
        return false;
    }
    const bool split = m_firstPointIsSplit || point.splitAttribute;
    double offset = 0;
    // Only the point that takes the lap's start gets an offset: with a lap starting at 10:00:00
    // and a first point at 10:00:03 it is the three seconds between them, measured from the
    // point's time.
    if (lapStartTimestamp && point.timeStamp) offset = lapStartTimestamp->timeIntervalSinceDate(*point.timeStamp);
    // Missing coordinates and altitude are stored as 0, while the other values stay optional, so
    // their absence remains visible in the point.
    m_activity.addPoint({.timeStamp = point.timeStamp, .offset = offset,
                         .latitude = point.latitude.value_or(0), .longitude = point.longitude.value_or(0),
                         .altitude = point.altitude.value_or(0), .distance = point.distance, .speed = point.speed,
                         .heartrate = point.heartrate, .cadence = point.cadence, .power = point.power,
                         .isSplit = split, .forcedStop = m_stopMarkerCounter > 1});
    // Both are reset only once a point is added; points turned down leave the pending split and
    // the marker count for the next one.
    m_firstPointIsSplit = false;
    m_stopMarkerCounter = 0;
    return true;
}

KesaTCXReader::LapValues KesaTCXReader::readTCXLap(const BRXMLElement& lap, KesaXMLValues::TextReader& text)
{
    LapValues values;
    values.totalTime = text.childDouble(lap, "TotalTimeSeconds");
    values.distance = text.childDouble(lap, "DistanceMeters");
    values.calories = text.childInteger(lap, "Calories");
    values.maximumSpeed = text.childDouble(lap, "MaximumSpeed");
    values.cadence = text.childInteger(lap, "Cadence");
    if (const BRXMLElement average = lap.firstSubNodeNamed("AverageHeartRateBpm"))
        values.averageHeartrate = text.childInteger(average, "Value");
    if (const BRXMLElement maximum = lap.firstSubNodeNamed("MaximumHeartRateBpm"))
        values.maximumHeartrate = text.childInteger(maximum, "Value");
    values.start = dateWithGPSTimeStamp(lap.attributeWithName("StartTime"));
    return values;
}

void KesaTCXReader::storeTCXProperties(const LapValues& lap)
{
    ValueDictionary values;
    // A key is written only for a value the lap states. storeTCXLapDistanceIfNeeded relies on this
    // to tell an unstated distance from a stated 0.
    if (lap.totalTime) values.insert(kKesaLapTotalTimeKey, Value(*lap.totalTime));
    if (lap.distance) values.insert(kKesaLapDistanceKey, Value(*lap.distance));
    if (lap.maximumSpeed) values.insert(kKesaLapMaxSpeedKey, Value(*lap.maximumSpeed));
    if (lap.calories) values.insert(kKesaLapCaloriesKey, Value(*lap.calories));
    if (lap.cadence) values.insert(kKesaLapAvgCadenceKey, Value(*lap.cadence));
    if (lap.averageHeartrate) values.insert(kKesaLapAvgHeartrateKey, Value(*lap.averageHeartrate));
    if (lap.maximumHeartrate) values.insert(kKesaLapMaxHeartrateKey, Value(*lap.maximumHeartrate));
    // Appended even when empty, so there is one dictionary per lap, in order.
    m_activity.laps.push_back(Value(std::move(values)));

    SummaryValues& totals = m_activity.summary;
    totals.duration = totals.duration.value_or(0) + lap.totalTime.value_or(0);
    totals.distance = totals.distance.value_or(0) + lap.distance.value_or(0);
    // A damaged file may state any number: the sum stays within 64 bits.
    int64_t sum = 0;
    // A sum can overflow only when both numbers have the same sign, so the lap's sign tells which
    // limit was passed: a negative lap gives the smallest value, a positive one the largest.
    if (__builtin_add_overflow(totals.calories.value_or(0), lap.calories.value_or(0), &sum))
        sum = lap.calories.value_or(0) < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    totals.calories = sum;
}

void KesaTCXReader::storeTCXLapDistanceIfNeeded()
{
    // Point distances are taken as running on through the activity: if lap one ends at 1000 and
    // lap two at 2500, lap two covered 1500. A lap whose points state no distance leaves the last
    // value at 0, so nothing positive results and nothing is written.
    const double covered = m_lapDistanceLast - m_lapDistanceStart;
    platform::ValueArray& laps = m_activity.laps;
    if (covered > 0 && !laps.empty()) {
        // The dictionary is taken out, completed and wrapped in a new Value, which then replaces
        // the lap's entry.
        ValueDictionary last = laps.back().toDictionary();
        if (!last.contains(kKesaLapDistanceKey)) {
            last.insert(kKesaLapDistanceKey, Value(covered));
            laps.back() = Value(std::move(last));
        }
    }
    // The start must take the old end before that is zeroed; the zero lets the next lap find its
    // own largest distance.
    m_lapDistanceStart = m_lapDistanceLast;
    m_lapDistanceLast = 0;
}
