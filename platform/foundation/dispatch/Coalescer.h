#pragma once

#include <functional>
#include <memory>

namespace platform {

// "Perform after a delay, cancelling the previous request": every schedule() restarts the wait,
// so a burst of requests runs the action once, the delay after the last one (on platform::Clock).
// The action runs on the main thread. Thread-safe; destroying the coalescer cancels a pending run.
class Coalescer {
public:
    Coalescer(double delaySeconds, std::function<void()> action);
    ~Coalescer();
    Coalescer(const Coalescer&) = delete;
    Coalescer& operator=(const Coalescer&) = delete;

    void schedule();
    // Drops a pending run.
    void cancel();
    // Runs a pending run now on the calling thread; returns whether one was pending.
    bool flush();
    bool isScheduled() const;
    double delay() const { return m_delay; }

private:
    struct State;
    double m_delay;
    std::shared_ptr<State> m_state;
};

} // namespace platform
