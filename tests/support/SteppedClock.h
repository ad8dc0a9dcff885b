#pragma once

#include "platform/foundation/values/Date.h"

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

// The wall clock of a test program (platform::Date::now()): while one lives, it starts at a moment
// of the test's choosing, whatever the machine's date and time of day, and runs at the pace of the
// interface clock (platform::Clock), so under a SteppedClock it moves only as that advances. The
// test entry point makes one for the whole program at kStart; a test that needs another moment
// makes its own, which stands in for the one before until it ends. Main thread only to make and
// end; now() may be read from any thread.
class WallClock {
public:
    // Wednesday 17 June 2026, 12:00 in the tests' time zone (Europe/Berlin, set by the entry
    // point): the middle of a day, a week and a year, far from a change of the clocks, so that no
    // test that does not step past it meets a day's end.
    static constexpr platform::Date kStart = platform::Date(803383200.0);

    explicit WallClock(platform::Date start = kStart);
    ~WallClock();
    WallClock(const WallClock&) = delete;
    WallClock& operator=(const WallClock&) = delete;

    // The wall clock's reading: what platform::Date::now() gives the code under test.
    static platform::Date now();

private:
    // The wall clock this one stands in for, put back when it ends.
    const WallClock* m_previous = nullptr;
    platform::Date m_previousStart;
    double m_previousClockAtStart = 0.0;
};

} // namespace testsupport
