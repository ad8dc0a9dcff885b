/*
 * Drives the program's interface clock and wall clock by hand for tests. Advancing alternates
 * between draining the main queue and firing the next due call, until nothing is due before the
 * target time. The wall clock adds the interface clock's progress to a chosen start, kept in
 * statics under one mutex because other threads read it.
 */
#include "support/SteppedClock.h"

#include "platform/foundation/dispatch/Clock.h"
#include "platform/foundation/dispatch/MainQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <mutex>

namespace testsupport {

namespace {
// Bounds on work that keeps rescheduling itself, so that such a fault fails the test instead of
// hanging it.
constexpr int kMaxQueueRounds = 100000;
constexpr int kMaxCallsPerAdvance = 10000000;
} // namespace

SteppedClock::SteppedClock()
{
    if (platform::Clock::isStepping()) ADD_FAILURE() << "a SteppedClock is already in use";
    platform::Clock::beginStepping();
    m_start = platform::Clock::now();
}

SteppedClock::~SteppedClock() { platform::Clock::endStepping(); }

void SteppedClock::advance(double seconds)
{
    runQueuedWork();
    // Fixed before the loop, so calls scheduled meanwhile count against it: with advance(1.0), a
    // call repeating every 0.4 runs at 0.4 and 0.8, and 1.2 waits.
    const double target = platform::Clock::now() + seconds;
    int calls = 0;
    while (platform::Clock::runNextDueCall(target)) {
        runQueuedWork();
        if (++calls == kMaxCallsPerAdvance) {
            ADD_FAILURE() << "calls keep falling due; advance stopped";
            break;
        }
    }
    // Covers the stretch after the last due call, or the whole step when none was due.
    platform::Clock::setSteppedTime(target);
}

double SteppedClock::elapsed() const { return platform::Clock::now() - m_start; }

void SteppedClock::runQueuedWork()
{
    for (int round = 0; platform::MainQueue::hasPostedWork(); ++round) {
        if (round == kMaxQueueRounds) {
            ADD_FAILURE() << "main-queue work keeps posting more work";
            return;
        }
        QCoreApplication::sendPostedEvents(nullptr, 0);
    }
}

namespace {
// The standing wall clock, read from any thread: its start and the interface clock's reading then.
std::mutex s_wallClockMutex;
const WallClock* s_wallClock = nullptr;
platform::Date s_wallStart;
double s_wallClockAtStart = 0.0;
} // namespace

WallClock::WallClock(platform::Date start)
{
    const std::lock_guard lock(s_wallClockMutex);
    // Saving the outer clock's state here makes nesting work, provided clocks end in reverse order
    // of their making.
    m_previous = s_wallClock;
    m_previousStart = s_wallStart;
    m_previousClockAtStart = s_wallClockAtStart;
    s_wallClock = this;
    s_wallStart = start;
    s_wallClockAtStart = platform::Clock::now();
    platform::Date::setNowSource(&WallClock::now);
}

WallClock::~WallClock()
{
    const std::lock_guard lock(s_wallClockMutex);
    s_wallClock = m_previous;
    s_wallStart = m_previousStart;
    s_wallClockAtStart = m_previousClockAtStart;
    // An inner clock leaves the source installed, since now() then serves the outer one again.
    if (!m_previous) platform::Date::setNowSource(nullptr);
}

platform::Date WallClock::now()
{
    const std::lock_guard lock(s_wallClockMutex);
    return s_wallStart.dateByAddingTimeInterval(platform::Clock::now() - s_wallClockAtStart);
}

} // namespace testsupport
