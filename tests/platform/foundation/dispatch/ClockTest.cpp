#include "platform/foundation/dispatch/Clock.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/Timer.h"
#include "platform/foundation/values/Date.h"

#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <vector>

using namespace platform;
using testsupport::SteppedClock;

TEST(SteppedClockTest, RepeatingTimerFiresOncePerPeriodAndOnlyWhenAdvanced)
{
    double reached = 0.0;
    {
        SteppedClock clock;
        std::vector<double> firedAt;
        auto timer = Timer::scheduledTimer(0.1, true, [&] { firedAt.push_back(clock.elapsed()); });
        SteppedClock::runQueuedWork();
        EXPECT_TRUE(firedAt.empty());

        clock.advance(1.0);
        ASSERT_EQ(firedAt.size(), 10u);
        for (size_t i = 0; i < firedAt.size(); ++i) EXPECT_NEAR(firedAt[i], 0.1 * double(i + 1), 1e-9) << i;
        EXPECT_NEAR(clock.elapsed(), 1.0, 1e-12);

        timer->invalidate();
        clock.advance(1.0);
        EXPECT_EQ(firedAt.size(), 10u);
        reached = Clock::now();
    }
    // Back on real time, the clock goes on from the virtual time reached.
    EXPECT_GE(Clock::now(), reached);
}

TEST(SteppedClockTest, DelayedCallsRunInDueOrderWithTheirPostedWorkAndCancelledOnesNever)
{
    SteppedClock clock;
    std::vector<QString> order;
    auto log = [&](const char* what) { return [&order, what] { order.push_back(QString::fromLatin1(what)); }; };
    MainQueue::after(0.2, [&] {
        order.push_back(QStringLiteral("a"));
        MainQueue::post(log("posted by a"));
    });
    CancellationToken cancelled = MainQueue::after(0.1, log("cancelled"));
    MainQueue::after(0.1, log("b"));
    MainQueue::after(0.2, log("c"));
    Timer::scheduledTimer(0.15, false, log("one-shot timer"));
    Clock::CallId dropped = Clock::callAfter(0.05, log("dropped"));
    cancelled.cancel();
    Clock::cancel(dropped);

    clock.advance(0.1999);
    EXPECT_EQ(order, (std::vector<QString>{"b", "one-shot timer"}));
    // Due at 0.2 in sums that differ in the last bit, and still due.
    clock.advance(0.0001);
    EXPECT_EQ(order, (std::vector<QString>{"b", "one-shot timer", "a", "posted by a", "c"}));
    clock.advance(10.0);
    EXPECT_EQ(order.size(), 5u);
}

// On real time the clock's calls run from whichever loop the main thread is in: a modal loop (a
// menu, a dialog) keeps the interface's timers and animations going. A call due at once shows it
// without waiting for time to pass.
TEST(ClockTest, DueCallsRunInsideANestedEventLoop)
{
    QEventLoop nested;
    bool ranInside = false;
    QTimer::singleShot(0, &nested, [&] {
        Clock::callAfter(0, [&] {
            ranInside = true;
            nested.quit();
        });
    });
    QTimer::singleShot(testsupport::workDeadlineMs(), &nested, &QEventLoop::quit); // ends a hang with a failure
    nested.exec();
    EXPECT_TRUE(ranInside);
}

// The code under test reads the date from the test program's wall clock: noon of one day in the
// tests' time zone when the program started, moving only as a stepped clock advances; a test may
// stand it at a moment of its own, and the program's comes back when that ends.
TEST(SteppedClockTest, TheWallClockStartsAtNoonMovesWithTheSteppedClockAndAStandInEnds)
{
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(qint64(testsupport::WallClock::kStart.timeIntervalSince1970())).time(),
              QTime(12, 0));
    const double sinceStart = Date::now().timeIntervalSinceDate(testsupport::WallClock::kStart);
    EXPECT_GE(sinceStart, 0.0);
    EXPECT_LT(sinceStart, 3600.0) << "the program's wall clock did not start at the tests' noon";

    SteppedClock clock;
    const Date before = Date::now();
    EXPECT_EQ(Date::now(), before);
    clock.advance(90.0);
    EXPECT_NEAR(Date::now().timeIntervalSinceDate(before), 90.0, 1e-6);
    {
        const Date lateEvening = testsupport::WallClock::kStart.dateByAddingTimeInterval(12 * 3600.0 - 1.0);
        const testsupport::WallClock standIn(lateEvening);
        EXPECT_EQ(Date::now(), lateEvening);
        EXPECT_EQ(testsupport::WallClock::now(), lateEvening);
        clock.advance(2.0);
        EXPECT_NEAR(Date::now().timeIntervalSinceDate(lateEvening), 2.0, 1e-6);
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(qint64(Date::now().timeIntervalSince1970())).time(), QTime(0, 0, 1));
    }
    EXPECT_NEAR(Date::now().timeIntervalSinceDate(before), 92.0, 1e-6);
}
