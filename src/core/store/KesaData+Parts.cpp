// The root with its parts: making and taking down a root with its recorder and package unit, the
// end of reading that starts its observation, and what the root hands on to them (track files,
// their problems, the location and route propagation). Apart from KesaData.cpp because these
// parts know the root: the root's own file knows none of them.

#include "src/core/store/KesaData.h"

#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaDataTrackCoordinator.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaDataAuxiliaryProperties.h"
#include "src/core/store/KesaDataLocations.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataRecorder.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/groups/KesaDataDateGroupsUpdateHelper.h"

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
      m_trackCoordinator(std::make_unique<KesaDataTrackCoordinator>(this)),
      m_package(std::make_unique<KesaDataPackage>(*this)),
      m_recorder(std::make_unique<KesaDataRecorder>(*this))
{
}

KesaData::KesaData(ForImport)
    : m_isImportContainer(true),
      m_activityGroups(std::make_shared<ActivityGroups>(AppPreferences::sharedPreferences().metricUnitsForDistance(),
                                                        AppPreferences::sharedPreferences().activityGroupsHiddenRootNodes())),
      m_package(std::make_unique<KesaDataPackage>(*this)),
      m_recorder(std::make_unique<KesaDataRecorder>(*this))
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
    stopRegularDateGroupsUpdates();
    // The recorder, and with it a pending recount of the user-defined groups, goes first of the
    // members (it is the last one).
    m_recorder->stopObservingData();
    // Activities may outlive the root (undo stacks, views): none keeps a pointer to it.
    for (const ActivityPtr& activity : m_activities)
        if (activity->kesaData() == this) activity->setKesaData(nullptr);
    if (m_undoManager) m_undoManager->removeAllActionsWithTarget(this);
    // The coordinator goes before the package state it reads.
    m_trackCoordinator.reset();
    if (m_activityGroups) m_activityGroups->cleanup();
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
            noteProblem(activity->uniqueId(),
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
// Track files and their problems (the package unit's)

platform::FileWrapperPtr KesaData::trackWrapperForUniqueId(const QString& uniqueId) const
{
    return m_package->trackWrapperForUniqueId(uniqueId);
}

void KesaData::trackFileCouldNotBeRead(const QString& uniqueId, const QString& why) const
{
    m_package->trackFileCouldNotBeRead(uniqueId, why);
}

const std::vector<KesaDataActivityProblem>& KesaData::activityProblems() const
{
    m_package->takeTrackProblems(m_activityProblems);
    return m_activityProblems;
}

// ---------------------------------------------------------------------------------------------
// Location and route propagation: a location or route the user types goes to the similar
// activities that have none.

namespace {

// Sets the recorder's propagation flag for the duration of a scope, so that the changes it makes are
// not propagated further.
class AutomaticSettingScope {
public:
    explicit AutomaticSettingScope(KesaDataRecorder& recorder) : m_recorder(recorder)
    {
        m_recorder.setAutomaticallySettingLocationsOrRoute(true);
    }
    ~AutomaticSettingScope() { m_recorder.setAutomaticallySettingLocationsOrRoute(false); }
    AutomaticSettingScope(const AutomaticSettingScope&) = delete;
    AutomaticSettingScope& operator=(const AutomaticSettingScope&) = delete;

private:
    KesaDataRecorder& m_recorder;
};

} // namespace

void KesaData::setLocationForActivitiesSimilarTo(Activity& activity, const QString& /*previousLocation*/,
                                                 const QString& newLocation)
{
    AutomaticSettingScope scope(*m_recorder);
    const auto similar = KesaDataLocations(*this).activitiesInProximityOf(activity, false, true);
    for (const KesaDataLocations::ProximityEntry& entry : similar) entry.activity->setLocation(newLocation);
}

void KesaData::setRouteForActivitiesSimilarTo(Activity& activity, const QString& /*previousRoute*/,
                                              const QString& newRoute)
{
    AutomaticSettingScope scope(*m_recorder);
    // A snapshot: the changes are observed, and an observer may change the list.
    const std::vector<ActivityPtr> activities = m_activities;
    for (const ActivityPtr& other : activities) {
        if (other.get() == &activity || !other->route().isEmpty()) continue;
        if (other->isActivityWithSameRoute(activity)) other->setRoute(newRoute);
    }
}
