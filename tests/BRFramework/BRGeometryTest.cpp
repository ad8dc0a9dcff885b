#include "BRFramework/BRGeometry.h"

#include <gtest/gtest.h>

using platform::Point;
using platform::Rect;
using platform::Size;

TEST(BRGeometry, PointHelpers)
{
    EXPECT_DOUBLE_EQ(BRPointDistance({0, 0}, {3, 4}), 5);
    EXPECT_EQ(BRPointAdd({1, 2}, {3, 4}), (Point{4, 6}));
    EXPECT_EQ(BRPointRound(Point{2.5, -2.5}), (Point{3, -3})); // halves away from zero
    EXPECT_EQ(BRPointRound(Size{0.49, 1.5}), (Size{0, 2}));
    EXPECT_EQ(BRSizeTruncate(Size{2.9, -2.9}), (Size{2, -2}));
    EXPECT_EQ(BRPointMin(Size{1, 5}, Size{3, 2}), (Size{1, 2}));
    EXPECT_EQ(BRRectCenterPoint(Rect(10, 20, 30, 40)), (Point{25, 40}));
    EXPECT_EQ(BRRectOffset(Rect(1, 2, 3, 4), 10, -10), Rect(11, -8, 3, 4));
    EXPECT_EQ(BRPointInterpolate({10, 10}, {0, 0}, 0), (Point{0, 0}));
    EXPECT_EQ(BRPointInterpolate({10, 10}, {0, 0}, 0.25), (Point{2.5, 2.5}));

    Rect a(1, 1, 1, 1), b(2, 2, 2, 2);
    BRSwapRects(a, b);
    EXPECT_EQ(a, Rect(2, 2, 2, 2));
    EXPECT_EQ(b, Rect(1, 1, 1, 1));
}

TEST(BRGeometry, CenteredSquareTruncatesTheWholeOrigin)
{
    EXPECT_EQ(BRRectCenteredSquare(Rect(0.5, 0, 10, 4)), Rect(3, 0, 4, 4));
    EXPECT_EQ(BRRectCenteredSquare(Rect(0, 0.5, 4, 9)), Rect(0, 3, 4, 4));
    EXPECT_EQ(BRRectCenteredSquare(Rect(0, 0, 4, 4)), Rect(0, 0, 4, 4));
}

TEST(BRGeometry, AspectFitAndFill)
{
    struct Case { Rect r, ref, fit, fitIntegral; };
    const Case cases[] = {
        // wider reference: height shrinks, centred vertically
        {Rect(0, 0, 100, 100), Rect(0, 0, 3, 1), Rect(0, 100.0 / 3, 100, 100.0 / 3), Rect(0, 33, 100, 33)},
        // taller reference: width shrinks, centred horizontally
        {Rect(10, 0, 100, 50), Rect(0, 0, 1, 1), Rect(35, 0, 50, 50), Rect(35, 0, 50, 50)},
        {Rect(0, 0, 101, 50), Rect(0, 0, 1, 1), Rect(25.5, 0, 50, 50), Rect(25, 0, 50, 50)},
        // a zero height leaves the rectangle unchanged
        {Rect(1, 2, 3, 0), Rect(0, 0, 1, 1), Rect(1, 2, 3, 0), Rect(1, 2, 3, 0)},
        {Rect(1, 2, 3, 4), Rect(0, 0, 1, 0), Rect(1, 2, 3, 4), Rect(1, 2, 3, 4)},
    };
    for (const auto& c : cases) {
        Rect fit = BRRectAspectFit(c.r, c.ref);
        EXPECT_DOUBLE_EQ(fit.origin.x, c.fit.origin.x);
        EXPECT_DOUBLE_EQ(fit.origin.y, c.fit.origin.y);
        EXPECT_DOUBLE_EQ(fit.size.width, c.fit.size.width);
        EXPECT_DOUBLE_EQ(fit.size.height, c.fit.size.height);
        EXPECT_EQ(BRRectAspectFitIntegral(c.r, c.ref), c.fitIntegral);
    }
    EXPECT_EQ(BRSizeAspectFit(Size{100, 100}, Size{3, 1}), (Size{100, 33}));
    EXPECT_EQ(BRSizeAspectFit(Size{100, 0}, Size{3, 1}), (Size{100, 0}));

    // An image fitted into a target, then filled so that it covers the target.
    const Rect target(0, 0, 100, 100);
    const Rect fitted = BRRectAspectFitIntegral(target, Rect(0, 0, 2, 1)); // (0, 25, 100, 50)
    EXPECT_EQ(BRRectAspectFill(fitted, target), Rect(-50, 0, 200, 100));
    EXPECT_EQ(BRRectAspectFill(Rect(25, 0, 50, 100), target), Rect(0, -50, 100, 200));
    EXPECT_EQ(BRRectAspectFill(target, target), target);
    EXPECT_EQ(BRRectAspectFill(Rect(0, 0, 0, 10), target), Rect(0, 0, 0, 10));
}

