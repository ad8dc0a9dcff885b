// Putting activities into the document's list and taking them out again: the two primitives that
// register the inverse step (the recorder's host undoes with them), the undoable import of a batch,
// peer replacements, deletion with the memory of deleted ids and import hashes, the latest-import
// set, and the import's duplicate test.
//
// The primitives never name an undo step and leave the group trees to their callers, so that a
// batch is one change of the list and one update of the trees.

#include "src/core/store/KesaData.h"

#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaDataTrackCoordinator.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/core/store/KesaDataRecalculation.h"
#include "src/core/store/KesaDataRecorder.h"

namespace {

const QString kUndoActivityImport = QStringLiteral("UNDO:Activity Import");
const QString kUndoNewActivity = QStringLiteral("UNDO:New Activity");

std::optional<QSet<QString>> unionOf(const std::optional<QSet<QString>>& set, const QSet<QString>& added)
{
    QSet<QString> result = set.value_or(QSet<QString>());
    result.unite(added);
    return result;
}

QSet<QString> importHashesForActivities(const std::vector<ActivityPtr>& activities)
{
    QSet<QString> hashes;
    for (const ActivityPtr& activity : activities) {
        if (activity->importHash().isEmpty()) activity->makeImportHash();
        if (!activity->importHash().isEmpty()) hashes.insert(activity->importHash());
    }
    return hashes;
}

QSet<QString> uniqueIdsForActivities(const std::vector<ActivityPtr>& activities)
{
    QSet<QString> ids;
    for (const ActivityPtr& activity : activities)
        if (!activity->uniqueId().isEmpty()) ids.insert(activity->uniqueId());
    return ids;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Primitives

void KesaData::internalAddActivity(const ActivityPtr& activity, const QString& undoChangeName, bool changeState,
                                   bool addToActivities)
{
    m_recorder->registerUndoForActivity(activity, undoChangeName);
    m_recorder->startObservingActivity(*activity);
    activity->setUndoManager(m_undoManager);
    activity->setTrackIsDirty(true);
    activity->setSummaryIsDirty(true);
    if (changeState) m_removedActivityIds.remove(activity->uniqueId());
    if (addToActivities) appendActivities({activity});
    if (m_segments) m_segments->updateSegmentsForActivity(*activity, activity->track(), m_athlete.get());
    if (m_zonesIndex) m_zonesIndex->buildCountersForActivity(*activity, m_preferences.get(), m_athlete);
}

void KesaData::internalRemoveActivity(const ActivityPtr& activity, const QString& undoChangeName, bool changeState)
{
    if (changeState) {
        m_removedActivityIds.insert(activity->uniqueId());
        // Still observed: clearing the ids is an undoable change that counts the activity out of
        // the equipment usage.
        if (activity->equipmentIds() && !activity->equipmentIds()->isEmpty()) activity->setEquipmentIds(std::nullopt);
    }
    m_recorder->registerUndoForActivity(activity, undoChangeName);
    m_activityGroups->removeActivity(*activity);
    m_activityGroups->updateCustomGroupCountersForActivities({activity}, KesaCustomGroupCounterMode::Subtract);
    m_recorder->stopObservingActivity(*activity);
    if (m_segments) m_segments->removeActivityWithId(activity->uniqueId());
    if (m_zonesIndex) m_zonesIndex->removeActivityWithId(activity->uniqueId());
}

void KesaData::internalAddActivity(const ActivityPtr& activity)
{
    internalAddActivity(activity, kKesaDataUndoActivityAddedContext, true, true);
}

void KesaData::internalRemoveActivity(const ActivityPtr& activity)
{
    internalRemoveActivity(activity, kKesaDataUndoActivityRemovedContext, true);
}

// ---------------------------------------------------------------------------------------------
// Adding

void KesaData::addActivitiesNotUndoable(const std::vector<ActivityPtr>& activities)
{
    // A new activity has no files in the package yet: the next save writes them, or the id list
    // would name an activity the package does not hold.
    for (const ActivityPtr& activity : activities) {
        activity->setSummaryIsDirty(true);
        activity->setTrackIsDirty(true);
    }
    appendActivities(activities);
    for (const ActivityPtr& activity : activities) m_recorder->startObservingActivity(*activity);
}

void KesaData::addActivitiesUndoable(const std::vector<ActivityPtr>& activities)
{
    addLatestImportActivities(activities);
    // Equipment the files named: resolved before observation starts, so no undo step of its own.
    m_equipment->assignImportedEquipmentNames(activities);
    for (const ActivityPtr& activity : activities)
        internalAddActivity(activity, kKesaDataUndoActivityAddedContext, false, false);
    appendActivities(activities);
    m_activityGroups->makeGroupsForActivities(activities, false);
    m_activityGroups->updateCustomGroupCountersForActivities(activities, KesaCustomGroupCounterMode::Add);
    nameUndoAction(kUndoActivityImport);
    if (m_recorder->observingData())
        platform::NotificationCenter::defaultCenter().post(kKesaDataDidFinishUpdatingActivityGroupsNotificationName, this);
}

void KesaData::addActivitiesFromNetworkSync(const std::vector<ActivityPtr>& received)
{
    // A peer's id names files here only when it is a valid id (a refused activity is reported), and
    // of two versions of one activity the newer stays: an older copy replaces nothing.
    std::vector<ActivityPtr> activities;
    for (const ActivityPtr& activity : m_problems.accept(received, QStringLiteral("a peer"))) {
        const ActivityPtr existing = m_activityIndex.value(activity->uniqueId());
        const auto mine = existing ? existing->modifiedDate() : std::nullopt;
        const auto theirs = activity->modifiedDate();
        if (mine && (!theirs || *theirs < *mine)) continue;
        activities.push_back(activity);
    }
    addLatestImportActivities(activities);
    m_activityGroups->setIgnoreIsNewImportRemovals(true);
    std::vector<int64_t> replacedIndexes;
    for (const ActivityPtr& activity : activities) {
        if (!activity->track() && activity->numberOfTrackPoints() > 0 && m_trackCoordinator)
            m_trackCoordinator->makeTrackAvailableForActivityImmediately(*activity);
        if (const ActivityPtr existing = m_activityIndex.value(activity->uniqueId())) {
            internalRemoveActivity(existing, kKesaDataUndoActivityRemovedNoStateChangeContext, false);
            replacedIndexes.push_back(indexOfActivity(*existing));
        }
        KesaDataRecalculation::completePeerActivity(*activity);
    }
    m_activityGroups->setIgnoreIsNewImportRemovals(false);
    removeActivitiesAtIndexes(replacedIndexes);
    for (const ActivityPtr& activity : activities) {
        activity->updateTrackFlags();
        internalAddActivity(activity, kKesaDataUndoActivityAddedNoStateChangeContext, false, false);
    }
    appendActivities(activities);
    m_activityGroups->makeGroupsForActivities(activities, false);
    m_activityGroups->updateCustomGroupCountersForActivities(activities, KesaCustomGroupCounterMode::Add);
    nameUndoAction(kUndoActivityImport);
}

void KesaData::takeSummaryReadAgain(const ActivityPtr& activity, const Activity& summary)
{
    activity->relinquishTrack();
    // Counted out with the values it had, counted in with the new ones.
    const QStringList equipmentBefore = activity->equipmentIds().value_or(QStringList());
    m_activityGroups->removeActivity(*activity);
    m_activityGroups->updateCustomGroupCountersForActivities({activity}, KesaCustomGroupCounterMode::Subtract);
    m_equipment->takeNoteOfActivity(*activity, equipmentBefore, -1, false);
    // The recorder would take each change for an edit: an undo step, a new modification date, the
    // summary marked for saving, values derived again from the old track.
    const bool recorderWasOff = m_recorder->undoDisabled();
    m_recorder->setUndoDisabled(true);
    activity->takeStoredSummaryOf(summary);
    m_recorder->setUndoDisabled(recorderWasOff);
    m_equipment->takeNoteOfActivity(*activity, activity->equipmentIds().value_or(QStringList()), 1, false);
    m_activityGroups->makeGroupsForActivities({activity}, false);
    m_activityGroups->updateCustomGroupCountersForActivities({activity}, KesaCustomGroupCounterMode::Add);
}

void KesaData::addImportedActivities(const std::vector<ActivityPtr>& imported, const KesaActivityTypes& types,
                                     const KesaEquipment& equipment, bool addEstimatedPower)
{
    m_activityTypes->addUniqueTypesFrom(types);
    QSet<QString> equipmentIdsNotAdded;
    m_equipment->addUniqueItemsFrom(equipment, &equipmentIdsNotAdded);
    const std::vector<ActivityPtr> activities = m_problems.accept(imported, QStringLiteral("the import"));
    addActivitiesUndoable(activities);
    if (!equipmentIdsNotAdded.isEmpty()) m_equipment->takeNoteOfActivitiesUsingIds(equipmentIdsNotAdded, activities);
    m_equipment->autoAssignItemsToActivities(activities);
    if (addEstimatedPower) KesaDataRecalculation::useEstimatedPowerWhereSuitable(activities, *m_activityTypes);
    // Their tracks are in memory only for the save that writes them, unless a view takes them.
    for (const ActivityPtr& activity : activities) activity->holdTrackUntilSaved();
}

void KesaData::addManualActivity(const ActivityPtr& activity)
{
    const std::optional<QStringList> equipmentIds = activity->equipmentIds();
    activity->setEquipmentIds(std::nullopt);
    activity->setEditable(true);
    KesaDataCalculations::shared().calculatePropertiesForAthlete(*activity, m_athlete.get(), m_preferences.get(), false);
    internalAddActivity(activity);
    m_activityGroups->makeGroupsForActivities({activity}, false);
    m_activityGroups->updateCustomGroupCountersForActivities({activity}, KesaCustomGroupCounterMode::Add);
    // Observed by now: its own undo step, and the equipment usage follows.
    activity->setEquipmentIds(equipmentIds);
    nameUndoAction(kUndoNewActivity);
}

// ---------------------------------------------------------------------------------------------
// Removing

void KesaData::removeActivities(const std::vector<ActivityPtr>& activities, bool storeDeletedActivityIdAndImportHash)
{
    if (storeDeletedActivityIdAndImportHash) addActivitiesToDeletedActivityImportHashes(activities);
    registerRestoringEdge(false); // played last when undone
    std::vector<int64_t> indexes;
    for (const ActivityPtr& activity : activities) {
        const int64_t index = indexOfActivity(*activity);
        if (index >= 0) indexes.push_back(index);
        internalRemoveActivity(activity);
    }
    removeActivitiesAtIndexes(indexes);
    registerRestoringEdge(true); // played first when undone
}

void KesaData::registerRestoringEdge(bool start)
{
    if (!m_undoManager) return;
    m_undoManager->registerUndo(this, [this, start] {
        registerRestoringEdge(start);
        if (!m_undoManager->isUndoing()) return;
        if (start)
            m_restoringActivities = true;
        else
            finishRestoringActivities();
    });
}

void KesaData::finishRestoringActivities()
{
    m_restoringActivities = false;
    const std::vector<ActivityPtr> restored = std::move(m_restoredActivities);
    m_restoredActivities.clear();
    appendActivities(restored);
    m_activityGroups->makeGroupsForActivities(restored, false);
    m_activityGroups->updateCustomGroupCountersForActivities(restored, KesaCustomGroupCounterMode::Add);
}

void KesaData::removeActivitiesWithIds(const QStringList& uniqueIds)
{
    std::vector<ActivityPtr> found;
    for (const QString& id : uniqueIds)
        if (const ActivityPtr activity = m_activityIndex.value(id)) found.push_back(activity);
    if (!found.empty()) removeActivities(found, true);
}

void KesaData::removeActivitiesWithIndexesNotUndoable(std::vector<int64_t> indexes)
{
    if (indexes.empty()) return;
    for (int64_t index : indexes)
        if (index >= 0 && index < countOfActivities()) m_recorder->stopObservingActivity(*m_activities[size_t(index)]);
    removeActivitiesAtIndexes(std::move(indexes));
}

void KesaData::clear()
{
    m_recorder->stopObservingData();
    std::vector<int64_t> all(m_activities.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = int64_t(i);
    removeActivitiesAtIndexes(std::move(all));
    m_activityGroups->clear();
}

// ---------------------------------------------------------------------------------------------
// Deletion memory

void KesaData::addActivitiesToDeletedActivityImportHashes(const std::vector<ActivityPtr>& activities)
{
    const QSet<QString> hashes = importHashesForActivities(activities);
    if (!hashes.isEmpty()) setDeletedActivityImportHashes(unionOf(m_deletedActivityImportHashes, hashes));
    const QSet<QString> ids = uniqueIdsForActivities(activities);
    if (!ids.isEmpty()) setDeletedActivityIdsLocal(unionOf(m_deletedActivityIdsLocal, ids));
}

std::optional<QSet<QString>> KesaData::allDeletedActivityIds() const
{
    QSet<QString> all = m_deletedActivityIdsGlobal.value_or(QSet<QString>());
    all.unite(m_deletedActivityIdsLocal.value_or(QSet<QString>()));
    if (all.isEmpty()) return std::nullopt;
    return all;
}

// ---------------------------------------------------------------------------------------------
// Latest import

void KesaData::addLatestImportActivity(const Activity& activity)
{
    setLatestImportActivityIds(unionOf(m_latestImportActivityIds, {activity.uniqueId()}));
}

void KesaData::resetLatestImportActivityIds(std::optional<QSet<QString>> ids)
{
    if (m_clearLatestImportWithFirstNew) m_activityGroups->resetNewImportCounter();
    setLatestImportActivityIds(std::move(ids));
}

void KesaData::addLatestImportActivities(const std::vector<ActivityPtr>& activities)
{
    QSet<QString> ids;
    if (m_latestImportActivityIds && !m_clearLatestImportWithFirstNew) ids = *m_latestImportActivityIds;
    for (const ActivityPtr& activity : activities) ids.insert(activity->uniqueId());
    resetLatestImportActivityIds(ids);
    m_clearLatestImportWithFirstNew = false;
}

// ---------------------------------------------------------------------------------------------
// Duplicate test

ActivityPtr KesaData::existingActivityMatchingActivity(const Activity& activity, bool compareTimestampsOnly)
{
    // A snapshot: the list may not change while a candidate's track is loaded.
    const std::vector<ActivityPtr> activities = m_activities;
    for (const ActivityPtr& candidate : activities)
        if (candidate->isSameActivity(activity, compareTimestampsOnly, false)) return candidate;
    return nullptr;
}
