#pragma once

#include "platform/foundation/values/Error.h"
#include "platform/foundation/files/FileWrapper.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"
#include "src/core/background/KesaBackgroundProcessor.h"
#include "src/core/model/Activity.h"
#include "src/core/store/KesaDataActivityProblems.h"
#include "src/core/store/groups/KesaSelectionChoices.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

class ActivityGroupNode;
class ActivityGroups;
class KesaActivityTypes;
class KesaAthlete;
class KesaDataAuxiliaryProperties;
class KesaDataPackage;
class KesaDataRecorder;
class KesaDataServices;
class KesaDataTrackCoordinator;
class KesaDataZonesDistributionIndex;
class KesaDocumentPreferences;
class KesaEquipment;
class KesaEvents;
class KesaSegments;
namespace platform {
struct ArchiveClass;
class KeyedArchiver;
class KeyedUnarchiver;
class UndoManager;
} // namespace platform

// Posted while a package is read (no sender; see KesaDataPackage.cpp for the steps counted).
inline const QString kKesaDataActivityDocumentLoadingProgressNotificationName =
    QStringLiteral("kKesaDataActivityDocumentLoadingProgressNotificationName");
inline const QString kKesaDataActivityDocumentLoadingProgressURLKeyName =
    QStringLiteral("kKesaDataActivityDocumentLoadingProgressURLKeyName");
inline const QString kKesaDataActivityDocumentLoadingProgressTotalActivitiesKeyName =
    QStringLiteral("kKesaDataActivityDocumentLoadingProgressTotalActivitiesKeyName");
inline const QString kKesaDataActivityDocumentLoadingProgressCounterKeyName =
    QStringLiteral("kKesaDataActivityDocumentLoadingProgressCounterKeyName");
// Posted (sender: the root) after an import changed the group trees.
inline const QString kKesaDataDidFinishUpdatingActivityGroupsNotificationName =
    QStringLiteral("kKesaDataDidFinishUpdatingActivityGroupsNotificationName");
// Posted (sender: the root) after the user-defined groups were counted again, a while after the
// activities changed (KesaDataRecorder::kCustomGroupsRecountDelay): the counts the sidebars show.
inline const QString kKesaDataDidRecountCustomGroupsNotificationName =
    QStringLiteral("kKesaDataDidRecountCustomGroupsNotificationName");

// Posted (sender: the root) before each activity of an upgrade, on the upgrading thread.
inline const QString kKesaDataUpgradeStepNotificationName = QStringLiteral("kKesaDataUpgradeStepNotificationName");
inline const QString kKesaDataUpgradeProgressStepKey = QStringLiteral("kKesaDataUpgradeProgressStepKey");
inline const QString kKesaDataUpgradeProgressTotalStepsKey = QStringLiteral("kKesaDataUpgradeProgressTotalStepsKey");

// The list changes an undo record names in place of a key path.
inline const QString kKesaDataUndoActivityAddedContext = QStringLiteral("kKesaDataUndoActivityAddedContext");
inline const QString kKesaDataUndoActivityRemovedContext = QStringLiteral("kKesaDataUndoActivityRemovedContext");
inline const QString kKesaDataUndoActivityAddedNoStateChangeContext =
    QStringLiteral("kKesaDataUndoActivityAddedNoStateChangeContext");
inline const QString kKesaDataUndoActivityRemovedNoStateChangeContext =
    QStringLiteral("kKesaDataUndoActivityRemovedNoStateChangeContext");

