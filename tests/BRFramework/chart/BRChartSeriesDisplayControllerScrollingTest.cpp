/*
 * Moves the content of display controllers sideways and compares the scroll offset after each
 * move. The offset is 0 at the start and goes negative towards the end, down to (1 − zoom) × axis
 * width, and the preferences keep it as a fraction that other series can follow. Direct offsets
 * and deltas apply at once, while pages and the run-on after a quick release are timed and move
 * only when the stepped clock is advanced. Drags carry timestamps of their own, from which the
 * release speed is worked out, independent of that clock.
 */
#include "DisplayControllerTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace charttest;
using testsupport::SteppedClock;

namespace {

// One line series on a 400-pt horizontal axis at the given zoom, on the stepped clock.
struct ScrollFixture {
    explicit ScrollFixture(double zoom)
    {
        // Set before the controller is added and laid out, so the first layout is already at this
        // zoom.
        leaf.preferences->setHorizontalZoom(zoom);
        c = leaf.add(waveSeries(60, BRChartDisplayTypeLine));
        leaf.layoutForAxisWidth(400, c.get());
    }
    double x() const { return c->scrollOffset().x; }

    // Declared first so that it is in place before the leaf and the controller are made, and
    // outlives both.
    SteppedClock clock;
    Leaf leaf;
    ControllerPtr c;
};

} // namespace

TEST(BRChartSeriesDisplayControllerScrolling, ZoomOneRefusesEveryScroll)
{
    ScrollFixture f(1);
    double minX, maxX;
    f.c->scrollOffsetLimits(minX, maxX);
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, 0);
    EXPECT_FALSE(f.c->setNewScrollOffset({-50, 0}));
    f.c->scrollWithDelta(-50, false);
    f.c->scrollWithDelta(-50, true);
    EXPECT_FALSE(f.c->pagingInProgress());
    f.c->setNewScrollOffsetByDelta(30, 1.0);
    // Twice the length of a page, so a page or run-on that had wrongly started would show in the
    // offset.
    f.clock.advance(0.5);
    EXPECT_EQ(f.x(), 0);
    EXPECT_EQ(f.leaf.preferences->horizontalScrollOffsetFactor(), 0);
}

TEST(BRChartSeriesDisplayControllerScrolling, PagingAnimatesThreeQuartersOfTheAxisWithinTheLimits)
{
    ScrollFixture f(3);
    double minX, maxX;
    f.c->scrollOffsetLimits(minX, maxX);
    EXPECT_EQ(minX, -800);
    EXPECT_EQ(maxX, 0);
    EXPECT_EQ(f.c->limitScrollOffsetToMaxima({-900, 0}), Point(-800, 0));
    EXPECT_EQ(f.c->limitScrollOffsetToMaxima({12, 0}), Point(0, 0));

    struct Case {
        double from;
        double delta;
        double to;
        bool animates;
    };
    // Only the sign of the delta counts for a page: −10 and −1 both ask for 300, three quarters of
    // 400. From −700 the target −1000 is cut to −800, and from −100 the target 200 is cut to 0.
    // Where the limit is already reached, no animation starts.
    for (const Case& k : {Case{0, -10, -300, true}, Case{0, 10, 0, false}, Case{-700, -1, -800, true},
                          Case{-800, -1, -800, false}, Case{-100, 5, 0, true}}) {
        SCOPED_TRACE(testing::Message() << k.from << " by " << k.delta);
        f.c->setNewScrollOffset({k.from, 0});
        f.c->scrollWithDelta(k.delta, true);
        EXPECT_EQ(f.c->pagingInProgress(), k.animates);
        f.clock.advance(0.1);
        if (k.animates) {
            // Eased out: past the middle after 0.1 s of 0.25, on whole points.
            EXPECT_GT(std::abs(f.x() - k.from), std::abs(k.to - k.from) / 2);
            EXPECT_NE(f.x(), k.to);
            EXPECT_NEAR(f.x(), std::round(f.x()), 1e-9);
        }
        // Completes the 0.25 s of the page; the offset must now be exactly on the target.
        f.clock.advance(0.15);
        EXPECT_DOUBLE_EQ(f.x(), k.to);
        EXPECT_FALSE(f.c->pagingInProgress());
    }
    // Without animation the delta applies at once.
    f.c->setNewScrollOffset({-400, 0});
    f.c->scrollWithDelta(-30, false);
    EXPECT_EQ(f.x(), -430);
}

