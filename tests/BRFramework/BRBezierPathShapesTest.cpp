#include "BRFramework/BRBezierShapes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

using Type = BezierPath::ElementType;

Point endOf(const BezierPath::Element& e)
{
    return e.type == Type::CurveTo ? e.points[2] : e.points[0];
}

// The element types as letters: M move, L line, C curve, Z close.
std::string shape(const BezierPath& path)
{
    std::string s;
    for (const auto& e : path.elements()) s += "MLCZ"[static_cast<int>(e.type)];
    return s;
}

#define EXPECT_POINT(actual, ex, ey)                                                                                   \
    do {                                                                                                               \
        const Point p_ = (actual);                                                                                     \
        EXPECT_NEAR(p_.x, (ex), 1e-9);                                                                                 \
        EXPECT_NEAR(p_.y, (ey), 1e-9);                                                                                 \
    } while (0)

} // namespace

TEST(BRBezierPathShapes, OpenRoundRect)
{
    // Upright: from the start offset up the left side, round over the top, down to the end offset.
    const BezierPath up = bezierPathWithOpenRoundRectCurve(Rect(10, 20, 40, 30), 5, 0, 0, false);
    EXPECT_EQ(shape(up), "MLCLCL");
    EXPECT_POINT(up.elementAt(0).points[0], 10, 20);
    EXPECT_POINT(endOf(up.elementAt(1)), 10, 45);
    EXPECT_POINT(endOf(up.elementAt(2)), 15, 50); // the top-left corner's arc ends on the top edge
    EXPECT_POINT(endOf(up.elementAt(4)), 50, 45);
    EXPECT_POINT(*up.currentPoint(), 50, 20); // exactly the bottom-right corner
    // The corner bulges outwards: its middle lies up and to the left of the centre (15, 45).
    const QPointF mid = up.toQPainterPath().pointAtPercent(0.2);
    EXPECT_LT(mid.x(), 15.0);

    const BezierPath offsets = bezierPathWithOpenRoundRectCurve(Rect(10, 20, 40, 30), 5, 3, 7, false);
    EXPECT_POINT(offsets.elementAt(0).points[0], 10, 23);
    EXPECT_POINT(*offsets.currentPoint(), 50, 27);

    // Radius 0: three straight sides.
    const BezierPath square = bezierPathWithOpenRoundRectCurve(Rect(0, 0, 10, 10), 0, 0, 0, false);
    EXPECT_EQ(shape(square), "MLLL");
    EXPECT_EQ(shape(square), shape(bezierPathWithOpenBottomRect(Rect(0, 0, 10, 10))));

    // A negative height hangs the U downwards: corners at y + h + r.
    const BezierPath down = bezierPathWithOpenRoundRectCurve(Rect(0, 0, 20, -10), 2, 0, 0, false);
    EXPECT_EQ(shape(down), "MLCLCL");
    EXPECT_POINT(endOf(down.elementAt(1)), 0, -8);
    EXPECT_POINT(endOf(down.elementAt(2)), 2, -10);
    EXPECT_POINT(*down.currentPoint(), 20, 0);

    // Flipped: corners at the origin side, offsets from the far edge.
    const BezierPath flipped = bezierPathWithOpenRoundRectCurve(Rect(0, 0, 20, 10), 2, 1, 3, true);
    EXPECT_POINT(flipped.elementAt(0).points[0], 0, 9);
    EXPECT_POINT(endOf(flipped.elementAt(1)), 0, 2);
    EXPECT_POINT(endOf(flipped.elementAt(2)), 2, 0);
    EXPECT_POINT(*flipped.currentPoint(), 20, 7);
    EXPECT_EQ(bezierPathWithOpenRoundRectReversedCurve(Rect(0, 0, 20, 10), 2, 1, 3).elements(), flipped.elements());
}

TEST(BRBezierPathShapes, PlasticEffectClosesBackToTheStart)
{
    const BezierPath plastic = bezierPathWithPlasticEffectRoundRect(Rect(0, 0, 20, 10), 3, 2, 5, false);
    EXPECT_EQ(shape(plastic), "MLCLCLC");
    const auto& sweep = plastic.elementAt(6);
    EXPECT_POINT(sweep.points[0], 20, 5);  // leaves the end horizontally
    EXPECT_POINT(sweep.points[1], 0, 5);
    EXPECT_POINT(sweep.points[2], 0, 2);   // back at the start
    const BezierPath flipped = bezierPathWithPlasticEffectRoundRect(Rect(0, 0, 20, 10), 3, 2, 5, true);
    EXPECT_POINT(*flipped.currentPoint(), 0, 8);
}

