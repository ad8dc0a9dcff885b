/*
 * Exercises one calendar unit at rest: which days it holds, how it divides its frame, which texts
 * fit a width, which items it announces and draws, and when days need redrawing. The fixture's
 * makeUnit wires a unit to the shared host, delegate and preferences and lays it out, and the
 * tests then read its day layers and what the delegate recorded. Items, the selection and
 * preferences are set before the unit they should affect is made. Coordinates run upwards, so the
 * header and the first row have the largest y.
 */
#include "BRFramework/calendar/BRCalendarUnitController.h"
#include "CalendarTestSupport.h"
#include "platform/layers/Transaction.h"

#include <gtest/gtest.h>

using namespace calendartest;
using platform::Date;
using platform::Rect;

namespace {

// A unit over June 2014 (June 1 is a Sunday) in a fixed-measure world.
struct BRCalendarUnitControllerTest : testing::Test {
    PinnedEnvironment pinned;
    Host host;
    Delegate delegate;
    std::shared_ptr<BRCalendarPreferences> preferences = std::make_shared<BRCalendarPreferences>();
    platform::LayerPtr parent = platform::Layer::layer();

    BRCalendarUnitControllerPtr makeUnit(int32_t mode, const Rect& frame, int firstWeekday = 1,
                                         Date reference = day(2014, 6, 1, 0))
    {
        // The unit gets plain pointers to the host, the parent layer and the delegate. The fixture
        // owns all three and outlives the units, which are locals of the tests.
        auto unit = std::make_shared<BRCalendarUnitController>(&host, formatters(firstWeekday), preferences,
                                                               parent.get(), reference, mode, frame);
        // Measurer and delegate go in before updateContent, so the first layout already uses the
        // fixed text widths and the delegate hears of the first items.
        unit->setTextMeasurer(&fixedMeasure);
        unit->setDelegate(&delegate);
        unit->updateContent();
        return unit;
    }
    Date startOfDay(int year, int month, int d) const { return day(year, month, d, 0); }
};

} // namespace

TEST_F(BRCalendarUnitControllerTest, AMonthStartingOnTheFirstWeekdayHasNoLeadingDaysAndSixRows)
{
    const auto unit = makeUnit(BRCalendarDisplayModeMonth, Rect(0, 0, 216, 200));
    EXPECT_EQ(unit->rowsInUnit(), 6);
    // Six rows of seven. June's 30 days end at index 29, so July 1 to 5 fill up the fifth row and
    // the sixth (35 to 41) lies wholly in July.
    ASSERT_EQ(unit->dayLayers().size(), 42u);
    const auto& days = unit->dayLayers();
    EXPECT_EQ(days[0]->date(), startOfDay(2014, 6, 1));
    EXPECT_FALSE(days[0]->dateOutsideUnitRange());
    EXPECT_FALSE(days[29]->dateOutsideUnitRange()); // June 30
    EXPECT_TRUE(days[30]->dateOutsideUnitRange());  // July 1
    for (size_t i = 35; i < 42; ++i) EXPECT_TRUE(days[i]->dateOutsideUnitRange()) << i;
    EXPECT_EQ(unit->allDays().size(), 30u);
    EXPECT_EQ(unit->unitRange(), BRCalendarDateRange::dateRangeFrom(startOfDay(2014, 6, 1), startOfDay(2014, 7, 1), true));

    // Monday first: six leading days of May, and Monday's name over the first column.
    const auto monday = makeUnit(BRCalendarDisplayModeMonth, Rect(0, 0, 216, 200), 2);
    // With Monday first, Sunday June 1 falls into the last column: May 26 to 31 take indexes 0 to
    // 5 and June 1 index 6.
    EXPECT_EQ(monday->dayLayers()[0]->date(), startOfDay(2014, 5, 26));
    EXPECT_TRUE(monday->dayLayers()[5]->dateOutsideUnitRange());
    EXPECT_EQ(monday->dayLayers()[6]->date(), startOfDay(2014, 6, 1));
    EXPECT_EQ(monday->dayNamesInColumnOrder(60).first(), "Monday");
    EXPECT_EQ(unit->dayNamesInColumnOrder(60).first(), "Sunday");
}

