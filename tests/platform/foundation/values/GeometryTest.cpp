/*
 * Checks the arithmetic of Rect, given as origin and size, and its rules for empty and touching
 * rectangles, partly at compile time through static_assert.
 */
#include "platform/foundation/values/Geometry.h"

#include <gtest/gtest.h>

using platform::Point;
using platform::Rect;

TEST(Geometry, EdgesAreYUpAndInsetMovesEveryEdge)
{
    constexpr Rect r(10, 20, 30, 40);
    static_assert(r.minY() == 20 && r.maxY() == 60 && r.midX() == 25 && r.midY() == 40);
    // An inset moves the origin inwards and takes twice as much off the size: 10 + 5, 20 + 10, 30
    // - 2 * 5 and 40 - 2 * 10.
    EXPECT_EQ(r.insetBy(5, 10), Rect(15, 30, 20, 20));
    EXPECT_EQ(r.insetBy(-1, -1), Rect(9, 19, 32, 42));
    EXPECT_EQ(r.offsetBy(1, -2), Rect(11, 18, 30, 40));
    EXPECT_TRUE(Rect(0, 0, 0, 5).isEmpty());
    EXPECT_TRUE(Rect(0, 0, 5, -1).isEmpty());
}

TEST(Geometry, UnionIgnoresEmptyAndIntersectionOfDisjointIsZero)
{
    const Rect a(0, 0, 10, 10), b(5, 5, 10, 10);
    EXPECT_EQ(a.unionWith(b), Rect(0, 0, 15, 15));
    EXPECT_EQ(a.unionWith(Rect(100, 100, 0, 0)), a);
    EXPECT_EQ(Rect().unionWith(b), b);
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    EXPECT_EQ(a.intersection(Rect(10, 0, 5, 5)), Rect()); // touching edges share no area
    EXPECT_FALSE(a.intersects(Rect(10, 0, 5, 5)));
    EXPECT_TRUE(a.intersects(b));
}

TEST(Geometry, ContainsIsHalfOpenForPoints)
{
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(Point{0, 0}));
    EXPECT_FALSE(r.contains(Point{10, 5}));
    EXPECT_FALSE(r.contains(Point{5, 10}));
    EXPECT_TRUE(r.contains(Rect(0, 0, 10, 10)));
    // This one spans x from 5 to 11, past the right edge at 10, so it is not contained.
    EXPECT_FALSE(r.contains(Rect(5, 5, 6, 1)));
    EXPECT_FALSE(r.contains(Rect(5, 5, 0, 0)));
}
