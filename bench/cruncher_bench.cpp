// The series a chart pane asks for on every selection change, over a 36,000-point activity (ten
// hours at one sample a second): speed, heart rate, altitude and power per sample, and 1 km splits.
#include "bench/BenchMain.h"
#include "bench/BenchTracks.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/model/Activity.h"
#include "src/core/model/ActivityStepLengths.h"
#include "src/core/settings/SettingsArchiveClasses.h"

#include <benchmark/benchmark.h>


namespace {

constexpr int kTrackPoints = benchtracks::kTenHourPoints;

ActivityPtr makeBenchActivity()
{
    auto activity = Activity::activityWithTrack(benchtracks::windingTrack(kTrackPoints, 0));
    activity->updateTrackFlags();
    return activity;
}

const ActivityPtr& benchActivity()
{
    static const ActivityPtr activity = makeBenchActivity();
    return activity;
}

void BM_FourSequences(benchmark::State& state)
{
    const auto& activity = benchActivity();
    for (auto _ : state) {
        auto cruncher = KesaDataCruncher::cruncherForActivity(activity, nullptr);
        for (KLChartType type : {KLSpeedChartType, KLHeartRateChartType, KLElevationChartType, KLPowerChartType}) {
            auto series = cruncher->generateSequenceForBasis(KesaChartBasis(state.range(0)), type,
                                                             KesaChartValueTypeAverage);
            benchmark::DoNotOptimize(series.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 4 * kTrackPoints);
}
BENCHMARK(BM_FourSequences)->Arg(KesaChartBasisDistance)->Arg(KesaChartBasisTime)->Unit(benchmark::kMillisecond);

// The same four again from a cruncher that has measured the steps already.
void BM_FourSequencesAgain(benchmark::State& state)
{
    const auto& activity = benchActivity();
    auto cruncher = KesaDataCruncher::cruncherForActivity(activity, nullptr);
    cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLSpeedChartType, KesaChartValueTypeAverage);
    for (auto _ : state) {
        for (KLChartType type : {KLSpeedChartType, KLHeartRateChartType, KLElevationChartType, KLPowerChartType}) {
            auto series = cruncher->generateSequenceForBasis(KesaChartBasis(state.range(0)), type,
                                                             KesaChartValueTypeAverage);
            benchmark::DoNotOptimize(series.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 4 * kTrackPoints);
}
BENCHMARK(BM_FourSequencesAgain)->Arg(KesaChartBasisDistance)->Arg(KesaChartBasisTime)->Unit(benchmark::kMillisecond);

// The six sequences a chart of the default items makes on a click on the activity, over the
// distance: each from a cruncher of its own reading the step lengths kept for the track, which are
// measured again in each iteration (the click loads the track anew). Arg 1 keeps the lengths: the
// walks alone.
void BM_ChartSequencesOfAClick(benchmark::State& state)
{
    const auto& activity = benchActivity();
    const bool keepLengths = state.range(0) != 0;
    for (auto _ : state) {
        if (!keepLengths) ActivityStepLengths::forget(*activity);
        for (KLChartType type : {KLSpeedChartType, KLPaceChartType, KLElevationChartType, KLHeartRateChartType,
                                 KLCadenceChartType, KLPowerChartType}) {
            auto cruncher = KesaDataCruncher::cruncherForActivity(activity, nullptr);
            cruncher->shareTrackStepLengths();
            auto series = cruncher->generateSequenceForBasis(KesaChartBasisDistance, type, KesaChartValueTypeAverage);
            benchmark::DoNotOptimize(series.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 6 * kTrackPoints);
}
BENCHMARK(BM_ChartSequencesOfAClick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The values a map's zone colouring asks for: the average over each step between neighbouring
// drawn coordinates, here every third or fourth sample (as a thinned long track is drawn), from
// the step lengths kept for the track: the runs per step alone.
void BM_ZoneStepValues(benchmark::State& state)
{
    const auto& activity = benchActivity();
    const auto type = KLChartType(state.range(0));
    std::vector<int64_t> indexes;
    for (int64_t i = 0; i < kTrackPoints; i += 3 + i % 2) indexes.push_back(i);
    for (auto _ : state) {
        auto cruncher = KesaDataCruncher::cruncherForActivity(activity, nullptr);
        cruncher->setStrictlyUseMetricUnits(true);
        cruncher->shareTrackStepLengths();
        auto values =
            cruncher->splitValuesBetweenIndexes(KesaChartBasisDistance, type, KesaChartValueTypeAverage, indexes);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(indexes.size()));
}
BENCHMARK(BM_ZoneStepValues)->Arg(KLHeartRateChartType)->Arg(KLSpeedChartType)->Unit(benchmark::kMillisecond);

void BM_Sequence(benchmark::State& state)
{
    const auto& activity = benchActivity();
    const auto type = KLChartType(state.range(0));
    for (auto _ : state) {
        auto cruncher = KesaDataCruncher::cruncherForActivity(activity, nullptr);
        auto series = cruncher->generateSequenceForBasis(KesaChartBasisDistance, type, KesaChartValueTypeAverage);
        benchmark::DoNotOptimize(series.data());
    }
    state.SetItemsProcessed(state.iterations() * kTrackPoints);
}
BENCHMARK(BM_Sequence)
    ->Arg(KLSpeedChartType)
    ->Arg(KLHeartRateChartType)
    ->Arg(KLElevationChartType)
    ->Arg(KLPowerChartType)
    ->Unit(benchmark::kMillisecond);

// The walk alone: heart rate over time needs no distances.
void BM_HeartRateOverTime(benchmark::State& state)
{
    const auto& activity = benchActivity();
    for (auto _ : state) {
        auto cruncher = KesaDataCruncher::cruncherForActivity(activity, nullptr);
        auto series = cruncher->generateSequenceForBasis(KesaChartBasisTime, KLHeartRateChartType,
                                                         KesaChartValueTypeAverage);
        benchmark::DoNotOptimize(series.data());
    }
    state.SetItemsProcessed(state.iterations() * kTrackPoints);
}
BENCHMARK(BM_HeartRateOverTime)->Unit(benchmark::kMillisecond);

void BM_KilometreSplits(benchmark::State& state)
{
    const auto& activity = benchActivity();
    for (auto _ : state) {
        auto cruncher = KesaDataCruncher::cruncherForActivity(activity, nullptr);
        auto series = cruncher->generateSplitsForBasis(KesaChartBasisDistance, 1000, KLSpeedChartType,
                                                       KesaChartValueTypeAverage);
        benchmark::DoNotOptimize(series.data());
    }
    state.SetItemsProcessed(state.iterations() * kTrackPoints);
}
BENCHMARK(BM_KilometreSplits)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runWithMetricUnits(argc, argv, core_settings::registerArchiveClasses);
}
