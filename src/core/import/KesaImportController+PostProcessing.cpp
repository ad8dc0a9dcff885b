// Post-processing of a run: after the readers filled the collector and before it goes to the
// delegate. Drops second readings of one recording, joins activities that follow each other,
// drops what the document already holds or the user deleted (noting what existing activities may
// take from their new copy), gives new activities their options, default type and derived values,
// filters the athlete-log entries (only those the files hold), names regions and locations and
// asks for the weather, and last compresses the new tracks for the next save (on the block helpers
// too, within the budget of compressed forms held in memory, Activity::compressTrackAhead), so
// that saving many new activities writes them without making the user wait for their
// compression. The result counters are filled on the way.
//
// Runs on the run's thread. The collector is changed freely; the document is only read, and only
// on the main thread (withDocument). Updates of existing document activities are not made here:
// they wait in the collector (pendingActivityUpdates) for mergeIntoDocument.

#include "src/core/import/KesaImportController.h"

#include "platform/foundation/dispatch/BlockWorkers.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataDerivedActivities.h"
#include "src/core/store/KesaDataLocations.h"
#include "src/core/store/KesaDataRecalculation.h"

namespace {

bool sameDate(const Activity& a, const Activity& b)
{
    return a.date() && b.date() && a.date()->timeIntervalSinceReferenceDate == b.date()->timeIntervalSinceReferenceDate;
}

} // namespace

void KesaImportController::postProcessImportData()
{
    KesaDataImport& collector = *m_importData;
    prefilterImportedActivities();
    std::vector<ActivityPtr>& activities = collector.mutableActivities();
    if (m_options.activityJoinEnabled)
        KesaDataDerivedActivities::autoJoinActivities(activities, m_options.activityJoinThreshold);
    if (m_options.activityMergeEnabled) KesaDataDerivedActivities::autoMergeActivities(activities);
    collector.updateImportHashes();
    filterImportedActivities();
    collector.importResult().increaseNumberOfImportedActivitiesBy(collector.countOfActivities());
    for (const ActivityPtr& activity : activities) activity->updateTrackFlags();
    setImportParameters();
    // The derived values against the collector's copies of the document's settings, athlete and
    // types (the document itself belongs to the main thread). Thresholds the recalculation raises
    // go into log entries of their own, which serve the run's later activities and then go: the
    // log takes only the entries the files hold.
    KesaAthlete& athlete = *collector.athleteObject();
    std::vector<KesaAthlete::ItemPtr> entriesRead = athlete.weightHistory();
    for (const ActivityPtr& activity : activities) activity->setKesaData(&collector);
    KesaDataRecalculation::calculatePropertiesForActivities(activities, collector, m_options.updateTrainingThresholds);
    for (const ActivityPtr& activity : activities) activity->setKesaData(nullptr);
    athlete.setWeightHistoryForImport(std::move(entriesRead));
    filterImportedAthleteLogs();
    collector.importResult().increaseNumberOfImportedAthleteLogEntriesBy(
        int64_t(collector.athleteObject()->weightHistory().size()));
    if (m_options.setRegionInfo) {
        std::optional<QHash<QString, platform::ValueDictionary>> regionIndex;
        if (m_options.setRegionInfoForGPSLessActivitiesDuringImport)
            withDocument([&](KesaData& document) {
                regionIndex = KesaDataRecalculation(document).regionActivityTypeIndex();
            });
        KesaDataRecalculation::updateRegionInformation(activities, false, regionIndex ? &*regionIndex : nullptr);
    }
    // Read on the main thread, written into the collector's activities while this thread waits.
    if (m_options.findLocations)
        withDocument([&](KesaData& document) {
            const KesaDataLocations locations(document);
            for (const ActivityPtr& activity : activities) locations.findLocationAndRouteOfActivity(*activity);
        });
    if (m_options.obtainWeatherInformation && !m_importingFromKesalogDocument)
        KesaDataRecalculation::gatherWeatherInformation(activities);
    platform::runBlocksOnHelpers(activities.size(), platform::blockHelpersAtMost(),
                                 [&activities](size_t i) { activities[i]->compressTrackAhead(); });
}

