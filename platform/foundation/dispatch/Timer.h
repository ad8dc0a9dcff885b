#pragma once

#include "platform/foundation/dispatch/Clock.h"

#include <atomic>
#include <functional>
#include <memory>

namespace platform {

// A timer that fires on the main thread, once or repeatedly, on platform::Clock. Like a run-loop
// timer, a scheduled timer keeps itself alive until it is invalidated (a one-shot timer invalidates
// itself after firing), so a caller need not keep the returned pointer. Intervals are in seconds.
// A repeating timer keeps to its period from its start: the n-th firing is due n intervals after
// it, and periods a busy main thread missed are skipped rather than fired in a burst.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    // Schedules a timer; callable from any thread (the timer starts on the main thread).
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Callback callback);
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, std::function<void()> callback);

    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Stops the timer for good; it never fires again. Callable from any thread and from the
    // timer's own callback. On the main thread it takes effect at once.
    void invalidate();
    bool isValid() const { return m_valid.load(std::memory_order_acquire); }
    // Runs the callback now (main thread); a one-shot timer is invalidated by it, a repeating one
    // keeps its schedule.
    void fire();
    double timeInterval() const { return m_interval; }
    bool repeats() const { return m_repeats; }

private:
    struct Private {};

public:
    Timer(Private, double interval, bool repeats, Callback callback);

private:
    void start();
    void scheduleNext();
    void stopOnMainThread();

    double m_interval;
    bool m_repeats;
    Callback m_callback;
    std::atomic<bool> m_valid{true};
    bool m_firing = false;              // main thread only
    double m_startTime = 0.0;           // main thread only
    uint64_t m_periods = 0;             // main thread only: the firings scheduled so far
    Clock::CallId m_call = 0;           // main thread only
    std::shared_ptr<Timer> m_selfRetain; // main thread only: what the run loop holds
};

} // namespace platform
