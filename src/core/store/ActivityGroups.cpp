/*
 * Keeps the two options given at construction and accepts the root's reports with empty bodies, so
 * those calls change nothing here.
 */
#include "src/core/store/ActivityGroups.h"

ActivityGroups::ActivityGroups(bool metricUnitsForDistance, int64_t hiddenRootNodes)
    : m_metricUnitsForDistance(metricUnitsForDistance), m_hiddenRootNodes(hiddenRootNodes)
{
}

void ActivityGroups::makeGroupsForActivities(const std::vector<std::shared_ptr<Activity>>&, bool) {}
void ActivityGroups::removeActivity(Activity&) {}
void ActivityGroups::updateActivity(Activity&, const QString&, const platform::Value&, const platform::Value&) {}
void ActivityGroups::updateCustomGroupCountersForActivities(const std::vector<std::shared_ptr<Activity>>&,
                                                            KesaCustomGroupCounterMode)
{
}
void ActivityGroups::updateUsageCountersForActivity(Activity&, std::optional<double>, std::optional<double>) {}
void ActivityGroups::updateDateGroupsForActivities(const std::vector<std::shared_ptr<Activity>>&) {}
void ActivityGroups::resetNewImportCounter() {}
void ActivityGroups::setIgnoreIsNewImportRemovals(bool) {}
void ActivityGroups::clear() {}

void ActivityGroups::cleanup()
{
    // These are plain pointers, so clearing them destroys nothing. Afterwards kesaData() returns
    // null, while the distance unit and hidden node options keep their values.
    m_kesaData = nullptr;
    m_equipment = nullptr;
    m_activityTypes = nullptr;
    m_undoManager = nullptr;
}
