// Work on the whole activity list: recomputing derived values and training thresholds, upgrading
// the data of older documents, region information, the queries other parts ask, and weather.

#include "src/core/store/KesaData.h"

#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/text/Predicate.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/calculations/KesaTrainingLoad.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/core/weather/KesaActivityWeather.h"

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

// Undo stays off for the duration of an upgrade, also when it returns early.
class UndoDisabledScope {
public:
    explicit UndoDisabledScope(KesaData& data) : m_data(data) { m_data.setUndoDisabled(true); }
    ~UndoDisabledScope() { m_data.setUndoDisabled(false); }
    UndoDisabledScope(const UndoDisabledScope&) = delete;
    UndoDisabledScope& operator=(const UndoDisabledScope&) = delete;

private:
    KesaData& m_data;
};

std::vector<ActivityPtr> sortedByDate(std::vector<ActivityPtr> activities)
{
    std::stable_sort(activities.begin(), activities.end(),
                     [](const ActivityPtr& a, const ActivityPtr& b) { return a->dateCompare(*b) < 0; });
    return activities;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Recalculation

namespace {

void updateAthleteThresholds(Activity& activity, const KesaDocumentServices& document)
{
    const int32_t assignment = document.intensityAssignmentForActivity(activity);
    if (assignment == 0 || !document.athlete()) return;
    KesaTrainingLoad::updateThresholdMeasuresForAthlete(activity, document.athlete(), document.preferences(), assignment);
}

void updateEffort(Activity& activity, const KesaDocumentServices& document)
{
    KesaTrainingLoad::calculateEffortWithAthlete(activity, document.athlete(), document.preferences(),
                                                 document.intensityAssignmentForActivity(activity));
}

} // namespace

void KesaData::updateAthleteThresholdsForActivity(Activity& activity)
{
    updateAthleteThresholds(activity, *this);
}

void KesaData::updateEffortForActivity(Activity& activity)
{
    updateEffort(activity, *this);
}

void KesaData::calculatePropertiesForActivities(const std::vector<ActivityPtr>& activities,
                                                const KesaDocumentServices& document, bool updatingTrainingThresholds)
{
    KesaDataCalculations& calculations = KesaDataCalculations::shared();
    for (const ActivityPtr& activity : activities) {
        activity->makeTrackAvailableImmediately();
        activity->updateTrackFlags();
        calculations.calculatePropertiesForAthlete(*activity, document.athlete(), document.preferences(), false);
    }
    if (updatingTrainingThresholds)
        for (const ActivityPtr& activity : activities) updateAthleteThresholds(*activity, document);
    for (const ActivityPtr& activity : activities) {
        updateEffort(*activity, document);
        activity->relinquishTrack();
    }
}

void KesaData::calculatePropertiesForAllActivitiesUpdatingTrainingThresholds(bool updatingTrainingThresholds)
{
    calculatePropertiesForActivities(m_activities, *this, updatingTrainingThresholds);
}

// ---------------------------------------------------------------------------------------------
// Upgrades

void KesaData::upgradeDataFromPreviousVersion(int64_t previousVersion, int64_t options)
{
    UndoDisabledScope undoDisabled(*this);
    const bool recalculate = previousVersion <= kLastDataVersionWithoutDerivedValues;
    const std::vector<ActivityPtr> activities = m_activities;
    const int64_t total = int64_t(activities.size());
    KesaDataCalculations& calculations = KesaDataCalculations::shared();
    for (int64_t i = 0; i < total; ++i) {
        platform::NotificationCenter::defaultCenter().post(
            kKesaDataUpgradeStepNotificationName, this,
            {{kKesaDataUpgradeProgressStepKey, platform::Value(i)},
             {kKesaDataUpgradeProgressTotalStepsKey, platform::Value(total)}});
        Activity& activity = *activities[size_t(i)];
        activity.makeTrackAvailableImmediately();
        activity.updateTrackFlags();
        if (recalculate) {
            activity.recalculateExtentsAndStartEndLocation();
            activity.updateRegionInformation(false, activity.trackPoints());
            calculations.calculatePropertiesForAthlete(activity, m_athlete.get(), m_preferences.get(), false,
                                                       (options & UpgradeRecalculateActivities) != 0);
            calculations.calculateSegmentsWithAthlete(activity, m_athlete.get());
            if (options & UpgradeTrainingThresholds) updateAthleteThresholdsForActivity(activity);
            if (options & UpgradeRecalculateActivities) updateEffortForActivity(activity);
            if (m_zonesIndex) m_zonesIndex->buildCountersForActivity(activity, m_preferences.get(), m_athlete);
        }
        activity.relinquishTrack();
    }
    m_equipment->resetCountersForAllItemsUsingAssignedActivitiesFrom(activities);
    m_equipment->updatePartsPicturesForAllGroupItems();
    resetActivityGroups();
}

void KesaData::resetActivityGroups()
{
    m_activityGroups->resetGroupsWithActivities(m_activities);
}

void KesaData::resetEquipmentGroups()
{
    if (const auto& groups = m_equipment->equipmentGroups()) groups->resetGroupsWithEquipment(m_equipment->items());
}

// ---------------------------------------------------------------------------------------------
// Region information

QHash<QString, platform::ValueDictionary> KesaData::regionActivityTypeIndex() const
{
    std::vector<ActivityPtr> newestFirst = m_activities;
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const ActivityPtr& a, const ActivityPtr& b) { return a->dateCompareReverse(*b) < 0; });
    QHash<QString, platform::ValueDictionary> index;
    for (const ActivityPtr& activity : newestFirst) {
        const QString typeId = activity->activityTypeId();
        if (typeId.isEmpty() || index.contains(typeId) || !activity->hasRegionInformation()) continue;
        if (std::optional<platform::ValueDictionary> info = activity->regionInfoDictionary())
            index.insert(typeId, *info);
    }
    return index;
}

