// The activity calculations over a ten-hour activity at one sample per second: the full
// recalculation that runs after an import or an option change, and the quick statistics of a
// selected range that the panes and the segment matcher ask for.
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/calculations/KesaElevationSmoother.h"

#include "bench/BenchMain.h"
#include "tests/support/TrackSamples.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

constexpr int kPoints = 36000;

TrackPointVector calculationsBenchTrack()
{
    std::vector<testsupport::Sample> samples;
    samples.reserve(kPoints);
    double travelled = 0;
    for (int i = 0; i < kPoints; ++i) {
        // About 3 m/s with a pause of a minute every half hour and a few splits.
        const bool paused = i % 1800 >= 1740;
        if (!paused) travelled += 3.0 + 0.3 * std::sin(i * 0.01);
        samples.push_back({.t = double(i),
                           .offset = double(i),
                           .latitude = 47.0 + 0.02 * std::sin(travelled * 1e-4),
                           .longitude = 8.0 + travelled * 1.3e-5,
                           .altitude = 400 + 120 * std::sin(travelled * 2e-4) + 3 * std::sin(i * 0.7),
                           .distance = travelled,
                           .speed = paused ? 0.0 : 3.0,
                           .temperature = 18.0,
                           .heartrate = 120 + i % 40,
                           .cadence = 85 + i % 7,
                           .power = 180 + i % 90,
                           .split = i > 0 && i % 3600 == 0});
    }
    return testsupport::trackOfSamples(samples, 500000000.0);
}

std::unique_ptr<KesaAthlete> calculationsBenchAthlete()
{
    auto athlete = std::make_unique<KesaAthlete>();
    athlete->setBirthDay(platform::Date(500000000.0 - 40 * 31557600.0));
    athlete->addNewItem(std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(499000000.0), 72.0, 50.0,
                                                                       185.0, 55.0));
    return athlete;
}

// The largest single step of the recalculation.
void BM_ElevationSmoother36k(benchmark::State& state)
{
    TrackPointVector track = calculationsBenchTrack();
    for (auto _ : state) {
        KesaElevationSmoother().smoothenTrack(track);
        benchmark::DoNotOptimize(track.front().altitude());
    }
}
BENCHMARK(BM_ElevationSmoother36k)->Unit(benchmark::kMillisecond);

// The FIT benchmark's long ride (42,700 points a second apart, about 0.4 m apart, in the same
// steps of latitude and longitude): each window holds some 380 points a side, so the walks and
// means, not the weights' exps, are most of the work.
TrackPointVector longRideTrack()
{
    constexpr int kRideRecords = 42700;
    constexpr double kDegreesPerSemicircle = 180.0 / 2147483648.0;
    std::vector<testsupport::Sample> samples;
    samples.reserve(kRideRecords);
    for (int i = 0; i < kRideRecords; ++i) {
        samples.push_back({.t = double(i),
                           .offset = double(i),
                           .latitude = double(560000000 + i * 37) * kDegreesPerSemicircle,
                           .longitude = double(100000000 - i * 29) * kDegreesPerSemicircle,
                           .altitude = std::round(5 * (200 + 50 * std::sin(i / 900.0))) / 5,
                           .distance = 0.39 * i,
                           .speed = 0.39});
    }
    return testsupport::trackOfSamples(samples, 500000000.0);
}

void BM_ElevationSmootherLongRide(benchmark::State& state)
{
    TrackPointVector track = longRideTrack();
    for (auto _ : state) {
        KesaElevationSmoother().smoothenTrack(track);
        benchmark::DoNotOptimize(track.front().altitude());
    }
}
BENCHMARK(BM_ElevationSmootherLongRide)->Unit(benchmark::kMillisecond);

void BM_QuickStats1000(benchmark::State& state)
{
    auto athlete = calculationsBenchAthlete();
    ActivityPtr activity = Activity::activityWithTrack(calculationsBenchTrack());
    activity->setDate(platform::Date(500000000.0));
    activity->updateTrackFlags();
    const KesaDataCalculations& calculations = KesaDataCalculations::shared();
    for (auto _ : state) {
        const SummaryValues stats =
            calculations.quickStatsInTrack(*activity, activity->trackPoints(), 12000, 12999, false, athlete.get());
        benchmark::DoNotOptimize(stats.distance);
    }
}
BENCHMARK(BM_QuickStats1000)->Unit(benchmark::kMicrosecond);

// Runs last. Hashing strings in a QHash (the settings do it when they are first read, here inside
// the best efforts) leaves the upper halves of the vector registers in use on processors with
// 256-bit AES; from then on every libm call on this thread (the smoother's exp, the geodesic
// distances) pays a state transition, so iterations after the first show the cost as it is inside
// a running program.
void BM_FullRecalculation36k(benchmark::State& state)
{
    const TrackPointVector track = calculationsBenchTrack();
    auto athlete = calculationsBenchAthlete();
    ActivityPtr activity = Activity::activityWithTrack(track);
    activity->setDate(platform::Date(500000000.0));
    activity->updateTrackFlags();
    activity->recalculateExtentsAndStartEndLocation();
    for (auto _ : state) {
        KesaDataCalculations::shared().calculatePropertiesForAthlete(*activity, athlete.get(), nullptr, true);
        benchmark::DoNotOptimize(activity->distance());
    }
    state.counters["points"] = kPoints;
    state.counters["laps"] = double(activity->laps() ? activity->laps()->size() : 0);
}
BENCHMARK(BM_FullRecalculation36k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmain::installCalculationServices();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
