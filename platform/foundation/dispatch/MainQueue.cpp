#include "platform/foundation/dispatch/MainQueue.h"

#include "platform/foundation/dispatch/Clock.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/MainThread.h"

#include <QCoreApplication>
#include <memory>
#include <utility>
#include <vector>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform {

namespace {

// Work of a postAndWait caller, owned by the waiting caller's stack frame.
struct MainSyncJob {
    const std::function<void()>* fn = nullptr;
    bool done = false;
};

// Shared by every thread that blocks: workers waiting in postAndWait, and the main thread waiting
// for workers. One mutex and condition so that the main thread can wait for "done or a job".
struct MainWaiter {
    std::mutex mutex;
    std::condition_variable condition;
    std::deque<MainSyncJob*> jobs;
    uint64_t generation = 0;
};

MainWaiter& mainWaiter()
{
    // Never destroyed: workers may still use it while the process exits.
    static auto* waiter = new MainWaiter;
    return *waiter;
}

// Work posted and not yet run, so that a test can run the queue until it is empty.
std::atomic<int64_t> postedWork{0};

// Runs the queued postAndWait jobs. Main thread only; called with the lock held.
void runMainSyncJobs(std::unique_lock<std::mutex>& lock)
{
    MainWaiter& w = mainWaiter();
    while (!w.jobs.empty()) {
        MainSyncJob* job = w.jobs.front();
        w.jobs.pop_front();
        lock.unlock();
        (*job->fn)();
        lock.lock();
        job->done = true;
        w.condition.notify_all();
    }
}

} // namespace

bool MainQueue::isMainThread()
{
    return platform::isMainThread();
}

namespace {

// Work handed to post(). Work that never ran because the application object went away first is
// dropped with the application's pending events, inside the application's own clean-up, which
// holds the lock of its event lists: destroying what the work holds there (a window controller and
// its widgets, whose destructors remove their own pending events) would wait on that lock for
// ever. So work that did not run is left to the end of the process instead of being destroyed:
// kept in a list that is never destroyed, so that it stays reachable (and a leak checker does not
// take it for lost memory).
void keepToTheEndOfTheProcess(std::function<void()>* fn)
{
    static auto* mutex = new std::mutex;
    static auto* kept = new std::vector<std::unique_ptr<std::function<void()>>>;
    std::lock_guard lock(*mutex);
    kept->emplace_back(fn);
}

class PostedWork {
public:
    explicit PostedWork(std::function<void()> fn) : m_fn(new std::function<void()>(std::move(fn))) {}
    PostedWork(const PostedWork&) = delete;
    PostedWork& operator=(const PostedWork&) = delete;
    ~PostedWork()
    {
        if (m_fn && QCoreApplication::closingDown()) {
            keepToTheEndOfTheProcess(m_fn); // the application is going: left, not destroyed
            return;
        }
        delete m_fn;
    }
    void run()
    {
        std::unique_ptr<std::function<void()>> fn(std::exchange(m_fn, nullptr));
        if (fn && *fn) (*fn)();
    }

private:
    std::function<void()>* m_fn;
};

} // namespace

void MainQueue::post(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // Once the application object has gone (the program quits and what its last events held
        // lets go, a document's timers among it) nothing can run the work any more, and dropping it
        // is the normal end. Only work posted before there was an application object is a fault.
        if (QCoreApplication::closingDown()) return;
        static std::atomic<bool> logged{false};
        if (!logged.exchange(true)) BR_LOG("MainQueue: no application object; posted work is dropped");
        return;
    }
    postedWork.fetch_add(1, std::memory_order_acq_rel);
    auto work = std::make_shared<PostedWork>(std::move(fn));
    QMetaObject::invokeMethod(
        app,
        [work] {
            postedWork.fetch_sub(1, std::memory_order_acq_rel);
            work->run();
        },
        Qt::QueuedConnection);
}

bool MainQueue::hasPostedWork() { return postedWork.load(std::memory_order_acquire) > 0; }

void MainQueue::postAndWait(const std::function<void()>& fn)
{
    if (isMainThread()) {
        fn();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        BR_LOG("MainQueue: no application object; running waited-for work on the calling thread");
        fn();
        return;
    }
    MainWaiter& w = mainWaiter();
    MainSyncJob job;
    job.fn = &fn;
    std::unique_lock lock(w.mutex);
    w.jobs.push_back(&job);
    ++w.generation;
    w.condition.notify_all(); // a main thread blocked in waitOnMainThread runs it at once
    lock.unlock();
    QMetaObject::invokeMethod(
        app,
        [] {
            std::unique_lock mainLock(mainWaiter().mutex);
            runMainSyncJobs(mainLock);
        },
        Qt::QueuedConnection);
    lock.lock();
    w.condition.wait(lock, [&] { return job.done; });
}

CancellationToken MainQueue::after(double delaySeconds, std::function<void()> fn)
{
    auto flag = std::make_shared<std::atomic<bool>>(false);
    Clock::callAfter(delaySeconds, [flag, fn = std::move(fn)] {
        if (!flag->load(std::memory_order_acquire)) fn();
    });
    return CancellationToken(flag);
}

void MainQueue::waitOnMainThread(const std::function<bool()>& done)
{
    const bool onMain = isMainThread();
    MainWaiter& w = mainWaiter();
    std::unique_lock lock(w.mutex);
    for (;;) {
        if (onMain) runMainSyncJobs(lock);
        const uint64_t generation = w.generation;
        // done() takes the caller's own locks: never call it with ours held.
        lock.unlock();
        const bool finished = done();
        lock.lock();
        if (finished) return;
        w.condition.wait(lock, [&] { return w.generation != generation || (onMain && !w.jobs.empty()); });
    }
}

void MainQueue::wakeMainThreadWaiter()
{
    MainWaiter& w = mainWaiter();
    std::lock_guard lock(w.mutex);
    ++w.generation;
    w.condition.notify_all();
}

} // namespace platform
