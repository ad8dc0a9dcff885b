#pragma once

#include "BRFramework/BRXMLElement.h"
#include "platform/foundation/Date.h"
#include "src/core/import/xml/KesaXMLValues.h"

#include <cstdint>
#include <optional>

class KesaDataImport;

// Reads Training Center XML documents into the collector, in three shapes: activities (one per
// Activity element; its laps become the activity's lap data and split points), multisport
// sessions (every sport its own activity) and the older history form (one activity per Track).
// Courses are not read.
//
// The collector holds the pending totals and lap data of the activity being read and builds the
// activities. Its stop-marker counter counts the time-only points since the last point with data
// (devices write such points while paused: two or more in a row make the next point a forced
// stop); its lap distances give a lap without a distance of its own the distance its points
// covered. The reader itself remembers whether the next point opens a lap and the last point it
// did not import (whose time gives a track-less activity its duration).
//
// One reader per document, used on the import thread; element handles are valid only while the
// document lives, so a reader does not outlive its call of the dispatch.
class KesaTCXReader {
public:
    explicit KesaTCXReader(KesaDataImport& collector) : m_collector(collector) {}

    // The given Activity and each following sibling named "Activity".
    void importTCXActivities(const BRXMLElement& firstActivity);
    // The given sport element and each following "FirstSport" / "NextSport" sibling: the
    // activities of each sport.
    void importTCXMultiSportSession(const BRXMLElement& firstSport);
    // The laps of one activity (Lap and Notes siblings); YES when a point was imported.
    bool importTCXLaps(const BRXMLElement& firstLap);
    // The given Track and each following "Track" sibling; with creatingActivitiesPerTrack every
    // Track is finished as an activity of its own. The lap start time is handed with the first
    // point imported. YES when a point was imported.
    bool importTCXTracks(const BRXMLElement& firstTrack, bool creatingActivitiesPerTrack,
                         std::optional<platform::Date> lapStartTimestamp);
    // One Trackpoint; YES when it carried data and went to the collector.
    bool importTCXTrackPoint(const BRXMLElement& trackPoint, std::optional<platform::Date> lapStartTimestamp);
    // The lap's dictionary appended to the collector's lap data, its totals added to the pending
    // totals.
    void storeTCXProperties(const BRXMLElement& lap);
    // Gives the last lap the distance its points covered when it states none.
    void storeTCXLapDistanceIfNeeded();

private:
    void resetStoredProperties();

    KesaDataImport& m_collector;
    KesaXMLValues::TextReader m_text;
    // The last point not imported (valid while the document lives; cleared per activity).
    BRXMLElement m_lastTrackPointElement;
    // The next point imported opens a lap.
    bool m_firstPointIsSplit = false;
};