// The root of everything one document stores: the activity list in document order with its index
// by unique id, the group trees of the sidebar, the athlete, the equipment, the activity types, the
// calendar events, the route segments, the zones index, the memory of deleted activities, the set
// of the latest import, the web services' download states and the document's settings.
//
// Observation and undo: the root's recorder (KesaDataRecorder) observes its activities, their
// weather records, the athlete, its own sets and the download states, and turns every change into
// one undo record on the document's undo manager, marks what the next save must write and keeps
// the derived values and the group trees in step. An observed activity holds a plain pointer to
// the root's services (Activity::kesaData), set when its observation starts and cleared when it
// stops; the root stops observing every activity and removes its undo actions when it goes.
//
// What activities, the track coordinator, the group trees and the background processor ask of
// their document they ask the root's services (KesaDataServices), which answer from its members.
//
// Storage: the root's package unit (KesaDataPackage). Reading may run on a reading thread before anyone
// else can reach the root; saving is prepared on the main thread and written on any thread
// (KesaDataPackageSave). The track coordinator's worker asks the services for track files from its
// own thread; that lookup is guarded against a save running at the same time.
//
// A second, light form (kesaDataForImport) holds activities that are not a document's: no
// package, no undo, no observation, no segments, zones index or track coordinator. (File import
// collects into its own collector, KesaDataImport, and hands the document a list.)
//
// Background work: the root owns the document's background processor (made on first use, gone
// before everything it reads); the services are its data source.
//
// Everything else: main thread only.
class KesaData : public platform::Observable {
public:
    // A new, empty document (observing from the start).
    KesaData();
    // The light import container.
    static std::shared_ptr<KesaData> kesaDataForImport();
    ~KesaData() override;
    KesaData(const KesaData&) = delete;
    KesaData& operator=(const KesaData&) = delete;