void KesaData::updateRegionInformation(const std::vector<ActivityPtr>& activities, bool force,
                                       const QHash<QString, platform::ValueDictionary>* regionInfoIndex)
{
    for (const ActivityPtr& activity : activities) {
        activity->updateRegionInformation(force, activity->trackPoints());
        if (!regionInfoIndex || activity->hasRegionInformation() || activity->startLocation()) continue;
        const QString typeId = activity->activityTypeId();
        if (typeId.isEmpty()) continue;
        const auto entry = regionInfoIndex->constFind(typeId);
        if (entry != regionInfoIndex->constEnd()) activity->copyRegionInformationFromInfoDictionary(*entry);
    }
}

// ---------------------------------------------------------------------------------------------
// Queries

QSet<QString> KesaData::allActivityIds() const { return uniqueIdsForActivities(m_activities); }

std::vector<ActivityPtr> KesaData::dateSortedActivitiesFilteredBy(const platform::Predicate* predicate) const
{
    std::vector<ActivityPtr> activities = sortedByDate(m_activities);
    if (predicate)
        std::erase_if(activities, [predicate](const ActivityPtr& a) {
            return !predicate->evaluateWithObject(platform::Value(a));
        });
    return activities;
}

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
        std::vector<ActivityPtr> sorted = activitiesSortedByDate();
        if (sorted.empty() || !before(sorted.front())) return std::nullopt;
        std::erase_if(sorted, [&before](const ActivityPtr& a) { return !before(a); });
        return sorted;
    }
    case SelectAllButNewest: {
        const size_t keep = size_t(std::max<int64_t>(number, 0));
        if (count <= keep) return std::nullopt;
        std::vector<ActivityPtr> sorted = activitiesSortedByDate();
        sorted.resize(count - keep);
        return sorted;
    }
    case SelectNewerThanDays: {
        std::vector<ActivityPtr> sorted = activitiesSortedByDate();
        std::erase_if(sorted, [&after](const ActivityPtr& a) { return !after(a); });
        return sorted;
    }
    case SelectNewest: {
        if (number < 1) return std::nullopt;
        if (uint64_t(number) >= count) return m_activities;
        std::vector<ActivityPtr> sorted = activitiesSortedByDate();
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

int KesaData::usageStateForEquipmentId(const QString& equipmentId, const std::vector<ActivityPtr>& activities)
{
    size_t users = 0;
    for (const ActivityPtr& activity : activities)
        if (activity->equipmentIds() && activity->equipmentIds()->contains(equipmentId)) ++users;
    if (users == 0) return 0;
    return users == activities.size() ? 1 : 2;
}

void KesaData::toggleEquipmentId(const QString& equipmentId, const std::vector<ActivityPtr>& activities)
{
    const bool allUseIt = usageStateForEquipmentId(equipmentId, activities) == 1;
    for (const ActivityPtr& activity : activities) activity->switchEquipmentId(equipmentId, !allUseIt, allUseIt);
}

std::vector<ActivityPtr> KesaData::allIOSDeviceRecordedActivities() const
{
    std::vector<ActivityPtr> recorded;
    for (const ActivityPtr& activity : m_activities)
        if (activity->recordedOnIOSDevice()) recorded.push_back(activity);
    return recorded;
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

// ---------------------------------------------------------------------------------------------
// Weather

void KesaData::gatherWeatherInformation(const std::vector<ActivityPtr>& activities)
{
    for (const ActivityPtr& activity : activities)
        if (!activity->weatherData()->hasCondition()) kesaweather::gatherWeatherInformation(*activity);
}
