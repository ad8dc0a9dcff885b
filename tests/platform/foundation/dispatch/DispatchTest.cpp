#include "platform/foundation/values/CallOnce.h"
#include "platform/foundation/dispatch/Coalescer.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/OperationQueue.h"
#include "platform/foundation/dispatch/SerialQueue.h"
#include "platform/foundation/dispatch/Timer.h"

#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace platform;
using testsupport::runUntil;

namespace {

// Spins a worker until the flag is set; for holding an operation in place while the test looks.
void waitForFlag(const std::atomic<bool>& flag)
{
    while (!flag.load()) std::this_thread::yield();
}

} // namespace

TEST(MainQueue, PostAndWaitRunsOnTheMainThreadOrInline)
{
    // From the main thread: inline, before any turn of the loop.
    bool ranInline = false;
    MainQueue::postAndWait([&] { ranInline = true; });
    EXPECT_TRUE(ranInline);

    // From a worker while the main loop runs: on the main thread, and the worker waits for it.
    std::atomic<bool> ranOnMain{false}, workerSawResult{false}, workerDone{false};
    int result = 0;
    std::thread worker([&] {
        EXPECT_FALSE(MainQueue::isMainThread());
        MainQueue::postAndWait([&] {
            ranOnMain = MainQueue::isMainThread();
            result = 42;
        });
        workerSawResult = (result == 42);
        workerDone = true;
    });
    EXPECT_TRUE(runUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(workerSawResult);
}

TEST(MainQueue, PostKeepsOrderAndAfterCanBeCancelled)
{
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) MainQueue::post([&order, i] { order.push_back(i); });
    });
    worker.join();
    EXPECT_TRUE(runUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));

    testsupport::SteppedClock clock;
    bool kept = false, cancelled = false, last = false;
    MainQueue::after(0.01, [&] { kept = true; });
    CancellationToken token = MainQueue::after(0.01, [&] { cancelled = true; });
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
    MainQueue::after(0.03, [&] { last = true; });
    clock.advance(0.009);
    EXPECT_FALSE(kept);
    clock.advance(0.002);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(last);
    clock.advance(1);
    EXPECT_TRUE(last);
    EXPECT_FALSE(cancelled);
}

TEST(OperationQueue, CancelledPendingOperationNeverRunsAndRunningOneSeesTheFlag)
{
    OperationQueue queue(QStringLiteral("test"));
    queue.setMaxConcurrentOperationCount(1);
    std::atomic<bool> firstStarted{false}, firstSawCancel{false}, secondRan{false};
    std::atomic<bool> secondCompleted{false}, secondCompletionSawCancel{false};

    queue.addOperation([&](Operation& op) {
        firstStarted = true;
        while (!op.isCancelled()) std::this_thread::yield();
        firstSawCancel = true;
    });
    auto second = Operation::blockOperation([&] { secondRan = true; });
    second->setCompletionBlock([&, op = second.get()] {
        secondCompletionSawCancel = op->isCancelled();
        secondCompleted = true;
    });
    queue.addOperation(second);
    ASSERT_TRUE(runUntil([&] { return firstStarted.load(); }));
    EXPECT_EQ(queue.operationCount(), 2);

    queue.cancelAllOperations();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(firstSawCancel);
    EXPECT_FALSE(secondRan);
    EXPECT_TRUE(secondCompleted);
    EXPECT_TRUE(secondCompletionSawCancel);
    EXPECT_TRUE(second->isFinished());
    EXPECT_EQ(queue.operationCount(), 0);

    // A single cancelled operation behind a running one is skipped as well.
    std::atomic<bool> release{false}, skippedRan{false}, afterRan{false};
    queue.addOperation([&] { waitForFlag(release); });
    auto skipped = queue.addOperation([&] { skippedRan = true; });
    queue.addOperation([&] { afterRan = true; });
    skipped->cancel();
    release = true;
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(skippedRan);
    EXPECT_TRUE(afterRan);
}

TEST(OperationQueue, WidthIsRespected)
{
    OperationQueue queue;
    EXPECT_GE(queue.maxConcurrentOperationCount(), 1); // default: one per core
    queue.setMaxConcurrentOperationCount(3);
    std::atomic<int> running{0}, maxRunning{0}, finished{0};
    std::atomic<bool> release{false};
    for (int i = 0; i < 12; ++i) {
        queue.addOperation([&] {
            int now = ++running;
            int seen = maxRunning.load();
            while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {}
            waitForFlag(release);
            --running;
            ++finished;
        });
    }
    ASSERT_TRUE(runUntil([&] { return running.load() == 3; }));
    // The workers are decided as operations are added: a fourth would be counted already, however
    // late its thread got going.
    EXPECT_EQ(queue.workerCount(), 3);
    EXPECT_EQ(running.load(), 3);
    EXPECT_EQ(queue.operationCount(), 12);
    release = true;
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(finished.load(), 12);
    EXPECT_EQ(maxRunning.load(), 3);
}

TEST(OperationQueue, HigherPriorityStartsFirstAndSuspensionHolds)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    queue.setSuspended(true);
    std::vector<QString> order; // one worker at a time: no lock needed
    auto add = [&](const char* name, QueuePriority priority) {
        auto op = Operation::blockOperation([&order, name] { order.push_back(QString::fromLatin1(name)); });
        op->setQueuePriority(priority);
        queue.addOperation(op);
    };
    add("low", QueuePriority::Low);
    add("normal1", QueuePriority::Normal);
    add("high", QueuePriority::High);
    add("normal2", QueuePriority::Normal);
    EXPECT_EQ(queue.workerCount(), 0); // none started, so none can run an operation later
    EXPECT_TRUE(order.empty());
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<QString>{"high", "normal1", "normal2", "low"}));
}