    const char* className() const override { return "KesaData"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    // --- The activity list (key "activities") ---
    // Every change goes through these accessors, so observers see each insertion and removal and
    // the index follows.
    const std::vector<ActivityPtr>& activities() const { return m_activities; }
    int64_t countOfActivities() const { return int64_t(m_activities.size()); }
    void insertObjectInActivitiesAtIndex(const ActivityPtr& activity, int64_t index);
    void removeObjectFromActivitiesAtIndex(int64_t index);
    void replaceObjectInActivitiesAtIndex(int64_t index, const ActivityPtr& activity);
    // Batches, each one change of the list.
    void appendActivities(const std::vector<ActivityPtr>& activities);
    void removeActivitiesAtIndexes(std::vector<int64_t> indexes);

    // Lookups.
    ActivityPtr activityWithUniqueId(const QString& uniqueId) const { return m_activityIndex.value(uniqueId); }
    QHash<QString, ActivityPtr> activityIndex() const { return m_activityIndex; }
    // Import hash -> activity; of two activities with one hash the later wins only when it has a
    // modification date and the earlier has none or the same. Empty when no activity has a hash.
    QHash<QString, ActivityPtr> activityImportHashIndex() const;

    // --- Members ---
    const std::shared_ptr<ActivityGroups>& activityGroups() const { return m_activityGroups; }
    // Replaces the group trees (the document's own, or a test's recording trees); a running
    // refresh of the date groups goes on in the new ones.
    void setActivityGroups(std::shared_ptr<ActivityGroups> groups);
    const std::shared_ptr<KesaAthlete>& athlete() const { return m_athlete; }
    const std::shared_ptr<KesaEquipment>& equipment() const { return m_equipment; }
    const std::shared_ptr<KesaActivityTypes>& activityTypes() const { return m_activityTypes; }
    // Replaces the activity types of an import container (an import works on a copy of the
    // document's types). A document keeps its own: the call is refused there.
    void setActivityTypes(std::shared_ptr<KesaActivityTypes> types);
    const std::shared_ptr<KesaEvents>& events() const { return m_events; }
    const std::shared_ptr<KesaSegments>& segments() const { return m_segments; }
    const std::shared_ptr<KesaDataZonesDistributionIndex>& zonesDistributionIndex() const { return m_zonesIndex; }
    // The document's background processor (segment searches, zone recounts). Main thread.
    KesaBackgroundProcessor& backgroundProcessor();
    const std::shared_ptr<KesaDataAuxiliaryProperties>& auxiliaryProperties() const { return m_auxiliaryProperties; }
    const std::shared_ptr<KesaDocumentPreferences>& preferences() const { return m_preferences; }
    // The editors' pick lists over this document's activities and equipment.
    const KesaSelectionChoices& selectionChoices() const { return m_selectionChoices; }
    // Replaces the settings (announced as "preferences"); the equipment gets them too, so that a
    // flat older document, whose settings arrive after its data, hands them on.
    void usePreferences(std::shared_ptr<KesaDocumentPreferences> preferences);

    // --- Sets (replaced whole through their setters, which the root observes for undo) ---
    const std::optional<QSet<QString>>& deletedActivityImportHashes() const { return m_deletedActivityImportHashes; }
    void setDeletedActivityImportHashes(std::optional<QSet<QString>> v);
    const std::optional<QSet<QString>>& deletedActivityIdsGlobal() const { return m_deletedActivityIdsGlobal; }
    void setDeletedActivityIdsGlobal(std::optional<QSet<QString>> v);
    const std::optional<QSet<QString>>& deletedActivityIdsLocal() const { return m_deletedActivityIdsLocal; }
    void setDeletedActivityIdsLocal(std::optional<QSet<QString>> v);
    const std::optional<QSet<QString>>& latestImportActivityIdSet() const { return m_latestImportActivityIds; }
    void setLatestImportActivityIds(std::optional<QSet<QString>> v);
    bool clearLatestImportActivityIdsWithFirstNewActivity() const { return m_clearLatestImportWithFirstNew; }
    void setClearLatestImportActivityIdsWithFirstNewActivity(bool v) { m_clearLatestImportWithFirstNew = v; }
    // Ids of activities removed since the last successful save (their files go at the next save).
    const QSet<QString>& removedActivityIds() const { return m_removedActivityIds; }

    // --- Changed flags and undo ---
    // The root's own flag or the activity types'.
    bool isDirty() const;
    void setIsDirty(bool dirty);
    platform::UndoManager* undoManager() const { return m_undoManager; }
    // Not owned; handed on to the group trees, the athlete, the equipment, every activity, the
    // activity types, the events and the segments.
    void setUndoManager(platform::UndoManager* manager);
    // The observation and undo recording of this root (switched off while an upgrade runs).
    KesaDataRecorder& recorder() const { return *m_recorder; }

    // --- What activities and the track coordinator ask ---
    // The document as the root's activities, group trees and background processor see it.
    KesaDataServices& documentServices() const { return *m_services; }
    // Loads tracks on demand from the package; none in the import container.
    KesaDataTrackCoordinator* trackCoordinator() const { return m_trackCoordinator.get(); }

    // --- Activities refused or left out (ids: KesaDataActivityProblems::isAcceptableActivityId) ---
    // Also the damaged track files found since (trackFileCouldNotBeRead). Main thread.
    const std::vector<KesaDataActivityProblem>& activityProblems() const;
    void clearActivityProblems() { m_problems.problems().clear(); }

    // --- Package ---
    // Reading (KesaDataPackage::kesaDataWithContentsOfPackage...) and saving this root.
    KesaDataPackage& package() const { return *m_package; }

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);
    // The archive class "KesaData", for the store's class list (StoreArchiveClasses.cpp): a
    // decoded root starts without members, the archive and the package parts bring them.
    static platform::ArchiveClass archiveClass();

