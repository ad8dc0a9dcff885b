#pragma once

#include <cstdint>
#include <functional>

namespace testsupport {
class SteppedClock;
}

namespace platform {

// The one clock of the interface's time. Timers, delayed main-queue work, coalesced actions, layer
// animations and frame animations read their time here and wait through the calls it schedules,
// so that tests can put all of them on virtual time at once (tests/support/SteppedClock.h).
//
// In a running program the clock is monotonic real time in seconds and its calls are driven by
// the Qt event loop of the main thread. Only the test fixture can step it.
class Clock {
public:
    // Names a scheduled call; 0 names none.
    using CallId = uint64_t;

    // Seconds on a monotonic clock; never goes backwards. Any thread.
    static double now();

    // Runs fn on the main thread once now() has reached `time`: never earlier, and calls due at
    // the same time in the order they were scheduled. A call scheduled while due calls run waits
    // for a later turn of the loop even when it is already due. Main thread only.
    static CallId callAt(double time, std::function<void()> fn);
    // callAt(now() + delay); a delay that is negative or not finite counts as zero.
    static CallId callAfter(double delaySeconds, std::function<void()> fn);
    // Drops a call that has not run; an id that ran, was cancelled or is 0 is ignored. Any thread;
    // on the main thread the call is guaranteed not to run.
    static void cancel(CallId id);

private:
    friend class ::testsupport::SteppedClock;

    // Puts the clock on virtual time starting at the current now(): from here on only
    // runNextDueCall and setSteppedTime move it, and nothing fires by itself.
    static void beginStepping();
    // Back to real time, continuing from the virtual time reached (now() stays monotonic).
    static void endStepping();
    static bool isStepping();
    // Runs the earliest call due at or before `until` (within a nanosecond), first moving the
    // virtual time to its due time; false when none is due.
    static bool runNextDueCall(double until);
    // Moves the virtual time forward to `time` (never backwards).
    static void setSteppedTime(double time);
};

} // namespace platform
