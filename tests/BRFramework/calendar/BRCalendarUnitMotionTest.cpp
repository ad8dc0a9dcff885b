/*
 * Exercises what a week unit does as time passes: the delayed day tab, its press states, the flash
 * of a day and the fading around a day marker. SetUp makes and draws the unit, then the tests
 * trigger an effect and step the clock to chosen moments. Layers are read in two ways: directly
 * for the value that was set, and through presentation() for the value an animation shows at that
 * moment.
 */
#include "BRFramework/calendar/BRCalendarDayMarker.h"
#include "BRFramework/calendar/BRCalendarUnitController.h"
#include "CalendarTestSupport.h"
#include "platform/layers/Transaction.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace calendartest;
using platform::Point;
using platform::Rect;

namespace {

// A drawn week unit of June 1-7, 2014 on the stepped clock.
struct BRCalendarUnitMotionTest : testing::Test {
    PinnedEnvironment pinned;
    testsupport::SteppedClock clock;
    Host host;
    std::shared_ptr<BRCalendarPreferences> preferences = std::make_shared<BRCalendarPreferences>();
    platform::LayerPtr parent = platform::Layer::layer();
    // Declared last, so it is destroyed first, while the host, the parent layer and the clock it
    // works with still exist.
    BRCalendarUnitControllerPtr unit;

    void SetUp() override
    {
        unit = std::make_shared<BRCalendarUnitController>(&host, formatters(), preferences, parent.get(),
                                                          day(2014, 6, 1, 0), BRCalendarDisplayModeWeek,
                                                          Rect(0, 0, 216, 135));
        unit->setTextMeasurer(&fixedMeasure);
        unit->updateContent();
        // The tests take their points from the tab bounds of drawn days, so the days are drawn
        // once up front.
        for (const auto& dayLayer : unit->dayLayers()) drawLayer(*unit, *dayLayer);
        // Ends the setup's layer changes here, apart from those a test makes.
        platform::Transaction::flush();
    }
    BRCalendarDayLayer& dayAt(size_t index) { return *unit->dayLayers()[index]; }
    static Point insideTab(const BRCalendarDayLayer& d) { return {d.highlightBounds().midX(), d.highlightBounds().midY()}; }
    // Near the bottom left corner of a day 30 wide and 100 high, far from the tab at its top.
    static Point outsideTab(const BRCalendarDayLayer&) { return {2, 2}; }
};

} // namespace

TEST_F(BRCalendarUnitMotionTest, TheTabShowsASecondAfterEnteringADayAndGoesAtOnceOnLeaving)
{
    BRCalendarDayLayer& monday = dayAt(1);
    ASSERT_FALSE(monday.highlightBounds().isEmpty());
    // The delay is one second: nothing at 0.99, shown when the next hundredth completes it. The
    // pointer is outside the tab, hence Shown and not Hovered.
    unit->setActionHighlightAtPoint(outsideTab(monday), monday);
    clock.advance(0.99);
    EXPECT_EQ(monday.highlightState(), BRCalendarHighlightNone);
    clock.advance(0.01);
    EXPECT_EQ(monday.highlightState(), BRCalendarHighlightShown);
    EXPECT_EQ(unit->actionHighlight(), &monday);
    unit->removeActionHighlight(); // the pointer left the unit
    EXPECT_EQ(monday.highlightState(), BRCalendarHighlightNone);

    // Moving on to another day before the second is up cancels the first; entering over the tab
    // shows it hovered.
    BRCalendarDayLayer& tuesday = dayAt(2);
    unit->setActionHighlightAtPoint(outsideTab(monday), monday);
    clock.advance(0.5);
    // Tuesday is entered at 0.5. At 1.1 Monday's second would be over, but Tuesday has waited just
    // 0.6; its tab appears at 1.5.
    unit->setActionHighlightAtPoint(insideTab(tuesday), tuesday);
    clock.advance(0.6);
    EXPECT_EQ(monday.highlightState(), BRCalendarHighlightNone);
    EXPECT_EQ(tuesday.highlightState(), BRCalendarHighlightNone);
    clock.advance(0.4);
    EXPECT_EQ(tuesday.highlightState(), BRCalendarHighlightHovered);
    // Within a day whose tab is already up, the state follows the pointer at once; the clock is
    // not stepped here.
    unit->respondToMouseMove(outsideTab(tuesday), tuesday);
    EXPECT_EQ(tuesday.highlightState(), BRCalendarHighlightShown);

    // Without day highlight nothing shows.
    unit->removeActionHighlight();
    preferences->setSupportsDayHighlight(false);
    unit->setActionHighlightAtPoint(insideTab(monday), monday);
    // Half a second past the delay, so a tab that was merely late would be caught.
    clock.advance(1.5);
    EXPECT_EQ(monday.highlightState(), BRCalendarHighlightNone);
}

