/*
 * Lays out a calendar and feeds it items through a CalendarRig, then compares unit frames, the
 * item index, the shown dates and the delegate's calls with worked values. Items enter through the
 * rig's content controller; the calendar indexes them by day, and the units that show those days
 * report to the delegate. The usual order is to show a date first and set items afterwards, so
 * that units exist to hear of them. Where a scroll is involved, a stepped clock moves time forward
 * and no test waits.
 */
#include "BRFramework/calendar/BRCalendarController.h"
#include "CalendarControllerTestSupport.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace calendartest;
using platform::Date;
using platform::ObjectPtr;
using platform::Rect;
using platform::Size;

TEST(BRCalendarControllerLayoutTest, UnitSizesFillTheContentHeight)
{
    // The expected sizes come from dividing the height among rows one point apart: 5 x 179 + 4 =
    // 899 of 900, and 2 x 99 + 1 = 199 of 200. The odd point left over stays unused, because unit
    // sizes are whole numbers.
    struct Case {
        int32_t mode;
        Size content;
        Size unit;
        int columns, rows;
    } const cases[] = {
        // 0.3 x 600 = 180 high at first; q = (900 - 4) / 180 = 4.98 rounds up: five rows of 179.
        {BRCalendarDisplayModeWeek, {600, 900}, {600, 179}, 1, 5},
        // Two columns of (450 - 1) / 2; 0.75 x 224 = 168 at first, stretched to five rows of 179.
        {BRCalendarDisplayModeMini, {450, 900}, {224, 179}, 2, 5},
        // A month fills the frame.
        {BRCalendarDisplayModeMonth, {600, 900}, {600, 900}, 1, 1},
        // A week never falls below 130 points: a low frame shows two halves (must show several).
        {BRCalendarDisplayModeWeek, {300, 200}, {300, 99}, 1, 2},
    };
    for (const Case& c : cases) {
        CalendarRig rig(c.mode);
        // The grid is asked for directly, with no show before it, so it depends on the mode and
        // the content size alone.
        const BRCalendarUnitGrid grid = rig.calendar->unitSizeForContentSize(c.content);
        EXPECT_EQ(grid.unitSize, c.unit) << c.mode << " " << c.content.width;
        EXPECT_EQ(grid.columns, c.columns) << c.mode;
        EXPECT_EQ(grid.rows, c.rows) << c.mode;
        EXPECT_EQ(grid.topRows, 0) << "no scope bar, no title bar";
    }
}

TEST(BRCalendarControllerLayoutTest, RowsUnderATranslucentScopeBarOrTitleBarAreLaidOutAboveTheUnitsFrame)
{
    // Either reason is enough for a row over the frame: a translucent background with no title
    // bar, or a 28-point title bar over an opaque background. With neither, no extra row is laid
    // out.
    struct Case {
        bool transparent;
        double topBorder;
        int topRows;
    } const cases[] = {{true, 0, 1}, {false, 0, 0}, {false, 28, 1}};
    for (const Case& c : cases) {
        CalendarRig rig(BRCalendarDisplayModeWeek, true);
        rig.preferences->setTransparentBackground(c.transparent);
        rig.calendar->setTopBorder(c.topBorder, true);
        rig.show(day(2026, 6, 10), {600, 940});
        // Frames are measured with y growing upwards, so maxY is the top edge. With a top border
        // of 28 the bar ends at 940 - 28 = 912, and the units begin right under the bar.
        const Rect units = rig.calendar->currentUnitsFrame();
        const Rect bar = rig.calendar->scopeBarFrame();
        EXPECT_GT(bar.size.height, 0);
        EXPECT_DOUBLE_EQ(bar.maxY(), 940 - c.topBorder) << "the bar starts below the title bar";
        EXPECT_DOUBLE_EQ(units.maxY(), bar.minY());
        const BRCalendarUnitGrid grid = rig.calendar->currentUnitGrid();
        EXPECT_EQ(grid.topRows, c.topRows) << c.transparent << " " << c.topBorder;
        // This has to stop the test on failure, because the next step indexes into units by
        // topRows. The list holds the rows over the frame as well as the visible ones.
        ASSERT_EQ(rig.calendar->units().size(), size_t(grid.rows + grid.topRows));
        // The reference week is the first unit below the rows over the frame, at its top.
        const auto& first = rig.calendar->units()[size_t(c.topRows)];
        // June 10, 2026 is a Wednesday, and its week starts on Sunday, June 7.
        EXPECT_EQ(CalendarRig::isoDay(first->referenceDate()), "2026-06-07");
        EXPECT_DOUBLE_EQ(first->frame().maxY(), units.maxY());
        if (c.topRows) {
            // The extra row lies wholly over the frame: even its lower edge is above the frame's
            // top.
            EXPECT_GT(rig.calendar->units().front()->frame().minY(), units.maxY());
        }
    }
}

