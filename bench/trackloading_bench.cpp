// Tracks loaded on demand: how long a list of activities waits for its tracks when a view asks for
// all of them at once, and how long one ten-hour track takes when it is needed at once.
#include "bench/BenchTracks.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaDataTrackCoordinator.h"
#include "src/core/model/ModelArchiveClasses.h"
#include "tests/support/FakeDocument.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// A document whose package holds one track file per activity, loading through its coordinator.
class LoadingBenchDocument : public testsupport::FakeDocument {
public:
    explicit LoadingBenchDocument(double delay) : FakeDocument(Loading::Queued, delay) {}

    // Summary-only activities whose tracks sit in the package, as after opening a document.
    std::vector<ActivityPtr> packagedActivities(int count, int points)
    {
        std::vector<ActivityPtr> out;
        const TrackPointVector track = benchtracks::circleTrack(points, false);
        for (int i = 0; i < count; ++i) out.push_back(addPackagedActivity(track));
        return out;
    }
};

// 100 activities of one hour each, requested together; the main loop runs until the last track is
// installed. Argument: the wait of each queued load in milliseconds (100 is the program's).
void BM_QueuedLoad100Activities(benchmark::State& state)
{
    LoadingBenchDocument document(double(state.range(0)) / 1000.0);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ActivityPtr> activities = document.packagedActivities(100, 3600);
        state.ResumeTiming();
        for (const ActivityPtr& activity : activities) activity->makeTrackAvailable();
        size_t loaded = 0;
        while (loaded < activities.size()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            while (loaded < activities.size() && activities[loaded]->isTrackLoaded()) ++loaded;
        }
    }
}
BENCHMARK(BM_QueuedLoad100Activities)->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// One ten-hour activity at one sample per second, loaded at once on the calling thread.
void BM_ImmediateLoad36k(benchmark::State& state)
{
    LoadingBenchDocument document(0.1);
    for (auto _ : state) {
        state.PauseTiming();
        ActivityPtr activity = document.packagedActivities(1, benchtracks::kTenHourPoints).front();
        state.ResumeTiming();
        activity->makeTrackAvailableImmediately();
        if (!activity->isTrackLoaded()) state.SkipWithError("track did not load");
    }
}
BENCHMARK(BM_ImmediateLoad36k)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    core_model::registerArchiveClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
