#pragma once

#include "src/core/background/KesaBackgroundProcessor.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/segments/KesaSegment.h"
#include "src/core/segments/KesaSegmentMatchInfoCollection.h"
#include "src/core/store/collections/KesaItemCollection.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Activity;
class KesaAthlete;

// Posted (sender: the collection) when a segment was added (also by undoing its removal) or the
// background search found its passes in an activity, and when one was removed (also by undoing
// its addition). User info: the segment's id and the ids of the activities concerned.
inline const QString kKesaSegmentAddedNotificationName = QStringLiteral("kKesaSegmentAddedNotificationName");
inline const QString kKesaSegmentRemovedNotificationName = QStringLiteral("kKesaSegmentRemovedNotificationName");
inline const QString kKesaSegmentNotificationSegmentIdKey = QStringLiteral("kKesaSegmentNotificationSegmentIdKey");
inline const QString kKesaSegmentNotificationActivityIdsKey = QStringLiteral("kKesaSegmentNotificationActivityIdsKey");
// Info key of the segment search task: the segments to look for.
inline const QString kKesaSegmentsBackgroundTaskSegmentsKey = QStringLiteral("kKesaSegmentsBackgroundTaskSegmentsKey");
// Result entry keys of the pass refresh task: the pass and its new values.
inline const QString kKesaSegmentMatchInfoUpdateMatchInfoKey = QStringLiteral("kKesaSegmentMatchInfoUpdateMatchInfoKey");
inline const QString kKesaSegmentMatchInfoUpdatePropertiesKey = QStringLiteral("kKesaSegmentMatchInfoUpdatePropertiesKey");

// The document's route segments in document order, stored as the package part "segments", with
// two indexes: segment by unique id, and every pass grouped by activity. Adding and removing a
// segment are undoable and notified; an edited segment value is one undo record. New activities
// are matched at once (updateSegmentsForActivity, by the document root); new or downloaded
// segments are looked for in the other activities by a background task (kind 0), and the stored
// pass values of older documents are refreshed by another (kind 2).
//
// Matching compares boxes before it reads a track: a segment is tried only where its box lies
// inside the activity's box widened by KesaSegment::kMatchDegrees on every side.
//
// Threads: every change happens on the main thread. The background workers read the segments of
// their task, the passes of their activity (matchInfosForActivity, under a lock) and the snapshot
// track; passes they make are private until applyBackgroundTaskResults adds them.
class KesaSegments : public KesaItemCollection<KesaSegments, KesaSegment>, public KesaBackgroundTaskTarget {
public:
    static constexpr const char kClassName[] = "KesaSegments";
    static inline const QString kSegmentAdded = QStringLiteral("kKesaDataChangeSegmentAdded");
    static inline const QString kSegmentRemoved = QStringLiteral("kKesaDataChangeSegmentRemoved");

    // --- The collection ---
    KesaSegmentPtr segmentById(const QString& uniqueId) const { return m_segmentIndex.value(uniqueId); }
    // The web service ids of all segments (to skip when downloading); nullopt when none has one.
    std::optional<QSet<int64_t>> allStravaIds() const;
    // Set when the collection was read from an archive of an older version, whose pass values
    // need the refresh task.
    bool requiresUpgrade() const { return m_requiresUpgrade; }

    // --- Passes ---
    // The activity's passes (a copy), empty when it has none. Any thread.
    std::vector<KesaSegmentMatchInfoPtr> matchInfosForActivity(const Activity& activity) const;
    std::vector<KesaSegmentMatchInfoPtr> matchInfosForActivityId(const QString& activityId) const;
    // The distinct segments with passes in the activity, in no defined order.
    std::vector<KesaSegmentPtr> segmentsForActivity(const Activity& activity) const;
    // Passes grouped by segment (each group by start index), the groups by their first start index.
    static std::vector<std::shared_ptr<KesaSegmentMatchInfoCollection>>
    segmentSortedMatchInfoCollectionsForMatchInfos(std::vector<KesaSegmentMatchInfoPtr> infos);
    std::vector<std::shared_ptr<KesaSegmentMatchInfoCollection>>
    segmentSortedMatchInfoCollectionsForActivity(const Activity& activity) const;
    // The segments whose box lies inside the widened extents, in collection order.
    std::vector<KesaSegmentPtr> segmentsInsideExtents(const GeoMapExtents& extents) const;

    // Attaches the pass to the activity (its segment must be in the collection, else it is
    // ignored): into the segment (re-ranked) and into the index.
    void addMatchInfo(const KesaSegmentMatchInfoPtr& info, const Activity& activity);
    // Takes the activity's passes of that segment out of the index (they stay in the segment).
    void removeSegmentWithIdFromActivityWithId(const QString& segmentId, const QString& activityId);
    // An activity left the document: its passes leave every segment (re-ranked) and the index.
    // No undo record, no notification.
    void removeActivityWithId(const QString& uniqueId);

