#pragma once

#include "BRFramework/BRXMLElement.h"
#include "platform/foundation/values/Date.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/import/xml/KesaXMLValues.h"

#include <cstdint>
#include <optional>
#include <vector>

class KesaImportSink;
class KesaXMLChunks;

// Reads Training Center XML documents, in three shapes: activities (one per
// Activity element; its laps become the activity's lap data and split points), multisport
// sessions (every sport its own activity) and the older history form (one activity per Track).
// Courses are not read.
//
// The reader holds the activity being read with its totals and lap data. Its stop-marker counter
// counts the time-only points since the last point with data (devices write such points while
// paused: two or more in a row make the next point a forced stop); its lap distances give a lap
// without a distance of its own the distance its points covered. It remembers whether the next
// point opens a lap and the last point it did not import (whose time gives a track-less activity
// its duration).
//
// One reader per document, used on the import thread; element handles are valid only while the
// document lives, so a reader does not outlive its call of the dispatch.
class KesaTCXReader {
public:
    explicit KesaTCXReader(KesaImportSink& sink) : m_sink(sink) {}
    // Laps of a file parsed in chunks, joining the laps of the first activity given to
    // importTCXActivities (KesaXMLChunks): their points' values are read on the threads that parse
    // them. When a chunk is refused nothing is handed to the sink.
    void setChunks(KesaXMLChunks* chunks);

    // The given Activity and each following sibling named "Activity".
    void importTCXActivities(const BRXMLElement& firstActivity);
    // The given sport element and each following "FirstSport" / "NextSport" sibling: the
    // activities of each sport.
    void importTCXMultiSportSession(const BRXMLElement& firstSport);
    // The laps of one activity (Lap and Notes siblings); true when a point was imported.
    bool importTCXLaps(const BRXMLElement& firstLap);
    // The given Track and each following "Track" sibling; with creatingActivitiesPerTrack every
    // Track is finished as an activity of its own. The lap start time is handed with the first
    // point imported. true when a point was imported.
    bool importTCXTracks(const BRXMLElement& firstTrack, bool creatingActivitiesPerTrack,
                         std::optional<platform::Date> lapStartTimestamp);
    // One Trackpoint; true when it carried data and became a point of the activity.
    bool importTCXTrackPoint(const BRXMLElement& trackPoint, std::optional<platform::Date> lapStartTimestamp);
    // The lap's dictionary appended to the activity's laps, its totals added to the activity's
    // totals.
    void storeTCXProperties(const BRXMLElement& lap);
    // Gives the last lap the distance its points covered when it states none.
    void storeTCXLapDistanceIfNeeded();

private:
    // What a Trackpoint element states, read from it alone (any thread while the document lives).
    struct PointValues {
        bool hasTime = false;
        std::optional<platform::Date> timeStamp;
        std::optional<double> latitude, longitude, altitude, distance, speed;
        std::optional<int64_t> heartrate, cadence, power;
        bool splitAttribute = false;
    };
    // A chunk's point values with their elements, in the order the laps' walk meets them.
    struct ReadPoint {
        BRXMLElement element;
        PointValues values;
    };
    static PointValues readTCXTrackPoint(const BRXMLElement& trackPoint, KesaXMLValues::TextReader& text);
    // One element of an activity's lap list (Lap or Notes); `imported` is set when a point was.
    void importTCXLapListElement(const BRXMLElement& element, bool& imported);
    // The laps of the chunks; false when a chunk was refused.
    bool importTCXChunkLaps(bool& imported);
    void resetStoredProperties();

    KesaImportSink& m_sink;
    ImportedActivity m_activity;
    int64_t m_stopMarkerCounter = 0;
    // The distance at the start of the current lap and the largest distance of its points.
    double m_lapDistanceStart = 0;
    double m_lapDistanceLast = 0;
    KesaXMLValues::TextReader m_text;
    // The last point not imported (valid while the document lives; cleared per activity).
    BRXMLElement m_lastTrackPointElement;
    // The next point imported opens a lap.
    bool m_firstPointIsSplit = false;
    KesaXMLChunks* m_chunks = nullptr;
    // A chunk refused: the reader stops and hands nothing more over.
    bool m_chunksRefused = false;
    // While a chunk's laps are imported: its points read ahead, and the next to use.
    const std::vector<ReadPoint>* m_readPoints = nullptr;
    size_t m_nextReadPoint = 0;
};