TEST(BRChartSeriesDisplayControllerScrolling, NewPageReplacesARunningOne)
{
    ScrollFixture f(4); // limits [-1200, 0]
    f.c->scrollWithDelta(-1, true);
    f.clock.advance(0.1);
    const double reached = f.x();
    ASSERT_LT(reached, 0);
    f.c->scrollWithDelta(-1, true);
    f.clock.advance(0.25);
    // The second page counts from where the first had got to, not from its target of −300.
    EXPECT_DOUBLE_EQ(f.x(), reached - 300);
    f.clock.advance(0.25);
    EXPECT_DOUBLE_EQ(f.x(), reached - 300);
}

TEST(BRChartSeriesDisplayControllerScrolling, SynchronisedScrollingMovesEverySeriesByTheSameFraction)
{
    SteppedClock clock;
    Leaf wide, narrow; // two areas of one chart
    // Sharing the preferences is what links the two areas, and comes before the controllers are
    // added.
    narrow.preferences = wide.preferences;
    wide.preferences->setHorizontalZoom(2);
    auto first = wide.add(waveSeries(60, BRChartDisplayTypeLine));
    auto second = narrow.add(waveSeries(60, BRChartDisplayTypeBar));
    wide.layoutForAxisWidth(400, first.get());
    narrow.layoutForAxisWidth(200, second.get());
    EXPECT_TRUE(first->setNewScrollOffset({-200, 0}));
    EXPECT_EQ(wide.preferences->horizontalScrollOffsetFactor(), 0.5);
    EXPECT_EQ(first->scrollOffset().x, -200);
    // Both have moved half of their range at zoom 2: 200 of 400 points in the wide area, 100 of
    // 200 in the narrow one.
    EXPECT_EQ(second->scrollOffset().x, -100);
}

TEST(BRChartSeriesDisplayControllerScrolling, ZoomKeepsItsCentreInPlace)
{
    ScrollFixture f(1);
    f.c->setHorizonalAxisCenterPoint({f.c->horizontalAxisPositionRect().minX() + 200, 0});
    f.leaf.preferences->setHorizontalZoom(2);
    // Doubling the zoom moves the content under the centre from 200 to 400, so the offset has to
    // be −200 to bring it back.
    EXPECT_EQ(f.x(), -200);
    // Outside the axis the centre is clamped to its ends.
    f.c->setHorizonalAxisCenterPoint({0, 0});
    EXPECT_EQ(f.leaf.preferences->horizontalZoomCenter(), 0);
    f.c->setHorizonalAxisCenterPoint({5000, 0});
    EXPECT_EQ(f.leaf.preferences->horizontalZoomCenter(), 1);
}

TEST(BRChartSeriesDisplayControllerScrolling, QuickReleaseScrollsOnInertiallyUntilSlowOrAtAnEdge)
{
    struct Case {
        const char* name;
        double start;
        double releaseAfter;
        std::vector<double> steps;
    };
    const std::vector<double> decay{37, 27, 20, 15, 11, 8, 6, 4, 3, 2, 1, 1, 1};
    // At 1500 points per second a 0.025 s step is 37.5 points, hence the first 37. The quick case
    // dies away far from the limits, the late one waits too long to run on, and the edge case has
    // just 30 points left before 0.
    for (const Case& k : {Case{"quick", -700, 0.05, decay}, Case{"late", -700, 0.2, {}},
                          Case{"edge", -60, 0.05, {30}}}) {
        SCOPED_TRACE(k.name);
        ScrollFixture f(3);
        f.c->setNewScrollOffset({k.start, 0});
        // The zero delta only sets the starting time; 30 points in the next 0.02 s then make 1500
        // per second.
        f.c->setNewScrollOffsetByDelta(0, 10.0);
        f.c->setNewScrollOffsetByDelta(30, 10.02);
        EXPECT_NEAR(f.c->dragDeltaPixelsPerSecond(), 1500, 1e-6);
        EXPECT_EQ(f.x(), k.start + 30);
        std::vector<double> steps;
        double last = f.x();
        f.c->dragEndedAtTimestamp(10.02 + k.releaseAfter);
        for (int i = 0; i < 20; ++i) {
            if (f.x() != last) steps.push_back(f.x() - last);
            last = f.x();
            f.clock.advance(0.025);
        }
        EXPECT_EQ(steps, k.steps);
        EXPECT_FALSE(f.c->autoScrollInProgress());
    }
}

