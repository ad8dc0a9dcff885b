// The queries other parts ask of the whole activity list, the rebuilds of the group trees, and the
// upgrade work queued once a document of an older version is open.

#include "src/core/store/KesaData.h"

#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/collections/KesaSegments.h"

#include <algorithm>

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Activity selection options for the peer exchange.
enum SelectionOption : int64_t {
    SelectAll = 0,            // every activity, document order
    SelectOlderThanDays = 1,  // dated before N days ago; nullopt when the oldest is not
    SelectAllButNewest = 2,   // all but the newest N; nullopt for N or fewer activities
    SelectNewerThanDays = 3,  // dated after N days ago (possibly none)
    SelectNewest = 4,         // the newest N; nullopt for N < 1; all (document order) for N >= count
};

std::vector<ActivityPtr> sortedByDate(std::vector<ActivityPtr> activities)
{
    std::stable_sort(activities.begin(), activities.end(),
                     [](const ActivityPtr& a, const ActivityPtr& b) { return a->dateCompare(*b) < 0; });
    return activities;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Queries

std::optional<std::vector<ActivityPtr>> KesaData::activitiesMatchingSelectionOption(int64_t option, int64_t number,
                                                                                     std::optional<platform::Date> now) const
{
    const double current = now.value_or(platform::Date::now()).timeIntervalSinceReferenceDate;
    // N days in seconds without overflow: the count of days is bounded by what a double holds.
    const double moment = current - double(number) * kSecondsPerDay;
    const auto before = [moment](const ActivityPtr& a) { return a->date() && a->date()->timeIntervalSinceReferenceDate < moment; };
    const auto after = [moment](const ActivityPtr& a) { return a->date() && a->date()->timeIntervalSinceReferenceDate > moment; };
    const size_t count = m_activities.size();

    switch (option) {
    case SelectAll:
        return m_activities;
    case SelectOlderThanDays: {
        std::vector<ActivityPtr> sorted = sortedByDate(m_activities);
        if (sorted.empty() || !before(sorted.front())) return std::nullopt;
        std::erase_if(sorted, [&before](const ActivityPtr& a) { return !before(a); });
        return sorted;
    }
    case SelectAllButNewest: {
        const size_t keep = size_t(std::max<int64_t>(number, 0));
        if (count <= keep) return std::nullopt;
        std::vector<ActivityPtr> sorted = sortedByDate(m_activities);
        sorted.resize(count - keep);
        return sorted;
    }
    case SelectNewerThanDays: {
        std::vector<ActivityPtr> sorted = sortedByDate(m_activities);
        std::erase_if(sorted, [&after](const ActivityPtr& a) { return !after(a); });
        return sorted;
    }
    case SelectNewest: {
        if (number < 1) return std::nullopt;
        if (uint64_t(number) >= count) return m_activities;
        std::vector<ActivityPtr> sorted = sortedByDate(m_activities);
        return std::vector<ActivityPtr>(sorted.end() - int64_t(number), sorted.end());
    }
    default:
        return std::nullopt;
    }
}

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
