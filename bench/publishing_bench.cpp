// Publishing activities as web pages. The main thread's step for one activity of 10,000 points
// (its tile and lap tiles, a 500 × 200 chart and the page's content; goal 100 ms), the page of a
// 36,000-point track (its content and text; goal 20 ms), and a whole run of 100 activities of 3,600
// points into a folder (no goal: reported, wall time as well, the worker writing beside the main
// thread). Offscreen, with the program's heap set-up; run pinned and free:
//   taskset -c 7 build/bench/publishing_bench
//   build/bench/publishing_bench
#include "platform/foundation/values/ProcessMemory.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/units/Units.h"
#include "src/presentation/publishing/KesaPublishingGenerator.h"
#include "src/presentation/publishing/KesaPublishingPage.h"
#include "src/presentation/publishing/KesaPublishingRun.h"
#include "tests/scenes/PublishingFixtures.h"

#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct PublishingBenchRunDelegate final : KesaPublishingRunDelegate {
    void publishingRunWillPublishActivity(KesaPublishingRun&, const QString&) override {}
    void publishingRunDidAdvance(KesaPublishingRun&, int64_t) override {}
    void publishingRunDidFinish(KesaPublishingRun&, const KesaPublishingReport& report) override { failures = report.failures.size(); }
    size_t failures = 0;
};

void BM_MainThreadStepOf10000Points(benchmark::State& state)
{
    mappane::TypedDocument document;
    const ActivityPtr run = publishingtest::fixtureRun(document, 10000);
    QTemporaryDir folder;
    auto preferences = publishingtest::settingsForFolder(folder.path());
    KesaPublishingGenerator generator(preferences, nullptr, document.types);
    generator.prepareOutputForActivity(run, folder.path()); // caches of the first drawing
    benchgoal::StepGoal goal(state, 100);
    for (auto _ : state) benchmark::DoNotOptimize(generator.prepareOutputForActivity(run, folder.path()));
}

void BM_PageOf36000Points(benchmark::State& state)
{
    mappane::TypedDocument document;
    const ActivityPtr run = publishingtest::fixtureRun(document, 36000);
    KesaDocumentPublishingPreferences settings;
    benchgoal::StepGoal goal(state, 20);
    for (auto _ : state) {
        const auto content = KesaPublishingPage::contentForActivity(*run, settings, QStringLiteral("x_chart.png"),
                                                                    kUnitOptionsAllMetric);
        benchmark::DoNotOptimize(KesaPublishingPage::xhtml(content));
    }
}

void BM_RunOf100Activities(benchmark::State& state)
{
    mappane::TypedDocument document;
    std::vector<ActivityPtr> activities;
    for (int i = 0; i < 100; ++i) {
        activities.push_back(publishingtest::fixtureRun(document, 3600, QStringLiteral("Loop %1").arg(i)));
        activities.back()->setDate(platform::Date(800000000.0 + 3600.0 * i));
    }
    const double cpuStart = benchgoal::processCpuSeconds();
    for (auto _ : state) {
        QTemporaryDir folder;
        auto preferences = publishingtest::settingsForFolder(folder.path());
        PublishingBenchRunDelegate delegate;
        auto run = KesaPublishingRun::create(std::make_unique<KesaPublishingGenerator>(preferences, nullptr, document.types),
                                             activities, folder.path(), KesaPublishingGenerator::styleSheetResourcePath());
        run->setDelegate(&delegate);
        run->start();
        while (!run->isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (delegate.failures) state.SkipWithError("files not written");
    }
    // No goal: the process's CPU time of a whole run (main thread and writer) beside its wall time.
    state.counters["cpu_ms"] = (benchgoal::processCpuSeconds() - cpuStart) * 1e3 / double(std::max<int64_t>(state.iterations(), 1));
}

BENCHMARK(BM_MainThreadStepOf10000Points)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PageOf36000Points)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RunOf100Activities)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The heap as the program sets it up first thing: without it the chart's fresh point storage is
    // paid for in page faults at every picture (the step costs about eight times as much here).
    platform::useHeapForLargeBlocks();
    core_store::registerArchiveClasses();
    return benchmain::runOffscreen(argc, argv);
}