    // --- Adding and removing (main thread, undoable) ---
    void undoableAddSegment(const KesaSegmentPtr& segment);
    void undoableRemoveSegment(const KesaSegmentPtr& segment);
    void addSegments(const std::vector<KesaSegmentPtr>& segments);
    void removeSegmentWithId(const QString& uniqueId);
    // addSegments, then a search for their passes in the activities (the priority activity first).
    void addSegments(const std::vector<KesaSegmentPtr>& segments, const std::vector<ActivityPtr>& activities,
                     const ActivityPtr& priorityActivity, KesaBackgroundProcessor& processor);

    // --- Matching (any thread: reads only the arguments and the segments) ---
    // The segment's passes in the track, attached to the activity's id, with their values when an
    // athlete is given.
    static std::vector<KesaSegmentMatchInfoPtr> segmentMatchInfosForActivity(const Activity& activity,
                                                                             const TrackPointVector& track,
                                                                             const KesaSegment& segment, KesaAthlete* athlete);
    // The passes of the candidate segments (those inside the activity's widened box, from the list
    // when given, else from the collection) in the track.
    std::vector<KesaSegmentMatchInfoPtr>
    matchInfosForSegmentsCoveredByActivity(const Activity& activity, const TrackPointVector& track,
                                           const std::vector<KesaSegmentPtr>* segmentsToTest, KesaAthlete* athlete) const;
    // Those of the segments that the track passes at least once.
    static std::vector<KesaSegmentPtr> filteredSegmentsCoveredByActivity(const Activity& activity,
                                                                         const TrackPointVector& track,
                                                                         const std::vector<KesaSegmentPtr>& segmentsToTest);
    // Main thread: finds and attaches the passes of every segment in the activity (nothing
    // without a track). Each call adds a full set: call it once per activity that enters.
    void updateSegmentsForActivity(Activity& activity, const TrackPointVector* track, KesaAthlete* athlete);

    // --- Making segments ---
    // A new unnamed segment over the track range, not yet in the collection.
    static KesaSegmentPtr makeSegmentForActivity(const Activity& activity, int64_t startIndex, int64_t endIndex);
    // Segments from a web service's descriptions (other entries skipped).
    static std::vector<KesaSegmentPtr> segmentsWithStravaJSONObjects(const platform::ValueArray& objects);

    // --- Background work ---
    static KesaBackgroundTaskPtr makeBackgroundTaskForActivities(const std::vector<ActivityPtr>& activities,
                                                                 const std::vector<KesaSegmentPtr>& segments,
                                                                 const ActivityPtr& priorityActivity);
    // The candidates (in order, the exempt one left out) with a valid box whose widened box holds
    // the box of at least one of the segments.
    static std::vector<ActivityPtr> activitiesPossiblyContainingSegments(const std::vector<KesaSegmentPtr>& segments,
                                                                         const std::vector<ActivityPtr>& candidates,
                                                                         const ActivityPtr& exemptActivity);
    KesaBackgroundTaskPtr makeBackgroundTaskForUpdatingMatchInfoPropertiesWithActivities(
        const std::vector<ActivityPtr>& activities) const;
    std::vector<ActivityPtr> activitiesHavingMatchInfosFromActivities(const std::vector<ActivityPtr>& activities) const;
    platform::Value processBackgroundTask(const KesaBackgroundActivitySnapshot& snapshot,
                                          const KesaBackgroundTaskContext& context) override;
    void applyBackgroundTaskResults(const platform::Value& results, const ActivityPtr& activity, int32_t type,
                                    const platform::ValueDictionary& info) override;

    void setIsDirty(bool dirty) override { KesaDataCollection::setIsDirty(dirty); }

protected:
    // The index by unique id follows the list.
    void itemInserted(const KesaSegmentPtr& segment) override;
    void itemRemoved(const KesaSegmentPtr& segment) override;
    // Keyed form: "items" (the segments with their passes) and "segments_v410" (always set).
    void encodeContents(platform::KeyedArchiver& coder) const override;
    bool decodeContents(platform::KeyedUnarchiver& coder) override;

private:
    void addMatchInfoToActivityMatchIndex(const KesaSegmentMatchInfoPtr& info);
    void postNotification(const QString& name, const QString& segmentId, const QStringList& activityIds);

    QHash<QString, KesaSegmentPtr> m_segmentIndex;
    // Guards the pass index: the pass refresh worker reads it while the main thread may change it.
    mutable std::mutex m_matchIndexMutex;
    QHash<QString, std::vector<KesaSegmentMatchInfoPtr>> m_activityMatchIndex;
    bool m_requiresUpgrade = false;
};

using KesaSegmentsPtr = std::shared_ptr<KesaSegments>;