TEST(BRChartSeriesDisplayControllerScrolling, DraggedThumbScrollsZoomTimesAndStaysUnderThePointer)
{
    ScrollFixture f(4); // limits [-1200, 0]
    f.c->setScrollerState(2);
    f.c->setDragOrigin({100, 5});
    f.c->dragHorizontalAxisTo(110, 1.0);
    // The thumb stands for the content at a quarter of its size, so 10 points to the right move
    // the content 40 to the left.
    EXPECT_EQ(f.x(), -40);
    EXPECT_EQ(f.c->dragDeltaPixelsPerSecond(), 0);
    // Past the end the content stops; dragging back to where the pointer met the end moves it again
    // only from there.
    f.c->setNewScrollOffset({-1190, 0});
    f.c->setDragOrigin({200, 5});
    f.c->dragHorizontalAxisTo(210, 1.1);
    EXPECT_EQ(f.x(), -1200);
    // Of the 40 points asked for only 10 were left, which is 2.5 on the thumb; the origin
    // therefore advances from 200 to 202.5 and not to 210.
    EXPECT_EQ(f.c->dragOrigin().x, 202.5);
    f.c->dragHorizontalAxisTo(202.5, 1.2);
    EXPECT_EQ(f.x(), -1200);
    f.c->dragHorizontalAxisTo(200, 1.3);
    EXPECT_EQ(f.x(), -1190);
    f.c->dragEndedAtTimestamp(1.31);
    EXPECT_FALSE(f.c->autoScrollInProgress());

    // Dragging the axis itself follows the pointer and may scroll on.
    f.c->setScrollerState(0);
    f.c->dragHorizontalAxisTo(230, 1.32);
    EXPECT_EQ(f.x(), -1160);
    // The content now moves one to one. The speed is 30 points over the 0.02 s since the last drag
    // at 1.3, not since the release at 1.31.
    EXPECT_NEAR(f.c->dragDeltaPixelsPerSecond(), 1500, 1e-6);
}

TEST(BRChartSeriesDisplayControllerScrolling, CleanupAndDestructionStopTimerAndPaging)
{
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        ScrollFixture f(3);
        f.c->setNewScrollOffset({-400, 0});
        f.c->scrollWithDelta(-1, true);
        // Runs beside the page, so that both kinds of timed scrolling are active when the
        // controller is stopped.
        f.c->autoScrollOffsetWithScrollRate(-2000);
        ASSERT_TRUE(f.c->pagingInProgress());
        ASSERT_TRUE(f.c->autoScrollInProgress());
        const double factor = f.leaf.preferences->horizontalScrollOffsetFactor();
        if (destroy) {
            f.c->removeLayers();
            // The leaf and the fixture each hold the controller, so both must let go before it is
            // destroyed. The preferences live on in the leaf and would show any late scroll.
            f.leaf.controllers.clear();
            f.c.reset();
        } else {
            f.c->cleanup();
            EXPECT_FALSE(f.c->pagingInProgress());
            EXPECT_FALSE(f.c->autoScrollInProgress());
        }
        f.clock.advance(0.5);
        EXPECT_EQ(f.leaf.preferences->horizontalScrollOffsetFactor(), factor);
    }
}