    // --- Activity list changes and import (KesaData+ActivityList.cpp) ---
    void addActivity(const ActivityPtr& activity) { internalAddActivity(activity); }
    void addActivitiesNotUndoable(const std::vector<ActivityPtr>& activities);
    void addActivitiesUndoable(const std::vector<ActivityPtr>& activities);
    void addActivitiesFromNetworkSync(const std::vector<ActivityPtr>& activities);
    // The activity's summary as its package holds it now, read again because another program
    // saved the activity after the document was opened read-only: the activity takes its stored
    // values in place (selections and open editors keep it), every change announced to the views,
    // and the groups, their counters and the equipment's usage follow. It is the stored state, not
    // an edit: no undo step, nothing marked for saving, no values derived anew. A pending load of
    // the activity's track is withdrawn (it may be the track of the summary replaced).
    void takeSummaryReadAgain(const ActivityPtr& activity, const Activity& summary);
    // An import run's activities join the document as one undoable import: first the run's types
    // and equipment items the document lacks (by id), then the activities (refused ids reported as
    // problems), their equipment and, with addEstimatedPower, estimated power where it fits.
    void addImportedActivities(const std::vector<ActivityPtr>& activities, const KesaActivityTypes& types,
                               const KesaEquipment& equipment, bool addEstimatedPower);
    void addManualActivity(const ActivityPtr& activity);
    void removeActivities(const std::vector<ActivityPtr>& activities, bool storeDeletedActivityIdAndImportHash = true);
    void removeActivitiesWithIds(const QStringList& uniqueIds);
    void removeActivitiesWithIndexesNotUndoable(std::vector<int64_t> indexes);
    // Stops observing, removes every activity (no undo) and empties the group trees.
    void clear();
    std::optional<QSet<QString>> allDeletedActivityIds() const;
    void addLatestImportActivity(const Activity& activity);

    // --- The import's duplicate test (KesaData+ActivityList.cpp) ---
    // (New activities made from the document's: KesaDataDerivedActivities.) The test may run on a
    // worker against a document: an activity of the document whose track must be compared has it
    // loaded by the main thread while the caller waits (so the main thread must not wait for that
    // caller).

    // The first activity of the list that is the same as the given one (import hashes, else the
    // points, else the dates of track-less ones); null when none is.
    ActivityPtr existingActivityMatchingActivity(const Activity& activity, bool compareTimestampsOnly);

    // --- Queries, group tree rebuilds and upgrade tasks (KesaData+Queries.cpp) ---
    //
    // (Recalculation, upgrades, region information and weather of the whole list:
    // KesaDataRecalculation.) Main thread.

    // Rebuild the group trees from every activity (all but the user-defined groups), and the
    // equipment collection's tree from its items.
    void resetActivityGroups();
    void resetEquipmentGroups();

    // Queries (the activities a peer is offered: KesaPeerSelection).
    // The activities naming the equipment item, in document order.
    std::vector<ActivityPtr> activitiesUsingEquipment(const QString& equipmentId) const;

    // Work a document read from an older version needs once it is open (the document calls this
    // shortly after its window is set up): the segment pass refresh when the segment collection
    // requires it. Queued once per document, however often it is called.
    void startUpgradeTasksIfNecessary();

    // The localized undo name of a text key ("UNDO:Activity Import").
    static QString undoName(const QString& key);
    // Names the undo step being recorded (call it after the step's first registration) unless an
    // enclosing group (grouping level above 1) has one; nothing when no step is open.
    void nameUndoAction(const QString& key) const;

private:
    // What the recorder and the package unit need of the root beyond its public face
    // (KesaDataRecorderHost, KesaDataPackageHost; KesaData+Parts.cpp).
    class RecorderHost;
    class PackageHost;

    // The light container (see kesaDataForImport).
    struct ForImport {};
    explicit KesaData(ForImport);

    struct Decoded {};
    explicit KesaData(Decoded);

    bool isImportContainer() const { return m_isImportContainer; }
    void wireMembers();
    // The pick lists over this root's activity list and its current equipment collection.
    KesaSelectionChoices makeSelectionChoices();
    void finalizeDecodingSetupConnectionsAndStartObservingData();

    void changeSet(const QString& key, std::optional<QSet<QString>>& field, std::optional<QSet<QString>> value);

    // The set without the ids of listed activities; the set itself when none was listed, nullopt
    // when nothing remains.
    std::optional<QSet<QString>> sanitizeDeletedActivityIds(const std::optional<QSet<QString>>& ids) const;