TEST(OperationQueue, MainThreadWaitServesWorkersWaitingForTheMainThread)
{
    // Operations that hand results to the main thread and wait must not deadlock against a main
    // thread that waits for them: not in an explicit wait, not in the destructor.
    std::vector<int> applied;
    {
        OperationQueue queue;
        queue.setMaxConcurrentOperationCount(2);
        for (int i = 0; i < 6; ++i)
            queue.addOperation([&applied, i] { MainQueue::postAndWait([&applied, i] { applied.push_back(i); }); });
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(applied.size(), 6u);

        std::atomic<bool> started{false};
        queue.addOperation([&] {
            started = true;
            MainQueue::postAndWait([&] { applied.push_back(99); });
        });
        waitForFlag(started);
    } // the destructor waits for the running operation
    EXPECT_EQ(applied.back(), 99);
}

TEST(SerialQueue, RunsInOrderAndSyncWaits)
{
    SerialQueue queue(QStringLiteral("serial"));
    std::vector<int> order;
    std::atomic<int> concurrent{0};
    bool overlapped = false;
    for (int i = 0; i < 50; ++i) {
        queue.async([&, i] {
            if (++concurrent > 1) overlapped = true;
            order.push_back(i);
            --concurrent;
        });
    }
    bool nestedRan = false;
    queue.sync([&] {
        order.push_back(50);
        queue.sync([&] { nestedRan = true; }); // from its own work: runs at once
    });
    ASSERT_EQ(order.size(), 51u);
    for (int i = 0; i <= 50; ++i) EXPECT_EQ(order[size_t(i)], i);
    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(nestedRan);
}

TEST(Timer, OneShotRepeatingAndInvalidate)
{
    testsupport::SteppedClock clock;
    int oneShot = 0;
    auto once = Timer::scheduledTimer(0.005, false, [&] { ++oneShot; });
    int repeated = 0;
    Timer::scheduledTimer(0.002, true, [&](Timer& t) {
        if (++repeated == 3) t.invalidate();
    }); // nobody keeps the pointer: the scheduled timer keeps itself
    int never = 0;
    auto invalidated = Timer::scheduledTimer(0.005, false, [&] { ++never; });
    invalidated->invalidate();

    clock.advance(0.003);
    EXPECT_EQ(oneShot, 0);
    EXPECT_EQ(repeated, 1);
    clock.advance(0.0035);
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(repeated, 3);
    clock.advance(1);
    EXPECT_EQ(oneShot, 1);
    EXPECT_FALSE(once->isValid());
    EXPECT_EQ(repeated, 3);
    EXPECT_EQ(never, 0);

    // Scheduled and invalidated from a worker: fires on the main thread, then stops.
    std::atomic<int> fromWorker{0};
    std::atomic<bool> onMain{true};
    std::shared_ptr<Timer> workerTimer;
    std::thread([&] {
        workerTimer = Timer::scheduledTimer(0.002, true, [&] {
            onMain = onMain && MainQueue::isMainThread();
            ++fromWorker;
        });
    }).join();
    clock.advance(0.005); // started on the main thread's next turn, then firing every 2 ms
    EXPECT_EQ(fromWorker.load(), 2);
    std::thread([&] { workerTimer->invalidate(); }).join();
    clock.advance(1);
    EXPECT_EQ(fromWorker.load(), 2);
    EXPECT_TRUE(onMain);
}

TEST(Coalescer, BurstRunsOnceTheDelayAfterTheLastRequest)
{
    testsupport::SteppedClock clock;
    int runs = 0;
    Coalescer coalescer(20.0, [&] { ++runs; });
    // Requests at t = 0 and t = 15: nothing at t = 25 (20 after the first), one run at t = 35.
    coalescer.schedule();
    clock.advance(15);
    coalescer.schedule();
    std::thread([&] { coalescer.schedule(); }).join(); // a request from another thread joins the burst
    clock.advance(10);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(coalescer.isScheduled());
    clock.advance(9.99);
    EXPECT_EQ(runs, 0);
    clock.advance(0.02);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(coalescer.isScheduled());
    clock.advance(100);
    EXPECT_EQ(runs, 1);
}

TEST(Coalescer, CancelDropsAndFlushRunsNowOnce)
{
    testsupport::SteppedClock clock;
    int runs = 0;
    Coalescer coalescer(0.02, [&] { ++runs; });
    coalescer.schedule();
    coalescer.cancel();
    EXPECT_FALSE(coalescer.flush());
    clock.advance(1);
    EXPECT_EQ(runs, 0);

    coalescer.schedule();
    EXPECT_TRUE(coalescer.flush()); // runs now, and not again later
    EXPECT_EQ(runs, 1);
    clock.advance(1);
    EXPECT_EQ(runs, 1);

    // A coalescer destroyed with a run pending never runs it.
    {
        Coalescer shortLived(0.02, [&] { ++runs; });
        shortLived.schedule();
    }
    clock.advance(1);
    EXPECT_EQ(runs, 1);
}

TEST(CallOnce, ConcurrentCallersRunItOnce)
{
    OnceFlag flag;
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { callOnce(flag, [&] { ++calls; }); });
    for (auto& t : threads) t.join();
    callOnce(flag, [&] { ++calls; });
    EXPECT_EQ(calls.load(), 1);
}
