/*
 * Holds route segments and their passes in activities: the list and an id index find a segment,
 * and a second index groups the passes by activity. A pass found in a track is stored as one
 * shared object both in its segment and in the activity index, so steps that add or take out
 * passes must handle both sides. Matching either runs directly and attaches its finds, or goes
 * through a task whose worker only returns results for a later apply step. The mutex covers the
 * activity index alone; the list and the id index have no lock.
 */
#include "src/core/store/collections/KesaSegments.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/model/Activity.h"

#include <algorithm>

namespace {

// Whether the segment's box lies inside the box widened by the match margin on every side.
bool extentsHold(const GeoMapExtents& outer, const KesaSegment& segment)
{
    // A segment without a box fails the test, so the methods that filter by box never try it
    // against a track.
    if (!segment.extents()) return false;
    // The activity's box is the one that grows, and the segment's must fit in it whole. A segment
    // running along the edge of the ride still counts when it strays out by less than the margin,
    // while one that merely overlaps the ride is turned away before its track is read.
    const GeoMapExtentsPtr widened = outer.extentsByExpandingLatitude(KesaSegment::kMatchDegrees, KesaSegment::kMatchDegrees);
    return widened->containsExtents(*segment.extents());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The collection

std::optional<QSet<int64_t>> KesaSegments::allStravaIds() const
{
    QSet<int64_t> ids;
    for (const KesaSegmentPtr& segment : m_items)
        if (segment->stravaId()) ids.insert(*segment->stravaId());
    if (ids.isEmpty()) return std::nullopt;
    return ids;
}

// Adding and removing leave the id index to these two hooks. A segment's id must stay the same
// while it is listed, because the removal hook looks the entry up by the id the segment has at
// that moment.
void KesaSegments::itemInserted(const KesaSegmentPtr& segment)
{
    m_segmentIndex.insert(segment->uniqueId(), segment);
}

void KesaSegments::itemRemoved(const KesaSegmentPtr& segment)
{
    m_segmentIndex.remove(segment->uniqueId());
}

// ---------------------------------------------------------------------------------------------
// Passes

std::vector<KesaSegmentMatchInfoPtr> KesaSegments::matchInfosForActivity(const Activity& activity) const
{
    return matchInfosForActivityId(activity.uniqueId());
}

std::vector<KesaSegmentMatchInfoPtr> KesaSegments::matchInfosForActivityId(const QString& activityId) const
{
    // The list is copied under the lock, so the caller can walk it while the index changes. The
    // copy still points to the shared passes. An unknown id gives an empty list and leaves no
    // entry behind.
    std::lock_guard<std::mutex> lock(m_matchIndexMutex);
    return m_activityMatchIndex.value(activityId);
}

std::vector<KesaSegmentPtr> KesaSegments::segmentsForActivity(const Activity& activity) const
{
    std::vector<KesaSegmentPtr> segments;
    // An activity can pass a segment several times, so each segment id is taken at its first pass:
    // passes of A, B, A give A, B. An id that no longer leads to a listed segment is left out.
    QSet<QString> seen;
    for (const KesaSegmentMatchInfoPtr& info : matchInfosForActivity(activity)) {
        if (seen.contains(info->segmentId())) continue;
        seen.insert(info->segmentId());
        if (KesaSegmentPtr segment = segmentById(info->segmentId())) segments.push_back(std::move(segment));
    }
    return segments;
}

std::vector<std::shared_ptr<KesaSegmentMatchInfoCollection>>
KesaSegments::segmentSortedMatchInfoCollectionsForMatchInfos(std::vector<KesaSegmentMatchInfoPtr> infos)
{
    // Sorting by segment id first puts the passes of one segment next to each other, so the loop
    // below can start a group wherever the id changes. Passes B at 40, A at 90 and B at 10 become
    // A 90, B 10, B 40 and form two groups; the second sort then puts B, starting at 10, before A.
    std::stable_sort(infos.begin(), infos.end(), [](const KesaSegmentMatchInfoPtr& a, const KesaSegmentMatchInfoPtr& b) {
        if (a->segmentId() != b->segmentId()) return a->segmentId() < b->segmentId();
        return a->startIndex() < b->startIndex();
    });
    std::vector<std::shared_ptr<KesaSegmentMatchInfoCollection>> groups;
    // Points at the id inside the previous pass rather than copying it. This holds because the
    // list keeps the passes alive and isn't changed during the loop.
    const QString* previousId = nullptr;
    for (const KesaSegmentMatchInfoPtr& info : infos) {
        if (!previousId || *previousId != info->segmentId()) groups.push_back(std::make_shared<KesaSegmentMatchInfoCollection>());
        groups.back()->addMatchInfo(info);
        previousId = &info->segmentId();
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a->startIndex() < b->startIndex(); });
    return groups;
}

std::vector<std::shared_ptr<KesaSegmentMatchInfoCollection>>
KesaSegments::segmentSortedMatchInfoCollectionsForActivity(const Activity& activity) const
{
    return segmentSortedMatchInfoCollectionsForMatchInfos(matchInfosForActivity(activity));
}

std::vector<KesaSegmentPtr> KesaSegments::segmentsInsideExtents(const GeoMapExtents& extents) const
{
    std::vector<KesaSegmentPtr> inside;
    for (const KesaSegmentPtr& segment : m_items)
        if (extentsHold(extents, *segment)) inside.push_back(segment);
    return inside;
}

// Takes the lock itself, so a caller must not hold it: the mutex isn't recursive. The pass needs
// its activity id beforehand, as that is the key. Nothing checks for repeats, so a pass handed in
// twice is listed twice.
void KesaSegments::addMatchInfoToActivityMatchIndex(const KesaSegmentMatchInfoPtr& info)
{
    std::lock_guard<std::mutex> lock(m_matchIndexMutex);
    m_activityMatchIndex[info->activityId()].push_back(info);
}

void KesaSegments::addMatchInfo(const KesaSegmentMatchInfoPtr& info, const Activity& activity)
{
    if (!info) return;
    const KesaSegmentPtr segment = segmentById(info->segmentId());
    if (!segment) return; // its segment went while the search ran
    // Must come before the index step, which files the pass under the activity id it carries.
    info->setActivityId(activity.uniqueId());
    segment->addMatchInfos({info});
    addMatchInfoToActivityMatchIndex(info);
}

void KesaSegments::removeSegmentWithIdFromActivityWithId(const QString& segmentId, const QString& activityId)
{
    std::lock_guard<std::mutex> lock(m_matchIndexMutex);
    const auto found = m_activityMatchIndex.find(activityId);
    if (found == m_activityMatchIndex.end()) return;
    std::vector<KesaSegmentMatchInfoPtr>& infos = found.value();
    infos.erase(std::remove_if(infos.begin(), infos.end(),
                               [&](const KesaSegmentMatchInfoPtr& info) { return info->segmentId() == segmentId; }),
                infos.end());
    // An activity without passes keeps no entry. activitiesHavingMatchInfosFromActivities relies
    // on this, as it takes the mere presence of the key to mean that there are passes.
    if (infos.empty()) m_activityMatchIndex.erase(found);
}

void KesaSegments::removeActivityWithId(const QString& uniqueId)
{
    std::vector<KesaSegmentMatchInfoPtr> infos;
    {
        std::lock_guard<std::mutex> lock(m_matchIndexMutex);
        // Takes the whole entry out in one step and then frees the lock, so workers reading the
        // index don't wait while the segments are updated.
        infos = m_activityMatchIndex.take(uniqueId);
    }
    QSet<QString> done;
    for (const KesaSegmentMatchInfoPtr& info : infos) {
        // One call clears all of the activity's passes from a segment, so further passes of the
        // same segment need no second call and no second ranking.
        if (done.contains(info->segmentId())) continue;
        done.insert(info->segmentId());
        if (const KesaSegmentPtr segment = segmentById(info->segmentId())) segment->removeMatchesForActivityId(uniqueId);
    }
}

// ---------------------------------------------------------------------------------------------
// Adding, removing, undo

void KesaSegments::postNotification(const QString& name, const QString& segmentId, const QStringList& activityIds)
{
    platform::ValueArray ids;
    for (const QString& id : activityIds) ids.emplace_back(id);
    platform::NotificationCenter::defaultCenter().post(
        name, this,
        platform::ValueDictionary{{kKesaSegmentNotificationSegmentIdKey, platform::Value(segmentId)},
                                  {kKesaSegmentNotificationActivityIdsKey, platform::Value(std::move(ids))}});
}

void KesaSegments::undoableAddSegment(const KesaSegmentPtr& segment)
{
    // A segment whose id is already listed is ignored without an undo record or a notification, so
    // repeated adding changes nothing.
    if (!segment || m_segmentIndex.contains(segment->uniqueId())) return;
    // The record holds a shared pointer, which keeps the segment and its passes alive for as long
    // as the record exists. Undoing calls the opposite method, which registers its own record in
    // turn, and that makes redo work.
    registerUndo([this, segment] { undoableRemoveSegment(segment); });
    startObservingItem(*segment);
    insertItem(segment);
    QStringList activityIds;
    // A segment can arrive with passes, as when its removal is undone, and these have to return to
    // the activity index. Each activity is named once in the notification: passes in X, X and Y
    // give X, Y.
    for (const KesaSegmentMatchInfoPtr& info : segment->matches()) {
        addMatchInfoToActivityMatchIndex(info);
        if (!activityIds.contains(info->activityId())) activityIds.append(info->activityId());
    }
    // Posted last, so a receiver can already find the segment by id and its passes by activity.
    postNotification(kKesaSegmentAddedNotificationName, segment->uniqueId(), activityIds);
}

void KesaSegments::undoableRemoveSegment(const KesaSegmentPtr& segment)
{
    // Compares the object and not just the id: a different segment that carries the same id
    // doesn't remove the listed one.
    if (!segment || m_segmentIndex.value(segment->uniqueId()) != segment) return;
    QStringList activityIds;
    for (const KesaSegmentMatchInfoPtr& info : segment->matches()) {
        if (activityIds.contains(info->activityId())) continue;
        activityIds.append(info->activityId());
        // Takes out all of this segment's passes for the activity at once, which is why later
        // passes with the same activity id are skipped above.
        removeSegmentWithIdFromActivityWithId(segment->uniqueId(), info->activityId());
    }
    // Posted while the segment is still in the list and can be looked up by its id, but after its
    // passes have left the activity index.
    postNotification(kKesaSegmentRemovedNotificationName, segment->uniqueId(), activityIds);
    stopObservingItem(*segment);
    // The segment keeps its passes, so that undoing restores them and their index entries.
    registerUndo([this, segment] { undoableAddSegment(segment); });
    removeItem(segment);
}

void KesaSegments::addSegments(const std::vector<KesaSegmentPtr>& segments)
{
    for (const KesaSegmentPtr& segment : segments) undoableAddSegment(segment);
}

void KesaSegments::removeSegmentWithId(const QString& uniqueId)
{
    if (const KesaSegmentPtr segment = segmentById(uniqueId)) undoableRemoveSegment(segment);
}

void KesaSegments::addSegments(const std::vector<KesaSegmentPtr>& segments, const std::vector<ActivityPtr>& activities,
                               const ActivityPtr& priorityActivity, KesaBackgroundProcessor& processor)
{
    // The segments have to be listed before results of the search are applied, since addMatchInfo
    // drops a pass whose segment it can't find.
    addSegments(segments);
    if (KesaBackgroundTaskPtr task = makeBackgroundTaskForActivities(activities, segments, priorityActivity))
        processor.addTask(task);
}

// ---------------------------------------------------------------------------------------------
// Matching

std::vector<KesaSegmentMatchInfoPtr> KesaSegments::segmentMatchInfosForActivity(const Activity& activity,
                                                                                const TrackPointVector& track,
                                                                                const KesaSegment& segment,
                                                                                KesaAthlete* athlete)
{
    std::optional<std::vector<KesaSegmentMatchInfoPtr>> infos = segment.isContainedInTrack(track);
    if (!infos) return {};
    for (const KesaSegmentMatchInfoPtr& info : *infos) {
        info->setActivityId(activity.uniqueId());
        // Without an athlete the passes keep just what the track search put into them, plus the
        // activity id.
        if (athlete) info->updatePropertiesWithActivity(activity, track, athlete);
    }
    // The move is needed because the list sits inside an optional; a plain return of it would copy
    // the list.
    return std::move(*infos);
}

std::vector<KesaSegmentMatchInfoPtr>
KesaSegments::matchInfosForSegmentsCoveredByActivity(const Activity& activity, const TrackPointVector& track,
                                                     const std::vector<KesaSegmentPtr>* segmentsToTest,
                                                     KesaAthlete* athlete) const
{
    if (!activity.extents()) return {};
    std::vector<KesaSegmentPtr> candidates;
    // A null list means the whole collection, while an empty list means no segments at all. Both
    // ways apply the same box test; the given list may also contain null entries, which are
    // skipped.
    if (segmentsToTest) {
        for (const KesaSegmentPtr& segment : *segmentsToTest)
            if (segment && extentsHold(*activity.extents(), *segment)) candidates.push_back(segment);
    } else {
        candidates = segmentsInsideExtents(*activity.extents());
    }
    std::vector<KesaSegmentMatchInfoPtr> all;
    for (const KesaSegmentPtr& segment : candidates) {
        std::vector<KesaSegmentMatchInfoPtr> infos = segmentMatchInfosForActivity(activity, track, *segment, athlete);
        all.insert(all.end(), infos.begin(), infos.end());
    }
    return all;
}

std::vector<KesaSegmentPtr> KesaSegments::filteredSegmentsCoveredByActivity(const Activity& activity,
                                                                           const TrackPointVector& track,
                                                                           const std::vector<KesaSegmentPtr>& segmentsToTest)
{
    std::vector<KesaSegmentPtr> covered;
    if (!activity.extents()) return covered;
    // The order of the tests matters for speed: the box comparison is cheap and spares most
    // distant segments the search through the track.
    for (const KesaSegmentPtr& segment : segmentsToTest)
        if (segment && extentsHold(*activity.extents(), *segment) && segment->isContainedInTrack(track))
            covered.push_back(segment);
    return covered;
}

void KesaSegments::updateSegmentsForActivity(Activity& activity, const TrackPointVector* track, KesaAthlete* athlete)
{
    if (!track || track->empty() || m_items.empty()) return;
    // The search finishes and returns its full list before the first pass is attached, so the
    // segments don't change while they are being searched.
    for (const KesaSegmentMatchInfoPtr& info : matchInfosForSegmentsCoveredByActivity(activity, *track, nullptr, athlete))
        addMatchInfo(info, activity);
}

// ---------------------------------------------------------------------------------------------
// Making segments

KesaSegmentPtr KesaSegments::makeSegmentForActivity(const Activity& activity, int64_t startIndex, int64_t endIndex)
{
    const TrackPointVector* track = activity.track();
    // Both indexes belong to the range, so in a track of 100 points the highest end index allowed
    // is 99.
    if (!track || startIndex < 0 || endIndex >= int64_t(track->size())) return nullptr;
    const SummaryValues stats =
        KesaDataCalculations::shared().quickStatsInTrack(activity, *track, startIndex, endIndex, startIndex == endIndex, nullptr);

    std::vector<GeoCoordinatePtr> line;
    // A start after the end gives no points: the segment then has null end points, an empty line
    // and an empty box.
    if (endIndex >= startIndex) {
        const auto addPoint = [&](int64_t index) {
            const GeoCoordinate coordinate = (*track)[size_t(index)].coordinate();
            if (coordinate.isValid()) line.push_back(std::make_shared<GeoCoordinate>(coordinate));
        };
        // Keeps every tenth point and adds the end separately, so the line reaches it whatever the
        // length. The range 0 to 25 gives 0, 10, 20, 25; 0 to 20 gives 0, 10, 20 without a repeat,
        // as the loop stops before the end. Points without a valid coordinate are left out, so the
        // line may begin after the start index.
        for (int64_t index = startIndex; index < endIndex; index += 10) addPoint(index);
        addPoint(endIndex);
    }
    // Measured over the full range and not over the thinned line, so bends between the kept points
    // still count towards the box used in matching.
    const GeoMapExtentsPtr extents =
        endIndex >= startIndex ? GeoMapExtents::geoMapExtentsWithTrack(*track, startIndex, endIndex) : std::make_shared<GeoMapExtents>();
    KesaSegmentPtr segment = KesaSegment::initWithName(QString(), line.empty() ? nullptr : line.front(),
                                                       line.empty() ? nullptr : line.back(), extents, line);
    segment->setDistance(stats.rawDistance);
    // A range without altitudes leaves the elevations unknown.
    segment->setElevationLowest(stats.lowestElevation);
    segment->setElevationHighest(stats.highestElevation);
    segment->setAscent(stats.ascent);
    segment->setDescent(stats.descent);
    segment->setGradientAverage(stats.averageGradient);
    segment->setGradientMax(stats.maxGradient);
    return segment;
}

std::vector<KesaSegmentPtr> KesaSegments::segmentsWithStravaJSONObjects(const platform::ValueArray& objects)
{
    std::vector<KesaSegmentPtr> segments;
    for (const platform::Value& object : objects)
        if (object.isDictionary())
            if (KesaSegmentPtr segment = KesaSegment::segmentWithStravaJSON(object.toDictionary()))
                segments.push_back(std::move(segment));
    return segments;
}

// ---------------------------------------------------------------------------------------------
// Background work

KesaBackgroundTaskPtr KesaSegments::makeBackgroundTaskForActivities(const std::vector<ActivityPtr>& activities,
                                                                    const std::vector<KesaSegmentPtr>& segments,
                                                                    const ActivityPtr& priorityActivity)
{
    std::vector<ActivityPtr> visit;
    // The priority activity is visited first and without a box test. Passing it on as the exempt
    // one keeps it from being listed a second time.
    if (priorityActivity) visit.push_back(priorityActivity);
    const std::vector<ActivityPtr> others = activitiesPossiblyContainingSegments(segments, activities, priorityActivity);
    visit.insert(visit.end(), others.begin(), others.end());
    platform::ValueArray list;
    for (const KesaSegmentPtr& segment : segments) list.emplace_back(platform::ObjectPtr(segment));
    return KesaBackgroundTask::backgroundTaskWithType(
        KesaBackgroundTaskTypeFindSegments, visit,
        platform::ValueDictionary{{kKesaSegmentsBackgroundTaskSegmentsKey, platform::Value(std::move(list))}});
}

std::vector<ActivityPtr> KesaSegments::activitiesPossiblyContainingSegments(const std::vector<KesaSegmentPtr>& segments,
                                                                            const std::vector<ActivityPtr>& candidates,
                                                                            const ActivityPtr& exemptActivity)
{
    std::vector<ActivityPtr> found;
    for (const ActivityPtr& activity : candidates) {
        // The exempt activity is recognised by its object, not by its id. The box must be valid
        // before it is widened and compared.
        if (!activity || activity == exemptActivity || !activity->extents() || !activity->extents()->isValid()) continue;
        if (std::any_of(segments.begin(), segments.end(),
                        [&](const KesaSegmentPtr& segment) { return segment && extentsHold(*activity->extents(), *segment); }))
            found.push_back(activity);
    }
    return found;
}

KesaBackgroundTaskPtr
KesaSegments::makeBackgroundTaskForUpdatingMatchInfoPropertiesWithActivities(const std::vector<ActivityPtr>& activities) const
{
    // The task carries no extra info, because the worker reads the passes of each activity from
    // the index when it gets there.
    return KesaBackgroundTask::backgroundTaskWithType(KesaBackgroundTaskTypeUpdateSegmentMatches,
                                                      activitiesHavingMatchInfosFromActivities(activities), {});
}

std::vector<ActivityPtr> KesaSegments::activitiesHavingMatchInfosFromActivities(const std::vector<ActivityPtr>& activities) const
{
    std::vector<ActivityPtr> found;
    std::lock_guard<std::mutex> lock(m_matchIndexMutex);
    for (const ActivityPtr& activity : activities)
        if (activity && m_activityMatchIndex.contains(activity->uniqueId())) found.push_back(activity);
    return found;
}

platform::Value KesaSegments::processBackgroundTask(const KesaBackgroundActivitySnapshot& snapshot,
                                                    const KesaBackgroundTaskContext& context)
{
    if (!snapshot.activity || !context.info) return {};
    const Activity& activity = *snapshot.activity;
    platform::ValueArray results;
    if (context.type == KesaBackgroundTaskTypeFindSegments) {
        // No box test is made here: an activity chosen because one segment fits is tried against
        // all segments of the task. The new passes go into the results alone; the collection stays
        // untouched until they are applied.
        for (const platform::Value& v : context.info->value(kKesaSegmentsBackgroundTaskSegmentsKey).toArray())
            if (const auto segment = v.toObject<KesaSegment>())
                for (KesaSegmentMatchInfoPtr& info :
                     segmentMatchInfosForActivity(activity, snapshot.track(), *segment, context.readOnlyAthlete()))
                    results.emplace_back(platform::ObjectPtr(std::move(info)));
    } else if (context.type == KesaBackgroundTaskTypeUpdateSegmentMatches) {
        // These passes are shared with the main thread, so the worker doesn't write to them. It
        // returns each pass together with its new values; a pass for which no values come back is
        // returned alone and is left as it is when the results are applied.
        for (const KesaSegmentMatchInfoPtr& info : matchInfosForActivityId(snapshot.activityId)) {
            platform::ValueDictionary entry{{kKesaSegmentMatchInfoUpdateMatchInfoKey, platform::Value(platform::ObjectPtr(info))}};
            if (auto values = info->propertiesDictionaryWithActivity(activity, snapshot.track(), context.readOnlyAthlete()))
                entry.insert(kKesaSegmentMatchInfoUpdatePropertiesKey, platform::Value(std::move(*values)));
            results.emplace_back(std::move(entry));
        }
    }
    if (results.empty()) return {};
    return platform::Value(std::move(results));
}

void KesaSegments::applyBackgroundTaskResults(const platform::Value& results, const ActivityPtr& activity, int32_t type,
                                              const platform::ValueDictionary&)
{
    if (!activity || !results.isArray()) return;
    if (type == KesaBackgroundTaskTypeFindSegments) {
        // Collects the passes so that the notifications can go out per segment after all are
        // attached: three passes of A and one of B make two notifications, not four.
        std::vector<KesaSegmentMatchInfoPtr> infos;
        for (const platform::Value& v : results.toArray())
            if (auto info = v.toObject<KesaSegmentMatchInfo>()) {
                addMatchInfo(info, *activity);
                infos.push_back(std::move(info));
            }
        // Also for a segment removed meanwhile: its views drop what they no longer find.
        for (const auto& group : segmentSortedMatchInfoCollectionsForMatchInfos(infos))
            postNotification(kKesaSegmentAddedNotificationName, group->infos().front()->segmentId(), {activity->uniqueId()});
    } else if (type == KesaBackgroundTaskTypeUpdateSegmentMatches) {
        for (const platform::Value& v : results.toArray()) {
            if (!v.isDictionary()) continue;
            const platform::ValueDictionary& entry = v.toDictionary();
            const auto info = entry.value(kKesaSegmentMatchInfoUpdateMatchInfoKey).toObject<KesaSegmentMatchInfo>();
            const platform::Value values = entry.value(kKesaSegmentMatchInfoUpdatePropertiesKey);
            // Writes into the shared pass, so its segment and the activity index both show the new
            // values. This branch posts no notification.
            if (info && values.isDictionary()) info->applyPropertiesFromDictionary(values.toDictionary());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Archive

void KesaSegments::encodeContents(platform::KeyedArchiver& coder) const
{
    // The activity index isn't written, as decodeContents can rebuild it from the passes stored in
    // the segments.
    encodeItems(coder);
    coder.encodeBool(true, u"segments_v410");
}

bool KesaSegments::decodeContents(platform::KeyedUnarchiver& coder)
{
    // Observation ends while the old segments are still listed. The list and the indexes are then
    // emptied directly, so replacing the contents leaves no undo records and posts no removals.
    stopObservingData();
    m_items.clear();
    m_segmentIndex.clear();
    {
        std::lock_guard<std::mutex> lock(m_matchIndexMutex);
        m_activityMatchIndex.clear();
    }
    for (KesaSegmentPtr& segment :
         decodeItems(coder, {"KesaSegment", "KesaSegmentMatchInfo", "GeoCoordinate", "GeoMapExtents"})) {
        // The first segment with an id wins and later ones are dropped, as are segments without an
        // id: s1, s2, s1 loads two. The list is filled directly here, so the id index has to be
        // filled alongside it.
        if (segment->uniqueId().isEmpty() || m_segmentIndex.contains(segment->uniqueId())) continue;
        m_segmentIndex.insert(segment->uniqueId(), segment);
        m_items.push_back(segment);
    }
    for (const KesaSegmentPtr& segment : m_items) {
        bool unranked = false;
        for (const KesaSegmentMatchInfoPtr& info : segment->matches()) {
            addMatchInfoToActivityMatchIndex(info);
            // Rank 0 counts as not ranked yet. One such pass is enough to rank the whole segment
            // again, so stored ranks 1, 2, 0 lead to one updateRanks call after all passes have
            // been seen.
            unranked = unranked || info->rank() == 0;
        }
        if (unranked) segment->updateRanks();
    }
    m_requiresUpgrade = !coder.decodeBoolForKey(u"segments_v410");
    // Failure is reported only at the end, so after a false result the collection holds whatever
    // could be read and not its former contents.
    return !coder.hasFailed();
}
