// The root with its parts: making and taking down a root with its services, recorder and package
// unit, wiring its members to them, the end of reading that starts its observation, and the
// problems the package unit found. Apart from KesaData.cpp because these parts know the root: the
// root's own file knows none of them.

#include "src/core/store/KesaData.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaDataTrackCoordinator.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaDataAuxiliaryProperties.h"
#include "src/core/store/KesaDataServices.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataRecorder.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/groups/ActivityGroups.h"

// ---------------------------------------------------------------------------------------------
// What the recorder and the package unit reach of the root beyond its public face

class KesaData::RecorderHost final : public KesaDataRecorderHost {
public:
    explicit RecorderHost(KesaData& root) : m_root(root) {}
    bool isImportContainer() const override { return m_root.m_isImportContainer; }
    void markRootDirty() override { m_root.m_isDirty = true; }
    // The inverse steps, through the list primitives (KesaData+ActivityList.cpp).
    void undoActivityAdditionForActivity(const ActivityPtr& activity) override
    {
        m_root.internalRemoveActivity(activity);
        m_root.removeActivitiesAtIndexes({m_root.indexOfActivity(*activity)});
    }
    void undoActivityAdditionNoStateChangeForActivity(const ActivityPtr& activity) override
    {
        m_root.internalRemoveActivity(activity, kKesaDataUndoActivityRemovedNoStateChangeContext, false);
        m_root.removeActivitiesAtIndexes({m_root.indexOfActivity(*activity)});
    }
    void undoActivityRemovalForActivity(const ActivityPtr& activity) override
    {
        if (m_root.m_restoringActivities) {
            m_root.internalAddActivity(activity, kKesaDataUndoActivityAddedContext, true, false);
            m_root.m_restoredActivities.push_back(activity);
            return;
        }
        m_root.internalAddActivity(activity);
        regroup(activity);
    }
    void undoActivityRemovalNoStateChangeForActivity(const ActivityPtr& activity) override
    {
        m_root.internalAddActivity(activity, kKesaDataUndoActivityAddedNoStateChangeContext, false, true);
        regroup(activity);
    }

private:
    void regroup(const ActivityPtr& activity)
    {
        m_root.m_activityGroups->makeGroupsForActivities({activity}, false);
        m_root.m_activityGroups->updateCustomGroupCountersForActivities({activity}, KesaCustomGroupCounterMode::Add);
    }

    KesaData& m_root;
};

class KesaData::PackageHost final : public KesaDataPackageHost {
public:
    explicit PackageHost(KesaData& root) : m_root(root) {}
    ReadMembers readMembers() override
    {
        return {m_root.m_activities, m_root.m_athlete,  m_root.m_equipment,   m_root.m_events,
                m_root.m_segments,   m_root.m_zonesIndex, m_root.m_preferences, m_root.m_activityTypes};
    }
    std::vector<ActivityPtr> acceptActivities(const std::vector<ActivityPtr>& activities, const QString& source) override
    {
        return m_root.m_problems.accept(activities, source);
    }
    void noteProblem(const QString& id, const QString& description) override { m_root.m_problems.note(id, description); }
    void finishReading() override { m_root.finalizeDecodingSetupConnectionsAndStartObservingData(); }
    QSet<QString>& removedActivityIds() override { return m_root.m_removedActivityIds; }

private:
    KesaData& m_root;
};

// ---------------------------------------------------------------------------------------------
// Creation and teardown

KesaData::KesaData() : KesaData(Decoded{})
{
    m_preferences = std::make_shared<KesaDocumentPreferences>();
    m_athlete = std::make_shared<KesaAthlete>();
    m_equipment = std::make_shared<KesaEquipment>();
    m_activityTypes = std::make_shared<KesaActivityTypes>();
    m_events = std::make_shared<KesaEvents>();
    m_segments = std::make_shared<KesaSegments>();
    m_zonesIndex = std::make_shared<KesaDataZonesDistributionIndex>();
    m_auxiliaryProperties = std::make_shared<KesaDataAuxiliaryProperties>();
    wireMembers();
    m_activityGroups->makeGroupsForActivities(m_activities, true);
    m_equipment->updateGroups();
    m_recorder->startObservingData();
}

// The common part of a new and a decoded root: group trees, removed ids, track coordinator and the
// recorder; the members come from the caller.
KesaData::KesaData(Decoded)
    : m_activityGroups(std::make_shared<ActivityGroups>(AppPreferences::sharedPreferences().metricUnitsForDistance(),
                                                        AppPreferences::sharedPreferences().activityGroupsHiddenRootNodes())),
      m_services(std::make_unique<KesaDataServices>(*this)),
      m_trackCoordinator(std::make_unique<KesaDataTrackCoordinator>(m_services.get())),
      m_packageHost(std::make_unique<PackageHost>(*this)),
      m_package(std::make_unique<KesaDataPackage>(*this, *m_packageHost)),
      m_recorderHost(std::make_unique<RecorderHost>(*this)),
      m_recorder(std::make_unique<KesaDataRecorder>(*this, *m_recorderHost))
{
}