    // Steps of the list changes and imports above (KesaData+ActivityList.cpp); the recorder's host
    // undoes a list change with the primitives.
    void internalAddActivity(const ActivityPtr& activity, const QString& undoChangeName, bool changeState,
                             bool addToActivities);
    void internalAddActivity(const ActivityPtr& activity);
    void internalRemoveActivity(const ActivityPtr& activity, const QString& undoChangeName, bool changeState);
    void internalRemoveActivity(const ActivityPtr& activity);
    // Undoing the removal of many activities puts them back into the list in one change, so that
    // the list's observers (the window's browser, groups and counts) follow once, not once for each:
    // removeActivities brackets its step with these two edges (each keeps itself in the redo step
    // and the undo after it), and while undoing, the removals between them only collect.
    void registerRestoringEdge(bool start);
    void finishRestoringActivities();
    // Position of the activity in the list, or -1.
    int64_t indexOfActivity(const Activity& activity) const;
    void addActivitiesToDeletedActivityImportHashes(const std::vector<ActivityPtr>& activities);
    void resetLatestImportActivityIds(std::optional<QSet<QString>> ids);
    void addLatestImportActivities(const std::vector<ActivityPtr>& activities);
    // Queues the refresh of every segment pass's values on the background processor.
    void startSegmentsUpgradeTask();

    const bool m_isImportContainer = false;
    bool m_isDirty = false;
    bool m_clearLatestImportWithFirstNew = false;
    bool m_segmentsUpgradeQueued = false;

    std::vector<ActivityPtr> m_activities;
    QHash<QString, ActivityPtr> m_activityIndex;
    std::shared_ptr<ActivityGroups> m_activityGroups;
    // The stored user-defined groups between decoding and the first build of the trees.
    std::shared_ptr<ActivityGroupNode> m_decodedCustomActivityGroups;
    std::shared_ptr<KesaAthlete> m_athlete;
    std::shared_ptr<KesaEquipment> m_equipment;
    KesaSelectionChoices m_selectionChoices = makeSelectionChoices();
    std::shared_ptr<KesaActivityTypes> m_activityTypes;
    std::shared_ptr<KesaEvents> m_events;
    std::shared_ptr<KesaSegments> m_segments;
    std::shared_ptr<KesaDataZonesDistributionIndex> m_zonesIndex;
    std::shared_ptr<KesaDataAuxiliaryProperties> m_auxiliaryProperties;
    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    // Before the track coordinator, which asks it for track files.
    std::unique_ptr<KesaDataServices> m_services;
    std::unique_ptr<KesaDataTrackCoordinator> m_trackCoordinator;
    std::unique_ptr<KesaBackgroundProcessor> m_backgroundProcessor;
    platform::UndoManager* m_undoManager = nullptr;

    std::optional<QSet<QString>> m_deletedActivityImportHashes;
    std::optional<QSet<QString>> m_deletedActivityIdsGlobal;
    std::optional<QSet<QString>> m_deletedActivityIdsLocal;
    std::optional<QSet<QString>> m_latestImportActivityIds;
    QSet<QString> m_removedActivityIds;
    // Between the edges of an undone removal: the activities put back, appended at its end.
    bool m_restoringActivities = false;
    std::vector<ActivityPtr> m_restoredActivities;

    mutable KesaDataActivityProblems m_problems;

    // The package read and saved (the track coordinator, which reads it, goes before it), after
    // its host.
    std::unique_ptr<PackageHost> m_packageHost;
    std::unique_ptr<KesaDataPackage> m_package;
    // Last: it goes first, before anything it observes (and before its host).
    std::unique_ptr<RecorderHost> m_recorderHost;
    std::unique_ptr<KesaDataRecorder> m_recorder;
};

using KesaDataPtr = std::shared_ptr<KesaData>;