TEST_F(BRCalendarUnitControllerTest, CellsShareTheDaysFrameWithSparePointsToTheFirstColumnsAndRows)
{
    // Header: 4 + 12 (heading) + 4 + 12 (day names) = 32, then 3 points to the days.
    const auto week = makeUnit(BRCalendarDisplayModeWeek, Rect(0, 0, 7 * 20 + 6 + 4, 135));
    // The header takes the top 32 of 135 points, so it starts at 103; less the 3 points of space,
    // 100 remain for the days.
    EXPECT_EQ(week->headerFrame(), Rect(0, 103, 150, 32));
    EXPECT_EQ(week->daysFrame(), Rect(0, 0, 150, 100));
    // Six gaps of 1 point leave 144 of the 150 points: seven columns of 20 and 4 spare, one for
    // each of the first four. The second column starts at 21 + 1 = 22, the last ends at 130 + 20 =
    // 150.
    const double x[] = {0, 22, 44, 66, 88, 109, 130}, w[] = {21, 21, 21, 21, 20, 20, 20};
    ASSERT_EQ(week->dayLayers().size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(week->dayLayers()[i]->frame(), Rect(x[i], 0, w[i], 100)) << i;

    // Days frame 127 high: rows of 20 with 5 gaps and 2 spare points for the top two rows.
    const auto month = makeUnit(BRCalendarDisplayModeMonth, Rect(0, 0, 150, 162));
    const auto& days = month->dayLayers();
    // The top row starts at 127 - 21 = 106, the second at 106 - 1 - 21 = 84, and the third,
    // without a spare point, at 84 - 1 - 20 = 63. Three more steps of 21 bring the last row to 0.
    EXPECT_EQ(days[0]->frame(), Rect(0, 106, 21, 21));
    EXPECT_EQ(days[7]->frame(), Rect(0, 84, 21, 21));
    EXPECT_EQ(days[14]->frame(), Rect(0, 63, 21, 20));
    EXPECT_EQ(days[41]->frame(), Rect(130, 0, 20, 20));
}

TEST_F(BRCalendarUnitControllerTest, WeekdayNamesAndHeadingsGiveWayAsTheyNarrow)
{
    const auto unit = makeUnit(BRCalendarDisplayModeMonth, Rect(0, 0, 216, 200));
    // 6 points a character: "Wednesday" needs 54, "Wed" 18.
    struct Case {
        double width;
        const char* wednesday;
    } const cases[] = {{54, "Wednesday"}, {53.9, "Wed"}, {18, "Wed"}, {17.9, "W"}};
    // Index 3 is Wednesday, counted from Sunday. A name that needs exactly the given width still
    // fits; a tenth of a point less moves on to the next shorter form.
    for (const Case& c : cases) EXPECT_EQ(unit->dayNamesForWidth(c.width).at(3), c.wednesday) << c.width;

    // "June 2014" needs 54 points; narrower, the short "Jun 14".
    EXPECT_EQ(unit->headingForWidth(54), "June 2014");
    EXPECT_EQ(unit->headingForWidth(53), "Jun 14");
    // The reference is a Wednesday, yet the heading has to name the whole week from Sunday June 1.
    const auto week = makeUnit(BRCalendarDisplayModeWeek, Rect(0, 0, 216, 135), 1, day(2014, 6, 4));
    EXPECT_EQ(week->heading(false), QString::fromUtf8("June 1 – 7, 2014"));
    EXPECT_EQ(week->heading(true), QString::fromUtf8("Jun 1 – 7, 2014"));

    // Deep purple names are uppercased before fitting; the very short ones stay as they are.
    preferences->setupDeepPurplePreferences();
    const auto purple = makeUnit(BRCalendarDisplayModeMonth, Rect(0, 0, 216, 200));
    EXPECT_EQ(purple->dayNamesForWidth(54).at(3), "WEDNESDAY");
    EXPECT_EQ(purple->dayNamesForWidth(10).at(3), "W");
}

TEST_F(BRCalendarUnitControllerTest, ItemsAreAnnouncedDrawnTopDownAndHitFromTheLast)
{
    const auto early = host.add(day(2014, 6, 3, 8)), noon = host.add(day(2014, 6, 3, 12)),
               late = host.add(day(2014, 6, 3, 18)), later = host.add(day(2014, 6, 20));
    host.selected = noon;
    const auto unit = makeUnit(BRCalendarDisplayModeWeek, Rect(0, 0, 216, 135));
    // The item of June 20 lies outside the week of June 1 to 7 and must not be announced.
    EXPECT_EQ(delegate.displayed.size(), 3u);
    EXPECT_EQ(delegate.indexes, std::vector<int>(3, -1));

    const auto& tuesday = unit->dayLayers()[2];
    EXPECT_EQ(unit->layerRepresentingItem(late), tuesday);
    EXPECT_EQ(unit->layerRepresentingItem(later), nullptr);
    // Drawing this single day is what fills delegate.drawn, so the three entries belong to Tuesday
    // alone.
    drawLayer(*unit, *tuesday);
    ASSERT_EQ(delegate.drawn.size(), 3u);
    EXPECT_EQ(delegate.drawn[0].item, early);
    EXPECT_EQ(delegate.drawn[1].dayIndex, 1);
    EXPECT_TRUE(delegate.drawn[1].selected);
    EXPECT_FALSE(delegate.drawn[2].selected);
    // Full-width rows below the number tab (the day is 30 wide, 100 high), the first on top.
    const Rect area = *tuesday->dayContentsRect();
    EXPECT_EQ(area.size.width, tuesday->bounds().size.width);
    EXPECT_LT(area.maxY(), tuesday->bounds().maxY());
    // The earlier item has the larger y and so lies above the later one.
    EXPECT_GT(delegate.drawn[0].rect.minY(), delegate.drawn[2].rect.minY());
    EXPECT_EQ(delegate.drawn[0].rect.size.width, area.size.width);

    const Rect middle = delegate.drawn[1].rect;
    // Item rectangles are relative to their day, while locateItem takes a point of the unit.
    // Tuesday's left edge (2 x 31 = 62) is therefore added to x; y stays, as a week's days start
    // at 0.
    const auto hit = unit->locateItem({tuesday->frame().minX() + middle.midX(), middle.midY()});
    ASSERT_TRUE(hit.day && hit.item);
    EXPECT_EQ(hit.day->layer, tuesday);
    EXPECT_EQ(hit.item->item, noon);
    EXPECT_EQ(hit.item->rect, middle);
    EXPECT_FALSE(unit->itemForPoint({1, area.maxY() + 1}, *tuesday)); // the tab band

    // Another week: the old days' items leave, the new ones arrive.
    delegate.displayed.clear();
    // The same unit is moved to June 15 to 21. Its removed list was not cleared, so the comparison
    // also shows that nothing was removed earlier.
    unit->setReferenceDate(day(2014, 6, 18));
    unit->setDisplayMode(BRCalendarDisplayModeWeek);
    unit->updateContent();
    EXPECT_EQ(delegate.removed, (std::vector<platform::ObjectPtr>{early, noon, late}));
    EXPECT_EQ(delegate.displayed, std::vector<platform::ObjectPtr>{later});
}

TEST_F(BRCalendarUnitControllerTest, AUnitMovedWithoutResizingRedrawsNoDay)
{
    const auto unit = makeUnit(BRCalendarDisplayModeWeek, Rect(0, 0, 216, 135));
    for (const auto& day : unit->dayLayers()) {
        EXPECT_TRUE(day->needsDisplay());
        // Cleared by hand, so a flag found later can come only from setFrame.
        day->clearNeedsDisplay();
    }
    unit->setFrame(Rect(0, 300, 216, 135));
    EXPECT_EQ(unit->frame(), Rect(0, 300, 216, 135));
    for (const auto& day : unit->dayLayers()) EXPECT_FALSE(day->needsDisplay());
    // Fourteen points more widen the days from 30 to 32, and a resized day has to be drawn anew.
    unit->setFrame(Rect(0, 300, 230, 135));
    EXPECT_TRUE(unit->dayLayers().front()->needsDisplay());
}

// In the small months items fill the day: the day's number is drawn again over them, light, so it
// stays readable.
TEST_F(BRCalendarUnitControllerTest, SmallMonthsKeepDayNumbersReadableOverTheirItems)
{
    host.add(day(2014, 6, 3));
    const auto unit = makeUnit(BRCalendarDisplayModeMini, Rect(0, 0, 216, 180));
    const auto lightest = [&](int dayIndex) {
        const auto& layer = unit->dayLayers()[size_t(dayIndex)];
        const QImage image = drawLayer(*unit, *layer);
        // The number sits in the top right corner of the cell.
        int best = 0;
        for (int y = 0; y < std::min(14, image.height()); ++y)
            for (int x = std::max(0, image.width() - 14); x < image.width(); ++x) {
                // The smallest of the three channels is high only for a near-white pixel, so the
                // green of an item does not count as light. Pixels with alpha of 200 or less are
                // skipped.
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 200) best = std::max(best, std::min({c.red(), c.green(), c.blue()}));
            }
        return best;
    };
    // A new item with the same date finds the cell too, so the lookup does not depend on the host
    // knowing the object.
    ASSERT_EQ(unit->layerRepresentingItem(std::make_shared<Item>(day(2014, 6, 3))), unit->dayLayers()[2]);
    EXPECT_GT(lightest(2), 180) << "a light number over the day's green item";
}
