#pragma once

#include "BRFramework/BRXMLElement.h"
#include "platform/foundation/values/Date.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/import/xml/KesaXMLValues.h"

#include <cstddef>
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
    // The import hash of a long track is digested on a helper while the points are added: a point
    // is never changed once the next is added (a lap's distance goes to its dictionary).
    explicit KesaTCXReader(KesaImportSink& sink) : m_sink(sink) { m_activity.digestPointsWhileBuilding(); }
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

private:
    // What a Trackpoint element states, read from it alone (any thread while the document lives).
    struct PointValues {
        bool hasTime = false;
        std::optional<platform::Date> timeStamp;
        std::optional<double> latitude, longitude, altitude, distance, speed;
        std::optional<int64_t> heartrate, cadence, power;
        bool splitAttribute = false;
    };
    // A point's values with its element (kept as the last point not imported).
    struct ReadPoint {
        BRXMLElement element;
        PointValues values;
    };
    // What a Lap element states of itself, read from it alone.
    struct LapValues {
        std::optional<double> totalTime, distance, maximumSpeed;
        std::optional<int64_t> calories, cadence, averageHeartrate, maximumHeartrate;
        std::optional<platform::Date> start;
    };
    // One element of a lap list read ahead: a Lap with its values and the points of its tracks
    // (points [firstPoint, endPoint) of its list), or a Notes element (its text is taken when it
    // is imported). Other elements are not kept.
    struct ReadListElement {
        BRXMLElement element;
        bool isLap = false;
        LapValues lap;
        size_t firstPoint = 0, endPoint = 0;
    };
    // Lap list elements read ahead, in their order, with the points of their laps in the order
    // the import meets them. Read from the elements alone, on any thread while the document lives:
    // importing them afterwards in order is importing the elements (the lap and point order, the
    // stop markers and lap distances depend on what came before, so that part stays on the import
    // thread).
    struct ReadLapList {
        std::vector<ReadListElement> elements;
        std::vector<ReadPoint> points;
        void clear()
        {
            elements.clear();
            points.clear();
        }
    };
    static PointValues readTCXTrackPoint(const BRXMLElement& trackPoint, KesaXMLValues::TextReader& text);
    static LapValues readTCXLap(const BRXMLElement& lap, KesaXMLValues::TextReader& text);
    // Appends the element to the list when it is a Lap (with its points) or Notes.
    static void readTCXLapListElement(const BRXMLElement& element, KesaXMLValues::TextReader& text, ReadLapList& list);
    // Imports a read element of an activity's lap list; `imported` is set when a point was.
    void importTCXLapListElement(const ReadListElement& element, const ReadLapList& list, bool& imported);
    // One point's values; true when it carried data and became a point of the activity.
    bool importTCXTrackPoint(const PointValues& point, std::optional<platform::Date> lapStartTimestamp);
    // The same for a point of a lap's tracks: the lap's start goes to the first point imported
    // (and is then reset); a point not imported is kept as the last such element.
    bool importTCXLapPoint(const BRXMLElement& element, const PointValues& values,
                           std::optional<platform::Date>& lapStartTimestamp);
    // The lap's dictionary appended to the activity's laps, its totals added to the activity's
    // totals.
    void storeTCXProperties(const LapValues& lap);
    // Gives the last lap the distance its points covered when it states none.
    void storeTCXLapDistanceIfNeeded();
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
    // The lap list element being imported from the whole document, read ahead (kept for its room).
    ReadLapList m_readElement;
};
