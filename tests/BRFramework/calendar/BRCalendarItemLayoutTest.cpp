/*
 * Checks the pure arithmetic under the calendar: date ranges with closed or open ends, the
 * division of a length into columns, and the frames of items within a day. No calendar or view is
 * needed, as the item functions take an area, a count and the metrics of a configuration. Plain
 * metrics lay items out as rows or columns, while the deep purple ones use a grid of squares that
 * shrinks as items are added. In all these frames y grows upwards.
 */
#include "BRFramework/calendar/BRCalendarDateRange.h"
#include "BRFramework/calendar/BRCalendarItemLayout.h"
#include "BRFramework/calendar/BRCalendarPreferences.h"

#include <gtest/gtest.h>

using platform::Date;
using platform::Rect;

TEST(BRCalendarDateRangeTest, EndsBoundariesAndIntersections)
{
    const Date a(100), b(200), c(300);
    const auto closed = BRCalendarDateRange::dateRangeFrom(a, b);
    const auto open = BRCalendarDateRange::dateRangeFrom(a, b, true);
    EXPECT_TRUE(closed.containsDate(b));
    EXPECT_FALSE(open.containsDate(b));
    EXPECT_TRUE(open.containsDate(a));
    EXPECT_FALSE(open.containsDate(Date(99.999)));

    EXPECT_TRUE(closed.isBoundaryDate(a));
    EXPECT_TRUE(open.isBoundaryDate(b));
    EXPECT_FALSE(closed.isBoundaryDate(Date(150)));
    // Boundaries are matched exactly, so a thousandth past the end no longer counts.
    EXPECT_FALSE(closed.isBoundaryDate(Date(200.001)));

    // Ranges touching at one instant intersect, whatever excludesEnd says.
    EXPECT_TRUE(open.intersectsRange(BRCalendarDateRange::dateRangeFrom(b, c)));
    EXPECT_FALSE(closed.intersectsRange(BRCalendarDateRange::dateRangeFrom(Date(200.5), c)));

    EXPECT_TRUE(closed.containsRange(BRCalendarDateRange::dateRangeFrom(Date(150), b)));
    // Both ranges end at b, but the open one leaves b out while the inner one includes it, so it
    // is not contained.
    EXPECT_FALSE(open.containsRange(BRCalendarDateRange::dateRangeFrom(Date(150), b)));
}

TEST(BRCalendarItemLayoutTest, SpansGiveTheSparePointsToTheFirstColumns)
{
    // 7 columns of 20 with 6 gaps of 1 and 4 spare points.
    const auto spans = BRCalendarSpans(7 * 20 + 6 + 4, 7, 1);
    ASSERT_EQ(spans.size(), 7u);
    const double widths[] = {21, 21, 21, 21, 20, 20, 20};
    const double offsets[] = {0, 22, 44, 66, 88, 109, 130};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(spans[size_t(i)].length, widths[i]) << i;
        EXPECT_EQ(spans[size_t(i)].offset, offsets[i]) << i;
    }
}

TEST(BRCalendarItemLayoutTest, PlainItemsAreRowsWithTheFirstOnTopOrColumnsInAWideDay)
{
    const BRCalendarPreferences preferences;
    const BRCalendarUnitMetrics& plain = preferences.weekConfiguration()->metrics();
    struct Case {
        const char* name;
        Rect area;
        int count;
        std::vector<Rect> expected;
    } const cases[] = {
        {"three in a tall day", Rect(10, 20, 100, 90), 3,
         {Rect(10, 80, 100, 30), Rect(10, 50, 100, 30), Rect(10, 20, 100, 30)}},
        {"two in a 100 x 10 day", Rect(0, 0, 100, 10), 2, {Rect(0, 0, 25, 10), Rect(25, 0, 25, 10)}},
        {"one fills the day", Rect(0, 0, 100, 10), 1, {Rect(0, 0, 100, 10)}},
        {"tiny items are still one point high", Rect(0, 0, 4, 2), 3, {Rect(0, 2, 4, 1), Rect(0, 1, 4, 1), Rect(0, 0, 4, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < c.count; ++k) EXPECT_EQ(BRCalendarItemFrame(k, c.count, c.area, plain), c.expected[size_t(k)]) << k;
    }
    EXPECT_EQ(BRCalendarItemFrame(0, 0, Rect(0, 0, 100, 100), plain), Rect());
}

TEST(BRCalendarItemLayoutTest, GridShrinksUntilItFitsAndGivesUpAtItsBound)
{
    BRCalendarPreferences preferences;
    preferences.setupDeepPurplePreferences();
    // Copied after the style is set up, because the grid measurements come with the deep purple
    // style; the plain metrics would give rows or columns.
    const BRCalendarUnitMetrics week = preferences.weekConfiguration()->metrics();
    // One 40-point item in a roomy day sits at the top-left.
    EXPECT_EQ(BRCalendarItemFrame(0, 1, Rect(0, 0, 100, 100), week), Rect(0, 60, 40, 40));
    // Four fit one row of two with the second overlapping, then shrink to two rows.
    const Rect area(0, 0, 60, 60);
    const Rect first = BRCalendarItemFrame(0, 4, area, week), last = BRCalendarItemFrame(3, 4, area, week);
    EXPECT_EQ(first.size.width, first.size.height);
    EXPECT_LT(first.size.width, 40);
    // The bound is 0.6 of the full size, so the four squares must be at least 24 points wide.
    EXPECT_GE(first.size.width, 0.6 * 40);
    EXPECT_LT(last.minY(), first.minY());
    // Too many for the shrink bound: nothing is drawn.
    EXPECT_EQ(BRCalendarItemFrame(0, 30, area, week), Rect());

    // The mini grid has no bound of its own (0): the search ends once items fall below a point
    // instead of running on.
    const BRCalendarUnitMetrics mini = preferences.miniConfiguration()->metrics();
    ASSERT_EQ(mini.unitDayItemMinShrink, 0);
    EXPECT_EQ(BRCalendarItemFrame(0, 5000, Rect(0, 0, 20, 20), mini), Rect());
    // Half a point of height cannot hold a one-point item, so even a single item gets no frame.
    EXPECT_EQ(BRCalendarItemFrame(0, 1, Rect(0, 0, 20, 0.5), mini), Rect());
    // The day has 400 square points for 500 items. The size stops at one point, and the last item
    // still gets a frame.
    EXPECT_EQ(BRCalendarItemFrame(499, 500, Rect(0, 0, 20, 20), mini).size, platform::Size(1, 1));
    EXPECT_FALSE(BRCalendarItemFrame(5, 6, Rect(0, 0, 20, 20), mini).isEmpty());
}
