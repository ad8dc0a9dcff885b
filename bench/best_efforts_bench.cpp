// Best efforts of a 36,000-point activity (ten hours at one sample a second, with heart rate and
// power): the whole recalculation of the segments over the data cruncher's series, and the window
// searches alone over series made beforehand.
#include "bench/BenchMain.h"
#include "bench/BenchTracks.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/calculations/KesaBestEfforts.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/KesaCharting.h"
#include "src/core/settings/SettingsArchiveClasses.h"

#include <benchmark/benchmark.h>


namespace {

// Times the best-efforts code at two depths on one kind of activity. Each benchmark makes its
// activity before the timed loop, so generating the track is not measured, and both borrow the
// same athlete, which is filled once. The first sends the activity through the complete
// calculation and reads the segments back from it; the second turns chart points into sample
// series up front and times only the searches for each target. Running main registers the archive
// classes through the shared runner.
constexpr int kBestEffortsBenchPoints = benchtracks::kTenHourPoints;

// The pace changes, so that the fastest windows are not everywhere the same.
ActivityPtr makeBestEffortsBenchActivity()
{
    auto activity = Activity::activityWithTrack(benchtracks::windingTrack(kBestEffortsBenchPoints, 0.8));
    activity->setDate(platform::Date(800000000.0));
    activity->updateTrackFlags();
    return activity;
}

KesaAthlete& bestEffortsBenchAthlete()
{
    // The athlete is declared before the flag, so it exists when the initializer fills it; later
    // calls skip the filling and return the same object.
    static KesaAthlete athlete;
    static const bool filled = [] {
        // The entry is dated ten million seconds (about 116 days) before the activity's 800000000,
        // so it precedes the activity.
        auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(790000000.0));
        entry->setWeight(72);
        entry->setMaximumHeartrate(190);
        entry->setRestingHeartrate(50);
        athlete.addNewItem(entry);
        return true;
    }();
    (void)filled;
    return athlete;
}

void BM_BestEfforts36k(benchmark::State& state)
{
    const ActivityPtr activity = makeBestEffortsBenchActivity();
    size_t segments = 0;
    for (auto _ : state) {
        KesaBestEfforts::calculateSegmentsWithAthlete(*activity, &bestEffortsBenchAthlete());
        // The list may be null, which counts as 0. The value is overwritten in each pass, so the
        // counter reports the last one.
        segments = activity->bestSegments() ? activity->bestSegments()->size() : 0;
    }
    state.counters["segments"] = double(segments);
    // Each pass counts as 36,000 items, so the reported rate reads as samples per second.
    state.SetItemsProcessed(state.iterations() * kBestEffortsBenchPoints);
}
BENCHMARK(BM_BestEfforts36k)->Unit(benchmark::kMillisecond);

// The 41 window searches over the four per-sample series, without making the series.
void BM_BestEffortsWindowSearches36k(benchmark::State& state)
{
    const ActivityPtr activity = makeBestEffortsBenchActivity();
    KesaAthlete* athlete = &bestEffortsBenchAthlete();
    using KesaBestEfforts::chartPointsForSegmentType;
    using KesaBestEfforts::samplesWithPoints;
    const auto byDistance = samplesWithPoints(chartPointsForSegmentType(*activity, 0, athlete));
    const auto byTime = samplesWithPoints(chartPointsForSegmentType(*activity, 2, athlete));
    const auto powerByDistance = samplesWithPoints(chartPointsForSegmentType(*activity, 4, athlete));
    const auto powerByTime = samplesWithPoints(chartPointsForSegmentType(*activity, 6, athlete));
    const auto trimp = samplesWithPoints(chartPointsForSegmentType(*activity, 7, athlete));
    for (auto _ : state) {
        // A fresh vector for each pass keeps results from piling up; its growth is part of the
        // measured time.
        std::vector<KesaActivitySegmentPtr> segments;
        // Types 0 and 1 search the same distance series and differ only in their targets, as 4 and
        // 5 do below for power.
        for (int32_t type : {0, 1})
            for (const auto& target : KesaBestEfforts::targetsForSegmentType(type))
                KesaBestEfforts::addFastestAverageSpeedSegmentToArray(segments, byDistance, target.units, type);
        for (const auto& target : KesaBestEfforts::targetsForSegmentType(2))
            KesaBestEfforts::addFastestAverageSpeedSegmentToArray(segments, byTime, target.units, 2);
        for (int32_t type : {4, 5})
            for (const auto& target : KesaBestEfforts::targetsForSegmentType(type))
                KesaBestEfforts::addHighestAverageValueSegmentToArray(segments, powerByDistance, target.units, type);
        for (const auto& target : KesaBestEfforts::targetsForSegmentType(6))
            KesaBestEfforts::addHighestAverageValueSegmentToArray(segments, powerByTime, target.units, 6);
        // Type 7 gets the single fixed target 3600 instead of a list from targetsForSegmentType.
        KesaBestEfforts::addHighestValueTotalSegmentToArray(segments, trimp, 3600, 7);
        benchmark::DoNotOptimize(segments.data());
    }
    state.SetItemsProcessed(state.iterations() * kBestEffortsBenchPoints);
}
BENCHMARK(BM_BestEffortsWindowSearches36k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runWithMetricUnits(argc, argv, core_settings::registerArchiveClasses);
}