TEST_F(BRCalendarUnitMotionTest, PressAndReleaseInsideTheTabGiveStatesThreeAndTwoOutsideOne)
{
    BRCalendarDayLayer& monday = dayAt(1);
    EXPECT_FALSE(unit->respondToClickOrTap(insideTab(monday), monday)); // no tab shown yet
    // Brings the tab up with the pointer outside it, the state the first case starts from.
    unit->setActionHighlightAtPoint(outsideTab(monday), monday);
    clock.advance(1.0);
    struct Case {
        bool pressInside, releaseInside;
        bool pressAnswer;
        int32_t pressedState;
        bool releaseAnswer;
        int32_t releasedState;
    } const cases[] = {
        {true, true, true, BRCalendarHighlightPressed, true, BRCalendarHighlightHovered},
        {true, false, true, BRCalendarHighlightPressed, false, BRCalendarHighlightShown},
        {false, false, false, BRCalendarHighlightShown, false, BRCalendarHighlightShown},
    };
    // The cases run on the same day without a reset, so each starts from the state the one before
    // left: Hovered for the second, Shown for the third. Keep that in mind when reordering them.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pressInside << c.releaseInside);
        EXPECT_EQ(unit->respondToClickOrTap(c.pressInside ? insideTab(monday) : outsideTab(monday), monday), c.pressAnswer);
        EXPECT_EQ(monday.highlightState(), c.pressedState);
        // Answers true when both press and release were inside the tab. Releasing outside gives up
        // the press and falls back to Shown.
        EXPECT_EQ(unit->respondToClickOrTapEnd(c.releaseInside ? insideTab(monday) : outsideTab(monday), monday),
                  c.releaseAnswer);
        EXPECT_EQ(monday.highlightState(), c.releasedState);
    }
    // Another day is not the highlighted one.
    EXPECT_FALSE(unit->respondToClickOrTapEnd(insideTab(dayAt(2)), dayAt(2)));
}

TEST_F(BRCalendarUnitMotionTest, TheFlashSwellsAndShrinksAndEndsAtTheIdentity)
{
    BRCalendarDayLayer& wednesday = dayAt(3);
    // The time of day does not matter: eight in the evening of June 3 flashes the cell of June 3,
    // and its neighbour keeps the identity.
    unit->flashDayForDate(day(2014, 6, 3, 20) /* Tuesday evening */);
    BRCalendarDayLayer& tuesday = dayAt(2);
    EXPECT_TRUE(wednesday.transform().isIdentity());
    // First step: the day grows about its centre (1 + 14/100 for a 30 x 100 day).
    const platform::Transform3D first = tuesday.transform();
    EXPECT_DOUBLE_EQ(first.m11, 1.14);
    // Half of the growth is taken off each axis so that the centre stays put: 30 x 0.14 = 4.2
    // gives -2.1 across, 100 x 0.14 = 14 gives -7 upwards.
    EXPECT_DOUBLE_EQ(first.m41, -0.3 * 14 / 2);
    EXPECT_DOUBLE_EQ(first.m42, -14.0 / 2);
    clock.advance(0.15);
    EXPECT_LT(tuesday.transform().m11, 1.0); // second step shrinks
    // Now at 0.85 s. The presentation is asked because it shows the running animation; the last
    // 0.05 s end it, and then no animation may remain on the layer.
    clock.advance(0.7);
    EXPECT_FALSE(tuesday.presentation().transform().isIdentity()); // the last step runs to 0.9 s
    clock.advance(0.05);
    EXPECT_TRUE(tuesday.presentation().transform().isIdentity());
    EXPECT_TRUE(tuesday.transform().isIdentity());
    EXPECT_FALSE(tuesday.hasAnimations());
}

TEST_F(BRCalendarUnitMotionTest, TheDayMarkerFramesTheDayAndTheOtherDaysFade)
{
    auto marker = std::make_shared<BRCalendarDayMarker>(nullptr);
    const auto tuesday = unit->dayLayers()[2];
    marker->placeAtDay(unit, tuesday);
    EXPECT_EQ(marker->layer()->superlayer(), unit->layer().get());
    // A negative inset grows the frame by 20 points on each side: Tuesday's (62, 0, 30, 100)
    // becomes (42, -20, 70, 140).
    EXPECT_EQ(marker->layerFrame(), tuesday->frame().insetBy(-20, -20));
    EXPECT_EQ(marker->layer()->frame(), tuesday->frame().insetBy(-20, -20));
    EXPECT_EQ(marker->layer()->zPosition(), 30);

    clock.advance(0.1);
    // Half way through the 0.2 s fade. The bounds are loose so that the check does not depend on
    // the timing curve.
    const double halfway = unit->dayLayers()[0]->presentation().opacity();
    EXPECT_GT(halfway, 0.75);
    EXPECT_LT(halfway, 1.0);
    clock.advance(0.1);
    for (const auto& d : unit->dayLayers()) {
        EXPECT_FALSE(d->hasAnimations());
        EXPECT_EQ(d->opacity(), d == tuesday ? 1.0 : 0.75);
    }
    // Deactivating the unit undoes the marker's fade: after the same 0.2 s all days show at full
    // opacity.
    unit->deactivateLayer();
    clock.advance(0.2);
    for (const auto& d : unit->dayLayers()) EXPECT_EQ(d->presentation().opacity(), 1.0);
}
