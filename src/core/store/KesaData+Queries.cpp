// The queries other parts ask of the whole activity list, the rebuilds of the group trees, and the
// upgrade work queued once a document of an older version is open.

#include "src/core/store/KesaData.h"

#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/collections/KesaSegments.h"


// ---------------------------------------------------------------------------------------------
// Queries

std::vector<ActivityPtr> KesaData::activitiesUsingEquipment(const QString& equipmentId) const
{
    std::vector<ActivityPtr> using_;
    for (const ActivityPtr& activity : m_activities)
        if (activity->equipmentIds() && activity->equipmentIds()->contains(equipmentId)) using_.push_back(activity);
    return using_;
}

// ---------------------------------------------------------------------------------------------
// Group trees

void KesaData::resetActivityGroups()
{
    m_activityGroups->resetGroupsWithActivities(m_activities);
}

void KesaData::resetEquipmentGroups()
{
    if (const auto& groups = m_equipment->equipmentGroups()) groups->resetGroupsWithEquipment(m_equipment->items());
}

// ---------------------------------------------------------------------------------------------
// Upgrade tasks

void KesaData::startUpgradeTasksIfNecessary()
{
    // The collection keeps reporting the upgrade until the document is saved and read again.
    if (m_segments && m_segments->requiresUpgrade() && !m_segmentsUpgradeQueued) {
        m_segmentsUpgradeQueued = true;
        startSegmentsUpgradeTask();
    }
}

void KesaData::startSegmentsUpgradeTask()
{
    // Only the activities with passes are visited; with none there is nothing to refresh.
    const KesaBackgroundTaskPtr task = m_segments->makeBackgroundTaskForUpdatingMatchInfoPropertiesWithActivities(m_activities);
    if (task && !task->activityIds().isEmpty()) backgroundProcessor().addTask(task);
}
