#pragma once

#include <functional>
#include <mutex>
#include <optional>

// Spaces requests to one service: each pace() call returns no earlier than the interval after the
// previous call began. Calls are served one at a time under a mutex, the waiting one included, so
// two threads calling together return an interval apart. The clock (seconds, monotonic) and the
// sleep are injected, so tests step time instead of waiting; by default the steady clock and a
// plain sleep of the calling thread (never a spin).
//
// Thread-safe. A process-wide one serves Garmin Connect (garminConnect()).
class BRRequestPacer {
public:
    using Clock = std::function<double()>;
    using Sleep = std::function<void(double seconds)>;

    explicit BRRequestPacer(double interval);
    static BRRequestPacer& garminConnect();

    void pace();
    // Replaces the clock and the sleep (empty: the defaults) and forgets the previous call.
    void setClockAndSleep(Clock clock, Sleep sleep);

private:
    const double m_interval;
    std::mutex m_mutex;
    Clock m_clock;
    Sleep m_sleep;
    std::optional<double> m_previous; // when the previous call began
};
