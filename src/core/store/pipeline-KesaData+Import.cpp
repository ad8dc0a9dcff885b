// What an import run does to its container before the container is merged into a document:
// joining activities, track flags and region information. None of it registers undo.

#include "src/core/store/KesaData.h"

#include <algorithm>

// Walks from the latest track back to the earliest and folds each into its predecessor when the
// pause between them is at most threshold seconds, so a chain collapses into its first activity.
// If one track ends at 1000 and the next starts at 1030, the gap of 30 joins them at threshold 60
// but not at 20.
void KesaData::autoJoinActivities(double threshold)
{
    // The negated test also turns away NaN, and the size test keeps size() - 1 below from wrapping
    // on an empty list.
    if (!(threshold > 0) || m_activities.size() < 2) return;
    std::vector<ActivityPtr> ordered = m_activities;
    std::stable_sort(ordered.begin(), ordered.end(), [](const ActivityPtr& a, const ActivityPtr& b) {
        const bool aEmpty = a->numberOfTrackPoints() == 0;
        const bool bEmpty = b->numberOfTrackPoints() == 0;
        // Activities without track points go to the front, so that none sits between two tracks
        // and keeps them from being compared.
        if (aEmpty != bEmpty) return aEmpty;
        return a->dateCompare(*b) < 0;
    });
    std::vector<ActivityPtr> joined;
    for (size_t i = ordered.size() - 1; i > 0; --i) {
        Activity& earlier = *ordered[i - 1];
        const Activity& later = *ordered[i];
        const TrackPoint* earlierLast = earlier.lastTrackPointWithValidTimestamp();
        const TrackPoint* laterFirst = later.firstTrackPointWithValidTimestamp();
        if (!earlierLast || !laterFirst) continue;
        const double gap =
            laterFirst->timeStamp()->timeIntervalSinceReferenceDate - earlierLast->timeStamp()->timeIntervalSinceReferenceDate;
        // A negative gap means that the tracks overlap; those stay separate.
        if (gap < 0 || gap > threshold) continue;
        earlier.mergeTrackpointsFromActivity(later, false);
        earlier.mergeOriginalLapDataFromActivity(later);
        // Going backwards carries the sums along: 100, 200 and 300 become 500 in the second
        // activity, then 600 in the first.
        if (later.calories()) earlier.setCalories(earlier.calories().value_or(0) + *later.calories());
        joined.push_back(ordered[i]);
    }
    // The positions are looked up in m_activities, because the sorted copy may have a different
    // order.
    std::vector<int64_t> indexes;
    for (const ActivityPtr& activity : joined) indexes.push_back(indexOfActivity(*activity));
    removeActivitiesWithIndexesNotUndoable(std::move(indexes));
}

void KesaData::updateAllTrackFlags()
{
    for (const ActivityPtr& activity : m_activities) activity->updateTrackFlags();
}

QHash<QString, platform::ValueDictionary> KesaData::regionActivityTypeIndex() const
{
    QHash<QString, platform::ValueDictionary> index;
    QHash<QString, double> newest;
    for (const ActivityPtr& activity : m_activities) {
        const QString type = activity->activityTypeId();
        if (type.isEmpty() || !activity->hasRegionInformation()) continue;
        // An undated activity ranks below the dated ones; on equal dates the one met first keeps
        // its entry.
        const double date = activity->date() ? activity->date()->timeIntervalSinceReferenceDate : -1e300;
        const auto seen = newest.constFind(type);
        if (seen != newest.constEnd() && *seen >= date) continue;
        if (const auto info = activity->regionInfoDictionary()) {
            index.insert(type, *info);
            newest.insert(type, date);
        }
    }
    return index;
}

void KesaData::updateRegionInformation(bool force, const QHash<QString, platform::ValueDictionary>* regionInfoIndex)
{
    for (const ActivityPtr& activity : m_activities) {
        if (activity->startLocation()) {
            activity->updateRegionInformation(force, activity->trackPoints());
            continue;
        }
        // Without a start location, information is only copied in, and just to an activity that
        // has none yet; force has no effect here.
        if (!regionInfoIndex || activity->hasRegionInformation() || activity->activityTypeId().isEmpty()) continue;
        const auto entry = regionInfoIndex->constFind(activity->activityTypeId());
        if (entry != regionInfoIndex->constEnd()) activity->copyRegionInformationFromInfoDictionary(*entry);
    }
}
