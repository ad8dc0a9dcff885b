#include "BRFramework/calendar/BRCalendarController.h"
#include "CalendarControllerTestSupport.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace calendartest;
using platform::EventPhase;
using platform::InputEventType;
using platform::Point;

namespace {

// Five week units of 600 x 179 over a 600 x 900 frame, June 7 to July 5, 2026 top to bottom, on
// the stepped clock.
struct BRCalendarScrollingTest : testing::Test {
    testsupport::SteppedClock clock;
    CalendarRig rig;

    void SetUp() override { rig.show(day(2026, 6, 10)); }
    double topOfUnit(const QString& date) const
    {
        for (const auto& unit : rig.calendar->units())
            if (CalendarRig::isoDay(unit->referenceDate()) == date) return unit->frame().maxY();
        return -1;
    }
    // Seconds until an animated scroll (a snap) starts, stepping a millisecond at a time; -1 when
    // none starts within the limit.
    double secondsUntilSnap(double limit = 0.5)
    {
        for (double t = 0; t <= limit; t += 0.001) {
            if (rig.calendar->isScrollInProgress()) return t;
            clock.advance(0.001);
        }
        return -1;
    }
};

} // namespace

TEST_F(BRCalendarScrollingTest, ADragEventMovesTheUnitsByAtMostOneUnitHeight)
{
    ASSERT_EQ(rig.unitDates(), QStringList({"2026-06-07", "2026-06-14", "2026-06-21", "2026-06-28", "2026-07-05"}));
    ASSERT_EQ(topOfUnit("2026-06-14"), 720);
    rig.calendar->addToScrollOffset(500);
    EXPECT_EQ(rig.calendar->dragScrollOffset(), 179);
    EXPECT_EQ(topOfUnit("2026-06-14"), 899);
    // The week that left the top is set aside; the week that came in at the bottom was made.
    EXPECT_EQ(rig.unitDates(), QStringList({"2026-06-14", "2026-06-21", "2026-06-28", "2026-07-05", "2026-07-12"}));
    rig.calendar->addToScrollOffset(-500);
    EXPECT_EQ(rig.unitDates().front(), "2026-06-07");
    EXPECT_EQ(topOfUnit("2026-06-07"), 900);
}

TEST_F(BRCalendarScrollingTest, ReleasingADragSnapsTheTopUnitBackOrOnToTheNext)
{
    struct Case {
        double hidden; // fraction of the top unit dragged out of the frame
        const char* top;
    } const cases[] = {{0.4, "2026-06-07"}, {0.6, "2026-06-14"}};
    for (const Case& c : cases) {
        rig.show(day(2026, 6, 10));
        const Point start = rig.emptyPointOfDay(day(2026, 6, 10));
        rig.calendar->handleEvent(mouseEvent(InputEventType::MouseDown, start));
        rig.calendar->handleEvent(mouseEvent(InputEventType::MouseDragged, start));
        rig.calendar->handleEvent(
            mouseEvent(InputEventType::MouseDragged, {start.x, start.y + std::round(c.hidden * 179)}));
        EXPECT_TRUE(rig.calendar->isDraggingUnits());
        rig.calendar->handleEvent(mouseEvent(InputEventType::MouseUp, {start.x, start.y + std::round(c.hidden * 179)}));
        EXPECT_TRUE(rig.calendar->isScrollInProgress()) << c.hidden;
        clock.advance(BRCalendarController::kSnapDuration);
        EXPECT_FALSE(rig.calendar->isScrollInProgress());
        EXPECT_EQ(rig.unitDates().front(), c.top) << c.hidden;
        EXPECT_EQ(topOfUnit(c.top), 900) << c.hidden;
        EXPECT_EQ(CalendarRig::isoDay(*rig.calendar->referenceDate()), c.top);
    }
}

