#pragma once

#include "platform/foundation/values/Date.h"
#include "src/core/model/Activity.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class KesaData;

// New activities made from a document's activities: a copy of a track range, split pieces, a
// duplicate on another date, a join one after the other and a merge of simultaneous recordings.
// Each command runs on the main thread and adds the new activity beside its sources as one
// undoable change of the document; the sources stay. The service keeps only the document (not
// owned, which must outlive it): make one where a command is given.
//
// The import helpers (isActivityJoinable, autoJoinActivities, autoMergeActivities) need no
// document: they work on an import run's list on whichever thread the import post-processing uses,
// and touch only that list and its activities, whose tracks are loaded.
class KesaDataDerivedActivities {
public:
    explicit KesaDataDerivedActivities(KesaData& document) : m_document(document) {}

    // A copy of the points [location, location + length) of the source's track, moved by the start
    // date's distance from the source's date when a start date is given, added to the document.
    // The source's track is loaded when it is not.
    ActivityPtr createActivityByUsingTrackFromActivity(Activity& source, int64_t location, int64_t length,
                                                       std::optional<platform::Date> startDate);
    // Two pieces sharing the point at the index: [0, index] and [index, n - 1]. Nothing (an empty
    // list) for an index outside the track.
    std::vector<ActivityPtr> createActivitiesBySplittingActivity(Activity& activity, int64_t index);
    // A copy moved to the date; its weather is looked up for the new date when it has a start location.
    ActivityPtr createActivityByDuplicatingActivity(Activity& activity, platform::Date date);
    // The activities one after the other in selection order (later points that start too early are
    // moved to 1 s after the end so far); null for fewer than two.
    ActivityPtr createActivityByJoiningActivities(std::vector<ActivityPtr> activities);
    // Simultaneous recordings merged into one (KesaActivityMerger), primary the first selected; null
    // when fewer than two have points.
    ActivityPtr createActivityByMergingActivities(const std::vector<ActivityPtr>& activities);

    // Copies of the points (no backups), each moved by the offset in seconds when it is not 0.
    static TrackPointVector copyTrackFromTrack(std::span<const TrackPoint> track, double offsetTimestampBy);
    // The second starts 0 to threshold seconds (both included) after the first ends.
    static bool isActivityJoinable(const Activity& first, const Activity& second, double threshold);
    // Sorts the list (activities without points first, then by date) and collapses chains of
    // joinable recordings into their first member.
    static void autoJoinActivities(std::vector<ActivityPtr>& activities, double threshold);
    // Merges recordings of the list that started less than kAutoMergeWindow seconds apart.
    static constexpr double kAutoMergeWindow = 5.0;
    static void autoMergeActivities(std::vector<ActivityPtr>& activities);

private:
    // Takes the source's descriptive values into a new activity and recomputes its own: with points,
    // track flags, the static values, the summary values (with the document's athlete and settings),
    // extents and locations, and the date of its first time stamp; without points every value of the
    // source. Then the start date when one is given, and an import hash of its own. Segment passes
    // are found when the copy is added.
    void setupCopiedActivity(Activity& newActivity, const Activity& originalActivity,
                             std::optional<platform::Date> startDate);
    // The copy of a track range as createActivityByUsingTrackFromActivity makes it, not added; set
    // up when finalize is set.
    ActivityPtr copyOfTrackRange(Activity& source, int64_t location, int64_t length,
                                 std::optional<platform::Date> startDate, bool finalizeActivitySetup);
    // Adds new activities with undo, notes their equipment and files them into the groups.
    void addClonedActivities(const std::vector<ActivityPtr>& activities);

    KesaData& m_document;
};