TEST(BRBezierPathShapes, StarsAndPentagon)
{
    // k = 0: ten vertices, the inner ones on the centre.
    const BezierPath star0 = bezierPathWithFivePointStarCenteredAt({50, 50}, 10, 0.0, false);
    EXPECT_EQ(shape(star0), "MLLLLLLLLLZ");
    EXPECT_POINT(star0.elementAt(0).points[0], 50, 60);
    for (int i = 1; i < 10; i += 2) EXPECT_POINT(star0.elementAt(i).points[0], 50, 50);
    // k = 1 (and beyond, or negative): the pentagon of five vertices.
    for (double k : {1.0, 1.5, -0.2}) {
        SCOPED_TRACE(k);
        const BezierPath pentagon = bezierPathWithFivePointStarCenteredAt({50, 50}, 10, k, false);
        EXPECT_EQ(shape(pentagon), "MLLLLZ");
        EXPECT_POINT(pentagon.elementAt(1).points[0], 50 + 9.510565162951535, 50 + 3.090169943749474);
        EXPECT_POINT(pentagon.elementAt(3).points[0], 50 - 5.877852522924732, 50 - 8.090169943749473);
    }
    EXPECT_EQ(bezierPathWithPentagonCenteredAt({50, 50}, 10).elements(),
              bezierPathWithFivePointStarCenteredAt({50, 50}, 10, 1.0, false).elements());

    // The regular star: inner points at 0.382 R; alignment puts the upper side points' row on a
    // half unit.
    const BezierPath star = bezierPathWithFivePointStarCenteredAt({50, 50}, 10);
    EXPECT_EQ(star.elementCount(), 11);
    const double sideY = star.elementAt(2).points[0].y;
    EXPECT_NEAR(sideY - std::floor(sideY), 0.5, 1e-9);
    const Point top = star.elementAt(0).points[0];
    const Point inner = star.elementAt(5).points[0]; // Q2, straight below the centre
    EXPECT_NEAR(top.x, 50, 1e-9);
    EXPECT_NEAR((top.y - 10) - inner.y, 3.819660113, 1e-9);
}

TEST(BRBezierPathShapes, Arrowhead)
{
    const BezierPath arrow = bezierPathWithArrowStartPoint({0, 0}, {8, 0});
    EXPECT_EQ(shape(arrow), "MLLLL");
    EXPECT_POINT(arrow.elementAt(0).points[0], 8, 0); // the tip
    EXPECT_POINT(arrow.elementAt(1).points[0], 0, 2);
    EXPECT_POINT(arrow.elementAt(2).points[0], 1, 0); // the notch
    EXPECT_POINT(arrow.elementAt(3).points[0], 0, -2);
    EXPECT_POINT(arrow.elementAt(4).points[0], 8, 0);
}

TEST(BRBezierPathShapes, PerCornerRoundedRect)
{
    const BezierPath corners = bezierPathWithRoundedRect(Rect(0, 0, 100, 40), 10, 0, -5, 20);
    EXPECT_EQ(shape(corners), "MLCLLCLZ"); // square corners add no curve
    EXPECT_TRUE(corners.containsPoint({0.5, 0.5}));    // negative radius: a square corner
    EXPECT_FALSE(corners.containsPoint({99.5, 0.5}));  // bottom-right rounded
    EXPECT_TRUE(corners.containsPoint({99.5, 39.5})); // top-right square
    // Too large: scaled so neighbours fit within the shorter side.
    const BezierPath big = bezierPathWithRoundedRect(Rect(0, 0, 100, 40), 40, 40, 40, 40);
    EXPECT_NEAR(big.bounds().height(), 40, 1e-6);
    EXPECT_POINT(big.elementAt(0).points[0], 20, 0);
}

TEST(BRBezierPathShapes, LayerPathConversion)
{
    EXPECT_FALSE(CGPath_BRFramework(BezierPath()));
    const auto line = CGPath_BRFramework(bezierPathWithLineFrom({0, 0}, {5, 5}));
    ASSERT_TRUE(line);
    EXPECT_EQ(shape(*line), "MLZ");
    BezierPath moves;
    moves.moveTo({1, 1});
    moves.moveTo({2, 2});
    EXPECT_EQ(shape(*CGPath_BRFramework(moves)), "MM");
    const BezierPath closed = BezierPath::rect(Rect(0, 0, 1, 1));
    EXPECT_EQ(CGPath_BRFramework(closed)->elements(), closed.elements());
}
