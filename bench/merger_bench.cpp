// Merging the recordings of a long ride: a watch (positions and heart rate) and a bike computer
// (power and cadence), each 36,000 one-second samples (ten hours), started 3 s apart, as the
// import's automatic merge and the merge command do it. Also the merge of three recordings, where
// each output point looks at every recording.

#include "bench/BenchMain.h"
#include "src/core/store/KesaActivityMerger.h"
#include "src/core/store/StoreArchiveClasses.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSamples = 36000;

ActivityPtr recording(double start, bool watch, bool bike, bool thermometer)
{
    TrackPointVector track;
    track.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        TrackPoint point;
        point.setTimeStamp(platform::Date(start + i));
        if (watch) {
            point.setLatitude(47.0 + i * 1e-5);
            point.setLongitude(8.0 + i * 1e-5);
            point.setAltitudeRaw(400);
            point.setHeartrate(120 + i % 30);
        }
        if (bike) {
            point.setPower(180 + i % 60);
            point.setCadence(85);
        }
        if (thermometer) point.setTemperature(18);
        track.push_back(point);
    }
    return Activity::activityWithTrack(std::move(track));
}

void BM_MergeWatchAndBikeComputer(benchmark::State& state)
{
    const std::vector<ActivityPtr> activities{recording(700000000.0, true, false, false),
                                              recording(700000003.0, false, true, false)};
    for (auto _ : state) {
        KesaActivityMerger merger(nullptr);
        ActivityPtr primary;
        bool merged = false;
        benchmark::DoNotOptimize(merger.mergeActivityTracks(activities, false, false, true, &primary, &merged));
    }
    state.SetItemsProcessed(state.iterations() * 2 * kSamples);
}
BENCHMARK(BM_MergeWatchAndBikeComputer)->Unit(benchmark::kMillisecond);

void BM_MergeThreeRecordings(benchmark::State& state)
{
    const std::vector<ActivityPtr> activities{recording(700000000.0, true, false, false),
                                              recording(700000003.0, false, true, false),
                                              recording(700000006.0, false, false, true)};
    for (auto _ : state) {
        KesaActivityMerger merger(nullptr);
        ActivityPtr primary;
        benchmark::DoNotOptimize(merger.mergeActivityTracks(activities, false, false, true, &primary, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * 3 * kSamples);
}
BENCHMARK(BM_MergeThreeRecordings)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runWithMetricUnits(argc, argv, core_store::registerArchiveClasses);
}
