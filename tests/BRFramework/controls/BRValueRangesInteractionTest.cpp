/*
 * Drives an interactive bar of value ranges with mouse, keyboard and clock, and checks the
 * boundary values that result. A test fills a Bar, sends events to its controller and reads the
 * boundaries, the focused divider or the calls recorded by the delegate and the colour panel. A
 * drag goes on until mouseUp, which is what lets the automatic extension tests hold a divider
 * beyond the limit while a SteppedClock advances. Boundary i is the upper end of ranges()[i] and
 * belongs to divider i while all ranges are visible.
 */
#include "support/SteppedClock.h"
#include "tests/BRFramework/controls/ValueRangesTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace rangestest;

namespace {

using E = InputEventType;

// Presses on divider i and drags it by each of the distances in turn (from the press point).
void drag(Bar& bar, size_t i, const std::vector<double>& distances, ModifierFlags modifiers = 0)
{
    // Read once, before anything moves: the distances are totals from this point, not steps added
    // to each other. The button stays down on return, so a caller that needs the drag finished has
    // to send mouseUp.
    const Point start = bar.dividerCentre(i);
    bar->mouseDown(mouse(E::MouseDown, start, modifiers));
    for (double d : distances) bar->mouseDragged(mouse(E::MouseDragged, {start.x + d, start.y}, modifiers));
}

std::vector<double> boundaries(Bar& bar)
{
    // The last range is left out because it is the open one and has no upper boundary: five values
    // make six ranges.
    std::vector<double> values;
    for (size_t i = 0; i + 1 < bar->ranges().size(); ++i) values.push_back(bar.boundary(i));
    return values;
}

} // namespace

// The bar: 400 pt wide, scale 330 pt from 100 to 180, so one point is 80/330 of a unit.
TEST(BRValueRangesInteraction, DragStopsAtTheNeighbourOrPushesTheChainWithControl)
{
    for (bool control : {false, true}) {
        Bar bar;
        bar.set(ranges({100, 120, 140, 160, 180}));
        drag(bar, 1, {200}, control ? ModifierFlags(ModifierControl) : 0);
        if (!control) {
            // The divider stops one minimum difference, here 1, short of its neighbour at 140,
            // though the mouse asks for 168.48.
            EXPECT_EQ(boundaries(bar), (std::vector<double>{100, 139, 140, 160, 180}));
        } else {
            // 48.48 units wanted: 140 pushed to 169.5 pushes 160 to 170.5; each one apart.
            const auto values = boundaries(bar);
            EXPECT_NEAR(values[1], 120 + 80.0 * 200 / 330, 1e-9);
            EXPECT_NEAR(values[2], values[1] + 1, 1e-9);
            EXPECT_NEAR(values[3], values[2] + 1, 1e-9);
            // The end of the scale does not give way, even to a pushed chain.
            EXPECT_EQ(values[4], 180);
        }
        // Released far from the divider on purpose: the drag still ends, and it is reported once,
        // for the range whose boundary was dragged.
        bar->mouseUp(mouse(E::MouseUp, {5, 5}));
        ASSERT_EQ(bar.delegate.completedDrags.size(), 1u);
        EXPECT_EQ(bar.delegate.completedDrags[0], bar->ranges()[1].get());
    }
}

TEST(BRValueRangesInteraction, WholeValuesCarrySmallDragsUntilHalfAUnit)
{
    Bar bar;
    bar.set(ranges({100, 120, 140, 160, 180}), true);
    // 1 and 2 points are 0.24 and 0.48 of a unit: nothing moves, the distance is kept.
    const Point start = bar.dividerCentre(1);
    bar->mouseDown(mouse(E::MouseDown, start));
    bar->mouseDragged(mouse(E::MouseDragged, {start.x + 1, start.y}));
    bar->mouseDragged(mouse(E::MouseDragged, {start.x + 2, start.y}));
    EXPECT_EQ(bar.boundary(1), 120);
    // Had each event been rounded by itself, no single point of 0.24 would ever move the divider;
    // the distance kept since the press makes it round up to 121.
    bar->mouseDragged(mouse(E::MouseDragged, {start.x + 3, start.y})); // 0.73 in all
    EXPECT_EQ(bar.boundary(1), 121);
}