TEST(BRGeometry, AlignedPointInsetsTheNamedCorner)
{
    const Rect r(10, 20, 100, 50);
    EXPECT_EQ(BRRectAlignedPoint(platform::RectEdgeMinX, platform::RectEdgeMinY, 5, r), (Point{15, 25}));
    EXPECT_EQ(BRRectAlignedPoint(platform::RectEdgeMaxX, platform::RectEdgeMaxY, 5, r), (Point{105, 65}));
    EXPECT_EQ(BRRectAlignedPoint(platform::RectEdgeMinY, platform::RectEdgeMinX, 5, r), (Point{10, 20}));
}

TEST(BRGeometry, PerpendicularPointsAndCenteredSegments)
{
    Point p1, p2;
    BRPerpendicularPoints(p1, p2, {0, 0}, {-10, 0}, 2); // direction +x
    EXPECT_EQ(p1, (Point{0, -2}));
    EXPECT_EQ(p2, (Point{0, 2}));
    BRPerpendicularPoints(p1, p2, {3, 4}, {3, 4}, 2);
    EXPECT_EQ(p1, (Point{3, 4}));
    EXPECT_EQ(p2, (Point{3, 4}));

    BRSegmentCenteredAtPoint(p1, p2, {10, 10}, {10, 0}, 4);
    EXPECT_EQ(p1, (Point{10, 8}));
    EXPECT_EQ(p2, (Point{10, 12}));
    BRSegmentCenteredAtPointAlong(p1, p2, {10, 10}, {10, 0}, {0, 0}, 4);
    EXPECT_EQ(p1, (Point{0, -2}));
    EXPECT_EQ(p2, (Point{0, 2}));
}

TEST(BRGeometry, SegmentIntersection)
{
    Point out{-1, -1};
    EXPECT_TRUE(BRSegmentIntersectionPoint(out, {0, 0}, {10, 10}, {0, 10}, {10, 0}));
    EXPECT_DOUBLE_EQ(out.x, 5);
    EXPECT_DOUBLE_EQ(out.y, 5);

    struct Case { Point p1, p2, p3, p4; };
    const Case misses[] = {
        {{0, 0}, {10, 0}, {10, 0}, {10, 10}},     // touching at an end point
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}},       // parallel
        {{0, 0}, {0.01, 0.01}, {0, 0.01}, {0.01, 0}}, // crossing, but the determinant is below 0.001
        {{0, 0}, {1, 1}, {5, 0}, {0, 5}},         // lines cross outside the first segment
    };
    for (const auto& c : misses) {
        out = {-1, -1};
        EXPECT_FALSE(BRSegmentsIntersect(c.p1, c.p2, c.p3, c.p4));
        EXPECT_FALSE(BRSegmentIntersectionPoint(out, c.p1, c.p2, c.p3, c.p4));
        EXPECT_EQ(out, (Point{-1, -1}));
    }

    double x = 0, y = 0;
    EXPECT_TRUE(BRLinesIntersection(x, y, {0, 0}, {1, 1}, {5, 0}, {0, 5})); // lines, not segments
    EXPECT_DOUBLE_EQ(x, 2.5);
    EXPECT_DOUBLE_EQ(y, 2.5);
    EXPECT_FALSE(BRLinesIntersection(x, y, {0, 0}, {0, 0}, {5, 0}, {0, 5}));
    EXPECT_FALSE(BRLinesIntersection(x, y, {0, 0}, {1, 0}, {0, 1}, {5, 1}));
}
