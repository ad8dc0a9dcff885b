// Cost of the dispatch layer: 10,000 tiny operations through an operation queue (width 1 and one
// per core), the round trip of a worker's postAndWait to a main thread running its loop, a call of
// eight tiny blocks on the block helpers, and one settings change written to the defaults file
// (150 keys, atomic write).
#include "platform/foundation/dispatch/BlockWorkers.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/OperationQueue.h"
#include "platform/foundation/files/UserDefaults.h"

#include "BenchGoal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <benchmark/benchmark.h>
#include <thread>

using namespace platform;

namespace {

void BM_OperationQueueTinyOperations(benchmark::State& state)
{
    const int width = int(state.range(0));
    constexpr int kOperations = 10000;
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(width);
    std::atomic<int64_t> sum{0};
    for (auto _ : state) {
        for (int i = 0; i < kOperations; ++i) queue.addOperation([&sum, i] { sum += i; });
        queue.waitUntilAllOperationsAreFinished();
    }
    benchmark::DoNotOptimize(sum.load());
    state.SetItemsProcessed(state.iterations() * kOperations);
}
BENCHMARK(BM_OperationQueueTinyOperations)->Arg(1)->Arg(0)->ArgName("width(0=cores)")->Unit(benchmark::kMillisecond);

void BM_PostAndWaitRoundTrip(benchmark::State& state)
{
    constexpr int kCalls = 1000;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        int counter = 0;
        std::thread worker([&] {
            for (int i = 0; i < kCalls; ++i) MainQueue::postAndWait([&] { ++counter; });
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        worker.join();
        benchmark::DoNotOptimize(counter);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_PostAndWaitRoundTrip)->Unit(benchmark::kMillisecond);

// A call of eight tiny blocks on three block helpers, made right after the call before (as
// between the fills of a drawn frame) or 2 ms after it: what handing blocks to the helpers costs
// beside the blocks' own work, in wall time (the time shown) and in the process's CPU time per
// call, the gap included ("process_cpu_us": what helpers that spun or slept between calls cost
// the processors; the helpers sleep, so with a gap it is the call's own cost).
void BM_BlockHelpersCall(benchmark::State& state)
{
    const auto gap = std::chrono::milliseconds(state.range(0));
    std::atomic<size_t> sum{0};
    const double cpuBefore = benchgoal::processCpuSeconds();
    for (auto _ : state) {
        if (gap.count()) std::this_thread::sleep_for(gap);
        const auto start = std::chrono::steady_clock::now();
        runBlocksOnHelpers(8, 3, [&sum](size_t block) { sum += block; });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["process_cpu_us"] =
        (benchgoal::processCpuSeconds() - cpuBefore) * 1e6 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    benchmark::DoNotOptimize(sum.load());
}
BENCHMARK(BM_BlockHelpersCall)->Arg(0)->Arg(2)->ArgName("gapMs")->UseManualTime()->Unit(benchmark::kMicrosecond);

// The helpers idle: a call wakes them, 30 ms pass for the helpers the call's end woke to go back to
// sleep, then the CPU time of every thread but this one over the next 20 ms, in which nothing is
// asked of them ("idle_cpu_us" per 20 ms: 0 when nothing spins). This thread's own sleep is left
// out: on a virtual machine waking from it alone can cost a few hundred microseconds
// ("own_sleep_cpu_us"); what remains is some microseconds of reading the clocks.
void BM_BlockHelpersIdle(benchmark::State& state)
{
    const auto threadCpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    std::atomic<size_t> sum{0};
    double idle = 0, ownSleep = 0;
    for (auto _ : state) {
        runBlocksOnHelpers(8, 3, [&sum](size_t block) { sum += block; });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const double process = benchgoal::processCpuSeconds(), own = threadCpuSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double ownSpent = threadCpuSeconds() - own;
        idle += benchgoal::processCpuSeconds() - process - ownSpent;
        ownSleep += ownSpent;
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["idle_cpu_us"] = idle * 1e6 / n;
    state.counters["own_sleep_cpu_us"] = ownSleep * 1e6 / n;
    benchmark::DoNotOptimize(sum.load());
}
BENCHMARK(BM_BlockHelpersIdle)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_UserDefaultsChangeAndSynchronize(benchmark::State& state)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")), 3600);
    for (int i = 0; i < 150; ++i) {
        const QString key = QStringLiteral("setting%1").arg(i);
        if (i % 3 == 0) defaults.setBool(i % 2, key);
        else if (i % 3 == 1) defaults.setInteger(i * 1000, key);
        else defaults.setObject(QStringLiteral("value %1").arg(i), key);
    }
    int64_t n = 0;
    for (auto _ : state) {
        defaults.setInteger(++n, QStringLiteral("setting1"));
        benchmark::DoNotOptimize(defaults.synchronize());
    }
}
BENCHMARK(BM_UserDefaultsChangeAndSynchronize)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