TEST_F(BRCalendarScrollingTest, ShowingADateInsideTheUnitsOnlyCompletes)
{
    bool completed = false;
    rig.calendar->scrollToDate(day(2026, 6, 30), [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_FALSE(rig.calendar->isScrollInProgress());

    // A date beyond scrolls, and completes when the units stand.
    completed = false;
    rig.calendar->scrollToDate(day(2026, 7, 15), [&] { completed = true; });
    EXPECT_TRUE(rig.calendar->isScrollInProgress());
    EXPECT_FALSE(completed);
    clock.advance(0.25);
    EXPECT_TRUE(completed);
    EXPECT_EQ(rig.unitDates().back(), "2026-07-12");
}

TEST_F(BRCalendarScrollingTest, TrackpadGesturesSnapAfterTheirEnd)
{
    const auto changed = [](double dy) { return scrollEvent(dy, EventPhase::Changed, EventPhase::None); };
    // Ended without momentum: 0.1 s after the end.
    rig.calendar->handleEvent(scrollEvent(-10, EventPhase::Began, EventPhase::None));
    rig.calendar->handleEvent(changed(-10));
    rig.calendar->handleEvent(scrollEvent(0, EventPhase::Ended, EventPhase::None));
    EXPECT_NEAR(secondsUntilSnap(), BRCalendarController::kSnapDelay, 0.0015);
    clock.advance(0.3);
    EXPECT_EQ(topOfUnit("2026-06-07"), 900) << "20 points slid back";

    // Momentum within the look-ahead holds the snap until the momentum ends.
    rig.calendar->handleEvent(scrollEvent(-10, EventPhase::Began, EventPhase::None));
    rig.calendar->handleEvent(scrollEvent(0, EventPhase::Ended, EventPhase::None));
    clock.advance(0.01);
    rig.calendar->handleEvent(scrollEvent(-5, EventPhase::None, EventPhase::Changed));
    EXPECT_EQ(secondsUntilSnap(0.3), -1);
    rig.calendar->handleEvent(scrollEvent(0, EventPhase::None, EventPhase::Ended));
    EXPECT_TRUE(rig.calendar->isScrollInProgress());
    clock.advance(0.3);
    EXPECT_EQ(topOfUnit("2026-06-07"), 900);

    // No phases at all (X11): 0.1 s after the last event.
    rig.calendar->handleEvent(scrollEvent(-10, EventPhase::None, EventPhase::None));
    clock.advance(0.05);
    rig.calendar->handleEvent(scrollEvent(-10, EventPhase::None, EventPhase::None));
    EXPECT_NEAR(secondsUntilSnap(), BRCalendarController::kSnapDelay, 0.0015);
    clock.advance(0.3);
    EXPECT_EQ(topOfUnit("2026-06-07"), 900);
}

TEST_F(BRCalendarScrollingTest, DuringAnAnimatedScrollKeysAreConsumedAndAnotherScrollIsRefused)
{
    BeepCounter beeps;
    const auto item = rig.makeItem(day(2026, 6, 10));
    const auto next = rig.makeItem(day(2026, 6, 17));
    rig.setItems({item, next});
    rig.select({item});
    // A wheel notch away from the user: one row up.
    rig.calendar->handleEvent(scrollEvent(1, EventPhase::None, EventPhase::None, false));
    ASSERT_TRUE(rig.calendar->isScrollInProgress());
    EXPECT_FALSE(rig.calendar->scrollWithDirection(1, 1));
    const QString down(QChar(platform::FunctionKey::DownArrow));
    EXPECT_TRUE(rig.calendar->handleEvent(keyEvent(down)));
    EXPECT_EQ(rig.selected(), std::vector<platform::ObjectPtr>{item});
    EXPECT_EQ(beeps.beeps, 0);
    clock.advance(0.25);
    EXPECT_EQ(rig.unitDates().front(), "2026-05-31");
    EXPECT_TRUE(rig.calendar->handleEvent(keyEvent(down)));
    EXPECT_EQ(rig.selected(), std::vector<platform::ObjectPtr>{next});
}
