// Work on a document's whole activity list: recomputing derived values and training thresholds,
// upgrading the data of older documents, region information and weather.

#include "src/core/store/KesaDataRecalculation.h"

#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/calculations/KesaTrainingLoad.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/region/ActivityRegion.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataServices.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/weather/KesaActivityWeather.h"
#include "src/core/store/KesaDataRecorder.h"

namespace {

// Undo stays off for the duration of an upgrade, also when it returns early.
class UndoDisabledScope {
public:
    // The scope must be a named local: an unnamed temporary would end with its own statement and
    // switch undo back on before the first activity is upgraded.
    explicit UndoDisabledScope(KesaData& data) : m_data(data) { m_data.recorder().setUndoDisabled(true); }
    ~UndoDisabledScope() { m_data.recorder().setUndoDisabled(false); }
    UndoDisabledScope(const UndoDisabledScope&) = delete;
    UndoDisabledScope& operator=(const UndoDisabledScope&) = delete;

private:
    KesaData& m_data;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Recalculation

namespace {

void updateAthleteThresholds(Activity& activity, const KesaDocumentServices& document)
{
    const int32_t assignment = document.intensityAssignmentForActivity(activity);
    // Assignment 0 means that the activity's type has no intensity assignment, so there is no
    // threshold to update. A document without an athlete has nothing that could take one.
    if (assignment == 0 || !document.athlete()) return;
    KesaTrainingLoad::updateThresholdMeasuresForAthlete(activity, document.athlete(), document.preferences(), assignment);
}

void updateEffort(Activity& activity, const KesaDocumentServices& document)
{
    // Unlike the threshold update above, this runs for assignment 0 and without an athlete as
    // well; both are handed on as they are.
    KesaTrainingLoad::calculateEffortWithAthlete(activity, document.athlete(), document.preferences(),
                                                 document.intensityAssignmentForActivity(activity));
}

} // namespace

void KesaDataRecalculation::updateAthleteThresholdsForActivity(Activity& activity)
{
    updateAthleteThresholds(activity, m_document.documentServices());
}

void KesaDataRecalculation::updateEffortForActivity(Activity& activity)
{
    updateEffort(activity, m_document.documentServices());
}

void KesaDataRecalculation::calculatePropertiesForActivities(const std::vector<ActivityPtr>& activities,
                                                             const KesaDocumentServices& document,
                                                             bool updatingTrainingThresholds)
{
    KesaDataCalculations& calculations = KesaDataCalculations::shared();
    // The tracks asked for in this pass are held until the last one, so a long list can have all
    // its tracks available at the same time.
    for (const ActivityPtr& activity : activities) {
        activity->makeTrackAvailableImmediately();
        activity->updateTrackFlags();
        calculations.calculatePropertiesForAthlete(*activity, document.athlete(), document.preferences(), false);
    }
    // If one activity leaves a threshold at 250 and a later one raises it to 270, both efforts
    // below are computed with 270.
    if (updatingTrainingThresholds)
        for (const ActivityPtr& activity : activities) updateAthleteThresholds(*activity, document);
    for (const ActivityPtr& activity : activities) {
        updateEffort(*activity, document);
        // Pairs with makeTrackAvailableImmediately in the first pass; a return added between the
        // two would leave tracks held.
        activity->relinquishTrack();
    }
}

void KesaDataRecalculation::calculatePropertiesForAllActivitiesUpdatingTrainingThresholds(bool updatingTrainingThresholds)
{
    calculatePropertiesForActivities(m_document.activities(), m_document.documentServices(), updatingTrainingThresholds);
}

// ---------------------------------------------------------------------------------------------
// Upgrades

void KesaDataRecalculation::upgradeDataFromPreviousVersion(int64_t previousVersion, int64_t options)
{
    UndoDisabledScope undoDisabled(m_document);
    // The comparison includes the constant: a document of version 3 is recalculated, while one of
    // version 4 gets its track flags updated here and then the equipment and group work after the
    // loop.
    const bool recalculate = previousVersion <= kLastDataVersionWithoutDerivedValues;
    // A copy, so that the loop and the equipment counters work on the same activities even if an
    // observer of the step notification changes the document's list.
    const std::vector<ActivityPtr> activities = m_document.activities();
    const int64_t total = int64_t(activities.size());
    KesaDataCalculations& calculations = KesaDataCalculations::shared();
    for (int64_t i = 0; i < total; ++i) {
        // Steps count from 0: with 20 activities the last notice carries step 19 of 20, and an
        // empty document posts none.
        platform::NotificationCenter::defaultCenter().post(
            kKesaDataUpgradeStepNotificationName, &m_document,
            {{kKesaDataUpgradeProgressStepKey, platform::Value(i)},
             {kKesaDataUpgradeProgressTotalStepsKey, platform::Value(total)}});
        Activity& activity = *activities[size_t(i)];
        activity.makeTrackAvailableImmediately();
        activity.updateTrackFlags();
        if (recalculate) {
            // The extents and the start location are settled first because the region information
            // is derived from the start location.
            activity.recalculateExtentsAndStartEndLocation();
            ActivityRegion::updateRegionInformation(activity, false, activity.trackPoints());
            calculations.calculatePropertiesForAthlete(activity, m_document.athlete().get(), m_document.preferences().get(), false,
                                                       (options & UpgradeRecalculateActivities) != 0);
            calculations.calculateSegmentsWithAthlete(activity, m_document.athlete().get());
            // Options 3 updates the thresholds and then the effort, 2 leaves the effort alone, and
            // 0 still computes the properties, segments and zone counters. The order matters, as
            // the effort is computed with the threshold.
            if (options & UpgradeTrainingThresholds) updateAthleteThresholdsForActivity(activity);
            if (options & UpgradeRecalculateActivities) updateEffortForActivity(activity);
            if (const auto& zonesIndex = m_document.zonesDistributionIndex())
                zonesIndex->buildCountersForActivity(activity, m_document.preferences().get(), m_document.athlete());
        }
        activity.relinquishTrack();
    }
    // Equipment counters are made from the values of the assigned activities, so they are reset
    // after the loop has finished changing those values.
    m_document.equipment()->resetCountersForAllItemsUsingAssignedActivitiesFrom(activities);
    m_document.equipment()->updatePartsPicturesForAllGroupItems();
    m_document.resetActivityGroups();
}

// ---------------------------------------------------------------------------------------------
// Region information

QHash<QString, platform::ValueDictionary> KesaDataRecalculation::regionActivityTypeIndex() const
{
    std::vector<ActivityPtr> newestFirst = m_document.activities();
    // Sorting works on a copy and leaves the document's order alone. Being stable, it keeps
    // activities of equal date in document order, so the same list gives the same index.
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const ActivityPtr& a, const ActivityPtr& b) { return a->dateCompareReverse(*b) < 0; });
    QHash<QString, platform::ValueDictionary> index;
    for (const ActivityPtr& activity : newestFirst) {
        const QString typeId = activity->activityTypeId();
        // The first hit for a type wins, and the list runs newest first. If the newest run has no
        // region information and the one before it does, the older run supplies the entry.
        if (typeId.isEmpty() || index.contains(typeId) || !ActivityRegion::hasRegionInformation(*activity)) continue;
        if (std::optional<platform::ValueDictionary> info = ActivityRegion::regionInfoDictionary(*activity))
            index.insert(typeId, *info);
    }
    return index;
}

