#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace testsupport {
class SteppedClock;
}

namespace platform {

// Cancels a delayed piece of work. Copies share the same request. A default token refers to nothing.
// Cancelling on the main thread guarantees the work does not run; from another thread the work may
// already be running when cancel() returns.
class CancellationToken {
public:
    CancellationToken() = default;
    void cancel() const
    {
        if (m_flag) m_flag->store(true, std::memory_order_release);
    }
    bool isCancelled() const { return m_flag && m_flag->load(std::memory_order_acquire); }
    bool isValid() const { return bool(m_flag); }

private:
    friend class MainQueue;
    explicit CancellationToken(std::shared_ptr<std::atomic<bool>> flag) : m_flag(std::move(flag)) {}
    std::shared_ptr<std::atomic<bool>> m_flag;
};

// The main thread's queue: work handed to the thread that runs the application's event loop
// (the thread of the QCoreApplication instance). Delays are in seconds.
class MainQueue {
public:
    // Runs fn on a later turn of the main loop. Callable from any thread; order of posts is kept.
    // Without an application object the work is dropped: silently once it has gone (the program
    // quits), with one log line when it was never made.
    static void post(std::function<void()> fn);
    // Runs fn on the main thread and returns once it has run. On the main thread it runs inline.
    // A main thread blocked in one of the queue waits (OperationQueue, SerialQueue) still serves
    // these calls, so a worker waiting here cannot deadlock against it.
    static void postAndWait(const std::function<void()>& fn);
    // Runs fn on the main thread after the delay (on platform::Clock) unless the returned token was
    // cancelled first.
    static CancellationToken after(double delaySeconds, std::function<void()> fn);
    // The same as platform::isMainThread() (MainThread.h).
    static bool isMainThread();

    // For the blocking waits of the dispatch classes: on the main thread, waits until done() holds
    // while running the work of postAndWait callers; wake() must be called whenever done() may
    // have become true. Not for general use.
    static void waitOnMainThread(const std::function<bool()>& done);
    static void wakeMainThreadWaiter();

private:
    friend class ::testsupport::SteppedClock;
    // Whether work handed to post() has not run yet.
    static bool hasPostedWork();
};

} // namespace platform
