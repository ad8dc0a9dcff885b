#pragma once

#include "BRFramework/BRXMLElement.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "src/core/import/ImportedActivity.h"

class KesaImportSink;

// Reads fitness workbooks (root "FitnessWorkbook", the ".fitlog" files): each AthleteLog/Activity
// becomes one activity with its summary totals, weather, location, category, name, equipment and
// notes, its laps as splits and lap records, and its track of "pt" elements timed as offsets from
// the track's start. An activity without points becomes a track-less activity from its summary
// (one without a positive duration only with the options' importEmptyActivities).
//
// The category goes to the activity type or the tag by the options' fitlogCategoryImportOption
// (0 not read, 1 type, 2 tag); importFitlogNameAsRoute sends the name to the route (or, without a
// location, to the location) instead of the tag. Numbers that do not read are left out.
// One reader per document, used on the import thread.
class KesaFitlogReader {
public:
    explicit KesaFitlogReader(KesaImportSink& sink) : m_sink(sink) {}

    // The given Activity and every following sibling named "Activity".
    void importFitlogActivities(const BRXMLElement& firstActivity);

private:
    // Clears the start date, totals and info first, then reads the start, totals and details.
    void importFitlogActivityInfo(const BRXMLElement& activity);
    void importFitlogSplits(const BRXMLElement& firstLap);
    void importFitlogTrack(const BRXMLElement& track);
    void importFitlogTrackPoint(const BRXMLElement& point, platform::Date startDate);

    KesaImportSink& m_sink;
    ImportedActivity m_activity;
    std::optional<platform::Date> m_startDate; // of the activity being read
};
