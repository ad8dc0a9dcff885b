#include "BRFramework/controls/BRUIProgressDrawing.h"
#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(BRUIProgressDrawing, GeometryInsetsSquaresAndWidths)
{
    struct Case {
        const char* name;
        Rect rect;
        double inset;
        Rect outer;
        double ring, line;
    };
    const Case cases[] = {
        {"16 x 16", Rect(0, 0, 16, 16), 1, Rect(1, 1, 14, 14), 2, 1},
        {"100 x 60: square centred across", Rect(0, 0, 100, 60), 10, Rect(30, 10, 40, 40), 8, 2},
        {"60 x 101: centred along, origin truncated", Rect(0, 0, 60, 101), 10, Rect(10, 30, 40, 40), 8, 2},
        {"30 x 100 is not wider than 30", Rect(0, 0, 30, 100), 1, Rect(1, 36, 28, 28), 5, 1},
        {"ring width at most 40", Rect(0, 0, 500, 500), 10, Rect(10, 10, 480, 480), 40, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BRUIProgressGeometry g = BRUIProgressGeometry::inRect(c.rect);
        EXPECT_EQ(g.inset, c.inset);
        EXPECT_EQ(g.outer, c.outer);
        EXPECT_EQ(g.radius, c.outer.width() / 2);
        EXPECT_EQ(g.ringWidth, c.ring);
        EXPECT_EQ(g.inner, c.outer.insetBy(c.ring, c.ring));
        EXPECT_EQ(g.lineWidth, c.line);
    }
}

TEST(BRUIProgressDrawing, DiscreteShapes)
{
    const BRUIProgressGeometry g = BRUIProgressGeometry::inRect(Rect(0, 0, 120, 120)); // outer 10..110, R 50, ring 20
    // Inactive at 0: nothing; active at 0 (or below): a hairline of 0.005 turns from twelve o'clock.
    EXPECT_TRUE(BRUIProgressDiscretePath(g, 0.0, true).isEmpty());
    for (double progress : {0.0, -0.5}) {
        const Rect hairline = BRUIProgressDiscretePath(g, progress, false).bounds();
        EXPECT_NEAR(hairline.minX(), 60.0, 1e-9);
        EXPECT_NEAR(hairline.maxX(), 60.0 + 50.0 * std::sin(0.005 * 2 * M_PI), 1e-3);
        EXPECT_NEAR(hairline.maxY(), 110.0, 1e-9);
        EXPECT_GT(hairline.minY(), 110.0 - 20.0 - 0.1); // down to the inner circle only
    }
    // A quarter: the sector from twelve to three o'clock.
    const Rect quarter = BRUIProgressDiscretePath(g, 0.25, true).bounds();
    EXPECT_NEAR(quarter.minX(), 60.0, 1e-6);
    EXPECT_NEAR(quarter.maxX(), 110.0, 1e-6);
    EXPECT_NEAR(quarter.minY(), 60.0, 1e-6);
    EXPECT_NEAR(quarter.maxY(), 110.0, 1e-6);
    // Complete (or beyond): the whole ring, its hole left open by the even-odd rule.
    const BezierPath ring = BRUIProgressDiscretePath(g, 1.2, true);
    EXPECT_EQ(ring.windingRule(), WindingRule::EvenOdd);
    EXPECT_EQ(ring.bounds(), g.outer);
}

TEST(BRUIProgressDrawing, PixelsOfSectorAndRing)
{
    auto alphaAt = [](const BRUIProgressState& state, int x, int yUp) {
        BitmapContext bitmap(Size{120, 120});
        BRUIProgressDraw(bitmap.context(), Rect(0, 0, 120, 120), state);
        return qAlpha(bitmap.image().pixel(x, 119 - yUp));
    };
    // Ring between radius 30 and 50 round (60, 60): probes at radius 45.
    const int upperRightX = 60 + 32, upperRightY = 60 + 32, upperLeftX = 60 - 32;
    EXPECT_GT(alphaAt({.progress = 0.25}, upperRightX, upperRightY), 0);
    EXPECT_EQ(alphaAt({.progress = 0.25}, upperLeftX, upperRightY), 0);
    EXPECT_GT(alphaAt({.progress = 1.0}, upperLeftX, upperRightY), 0);
    EXPECT_EQ(alphaAt({.progress = 1.0}, 60, 60), 0); // the hole
    EXPECT_EQ(alphaAt({.progress = 0.0, .inactive = true}, 60, 105), 0);
    EXPECT_GT(alphaAt({.progress = 0.0, .inactive = false}, 60, 109), 0); // the hairline's edge
}

TEST(BRUIProgressDrawing, IndeterminateArcsJoinWhenNear)
{
    const BRUIProgressGeometry g = BRUIProgressGeometry::inRect(Rect(0, 0, 120, 120));
    // Phase 0: outer arc from 72°, inner from 252°: far apart, stroked separately.
    EXPECT_FALSE(BRUIProgressIndeterminateArcs(g, 0.0).joined);
    // Phase 0.25: outer from 342° (−18°), inner from 342° (−18°): one band.
    EXPECT_TRUE(BRUIProgressIndeterminateArcs(g, 0.25).joined);
    // Phase 0.75: outer from 162°, inner from 162°.
    EXPECT_TRUE(BRUIProgressIndeterminateArcs(g, 0.75).joined);
    // 0.3125: outer 319.5° (−40.5°), inner 4.5°: 45° apart, not joined.
    EXPECT_FALSE(BRUIProgressIndeterminateArcs(g, 0.3125).joined);
    // The outer arc turns clockwise with the phase: at 0 it spans 72°..108° (above the centre).
    const Rect top = BRUIProgressIndeterminateArcs(g, 0.0).path.bounds();
    EXPECT_GT(top.maxY(), 109.0);
}
