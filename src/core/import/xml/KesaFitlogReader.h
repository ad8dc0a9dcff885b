#pragma once

#include "BRFramework/BRXMLElement.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"

class KesaDataImport;

// Reads fitness workbooks (root "FitnessWorkbook", the ".fitlog" files): each AthleteLog/Activity
// becomes one activity with its summary totals, weather, location, category, name, equipment and
// notes, its laps as splits and lap records, and its track of "pt" elements timed as offsets from
// the track's start. An activity without points becomes a track-less activity from its summary
// (one without a positive duration only with the collector's importEmptyActivities).
//
// The category goes to the activity type or the tag by the collector's fitlogCategoryImportOption
// (0 not read, 1 type, 2 tag); importFitlogNameAsRoute sends the name to the route (or, without a
// location, to the location) instead of the tag. Numbers that do not read are left out.
// One reader per import thread; it holds no state between calls.
class KesaFitlogReader {
public:
    explicit KesaFitlogReader(KesaDataImport& collector) : m_collector(collector) {}

    // The given Activity and every following sibling named "Activity".
    void importFitlogActivities(const BRXMLElement& firstActivity);

private:
    // Clears TCXStartDate and the stored totals first, then reads the totals and the details.
    void importFitlogActivityInfo(const BRXMLElement& activity, platform::ValueDictionary& info);
    void importFitlogSplits(const BRXMLElement& firstLap, platform::ValueArray& splits);
    void importFitlogTrack(const BRXMLElement& track);
    void importFitlogTrackPoint(const BRXMLElement& point, platform::Date startDate);

    KesaDataImport& m_collector;
};
