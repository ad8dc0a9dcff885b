// The dashboard's headless parts: periods in a pinned calendar, filters, the tile grid, the view
// layout, the range lists of its bars and the setup menu.
#include "src/presentation/panes/DashboardGeometry.h"
#include "src/presentation/panes/DashboardPeriods.h"
#include "src/presentation/panes/DashboardRanges.h"
#include "src/presentation/panes/KesaDocumentVariableConfigurationMenu.h"

#include "BRFramework/controls/BRValueRangesViewController.h"
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/text/TimeZone.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/store/KesaData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dashboardmodeltest {

using K = KesaDataStatusKey;

// Europe/Berlin, en_US, weeks from Monday.
platform::Calendar pinnedCalendar()
{
    // The time zone lookup result is dereferenced unchecked, so the name has to resolve on the
    // test machine. Pinning zone and locale keeps the expected dates independent of the machine's
    // own settings.
    platform::Calendar calendar(*platform::TimeZone::fromName(QStringLiteral("Europe/Berlin")),
                                platform::Locale(QStringLiteral("en_US")));
    // Weekdays count from 1 for Sunday, so 2 is Monday; this overrides the Sunday start that en_US
    // would bring.
    calendar.setFirstWeekday(2);
    return calendar;
}

// Builds an instant from wall-clock parts in the pinned calendar; without an hour it is local
// midnight. The result is dereferenced unchecked, so pass only dates that exist.
platform::Date day(int year, int month, int dayOfMonth, int hour = 0)
{
    return *pinnedCalendar().dateFromComponents({.era = {}, .year = year, .month = month, .day = dayOfMonth, .hour = hour});
}

// The index subscripts the interval table directly, without the clamping of
// dashboardIntervalIndex, so callers must stay within 0 to 6. Passing now in keeps the clock out
// of the results.
DashboardPeriodCalendar periodCalendar(int index, platform::Date now)
{
    return DashboardPeriodCalendar(pinnedCalendar(), dashboardStatusIntervals()[size_t(index)], now);
}

TEST(DashboardPeriods, StoredIndexesOutsideTheTableGiveFiveWeeks)
{
    // -1 and 7 are the nearest values outside the seven rows; both, like the distant ones, fall
    // back to row 2.
    for (int64_t stored : {-1LL, 7LL, 100LL, -100LL}) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(dashboardIntervalIndex(stored), 2);
    }
    const platform::Calendar c = pinnedCalendar();
    // The time of day is dropped: 14:00 on 15 December gives midnight at the start of the 16th,
    // the exclusive end of a period whose last day is the 15th.
    EXPECT_EQ(startOfNextDay(day(2026, 12, 15, 14), c), day(2026, 12, 16));
    // The amount carries its own sign: -5 weeks moves back 35 days, from 16 December to 11
    // November. A positive amount here would move the other way.
    EXPECT_EQ(dateBySubtractingUnits(day(2026, 12, 16), BRDateUnitWeek, -5, c), day(2026, 11, 11));
    // Indexes inside the table come back unchanged, so the fallback does not disturb a valid
    // stored choice.
    for (int64_t stored = 0; stored < 7; ++stored) EXPECT_EQ(dashboardIntervalIndex(stored), stored);
    // Ties the fallback index to its row: if the table were reordered, index 2 would silently mean
    // another period.
    EXPECT_EQ(QString::fromLatin1(dashboardStatusIntervals()[2].nameKey), QStringLiteral("DB:5Weeks"));
}

