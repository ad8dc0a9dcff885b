// New activities made from existing ones: copies of a track range, split pieces, a duplicate on
// another date, a join of activities one after the other and a merge of simultaneous recordings;
// the automatic join and merge of an import run's list.

#include "src/core/store/KesaDataDerivedActivities.h"

#include "BRFramework/BRSHA256HashValue.h"
#include "BRFramework/BRDateArithmetic.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/KesaActivityMerger.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/weather/KesaActivityWeather.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kUndoSplittingTrack = QStringLiteral("UNDO:Splitting Track");

int64_t sumOfCalories(const std::vector<ActivityPtr>& activities)
{
    int64_t sum = 0;
    for (const ActivityPtr& activity : activities) sum += activity->calories().value_or(0);
    return sum;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Building blocks

TrackPointVector KesaDataDerivedActivities::copyTrackFromTrack(std::span<const TrackPoint> track,
                                                               double offsetTimestampBy)
{
    TrackPointVector copies;
    copies.reserve(track.size());
    for (const TrackPoint& point : track) {
        TrackPoint copy = point.copy();
        if (offsetTimestampBy != 0) copy.offsetTimeStamp(offsetTimestampBy);
        copies.push_back(std::move(copy));
    }
    return copies;
}

void KesaDataDerivedActivities::setupCopiedActivity(Activity& newActivity, const Activity& originalActivity,
                                                    std::optional<platform::Date> startDate)
{
    KesaDataCalculations& calculations = KesaDataCalculations::shared();
    if (!newActivity.trackPoints().empty()) {
        newActivity.updateTrackFlags();
        newActivity.copyStaticPropertiesFrom(originalActivity);
        calculations.calculatePropertiesForAthlete(newActivity, m_document.athlete().get(), m_document.preferences().get(), true);
        newActivity.recalculateExtentsAndStartEndLocation();
        if (const TrackPoint* first = newActivity.activityTrack().firstTrackPointWithValidTimestamp())
            newActivity.setDate(first->timeStamp());
    } else {
        newActivity.copyAllPropertiesFrom(originalActivity);
        newActivity.setExtents(std::make_shared<GeoMapExtents>());
        newActivity.prepareLapsWithAthlete(m_document.athlete().get(), &calculations);
    }
    if (startDate) newActivity.setDate(startDate);
    newActivity.makeImportHash();
    // The hash is made from the points' values, not their times: a copy moved to another date
    // would carry its source's hash and be taken for it (by the import's duplicate test and the
    // memory of deleted activities). The date makes it a hash of its own.
    const std::optional<platform::Date> date = newActivity.date();
    if (date && originalActivity.date() && *date != *originalActivity.date() && !newActivity.importHash().isEmpty())
        newActivity.setImportHash(
            BRSHA256HashValue::hashFromData((newActivity.importHash() + u';' + GPSTimeStamp(*date)).toUtf8()));
}

ActivityPtr KesaDataDerivedActivities::copyOfTrackRange(Activity& source, int64_t location, int64_t length,
                                                        std::optional<platform::Date> startDate,
                                                        bool finalizeActivitySetup)
{
    double shift = 0;
    if (startDate && source.date())
        shift = startDate->timeIntervalSinceReferenceDate - source.date()->timeIntervalSinceReferenceDate;
    source.makeTrackAvailableImmediately();
    const TrackPointVector& track = source.trackPoints();
    const int64_t count = int64_t(track.size());
    const int64_t from = std::clamp<int64_t>(location, 0, count);
    const int64_t to = std::clamp<int64_t>(length > 0 ? from + length : from, from, count);
    ActivityPtr activity = Activity::activityWithTrack(
        copyTrackFromTrack(std::span<const TrackPoint>(track.data() + from, size_t(to - from)), shift));
    if (finalizeActivitySetup) setupCopiedActivity(*activity, source, startDate);
    return activity;
}

void KesaDataDerivedActivities::addClonedActivities(const std::vector<ActivityPtr>& activities)
{
    // The add primitive finds the segment passes; the set-up leaves them to it, so each copy is
    // matched once.
    for (const ActivityPtr& activity : activities) {
        m_document.addActivity(activity);
        if (activity->equipmentIds() && !activity->equipmentIds()->isEmpty())
            m_document.equipment()->takeNoteOfActivity(*activity, *activity->equipmentIds());
    }
    const auto& groups = m_document.activityGroups();
    groups->makeGroupsForActivities(activities, false);
    groups->updateCustomGroupCountersForActivities(activities, KesaCustomGroupCounterMode::Add);
}

// ---------------------------------------------------------------------------------------------
// Commands

ActivityPtr KesaDataDerivedActivities::createActivityByUsingTrackFromActivity(Activity& source, int64_t location,
                                                                              int64_t length,
                                                                              std::optional<platform::Date> startDate)
{
    ActivityPtr activity = copyOfTrackRange(source, location, length, startDate, true);
    addClonedActivities({activity});
    return activity;
}

std::vector<ActivityPtr> KesaDataDerivedActivities::createActivitiesBySplittingActivity(Activity& activity, int64_t index)
{
    activity.makeTrackAvailableImmediately();
    const int64_t n = int64_t(activity.trackPoints().size());
    if (index < 0 || index >= n) return {};
    ActivityPtr first = createActivityByUsingTrackFromActivity(activity, 0, index + 1, std::nullopt);
    ActivityPtr second = createActivityByUsingTrackFromActivity(activity, index, n - index, std::nullopt);
    // Named once the pieces are recorded: their step is open by then (a name given before would
    // go to the step before, a trim of the same track, say).
    m_document.nameUndoAction(kUndoSplittingTrack);
    return {first, second};
}

ActivityPtr KesaDataDerivedActivities::createActivityByDuplicatingActivity(Activity& activity, platform::Date date)
{
    activity.makeTrackAvailableImmediately();
    ActivityPtr copy = copyOfTrackRange(activity, 0, int64_t(activity.trackPoints().size()), date, true);
    addClonedActivities({copy});
    if (copy->startLocation()) kesaweather::gatherWeatherInformation(*copy);
    return copy;
}

ActivityPtr KesaDataDerivedActivities::createActivityByJoiningActivities(std::vector<ActivityPtr> activities)
{
    std::erase(activities, nullptr);
    if (activities.size() < 2) return nullptr;
    std::stable_sort(activities.begin(), activities.end(), [](const ActivityPtr& a, const ActivityPtr& b) {
        return a->selectionOrderIndex() < b->selectionOrderIndex();
    });
    Activity& first = *activities.front();
    first.makeTrackAvailableImmediately();
    ActivityPtr joined = copyOfTrackRange(first, 0, int64_t(first.trackPoints().size()), first.date(), false);
    first.relinquishTrack();
    for (size_t i = 1; i < activities.size(); ++i) {
        Activity& next = *activities[i];
        next.makeTrackAvailableImmediately();
        joined->mergeTrackpointsFromActivity(next, true);
        next.relinquishTrack();
    }
    // The summed calories stand unless the recalculation of the set-up computes its own.
    joined->setCalories(sumOfCalories(activities));
    setupCopiedActivity(*joined, first, first.date());
    for (size_t i = 1; i < activities.size(); ++i) joined->mergeOriginalLapDataFromActivity(*activities[i]);
    addClonedActivities({joined});
    return joined;
}

ActivityPtr KesaDataDerivedActivities::createActivityByMergingActivities(const std::vector<ActivityPtr>& activities)
{
    KesaActivityMerger merger(&m_document);
    ActivityPtr primary;
    TrackPointVector merged = merger.mergeActivityTracks(activities, &primary);
    if (merged.empty() || !primary) return nullptr;
    ActivityPtr activity = Activity::activityWithTrack(std::move(merged));
    setupCopiedActivity(*activity, *primary, std::nullopt);
    const QSet<QString> latest = m_document.latestImportActivityIdSet().value_or(QSet<QString>());
    const bool allFromLatestImport = std::all_of(activities.begin(), activities.end(), [&latest](const ActivityPtr& a) {
        return a && latest.contains(a->uniqueId());
    });
    if (allFromLatestImport) m_document.addLatestImportActivity(*activity);
    addClonedActivities({activity});
    return activity;
}

// ---------------------------------------------------------------------------------------------
// Import helpers

bool KesaDataDerivedActivities::isActivityJoinable(const Activity& first, const Activity& second, double threshold)
{
    if (first.trackPoints().empty() || second.trackPoints().empty()) return false;
    const std::optional<platform::Date> end = first.trackPoints().back().timeStamp();
    const std::optional<platform::Date> start = second.trackPoints().front().timeStamp();
    if (!end || !start) return false;
    const double gap = start->timeIntervalSinceReferenceDate - end->timeIntervalSinceReferenceDate;
    return gap >= 0 && gap <= threshold; // false for a gap that is not a number
}

void KesaDataDerivedActivities::autoJoinActivities(std::vector<ActivityPtr>& activities, double threshold)
{
    if (!(threshold > 0)) return;
    std::stable_sort(activities.begin(), activities.end(), [](const ActivityPtr& a, const ActivityPtr& b) {
        return a->trackPointCountAndDateCompare(*b) < 0;
    });

    // Backwards, so that a chain of joinable recordings collapses into its first member; a joined
    // member leaves the list at once, which only moves the members after it.
    for (size_t i = activities.size(); i-- > 1;) {
        Activity& first = *activities[i - 1];
        Activity& second = *activities[i];
        if (!isActivityJoinable(first, second, threshold)) continue;
        const int64_t calories = first.calories().value_or(0) + second.calories().value_or(0);
        first.mergeTrackpointsFromActivity(second, false);
        first.mergeOriginalLapDataFromActivity(second);
        first.setCalories(calories);
        activities.erase(activities.begin() + std::ptrdiff_t(i));
    }
}

void KesaDataDerivedActivities::autoMergeActivities(std::vector<ActivityPtr>& activities)
{
    std::vector<ActivityPtr> sorted = activities;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ActivityPtr& a, const ActivityPtr& b) { return a->dateCompare(*b) < 0; });

    // A recording merged into another is gone; a later recording of the same run goes into the one
    // that took it, so a run of three or more ends in one activity with every channel.
    QHash<Activity*, ActivityPtr> mergedInto;
    const auto survivorOf = [&mergedInto](ActivityPtr activity) {
        while (mergedInto.contains(activity.get())) activity = mergedInto.value(activity.get());
        return activity;
    };
    for (size_t i = 1; i < sorted.size(); ++i) {
        const ActivityPtr& a = sorted[i - 1];
        const ActivityPtr& b = sorted[i];
        if (!a->date() || !b->date()) continue;
        if (!(std::abs(b->date()->timeIntervalSinceReferenceDate - a->date()->timeIntervalSinceReferenceDate) <
              kAutoMergeWindow))
            continue;
        const ActivityPtr first = survivorOf(a);
        const ActivityPtr second = survivorOf(b);
        if (first == second) continue;
        if (first->trackPoints().empty() || second->trackPoints().empty()) continue;

        KesaActivityMerger merger(nullptr);
        ActivityPtr primary;
        bool didMergeData = false;
        TrackPointVector merged = merger.mergeActivityTracks({first, second}, false, false, true, &primary, &didMergeData);
        if (!didMergeData || !primary) continue;
        const ActivityPtr& removed = primary == first ? second : first;
        primary->setNewTrack(std::move(merged));
        if (primary->notes().isNull() && !removed->notes().isNull()) primary->setNotes(removed->notes());
        mergedInto.insert(removed.get(), primary);
    }

    std::erase_if(activities, [&mergedInto](const ActivityPtr& activity) { return mergedInto.contains(activity.get()); });
}