KesaData::KesaData(ForImport)
    : m_isImportContainer(true),
      m_activityGroups(std::make_shared<ActivityGroups>(AppPreferences::sharedPreferences().metricUnitsForDistance(),
                                                        AppPreferences::sharedPreferences().activityGroupsHiddenRootNodes())),
      m_services(std::make_unique<KesaDataServices>(*this)),
      m_packageHost(std::make_unique<PackageHost>(*this)),
      m_package(std::make_unique<KesaDataPackage>(*this, *m_packageHost)),
      m_recorderHost(std::make_unique<RecorderHost>(*this)),
      m_recorder(std::make_unique<KesaDataRecorder>(*this, *m_recorderHost))
{
    m_activityGroups->makeGroupsForActivities(m_activities, true);
    m_athlete = KesaAthlete::athleteForImport();
    m_equipment = std::make_shared<KesaEquipment>();
    m_activityTypes = std::make_shared<KesaActivityTypes>();
    m_events = std::make_shared<KesaEvents>();
    m_equipment->setObserveData(false);
    m_activityTypes->setObserveData(false);
}

KesaData::~KesaData()
{
    // First: it waits for a running worker, which may still ask the root for snapshots.
    m_backgroundProcessor.reset();
    // The recorder, and with it a pending recount of the user-defined groups, goes first of the
    // members (it is the last one).
    m_recorder->stopObservingData();
    // Activities may outlive the root (undo stacks, views): none keeps a pointer to it.
    for (const ActivityPtr& activity : m_activities)
        if (activity->kesaData() == m_services.get()) activity->setKesaData(nullptr);
    if (m_undoManager) m_undoManager->removeAllActionsWithTarget(this);
    // The coordinator goes before the package state it reads.
    m_trackCoordinator.reset();
    if (m_activityGroups) m_activityGroups->cleanup();
}

// ---------------------------------------------------------------------------------------------
// The parts the root hands itself to: the group trees ask its services, the equipment its settings
// and types; the background processor is made on first use.

void KesaData::wireMembers()
{
    m_equipment->setPreferences(m_preferences.get());
    m_equipment->setActivityTypes(m_activityTypes.get());
    m_activityGroups->setDocument(m_services.get());
    m_activityGroups->setEquipmentNameLookup(
        [this](const QString& id) { return m_equipment ? m_equipment->nameOfEquipmentWithId(id) : QString(); });
    m_activityGroups->setActivityTypes(m_activityTypes.get());
    m_activityGroups->setActivityList([this]() -> const std::vector<ActivityPtr>& { return m_activities; });
}

KesaBackgroundProcessor& KesaData::backgroundProcessor()
{
    if (!m_backgroundProcessor) m_backgroundProcessor = std::make_unique<KesaBackgroundProcessor>(m_services.get());
    return *m_backgroundProcessor;
}

// ---------------------------------------------------------------------------------------------
// Reading: the end common to a package and a flat older document

void KesaData::finalizeDecodingSetupConnectionsAndStartObservingData()
{
    m_activityIndex.clear();
    m_activityIndex.reserve(qsizetype(m_activities.size()));
    // A list holds an id once; a second entry under one id (a damaged list) is reported, not kept.
    std::vector<ActivityPtr> unique;
    unique.reserve(m_activities.size());
    for (const ActivityPtr& activity : m_activities) {
        if (m_activityIndex.contains(activity->uniqueId())) {
            m_problems.note(activity->uniqueId(),
                            QStringLiteral("The document lists activity %1 twice; the second entry was left out")
                                .arg(activity->uniqueId()),
                            activity);
            continue;
        }
        m_activityIndex.insert(activity->uniqueId(), activity);
        unique.push_back(activity);
    }
    m_activities = std::move(unique);
    if (auto sanitized = sanitizeDeletedActivityIds(m_deletedActivityIdsGlobal); sanitized != m_deletedActivityIdsGlobal)
        m_deletedActivityIdsGlobal = std::move(sanitized);
    if (auto sanitized = sanitizeDeletedActivityIds(m_deletedActivityIdsLocal); sanitized != m_deletedActivityIdsLocal)
        m_deletedActivityIdsLocal = std::move(sanitized);
    if (!m_auxiliaryProperties) m_auxiliaryProperties = std::make_shared<KesaDataAuxiliaryProperties>();
    wireMembers();
    m_equipment->upgradeActivityTypesIfNecessary();
    m_equipment->makeGroups();
    m_activityGroups->makeGroupsForActivities(m_activities, true);
    m_activityGroups->restoreCustomGroups(std::exchange(m_decodedCustomActivityGroups, nullptr));
    m_recorder->startObservingData();
}

// ---------------------------------------------------------------------------------------------
// The problems found, with the damaged track files the package unit noted since

const std::vector<KesaDataActivityProblem>& KesaData::activityProblems() const
{
    m_package->takeTrackProblems(m_problems.problems());
    return m_problems.problems();
}