TEST(DashboardPeriods, PeriodsEndOnTheirDayAndFollowEachOtherWithoutGap)
{
    // The afternoon hour matters: the period starts expected below are midnights, so now has to be
    // reduced to its day first.
    const platform::Date now = day(2026, 12, 15, 14);
    // Five weeks ending today: the last 35 days including today.
    EXPECT_EQ(periodCalendar(2, now).periodStart(std::nullopt), day(2026, 11, 11));
    // Six months ending 31 August start on 1 March.
    EXPECT_EQ(periodCalendar(5, now).periodStart(day(2026, 8, 31, 18)), day(2026, 3, 1));

    // These rules hold for all seven intervals, whether counted in weeks or months, so they are
    // checked relative to each other and not against fixed dates.
    for (int index = 0; index < 7; ++index) {
        SCOPED_TRACE(index);
        const DashboardPeriodCalendar c = periodCalendar(index, now);
        // An absent end day stands for today. With five weeks the current period starts on 11
        // November, so going back ends on 10 November.
        const platform::Date back = c.previousEndDay(std::nullopt);
        // The period used for comparison is the same one that a step back shows, so the change
        // markers and the navigation agree.
        EXPECT_EQ(back, c.comparisonEndDay(std::nullopt));
        EXPECT_EQ(c.dayAfter(back), c.periodStart(std::nullopt)) << "the earlier period ends the day before";
        EXPECT_LT(c.periodStart(back), c.periodStart(std::nullopt));
        // The starts are compared, not the end days. With five weeks, 35 days forward from 10
        // November is 15 December, whose period starts on 11 November again.
        EXPECT_EQ(c.periodStart(c.nextEndDay(back)), c.periodStart(std::nullopt)) << "forward undoes back";
    }
    // Twelve months are one year: going back ends the day before the start.
    const DashboardPeriodCalendar year = periodCalendar(6, now);
    // The day after today is 16 December 2026; one year back from there gives the start.
    EXPECT_EQ(year.periodStart(std::nullopt), day(2025, 12, 16));
    EXPECT_EQ(year.previousEndDay(std::nullopt), day(2025, 12, 15));
    // A second step chains on the first: a year ending on 15 December 2025 starts on 16 December
    // 2024, leaving no day out and counting none twice.
    EXPECT_EQ(year.periodStart(year.previousEndDay(std::nullopt)), day(2024, 12, 16));
    // Forward from an end day moves by whole periods; without one stays at today.
    EXPECT_EQ(year.nextEndDay(day(2025, 12, 15, 9)), day(2026, 12, 15));
    // Today is already the latest period, so there is nothing to move forward to and the end day
    // stays absent.
    EXPECT_FALSE(year.nextEndDay(std::nullopt));
}

// The first argument is the chosen end day, the second the date of the newest activity. The newest
// date takes over only when no earlier day was chosen and it lies before the current period; an
// absent result means the period ending today.
TEST(DashboardPeriods, TheAdjustedEndDayShowsTheLastPeriodWithActivities)
{
    const platform::Date now = day(2026, 12, 15, 14);
    const DashboardPeriodCalendar c = periodCalendar(2, now); // from 11 November
    const platform::Date old = day(2026, 6, 1, 9);
    // The activity's date is returned as it is, with its 9:00 hour, not cut to midnight.
    EXPECT_EQ(c.adjustedEndDay(std::nullopt, old), old) << "newest activity before the current period";
    // The start instant belongs to the current period, so no adjustment is needed; the next check,
    // one hour earlier at 23:00 on 10 November, already falls outside.
    EXPECT_FALSE(c.adjustedEndDay(std::nullopt, day(2026, 11, 11, 0))) << "at the current period's start";
    EXPECT_EQ(c.adjustedEndDay(std::nullopt, day(2026, 11, 10, 23)), day(2026, 11, 10, 23));
    EXPECT_FALSE(c.adjustedEndDay(std::nullopt, std::nullopt)) << "no activities";
    // A deliberately chosen past day wins even though the newest activity is months older, so
    // navigation is not pulled back.
    EXPECT_EQ(c.adjustedEndDay(day(2026, 12, 14), old), day(2026, 12, 14)) << "a day before today stays";
    // The comparison is by day: 01:00 today counts as today although now is 14:00, and the choice
    // falls through to the newest activity.
    EXPECT_EQ(c.adjustedEndDay(day(2026, 12, 15, 1), old), old) << "today is treated as no end day";
    // A day after today is not kept as an end day either, and without activities nothing can
    // replace it.
    EXPECT_FALSE(c.adjustedEndDay(day(2027, 1, 5), std::nullopt));
}

// Sets just the two fields that the date and type predicates read.
ActivityPtr typed(platform::Date date, const QString& type)
{
    ActivityPtr a = Activity::activity();
    a->setDate(date);
    a->setActivityTypeId(type);
    return a;
}