TEST(BRValueRangesInteraction, KeyStepsRoundAwayFromZeroAndShiftStepsAtMostTheMinimumDifference)
{
    struct Case {
        bool integerValues;
        double minimumDifference;
        char16_t arrow;
        ModifierFlags modifiers;
        double expected;
    };
    // A plain arrow key moves by one point, about 0.242 of a unit. With whole values that would
    // round to nothing, so the step becomes a full unit; with Shift and a minimum difference of
    // 0.1 it shrinks to 0.1.
    const double point = 80.0 / 330;
    const std::vector<Case> cases = {
        {true, 1, FunctionKey::RightArrow, 0, 121},
        {true, 1, FunctionKey::LeftArrow, 0, 119},
        {false, 1, FunctionKey::RightArrow, 0, 120 + point},
        {false, 0.1, FunctionKey::RightArrow, ModifierShift, 120.1},
        {false, 0.1, FunctionKey::LeftArrow, ModifierShift, 119.9},
    };
    for (const Case& c : cases) {
        Bar bar;
        bar.set(ranges({100, 120, 140, 160, 180}), c.integerValues, c.minimumDifference);
        ASSERT_TRUE(bar->acceptsFirstResponder(FocusReason::Tab));
        ASSERT_TRUE(bar->becomeFirstResponder(FocusReason::Tab));
        EXPECT_EQ(bar->keyboardDivider(), bar->dividers()[0].get());
        // Tab focus lands on divider 0, which is a fixed end; one more Tab reaches divider 1 at
        // 120, the one the keys are to move.
        ASSERT_TRUE(bar->insertTab());
        EXPECT_TRUE(bar->keyDown(key(c.arrow, c.modifiers)));
        EXPECT_NEAR(bar.boundary(1), c.expected, 1e-9) << c.integerValues << " " << c.modifiers;
    }
}

TEST(BRValueRangesInteraction, FocusComesOnlyByTabAndWalksTheDividers)
{
    Bar bar;
    bar.set(ranges({100, 120, 140}));
    EXPECT_FALSE(bar->acceptsFirstResponder(FocusReason::Click));
    EXPECT_FALSE(bar->acceptsFirstResponder(FocusReason::Other));
    // Entering backwards starts at the last divider, so two steps back reach the first and the
    // third leaves the bar.
    ASSERT_TRUE(bar->becomeFirstResponder(FocusReason::BackTab));
    EXPECT_EQ(bar->keyboardDivider(), bar->dividers()[2].get());
    EXPECT_TRUE(bar->dividers()[2]->focused());
    EXPECT_TRUE(bar->insertBacktab());
    EXPECT_TRUE(bar->insertBacktab());
    EXPECT_FALSE(bar->insertBacktab()) << "past the first divider the window moves on";
    EXPECT_EQ(bar->keyboardDivider(), nullptr);
    EXPECT_FALSE(bar->keyDown(key(FunctionKey::RightArrow))) << "no divider: the key passes on";

    // A bar that only displays must not catch the Tab key.
    bar->preferences()->setIsInteractive(false);
    EXPECT_FALSE(bar->acceptsFirstResponder(FocusReason::Tab));
}

TEST(BRValueRangesInteraction, ExtensionWaitsThenStepsFasterAndStopsAtLimits)
{
    testsupport::SteppedClock clock;
    Bar bar;
    bar->preferences()->setAutoAdjustBoundaryValues(true);
    bar->preferences()->setAutoAdjustmentAccelerationFactors({1, 2, 5});
    bar.set(ranges({100, 120, 140, 160, 180}));
    drag(bar, 0, {-50});
    // The drag itself takes the limit out by one unit at once; the rest comes from the timer while
    // the button is held.
    EXPECT_EQ(bar.boundary(0), 99);
    EXPECT_TRUE(bar->isAutoAdjusting());
    clock.advance(0.39);
    EXPECT_EQ(bar.boundary(0), 99);
    clock.advance(0.02); // 0.41: first step
    EXPECT_EQ(bar.boundary(0), 98);
    // Steps fall at 0.4 s and then every 0.1 s, so 0.4 to 1.2 makes nine of them: 99 - 9 = 90. The
    // tenth, at 1.3 s, subtracts 2.
    clock.advance(0.8); // 1.21: nine steps of one
    EXPECT_EQ(bar.boundary(0), 90);
    EXPECT_EQ(bar->autoMinMaxAdjustmentAccelerationIndex(), 0);
    clock.advance(0.1); // the tenth step takes the second factor
    EXPECT_EQ(bar.boundary(0), 88);
    EXPECT_EQ(bar->autoMinMaxAdjustmentAccelerationIndex(), 1);
    EXPECT_EQ(bar.boundary(1), 120) << "only the part beyond the divider moves";
    bar->mouseUp(mouse(E::MouseUp, bar.dividerCentre(0)));
    EXPECT_FALSE(bar->isAutoAdjusting());
    // Nothing may go on stepping after the button is released.
    clock.advance(1);
    EXPECT_EQ(bar.boundary(0), 88);
}

