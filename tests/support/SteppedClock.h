#pragma once

namespace testsupport {

// Puts the main thread on virtual time while it lives: platform::Clock stands still and nothing
// scheduled on it fires by itself. advance() moves the time forward, firing every due timer,
// delayed main-queue call, coalesced action and animation frame in due order (calls due at the
// same time in the order they were scheduled), with the time standing at each call's due time
// while it runs, and running the work posted to the main queue before the first and after each.
// So a chain of animations, each started by the completion of the one before, ends at exactly the
// sum of their durations.
//
// Time starts at the clock's current reading; on destruction the clock returns to real time,
// continuing from the time reached. Main thread only; one at a time.
class SteppedClock {
public:
    SteppedClock();
    ~SteppedClock();
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;

    // Moves the time forward by `seconds` (see above); ends with the time `seconds` later.
    void advance(double seconds);
    // Seconds advanced since this clock was made.
    double elapsed() const;

    // Runs the work posted to the main queue (MainQueue::post, and so the layers' implicit
    // commits) until none is left, including work posted by that work. Needs no SteppedClock: for
    // any test that wants the queued main-queue work done now.
    static void runQueuedWork();

private:
    double m_start;
};

} // namespace testsupport