TEST(BRCalendarControllerItemsTest, ItemsAreIndexedByDayAndFollowTheirDates)
{
    CalendarRig rig;
    rig.show(day(2026, 6, 10));
    const auto undated = rig.makeItem(std::nullopt);
    const auto first = rig.makeItem(day(2026, 6, 10, 8));
    const auto second = rig.makeItem(day(2026, 6, 10, 18));
    rig.setItems({undated, first, second});
    const Date june10 = day(2026, 6, 10, 0);
    // The vectors are compared in order, so the item at 8 must come before the one at 18.
    EXPECT_EQ(rig.calendar->itemsForDay(june10, true), (std::vector<ObjectPtr>{first, second}));
    EXPECT_FALSE(rig.calendar->itemIndex().contains(undated.get()));

    // A date given later does not add the item before the next content change.
    undated->setDate(day(2026, 6, 11));
    // The item was left out of the index for want of a date, so setting one goes unnoticed until
    // rearrangeObjects reads the content again.
    EXPECT_TRUE(rig.calendar->itemsForDay(day(2026, 6, 11, 0), false).empty());
    rig.content->rearrangeObjects();
    EXPECT_EQ(rig.calendar->itemsForDay(day(2026, 6, 11, 0), false), (std::vector<ObjectPtr>{undated}));

    // One of two items of a day moves away; the other stays, and the range follows.
    second->setDate(day(2026, 6, 20, 9));
    EXPECT_EQ(rig.calendar->itemsForDay(june10, false), (std::vector<ObjectPtr>{first}));
    EXPECT_EQ(rig.calendar->itemsForDay(day(2026, 6, 20, 0), false), (std::vector<ObjectPtr>{second}));
    EXPECT_EQ(rig.calendar->itemDateRange(), BRCalendarDateRange::dateRangeFrom(day(2026, 6, 10, 8), day(2026, 6, 20, 9)));
    // A date taken away leaves every day, the item stays known.
    second->setDate(std::nullopt);
    EXPECT_TRUE(rig.calendar->itemsForDay(day(2026, 6, 20, 0), false).empty());
    EXPECT_TRUE(rig.calendar->itemIndex().contains(second.get()));

    // Removing every item keeps the range as it was; units hear each removal.
    const BRCalendarDateRange range = *rig.calendar->itemDateRange();
    rig.delegate.calls.clear();
    rig.setItems({});
    EXPECT_EQ(rig.calendar->itemIndex().size(), 0u);
    EXPECT_EQ(rig.calendar->itemDateRange(), range);
    // The second item lost its date above, so it lies in no unit and adds no third call.
    EXPECT_EQ(rig.delegate.count("remove"), 2) << "first and undated lie in shown weeks";
}

TEST(BRCalendarControllerItemsTest, AContentChangeAnnouncedWhileTheArrayControllerDefersIsIgnored)
{
    CalendarRig rig;
    rig.show(day(2026, 6, 10));
    const auto item = rig.makeItem(day(2026, 6, 9));
    rig.content->setWillRearrangeLater(true);
    rig.setItems({item});
    // While the controller says it will rearrange later, the new content is passed over. The
    // rearrangeObjects call below is what brings the item into the index and onto a layer.
    EXPECT_EQ(rig.calendar->itemIndex().size(), 0u);
    rig.content->rearrangeObjects();
    EXPECT_EQ(rig.calendar->itemIndex().size(), 1u);
    EXPECT_TRUE(rig.calendar->layerRepresentingItem(item));
}

TEST(BRCalendarControllerItemsTest, SwitchingFromWeekToMonthKeepsTheMonth)
{
    CalendarRig rig;
    rig.show(day(2026, 6, 10));
    ASSERT_EQ(CalendarRig::isoDay(*rig.calendar->referenceDate()), "2026-06-07");
    rig.preferences->setDisplayMode(BRCalendarDisplayModeMonth);
    // The reference date moves from the start of the week, June 7, to the start of the month that
    // day lies in.
    EXPECT_EQ(CalendarRig::isoDay(*rig.calendar->referenceDate()), "2026-06-01");
    EXPECT_EQ(rig.unitDates().front(), "2026-06-01");
    for (const auto& unit : rig.calendar->units()) EXPECT_EQ(unit->displayMode(), BRCalendarDisplayModeMonth);
}

TEST(BRCalendarControllerItemsTest, ASelectionMadeElsewhereScrollsToItsLatestItem)
{
    // Declared before the rig, so it is in place when the calendar is made and is destroyed after
    // it.
    testsupport::SteppedClock clock;
    CalendarRig rig;
    rig.show(day(2026, 6, 10));
    const auto near = rig.makeItem(day(2026, 6, 9));
    const auto far = rig.makeItem(day(2026, 9, 16));
    rig.setItems({near, far});
    // Makes sure September has no unit yet; otherwise the test would pass without any scrolling.
    ASSERT_FALSE(rig.calendar->unitForDate(*far->date()));
    rig.select({far});
    // The selection holds at once, before the clock has moved and the scroll has ended.
    EXPECT_TRUE(rig.calendar->isItemSelected(far));
    clock.advance(0.5);
    EXPECT_FALSE(rig.calendar->isScrollInProgress());
    EXPECT_TRUE(rig.calendar->unitForDate(*far->date()));
    EXPECT_TRUE(rig.calendar->layerRepresentingItem(far));
    // Units are reused by date: none but those shown is kept aside once the scroll is over.
    EXPECT_TRUE(rig.calendar->unitCache().empty());
}

TEST(BRCalendarControllerItemsTest, UnitsHearWhichItemsTheyShowAndAMissingDelegateHearsNothing)
{
    CalendarRig rig;
    rig.show(day(2026, 6, 10));
    const auto shown = rig.makeItem(day(2026, 6, 9));
    const auto later = rig.makeItem(day(2027, 6, 9));
    rig.setItems({shown, later});
    // The item a year later is indexed too, but no shown unit covers its day, so a single call
    // arrives.
    EXPECT_EQ(rig.delegate.count("display"), 1);
    EXPECT_EQ(rig.delegate.calls.back().item, shown);

    // Removing items and drawing are both moments when units report. With no delegate set they
    // must get through both, and the rig's recorder, now detached, must stay empty.
    rig.calendar->setDelegate(nullptr);
    rig.delegate.calls.clear();
    rig.setItems({});
    rig.drawUnits();
    EXPECT_TRUE(rig.delegate.calls.empty());
}