void KesaImportController::prefilterImportedActivities()
{
    KesaDataImport& collector = *m_importData;
    const std::vector<ActivityPtr>& activities = collector.activities();
    std::vector<bool> marked(activities.size(), false);
    for (size_t a = 0; a < activities.size(); ++a) {
        if (marked[a] || !(activities[a]->importFlags() & KesaImportFlagFromFITFile)) continue;
        for (size_t b = a + 1; b < activities.size(); ++b) {
            if (marked[b] || (activities[b]->importFlags() & KesaImportFlagFromFITFile)) continue;
            if (activities[a]->numberOfTrackPoints() == activities[b]->numberOfTrackPoints() &&
                sameDate(*activities[a], *activities[b]))
                marked[b] = true;
        }
    }
    std::vector<int64_t> indexes;
    for (size_t i = 0; i < marked.size(); ++i)
        if (marked[i]) indexes.push_back(int64_t(i));
    collector.removeActivitiesAtIndexes(std::move(indexes));
}

void KesaImportController::filterImportedActivities()
{
    KesaDataImport& collector = *m_importData;
    const std::vector<ActivityPtr> activities = collector.activities();
    std::vector<bool> existing(activities.size(), false);
    std::vector<KesaDataImport::ActivityUpdate> updates;
    // One trip to the main thread for the whole list: the document's activities (and the tracks
    // the comparison may load) are only touched there, and nothing is changed.
    withDocument([&](KesaData& document) {
        for (size_t i = 0; i < activities.size(); ++i) {
            const ActivityPtr match = document.existingActivityMatchingActivity(*activities[i], true);
            if (!match) continue;
            existing[i] = true;
            if (match->hasDataToTakeFromActivity(*activities[i])) updates.push_back({match, activities[i]});
        }
    });
    const auto& deletedHashes = collector.deletedActivityImportHashes();
    const bool skipDeleted = m_options.skipImportOfDeletedActivities && !m_importingFromFiles && deletedHashes;
    std::vector<int64_t> indexes;
    for (size_t i = 0; i < activities.size(); ++i) {
        if (!existing[i] && skipDeleted && !activities[i]->importHash().isEmpty() &&
            deletedHashes->contains(activities[i]->importHash()))
            existing[i] = true;
        if (existing[i]) indexes.push_back(int64_t(i));
    }
    collector.importResult().increaseNumberOfExistingActivitiesBy(int64_t(indexes.size()));
    collector.importResult().increaseNumberOfUpdatedActivitiesBy(int64_t(updates.size()));
    for (auto& update : updates) collector.addPendingActivityUpdate(std::move(update));
    collector.removeActivitiesAtIndexes(std::move(indexes));
}

void KesaImportController::setImportParameters()
{
    for (const ActivityPtr& activity : m_importData->activities()) {
        if (!m_defaultActivityTypeId.isEmpty() && activity->activityTypeId().isEmpty())
            activity->setActivityTypeId(m_defaultActivityTypeId);
        activity->setUsesStopDetection(m_options.stopDetectionEnabled);
        activity->setUsesElevationCorrection(m_options.elevationCorrectionEnabled);
        activity->setUsesOriginalLapData(m_options.useOriginalLapDataForNewActivities);
        activity->setUsesSpeedSensorDataIfAvailable(m_options.useSpeedSensorDataForNewActivities);
    }
}

void KesaImportController::filterImportedAthleteLogs()
{
    KesaAthlete& athlete = *m_importData->athleteObject();
    std::vector<KesaAthlete::ItemPtr> passed = athlete.weightHistory();
    withDocument([&](KesaData& document) {
        if (document.athlete()) passed = document.athlete()->filterHistoryItems(passed, nullptr);
    });
    athlete.setWeightHistoryForImport(std::move(passed));
}

void KesaImportController::cleanupImportData()
{
    filterImportedAthleteLogs();
}