void KesaDataRecalculation::updateRegionInformation(const std::vector<ActivityPtr>& activities, bool force,
                                                    const QHash<QString, platform::ValueDictionary>* regionInfoIndex)
{
    for (const ActivityPtr& activity : activities) {
        ActivityRegion::updateRegionInformation(*activity, force, activity->trackPoints());
        // The index is a fallback for activities without a start location. One that has
        // coordinates but got no region from them stays without, rather than taking over the
        // region of another activity.
        if (!regionInfoIndex || ActivityRegion::hasRegionInformation(*activity) || activity->startLocation()) continue;
        const QString typeId = activity->activityTypeId();
        if (typeId.isEmpty()) continue;
        const auto entry = regionInfoIndex->constFind(typeId);
        if (entry != regionInfoIndex->constEnd()) ActivityRegion::copyRegionInformationFromInfoDictionary(*activity, *entry);
    }
}

// ---------------------------------------------------------------------------------------------
// Weather

void KesaDataRecalculation::gatherWeatherInformation(const std::vector<ActivityPtr>& activities)
{
    // The test is narrower than the one in completePeerActivity: a record with a temperature but
    // no condition is looked up here and left alone there.
    for (const ActivityPtr& activity : activities)
        if (!activity->weatherData()->hasCondition()) kesaweather::gatherWeatherInformation(*activity);
}

void KesaDataRecalculation::completePeerActivity(Activity& activity)
{
    activity.updateTrackFlags();
    // The track flags are refreshed before this return, so they are right for a peer's complete
    // activity too.
    if (activity.startLocation() && activity.endLocation()) return;
    // Without a track the locations stay as they came, and the region and weather steps still run.
    if (const TrackPointVector* track = activity.track()) activity.recalculateExtentsAndStartEndLocationUsingTrack(*track);
    ActivityRegion::updateRegionInformation(activity, false, activity.trackPoints());
    if (!activity.weatherData()->hasAnyWeatherInformation()) kesaweather::gatherWeatherInformation(activity);
}

void KesaDataRecalculation::useEstimatedPowerWhereSuitable(const std::vector<ActivityPtr>& activities,
                                                           const KesaActivityTypes& types)
{
    // The intensity assignment by power (KesaIntensityAssignment).
    constexpr int32_t kIntensityAssignmentPower = 2;
    for (const ActivityPtr& activity : activities) {
        if (!types.activityTypeForId(activity->activityTypeId())) continue;
        if (types.intensityAssignmentForId(activity->activityTypeId()) != kIntensityAssignmentPower) continue;
        if (activity->hasTrackFlag(TrackFlagPower)) continue;
        // Set by key, so that on an observed activity the recorder registers the step and names
        // it. Where the flag was already true, old and new value agree and the recorder drops the
        // notice.
        activity->setValueForKey(platform::Value(true), QStringLiteral("usesEstimatedPowerInformation"));
    }
}