TEST(BRValueRangesInteraction, ExtensionStopsAtAnAbsoluteBoundaryAndAtZeroForPositiveValues)
{
    testsupport::SteppedClock clock;
    {
        // The divider at 120 pressed left against 100 + 1 moves 100 and itself down, until the
        // range just right of the limit stands on it.
        Bar bar;
        bar->preferences()->setAutoAdjustBoundaryValues(true);
        auto list = ranges({100, 120, 140});
        list[0]->setHasAbsoluteBoundary(BRValueRange::LowerBoundary);
        // Lies between two whole steps, so that the last step has to be cut short instead of
        // ending on the limit by chance.
        list[0]->setAbsoluteBoundary(99.5);
        bar.set(list);
        drag(bar, 1, {-200});
        EXPECT_EQ(bar.boundary(1), 101);
        clock.advance(0.41);
        EXPECT_EQ(boundaries(bar), (std::vector<double>{99, 100, 140}));
        clock.advance(0.5);
        // A full step would take the divider from 100 to 99, but it stops at 99.5, and the lower
        // end stays one minimum difference below it at 98.5.
        EXPECT_EQ(boundaries(bar), (std::vector<double>{98.5, 99.5, 140}));
    }
    {
        Bar bar;
        bar->preferences()->setAutoAdjustBoundaryValues(true);
        bar.set(ranges({2, 20, 40}), false, 1.0, true);
        // The drag takes 2 to 1 and the timer goes on from there; with positive values only, two
        // seconds of stepping end at 0 and do not pass it.
        drag(bar, 0, {-100});
        EXPECT_EQ(bar.boundary(0), 1);
        clock.advance(2);
        EXPECT_EQ(bar.boundary(0), 0);
    }
}

TEST(BRValueRangesInteraction, ClicksOpenTheColourPanelOnRangesAndTellTheDelegate)
{
    Bar bar;
    bar.set(ranges({100, 120, 140}));
    BRValueRange& second = *bar->ranges()[2];
    // Halfway between dividers 1 and 2 lies the stretch from 120 to 140, which is ranges()[2],
    // because a range is bounded above by the divider of its own index.
    const Point between{(bar.dividerCentre(1).x + bar.dividerCentre(2).x) / 2, bar->contentRect().midY()};

    bar->mouseDown(mouse(E::MouseDown, between));
    ASSERT_EQ(bar.delegate.clicks, (std::vector<BRValueRange*>{&second}));
    ASSERT_EQ(bar.panel.shown.size(), 1u);
    EXPECT_EQ(bar.panel.shown[0], *second.color());
    // Plays the user's choice in the panel: the callback has to write the colour into the range
    // that was clicked.
    bar.panel.onChange(Color::calibratedRGB(0.2, 0.3, 0.4, 0.5));
    EXPECT_EQ(second.color(), Color::calibratedRGB(0.2, 0.3, 0.4, 0.5));
    bar->mouseUp(mouse(E::MouseUp, between));

    bar->mouseDown(mouse(E::MouseDown, bar.dividerCentre(1)));
    // A press on a divider is still told to the delegate, but with no range, and it must not open
    // the panel a second time.
    EXPECT_EQ(bar.delegate.clicks.back(), nullptr);
    EXPECT_EQ(bar.panel.shown.size(), 1u);
    bar->mouseUp(mouse(E::MouseUp, bar.dividerCentre(1)));

    bar->mouseDown(mouse(E::MouseDown, {between.x, bar->contentRect().maxY() + 20}));
    EXPECT_EQ(bar.delegate.clicks.size(), 2u) << "outside the bar: nobody";

    // A display bar takes no clicks; the panel is given back when the bar goes.
    bar->preferences()->setIsInteractive(false);
    bar->mouseDown(mouse(E::MouseDown, between));
    EXPECT_EQ(bar.delegate.clicks.size(), 2u);
    bar.controller.reset();
    EXPECT_EQ(bar.panel.givenBack, 1);
}