TEST(DashboardPeriods, FiltersTakeTheDayAfterTheEndAndTheSelectedTypes)
{
    using namespace dashboardfilters;
    // The end is the day after the last shown day, so the period covers 10 November up to and
    // including 15 December.
    const platform::Date start = day(2026, 11, 10), end = day(2026, 12, 16);
    const auto types = selectedActivityTypesPredicate({QStringLiteral("run"), QStringLiteral("ride")});
    // The type predicate is passed as a further part, and an activity must satisfy it as well as
    // both date bounds.
    const auto period = periodPredicate(start, end, types);
    // The rows sit one second on either side of the bounds: the start is included, the end
    // excluded. The swim lies well inside the dates and fails on its type alone.
    struct Case {
        platform::Date date;
        const char* type;
        bool inPeriod;
    } cases[] = {
        {start, "run", true},
        {platform::Date(start.timeIntervalSinceReferenceDate - 1), "run", false},
        {platform::Date(end.timeIntervalSinceReferenceDate - 1), "ride", true},
        {end, "run", false},
        {day(2026, 12, 1), "swim", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Predicates evaluate a generic value, so the activity is first wrapped as an object
        // pointer and then as a value.
        EXPECT_EQ(period->evaluateWithObject(platform::Value(platform::ObjectPtr(typed(c.date, QString::fromLatin1(c.type))))),
                  c.inPeriod);
    }
    // An empty selection yields no predicate at all, not one that rejects everything.
    EXPECT_FALSE(selectedActivityTypesPredicate({}));
    EXPECT_EQ(periodPredicate(start, std::nullopt, nullptr)->kind(), platform::Predicate::Kind::Comparison)
        << "a single part stands alone";
    // Null parts are dropped before combining; when none remain the result is null, so callers
    // must be ready for a missing predicate.
    EXPECT_FALSE(andPredicateWithSubPredicates({nullptr}));
    // With no further predicate the date bound works alone: 1 January lies before 10 November.
    EXPECT_TRUE(beforeDatePredicate(start, nullptr)->evaluateWithObject(
        platform::Value(platform::ObjectPtr(typed(day(2026, 1, 1), QStringLiteral("run"))))));
}

// --- tile grid ---

const QStringList kNine = {
    QStringLiteral("kKesaDataStatusNumberOfActivitiesKey"), QStringLiteral("kKesaDataStatusTotalAscentKey"),
    QStringLiteral("kKesaDataStatusTotalCaloriesKey"),      QStringLiteral("kKesaDataStatusTotalDurationKey"),
    QStringLiteral("kKesaDataStatusAverageDurationKey"),    QStringLiteral("kKesaDataStatusMaxDurationKey"),
    QStringLiteral("kKesaDataStatusTotalDistanceKey"),      QStringLiteral("kKesaDataStatusAverageDistanceKey"),
    QStringLiteral("kKesaDataStatusMaxDistanceKey")};

// Tiles run down a column before moving to the next, and y grows upwards, so the first tile has
// the largest y. Width 620 is three tiles of 200 with two gaps of 10; height 155 is three of 45
// with two gaps of 10.
TEST(DashboardGrid, NineTilesFillThreeColumnsFromTheTop)
{
    const platform::Rect grid(0, 0, 620, 155);
    const auto frames = dashboardgrid::tileFrames(grid, 9, 3);
    ASSERT_EQ(frames.size(), 9u);
    EXPECT_EQ(frames[0], platform::Rect(0, 110, 200, 45)); // count, top left
    EXPECT_EQ(frames[1], platform::Rect(0, 55, 200, 45));  // ascent below it
    EXPECT_EQ(frames[2], platform::Rect(0, 0, 200, 45));   // calories
    EXPECT_EQ(frames[3], platform::Rect(210, 110, 200, 45));
    EXPECT_EQ(frames[8], platform::Rect(420, 0, 200, 45));
    // A grid without width, as before the first layout, gives an empty list, so callers must not
    // index the frames unchecked.
    EXPECT_TRUE(dashboardgrid::tileFrames(platform::Rect(0, 0, 0, 155), 9, 3).empty());
}

// The slot is column times three plus the row from the top. A tile at (210, 55) has its centre in
// the second column and middle row: 1 × 3 + 1 = 4.
TEST(DashboardGrid, TheTileCentreChoosesTheSlotInsideTheGrid)
{
    const platform::Rect grid(0, 0, 620, 155);
    // The x and y give the tile's lower left corner, while its centre decides. With a width of
    // 200, x 95 puts the centre at 195, still in the first column; x 110 puts it at 210, in the
    // second.
    struct Case {
        double x, y;
        int count, slot;
    } cases[] = {
        {0, 110, 9, 0},     {0, 0, 9, 2},     {210, 55, 9, 4},   {420, 0, 9, 8},
        {95, 110, 9, 0},    {110, 110, 9, 3}, // the centre crosses into the next column
        {-500, 900, 9, 0},  {900, -300, 9, 8}, // far outside: clamped
        {420, 0, 7, 6},                         // seven keys: the empty slot is limited to the last key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " of " << c.count);
        EXPECT_EQ(dashboardgrid::snapIndexForFrame(platform::Rect(c.x, c.y, 200, 45), grid, c.count, 3), c.slot);
    }
    // The moved tile is held inside the grid: x stops at 620 - 200 = 420 and y at 0, however far
    // the pointer goes.
    EXPECT_EQ(dashboardgrid::dragFrame(platform::Rect(210, 55, 200, 45), 1000.7, -80.9, grid),
              platform::Rect(420, 0, 200, 45));
    // Fractions are cut, not rounded: 210 + 10.9 gives 220 and 55 + 5.5 gives 60, so tiles stay on
    // whole points.
    EXPECT_EQ(dashboardgrid::dragFrame(platform::Rect(210, 55, 200, 45), 10.9, 5.5, grid), platform::Rect(220, 60, 200, 45));
}

TEST(DashboardGrid, KeysMoveOnlyToAnotherSlotAndStoredListsAreChecked)
{
    QStringList keys = kNine;
    EXPECT_FALSE(dashboardgrid::moveKey(keys, 4, 4)) << "dropping on its own slot stores nothing";
    // Nine keys end at index 8, so 9 is refused and the list stays as it was. The return value
    // tells the caller whether there is anything to store.
    EXPECT_FALSE(dashboardgrid::moveKey(keys, 4, 9));
    // The key is taken out and inserted at the target, not swapped: moving 0 to 2 shifts the
    // second and third keys up by one.
    EXPECT_TRUE(dashboardgrid::moveKey(keys, 0, 2));
    EXPECT_EQ(keys.mid(0, 3), (QStringList{kNine[1], kNine[2], kNine[0]}));

    // Neither a missing value nor one that is not an array can be used, so both give the default
    // list.
    EXPECT_EQ(dashboardgrid::tileKeys(platform::Value(), kNine), kNine);
    EXPECT_EQ(dashboardgrid::tileKeys(platform::Value(QStringLiteral("x")), kNine), kNine);
    // Elements are checked one by one: the number is dropped, while a text outside the defaults is
    // kept. Code that reads these keys must therefore cope with texts it does not know.
    const platform::ValueArray stored{platform::Value(QStringLiteral("kKesaDataStatusNumberOfActivitiesKey")),
                                      platform::Value(int64_t(3)), platform::Value(QStringLiteral("unknownKey"))};
    EXPECT_EQ(dashboardgrid::tileKeys(platform::Value(stored), kNine),
              (QStringList{QStringLiteral("kKesaDataStatusNumberOfActivitiesKey"), QStringLiteral("unknownKey")}));
    // An array in which no element is a text counts as unusable, so the dashboard does not end up
    // without tiles.
    EXPECT_EQ(dashboardgrid::tileKeys(platform::Value(platform::ValueArray{platform::Value(1.5)}), kNine), kNine);
}

TEST(DashboardGrid, ChangeMarkersReadAsPercentOrAsAMultiple)
{
    struct Case {
        double percent;
        QString text;
    } cases[] = {{25, QStringLiteral("+25%")},
                 {-12, QStringLiteral("-12%")},
                 {0, QStringLiteral("0%")},
                 {500, QStringLiteral("+500%")},
                 {650, QStringLiteral(">6") + QChar(0x00D7)}};
    // Gains carry a plus sign and zero carries none. 500 still reads as a percentage, while 650
    // becomes a multiple cut to whole numbers: 6.5 is shown as 6 behind a "greater than" sign.
    for (const Case& c : cases) EXPECT_EQ(dashboardgrid::changeMarkerText(c.percent), c.text) << c.percent;
}

// --- layout ---

TEST(DashboardLayout, MarginsShrinkWithTheHeightAndTheChartKeepsItsAspect)
{
    // The margin gives way before the gap. Below 646 it loses half a point per point of height:
    // 636 gives 30 - 5 = 25 and 630 gives 30 - 8 = 22. At 628 it is already down to 8, and at 600
    // the gap has shrunk too.
    struct Case {
        double height, pad, gap;
    } cases[] = {{700, 30, 20}, {646, 30, 20}, {636, 25, 20}, {630, 22, 20}, {628, 8, 20}, {600, 8, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // A width of 3000 leaves the height as the limiting side, so the cases differ by height
        // alone.
        const DashboardLayout l = dashboardlayout::arrange({platform::Rect(0, 0, 3000, c.height), {120, 22}, 30, 15});
        EXPECT_EQ(l.pad, c.pad);
        EXPECT_EQ(l.gap, c.gap);
    }

    // After the bounds come the size of the popup, the height of the scope bar and the extra width
    // of the type strip.
    const DashboardLayoutInput in{platform::Rect(0, 0, 3000, 800), {120, 22}, 30, 15};
    const DashboardLayout l = dashboardlayout::arrange(in);
    // What remains for the chart after two margins of 30, the scope bar, 84 for the text lines,
    // the tiles, the performance area, three gaps of 20 and the popup.
    const double room = 800 - 60 - 30 - 84 - 155 - 115 - 60 - 22; // 274
    // The width follows from the height at 86 to 19 and is cut to whole points: 274 × 86 / 19
    // gives 1240, centred at x 880.
    EXPECT_EQ(l.chart, platform::Rect(std::trunc((3000 - std::trunc(room * 86 / 19)) / 2), 30, std::trunc(room * 86 / 19), room));
    // From here the parts stack upwards from the chart, each placed on the one below: popup from
    // 324 to 346, performance from 366 to 481.
    EXPECT_EQ(l.popup.minY(), l.chart.maxY() + 20);
    EXPECT_EQ(l.popup.midX(), l.chart.midX());
    EXPECT_EQ(l.performance, platform::Rect(l.columnX, l.popup.maxY() + 20, l.columnWidth, 115));
    // The scope bar and the two text lines hang from the top edge instead, at 740, 706 and 681;
    // the tiles take what lies between both stacks.
    EXPECT_EQ(l.scopeBar, platform::Rect(l.columnX, 800 - 30 - 30, l.columnWidth, 30));
    EXPECT_EQ(l.shownLine.minY(), 800 - 30 - 30 - 34);
    EXPECT_EQ(l.comparisonLine.minY(), 800 - 30 - 30 - 59);
    // The tiles' frame touches the performance area and includes the gap above it: from 481 to 656
    // is 175, the 155 of the grid plus 20.
    EXPECT_EQ(l.tiles.minY(), l.performance.maxY());
    EXPECT_EQ(l.tiles.maxY(), 800 - 30 - 30 - 84);
    EXPECT_EQ(l.tiles.height(), 155 + 20);
    EXPECT_EQ(l.typeStrip.width(), 15 + 60 + 16);
    EXPECT_EQ(l.typeStrip.height(), 800 - 60);
    // The strip must not cover the chart, whose width depends on the height of the view.
    EXPECT_GE(l.typeStrip.minX(), l.chart.maxX());

    // A narrow view limits the chart's width; its top stays where the full-height chart would end.
    const DashboardLayout narrow = dashboardlayout::arrange({platform::Rect(0, 0, 1000, 800), {120, 22}, 30, 15});
    // 1000 less 240 leaves 760, below the 1240 that the height would allow, so the width now
    // decides.
    EXPECT_EQ(narrow.chart.width(), 760);
    EXPECT_EQ(narrow.chart.height(), std::trunc(760 / (86.0 / 19.0)));
    // The height shrinks to 167 while the upper edge stays at 304, so the lower edge rises to 137
    // and the popup and the parts above it do not move.
    EXPECT_EQ(narrow.chart.maxY(), 30 + room);
    // The column starts at the left edge of the centred chart: (1000 - 760) / 2.
    EXPECT_EQ(narrow.columnX, 120);
}

// --- ranges ---

KesaDataStatusProperties performance(double low, double high, std::optional<double> threshold)
{
    // Builds pace entries that serve both as the efforts of a period and as the outer bounds of a
    // bar. Without a threshold the entry is absent, not zero, which is what the range builders
    // test for.
    KesaDataStatusProperties p;
    KesaDataStatusSummaries::addStatusToDictionary(p, K::MinimumPace, platform::Value(low), QStringLiteral("low"), nullptr);
    KesaDataStatusSummaries::addStatusToDictionary(p, K::MaximumPace, platform::Value(high), QStringLiteral("high"), nullptr);
    if (threshold)
        KesaDataStatusSummaries::addStatusToDictionary(p, K::AthleteLactateThresholdPace, platform::Value(*threshold),
                                                       QStringLiteral("ltp"), nullptr);
    return p;
}

// A range carries a dictionary as its represented object; its key names the status entry that
// supplied the range's upper end.
QString keyOf(const BRValueRangePtr& range)
{
    return range->representedObject().toDictionary().value(QStringLiteral("key")).toString();
}

TEST(DashboardRanges, InnerBoundariesNeverCrossTheThreshold)
{
    // The bounds set the outer ends at 2.0 and 6.0; the threshold is taken from the period's own
    // entries.
    const KesaDataStatusProperties bounds = performance(2.0, 6.0, std::nullopt);
    const QString threshold = statusKeyText(K::AthleteLactateThresholdPace);
    // The fields second and fourth are the expected ends of the ranges at index 1 and 3. The
    // second is the smaller of low and threshold, so 4.5 against 4.0 gives 4.0; the fourth is the
    // larger of high and threshold, so 3.5 gives 4.0.
    struct Case {
        double low, high, t;
        double second, fourth;
        bool secondIsThreshold, fourthIsThreshold;
    } cases[] = {
        {3.0, 5.0, 4.0, 3.0, 5.0, false, false},
        {4.5, 5.0, 4.0, 4.0, 5.0, true, false}, // slowest effort faster than the threshold
        {3.0, 3.5, 4.0, 3.0, 4.0, false, true}, // fastest effort slower than the threshold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        const auto ranges = dashboardranges::paceRanges(performance(c.low, c.high, c.t), bounds);
        ASSERT_TRUE(ranges);
        // Six ranges share five boundaries in rising order: lower bound, slowest, threshold,
        // fastest, upper bound, and an open last range. A limited boundary coincides with the
        // threshold but its range is kept, so the count does not change.
        ASSERT_EQ(ranges->size(), 6u);
        EXPECT_EQ((*ranges)[0]->maxValue(), 2.0);
        EXPECT_EQ((*ranges)[1]->maxValue(), c.second);
        // A limited boundary also takes over the threshold's key, so its label and its value name
        // the same entry.
        EXPECT_EQ(keyOf((*ranges)[1]) == threshold, c.secondIsThreshold);
        EXPECT_EQ((*ranges)[2]->maxValue(), c.t);
        EXPECT_EQ((*ranges)[3]->maxValue(), c.fourth);
        EXPECT_EQ(keyOf((*ranges)[3]) == threshold, c.fourthIsThreshold);
        EXPECT_EQ((*ranges)[4]->maxValue(), 6.0);
        // NaN marks the open end; it never equals itself, so it has to be tested with isnan.
        EXPECT_TRUE(std::isnan((*ranges)[5]->maxValue()));
        EXPECT_EQ(dashboardranges::markerText(*(*ranges)[2]), QStringLiteral("ltp"));
    }
    EXPECT_FALSE(dashboardranges::paceRanges(performance(3, 5, std::nullopt), bounds)) << "no threshold, no pace bar";
    // The entries hold pace keys alone, so the power builder finds none of its own and gives no
    // list.
    EXPECT_FALSE(dashboardranges::powerRanges(performance(3, 5, 4), bounds));
}

TEST(DashboardRanges, ActivityLevelAndChangeBars)
{
    KesaDataStatusProperties p;
    // Without an activity level entry there is no list at all, which is different from a bar at
    // zero.
    EXPECT_FALSE(dashboardranges::activityLevelRanges(p));
    KesaDataStatusSummaries::addStatusToDictionary(p, K::AthleteActivityLevel, platform::Value(7.5), QStringLiteral("7.5"), nullptr);
    const auto level = dashboardranges::activityLevelRanges(p);
    ASSERT_TRUE(level);
    // The level ends the range at index 1, and the next one carries the end of the scale, 10.
    EXPECT_EQ((*level)[1]->maxValue(), 7.5);
    EXPECT_EQ(dashboardranges::markerText(*(*level)[1]), QStringLiteral("7.5"));
    EXPECT_EQ(dashboardranges::markerText(*(*level)[2]), QStringLiteral("10"));

    const auto change = dashboardranges::changeBarRanges(25);
    ASSERT_EQ(change.size(), 4u);
    EXPECT_EQ(change[0]->maxValue(), -100);
    // The change itself is the main value and lies between the fixed ends -100 and 100.
    EXPECT_TRUE(change[1]->isMainValue());
    EXPECT_EQ(change[1]->maxValue(), 25);
    EXPECT_EQ(change[2]->maxValue(), 100);
    EXPECT_EQ(dashboardranges::markerText(*change[1]), QStringLiteral("25.000000"));
}

TEST(DashboardRanges, BarsGlideBetweenPeriodsAndRebuildAfterAnEmptyOne)
{
    BRValueRangesViewController bar;
    bar.setFrame(platform::Rect(0, 0, 300, 100));
    const KesaDataStatusProperties bounds = performance(2.0, 6.0, std::nullopt);

    dashboardranges::applyRanges(bar, dashboardranges::paceRanges(performance(3, 5, 4), bounds));
    ASSERT_EQ(bar.ranges().size(), 6u);
    // Keeps the range object itself, so the next call can be shown to reuse it and not build an
    // equal one.
    const BRValueRangePtr second = bar.ranges()[1];
    EXPECT_EQ(second->maxValue(), 3.0) << "an empty bar takes its list at once";

    // Both lists have six ranges, which lets the bar carry its existing objects over to the new
    // values. The slowest effort, 4.5, now lies above the threshold of 4.
    dashboardranges::applyRanges(bar, dashboardranges::paceRanges(performance(4.5, 5, 4), bounds));
    EXPECT_EQ(bar.ranges()[1], second) << "the ranges stay and glide";
    // The key is already the new one right after the call, so labels follow the new period at
    // once.
    EXPECT_EQ(keyOf(second), statusKeyText(K::AthleteLactateThresholdPace));

    // An absent list empties the bar, and with that the old range objects are gone; the next list
    // is therefore set directly, and 3.0 can be read at once.
    dashboardranges::applyRanges(bar, std::nullopt); // a period without efforts
    EXPECT_TRUE(bar.ranges().empty());
    dashboardranges::applyRanges(bar, dashboardranges::paceRanges(performance(3, 5, 4), bounds));
    ASSERT_EQ(bar.ranges().size(), 6u);
    EXPECT_EQ(bar.ranges()[1]->maxValue(), 3.0);
}

// --- setup menu ---

struct RecordingDelegate final : KesaDocumentVariableConfigurationMenuDelegate {
    // Requests are kept as texts in the order they arrive, so one comparison covers kind, argument
    // and order.
    std::vector<QString> calls;
    void variableConfigurationRequestsSetActiveConfigurationKey(KesaDocumentVariableConfigurationMenu&,
                                                                const std::optional<QString>& key) override
    {
        // An absent key gets its own text, so it cannot be mistaken for a key that is present.
        calls.push_back(key ? QStringLiteral("set:") + *key : QStringLiteral("set:null"));
    }
    void variableConfigurationRequestsNewConfiguration(KesaDocumentVariableConfigurationMenu&) override
    {
        calls.push_back(QStringLiteral("new"));
    }
    void variableConfigurationRequestsEditConfigurationItem(KesaDocumentVariableConfigurationMenu&, const QString& key,
                                                            const QString& name, bool isNew) override
    {
        // The last character tells a new setup, plus, from an existing one, minus.
        calls.push_back(QStringLiteral("edit:") + key + u'/' + name + (isNew ? u'+' : u'-'));
    }
    void variableConfigurationRequestsRemovalOfActiveConfiguration(KesaDocumentVariableConfigurationMenu&) override
    {
        calls.push_back(QStringLiteral("remove"));
    }
};

// Reduces a menu to its texts, with a dash for a separator, so that order and content compare in
// one step.
QStringList titles(const KesaDocumentVariableConfigurationMenu& menu)
{
    QStringList result;
    for (const auto& item : menu.items()) result.append(item.separator ? QStringLiteral("-") : item.title);
    return result;
}

TEST(VariableConfigurationMenu, ThePullDownListsTheSetupsByNameWithTheCommands)
{
    KesaDocumentHistoryPreferences preferences;
    RecordingDelegate delegate;
    KesaDocumentVariableConfigurationMenu menu(preferences.variableConfiguration(), &delegate);
    menu.setupConfigurationsMenu();
    // Index 0 is the pull-down's title, the setups sorted by name take 1 to 4, the separator 5 and
    // the commands 6 to 8. The title differs from the setup at index 3 by its trailing space.
    EXPECT_EQ(titles(menu), (QStringList{QStringLiteral("Standard "), QStringLiteral("Athlete Log"), QStringLiteral("Conditions"),
                                         QStringLiteral("Standard"), QStringLiteral("Training Stress"), QStringLiteral("-"),
                                         QStringLiteral("New Setup…"), QStringLiteral("Rename Setup…"),
                                         QStringLiteral("Delete Setup")}));
    EXPECT_TRUE(menu.items()[0].hidden);
    EXPECT_TRUE(menu.items()[3].checked) << "the default setup";
    // Exactly one mark in the whole menu, so neither the title nor a command is checked as well.
    EXPECT_EQ(std::count_if(menu.items().begin(), menu.items().end(), [](const auto& i) { return i.checked; }), 1);
    EXPECT_FALSE(menu.selectedIndex()) << "a pull-down shows its title";

    // Performing an item only sends a request; the recording delegate changes nothing, so the
    // marks and indexes stay valid for the following calls.
    menu.performItem(menu.items()[2]); // Conditions
    menu.performItem(menu.items()[3]); // the active one still asks
    // A tag beyond the list is passed on as an absent key, not ignored and not used as an index.
    menu.setActiveConfiguration(17);   // a stale tag
    menu.performItem(menu.items()[6]);
    menu.performItem(menu.items()[8]);
    EXPECT_EQ(delegate.calls, (std::vector<QString>{QStringLiteral("set:Conditions"), QStringLiteral("set:"),
                                                    QStringLiteral("set:null"), QStringLiteral("new"), QStringLiteral("remove")}));
    // The sorted list has no title item, so its positions are one less than in the pull-down:
    // Conditions is at 1 here and at 2 in the menu.
    EXPECT_EQ(menu.sortedConfigurationInfo()[1].key, QStringLiteral("Conditions"));
}

TEST(VariableConfigurationMenu, ThePlainPopupSelectsTheActiveSetupAndRenameFallsBackToTheDefault)
{
    KesaDocumentDashboardPreferences preferences;
    // The stored key and the shown name differ: the key is Training, the item reads Training
    // Stress.
    preferences.variableConfiguration()->setActiveConfigurationKey(QStringLiteral("Training"));
    RecordingDelegate delegate;
    KesaDocumentVariableConfigurationMenu menu(preferences.variableConfiguration(), &delegate);
    // Has to come before the menu is built, since the build decides whether the title item and the
    // commands are added.
    menu.setCanEditConfigurations(false);
    menu.setupConfigurationsMenu();
    ASSERT_EQ(menu.items().size(), 4u) << "no title item and no commands";
    ASSERT_TRUE(menu.selectedIndex());
    // Without a title item the selected index counts the setups directly.
    EXPECT_EQ(menu.items()[size_t(*menu.selectedIndex())].title, QStringLiteral("Training Stress"));

    // A key that no setup carries, as when the active setup has disappeared. Renaming then asks
    // for Standard, marked as existing, and does not fail.
    preferences.variableConfiguration()->setActiveConfigurationKey(QStringLiteral("vanished"));
    menu.renameActiveConfiguration();
    EXPECT_EQ(delegate.calls, std::vector<QString>{QStringLiteral("edit:/Standard-")});
}

} // namespace dashboardmodeltest
