/*
 * Checks how the horizontal chart axis chooses, places and thins its labels for numeric, section,
 * custom-text and timeline series. The tests build a series, hand it to an axis whose text measure
 * returns fixed sizes, then build labels for a width or measure the space reserve and compare the
 * resulting entries. The order matters: the measure and the series must be in place before labels
 * are built. Because text sizes are fixed, the expected positions can be worked out by hand and do
 * not depend on installed fonts.
 */
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"

#include "BRFramework/chart/axes/AxisTestSupport.h"
#include "BRFramework/chart/series/ChartSeriesTestSupport.h"

#include "platform/foundation/text/Calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Seconds in a day of 24 hours; used both as the x extent of a timeline point and as an offset
// between dates.
constexpr double kDay = 86400.0;

// The measure is set before the series, so that no real font is consulted at any step. With the
// default measure a text is 40 wide and 12 high, which is where the 20s (half a label) and 12s in
// the expectations come from.
std::shared_ptr<BRChartHorizontalAxis> makeAxis(const std::shared_ptr<BRChartSeries>& series,
                                                charttest::FixedTextMeasure measure = {})
{
    auto axis = std::make_shared<BRChartHorizontalAxis>(std::make_shared<BRChartPreferences>());
    axis->setTextMeasure(measure.function());
    axis->setMinMax(series);
    return axis;
}

// count points of one unit each; x values unitValue apart.
std::shared_ptr<BRChartSeries> numericSeries(int count, double unitValue)
{
    auto series = charttest::series(std::vector<double>(size_t(count), 1.0));
    series->setUnitValue(unitValue);
    return series;
}

// Collects the numbers of the entries that carry a label and skips minor ticks. A labelled entry
// without a number becomes NaN, which compares unequal even to itself, so such an entry fails the
// comparison instead of passing as some value.
std::vector<double> labelledValues(const BRChartAxis& axis)
{
    std::vector<double> values;
    for (const auto& entry : axis.entries())
        if (!entry.isMinorTick) values.push_back(entry.number.value_or(std::numeric_limits<double>::quiet_NaN()));
    return values;
}

// The small tolerance keeps the end value in the list when repeated addition overshoots it by a
// rounding error.
std::vector<double> steps(double from, double to, double step)
{
    std::vector<double> values;
    for (double v = from; v <= to + 1e-9; v += step) values.push_back(v);
    return values;
}

// Makes the label of zero 10 wide while other texts keep the default 40, so a result that depends
// on the zero label can be told from one that depends on the others.
charttest::FixedTextMeasure zeroLabelOf10()
{
    charttest::FixedTextMeasure measure;
    measure.widths.insert(QStringLiteral("0.0"), 10);
    return measure;
}

// Midnight of a day in the tests' time zone (Europe/Berlin).
platform::Date berlinMidnight(int year, int month, int day)
{
    return *platform::Calendar::current().dateFromComponents(
        {.year = year, .month = month, .day = day, .hour = 0, .minute = 0, .second = 0});
}

} // namespace

TEST(BRChartHorizontalAxis, NumericLabelsAtAReadableStep)
{
    struct Case {
        const char* name;
        int points;
        double unitValue, unitMinIncrease;
        bool inMultiples;
        double width;
        std::vector<double> labels;
    };
    // A hundred points of 100 units give a range of 10000. On 600 points a step of 1000 puts
    // labels 60 apart, leaving 20 between texts of 40, while 750 puts them 45 apart and leaves
    // only 5. The minimum step is counted in units, so 30 * 100 = 3000. In the multiples case the
    // range is 100, so 96 is the last multiple of 6 inside it.
    const Case cases[] = {
        // 10 km on 600 points: 750 collides first; after the retry every 1000 m fits.
        {"ten kilometres", 100, 100, 1, false, 600, steps(0, 10000, 1000)},
        // A minimum step above the raw one is used as it is, nice or not.
        {"minimum step", 100, 100, 30, false, 600, {0, 3000, 6000, 9000}},
        // In multiples of a minimum of 3 the nice step 5 becomes 6.
        {"multiples of three", 100, 1, 3, true, 1000, steps(0, 96, 6)},
        // Not even one label per range: the final attempt's labels from the right end stay.
        {"nothing fits", 100, 100, 1, false, 30, {10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto series = numericSeries(c.points, c.unitValue);
        series->setUnitMinIncrease(c.unitMinIncrease);
        series->setIncreaseUnitsInMultiplesOfUnitMinIncrease(c.inMultiples);
        auto axis = makeAxis(series, zeroLabelOf10());
        axis->buildLabelsForRect({0, 0, c.width, 30});
        EXPECT_EQ(labelledValues(*axis), c.labels);
    }

    auto series = numericSeries(100, 100);
    auto axis = makeAxis(series, zeroLabelOf10());
    axis->buildLabelsForRect({0, 0, 600, 30});
    // Centred on their ticks: 1000 m is 60 points in, its 40-point label starts at 40.
    EXPECT_DOUBLE_EQ(axis->entries()[1].yOffset, 0.1);
    // Despite its name, yOffset is the position along the horizontal axis as a fraction of the
    // range, here 1000 / 10000. The label's left edge is 0.1 * 600 - 40 / 2 = 40.
    EXPECT_EQ(axis->entries()[1].displayRect, platform::Rect(40, 0, 40, 12));
    EXPECT_FALSE(axis->entries()[1].isMinorTick);

    // No range, or no room, gives no labels.
    for (double width : {0.0, -10.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // The same axis held labels from the build above, so an empty list also shows that a
        // rejected width drops the old entries rather than keeping them.
        axis->buildLabelsForRect({0, 0, width, 30});
        EXPECT_TRUE(axis->entries().empty()) << width;
    }
    auto flat = makeAxis(numericSeries(0, 100));
    flat->buildLabelsForRect({0, 0, 600, 30});
    EXPECT_TRUE(flat->entries().empty());
}

TEST(BRChartHorizontalAxis, SectionEntriesAndHeights)
{
    auto series = numericSeries(10, 1);
    auto axis = makeAxis(series);
    axis->measureSpaceReserve();
    // Without sections the height is one line of text plus 13 points, 25 in all; the left reserve
    // is half of a 40-point label, because labels are centred on their ticks.
    EXPECT_EQ(axis->height(), std::ceil(12 + 13.0));
    EXPECT_EQ(axis->spaceReserveLeft(), 20.0);

    // An empty list still builds (no) section entries and sets two texts per entry.
    series->setSections(std::vector<BRChartSeriesSection>{});
    axis->buildLabelsForRect({0, 0, 500, 40});
    EXPECT_TRUE(axis->sectionEntries().empty());
    EXPECT_EQ(axis->sectionTextsPerEntry(), 2);

    // The section lengths add up to the ten points of the series, and each section starts where
    // the lengths before it end: 0, 3 / 10 and (3 + 2) / 10. The second section has a null short
    // text, which is left out of its texts instead of being kept as an empty one.
    series->setSections(std::vector<BRChartSeriesSection>{{3, "Lap 1", "1"}, {2, "Lap 2", QString()}, {5, "Lap 3", "3"}});
    axis->measureSpaceReserve();
    EXPECT_EQ(axis->sectionTextHeight(), 12 + 6.0);
    // The section band of 12 + 6 = 18 points is added to the plain height, giving 43.
    EXPECT_EQ(axis->height(), std::ceil(12 + 18 + 13.0));
    axis->buildLabelsForRect({0, 0, 500, 40});
    ASSERT_EQ(axis->sectionEntries().size(), 3u);
    EXPECT_DOUBLE_EQ(axis->sectionEntries()[1].yOffset, 0.3);
    EXPECT_DOUBLE_EQ(axis->sectionEntries()[2].yOffset, 0.5);
    EXPECT_EQ(axis->sectionEntries()[0].sectionTexts, QStringList({"Lap 1", "1"}));
    EXPECT_EQ(axis->sectionEntries()[1].sectionTexts, QStringList({"Lap 2"}));
}

TEST(BRChartHorizontalAxis, ThinningTextLabels)
{
    struct Case {
        const char* name;
        double width;
        std::vector<int> labelled;
    };
    // Ten entries share the width evenly, and a label needs its 40 points plus a gap of 6. At 500
    // the entries are 50 apart, so each can be labelled; at 280 they are 28 apart, so only a step
    // of two, 56 points, is wide enough.
    const Case cases[] = {
        {"all fit", 500, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"every second from the right", 280, {1, 3, 5, 7, 9}},
        {"two would show: first and last", 150, {0, 9}},
        {"only two fit", 90, {0, 9}},
        // The step grows until it reaches the count: the last label alone.
        {"nothing fits", 20, {9}},
    };
    auto series = charttest::series(std::vector<double>(10, 1.0));
    for (int i = 0; i < 10; ++i) series->pointAtIndex(i)->setDisplayName(QStringLiteral("P%1").arg(i));
    series->setUseCustomTextLabelsOnXAxis(true);
    charttest::FixedTextMeasure measure;
    // The gap between neighbouring text labels is the measured width of three spaces, so it has to
    // be given here; otherwise it would take the default width of 40.
    measure.widths.insert(QStringLiteral("   "), 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto axis = makeAxis(series, measure);
        axis->buildLabelsForRect({0, 0, c.width, 30});
        std::vector<int> labelled;
        for (size_t i = 0; i < axis->entries().size(); ++i)
            if (!axis->entries()[i].isMinorTick) labelled.push_back(int(i));
        EXPECT_EQ(labelled, c.labelled);
    }
    // Reserves come from the first and last names; without points, from the start and end values.
    auto axis = makeAxis(series, measure);
    axis->measureSpaceReserve();
    EXPECT_EQ(axis->spaceReserveRight(), 20.0);
    auto empty = charttest::series({});
    empty->setUseCustomTextLabelsOnXAxis(true);
    auto emptyAxis = makeAxis(empty, zeroLabelOf10());
    emptyAxis->measureSpaceReserve();
    // The start value of a series without points prints as "0.0", which is 10 wide here, and half
    // of that is reserved.
    EXPECT_EQ(emptyAxis->spaceReserveLeft(), 5.0);

    // The pair tests.
    BRChartAxisEntry a = BRChartAxisEntry::axisEntryWithText("a", 0.0);
    BRChartAxisEntry b = BRChartAxisEntry::axisEntryWithText("b", 0.5);
    a.displayRect = b.displayRect = {0, 0, 40, 12};
    // The entries' offsets differ by 0.5, so on a width of 100 their centres are 50 apart and 10
    // points remain between texts of 40, just enough. On 90 the centres are 45 apart and only 5
    // remain.
    EXPECT_TRUE(BRChartHorizontalAxis::axisEntryFitsForEntry(b, a, 100, 10));
    EXPECT_FALSE(BRChartHorizontalAxis::axisEntryFitsForEntry(b, a, 90, 10.5));
    // True means the rectangles are too close: 45 leaves a gap of 5, less than the 6 asked for,
    // while a gap of exactly 6 at 46 is accepted.
    EXPECT_TRUE(BRChartHorizontalAxis::doesEntryRect({0, 0, 40, 12}, {45, 0, 40, 12}, 6));
    EXPECT_FALSE(BRChartHorizontalAxis::doesEntryRect({0, 0, 40, 12}, {46, 0, 40, 12}, 6));
}

TEST(BRChartHorizontalAxis, TwoWayFitting)
{
    auto series = charttest::series(std::vector<double>(9, 1.0));
    for (int i = 0; i < 9; ++i) series->pointAtIndex(i)->setDisplayName(QStringLiteral("P%1").arg(i));
    series->setUseCustomTextLabelsOnXAxis(true);
    auto axis = makeAxis(series);
    axis->buildLabelsForRect({0, 0, 900, 30});   // entries 100 points apart
    // A label needs 40 + 10 = 50 points. Nine entries on 400 lie about 44 apart, which is too
    // little for a step of one but gives about 89 for a step of two.
    EXPECT_TRUE(axis->tryFitTextLabelsTwoWayWithIndexIncrease(1, 900, 10));
    EXPECT_FALSE(axis->tryFitTextLabelsTwoWayWithIndexIncrease(1, 400, 10));
    EXPECT_TRUE(axis->tryFitTextLabelsTwoWayWithIndexIncrease(2, 400, 10));
    // The marks left by the build are reset first, so that the result reflects the step alone.
    // Labels then spread from the middle entry, 4, to 2 and 6; the two end entries stay
    // unlabelled.
    axis->resetEntryVisibility();
    axis->setLabelVisibilityTwoWayWithStep(2);
    std::vector<int> labelled;
    for (size_t i = 0; i < axis->entries().size(); ++i)
        if (!axis->entries()[i].isMinorTick) labelled.push_back(int(i));
    EXPECT_EQ(labelled, (std::vector<int>{2, 4, 6}));
}

TEST(BRChartHorizontalAxis, TimelineLabelsAndFormatters)
{
    // The dates used here lie before the change to summer time at the end of March, so adding
    // whole multiples of kDay lands on midnight again.
    const platform::Date start = berlinMidnight(2014, 3, 3);   // a Monday
    auto series = std::make_shared<BRChartSeries>();
    for (int i = 0; i < 4; ++i) series->addPoint(BRChartPoint(1.0, QString(), kDay, i, i));
    // Points take their own date; those without one continue from the one before.
    series->pointAtIndex(2)->setDate(start.dateByAddingTimeInterval(10 * kDay));
    series->setUnitStartValue(start.timeIntervalSinceReferenceDate);
    series->setIsTimeline(true);
    series->setTimelineType(BRChartTimelineTypeDay);
    int measured = 0;
    auto axis = makeAxis(series);
    // Replaces the measure set by makeAxis with one that counts its calls; the count later shows
    // whether entries were rebuilt or reused.
    axis->setTextMeasure([&measured](const QString&, const platform::TextAttributes&) {
        ++measured;
        return platform::Size{30, 12};
    });
    axis->buildLabelsForRect({0, 0, 400, 40});
    ASSERT_EQ(axis->entries().size(), 4u);
    QStringList labels;
    for (const auto& entry : axis->entries()) labels << entry.text;
    EXPECT_EQ(labels, QStringList({"3 Mon", "4 Tue", "13 Thu", "14 Fri"}));
    // Position follows the points' x extents and not their dates: the third of four equal points
    // sits at 2 / 4 although its date jumps nine days ahead of the second.
    EXPECT_EQ(axis->entries()[2].yOffset, 0.5);
    // Of the eight day formats the first makes the label, and the other seven supply the texts of
    // the band.
    EXPECT_EQ(axis->entries()[0].sectionTexts.size(), 7);
    EXPECT_EQ(axis->entries()[0].sectionTexts.front(), QStringLiteral("March 2014"));

    // Zooming and scrolling keep the entries and only thin them again.
    const int before = measured;
    axis->buildLabelsForRect({0, 0, 1600, 40});
    EXPECT_EQ(measured - before, 1);   // the spacing label alone
    // Moving the start by a single second is enough to make the entries stale. The count still
    // includes the one call from the wider layout, so the rebuild itself accounts for at least
    // five.
    series->setUnitStartValue(start.timeIntervalSinceReferenceDate + 1);
    axis->buildLabelsForRect({0, 0, 1600, 40});
    EXPECT_GT(measured - before, 5);

    axis->measureSpaceReserve();
    EXPECT_EQ(axis->sectionTextHeight(), 12 + 6.0);
    EXPECT_EQ(axis->height(), std::ceil(12 + 18 + 13.0));

    // One label format and the band formats per type.
    struct TypeCase {
        BRChartTimelineType type;
        size_t formatters;
        const char* label;
        double height;
    };
    // The year type has one format, used for the label, and therefore no band: its height is 12 +
    // 13 = 25, against 12 + 18 + 13 = 43 for the others.
    const TypeCase types[] = {{BRChartTimelineTypeHour, 4, "0", 43},  {BRChartTimelineTypeDay, 8, "3 Mon", 43},
                              {BRChartTimelineTypeWeek, 8, "3 Mon", 43}, {BRChartTimelineTypeMonth, 6, "Mar", 43},
                              {BRChartTimelineTypeQuarter, 3, "Q1", 43}, {BRChartTimelineTypeYear, 1, "2014", 25}};
    for (const TypeCase& c : types) {
        SCOPED_TRACE(c.label);
        series->setUnitStartValue(start.timeIntervalSinceReferenceDate);
        series->setTimelineType(c.type);
        // A new axis is needed for each type, because an axis that has its formats keeps them when
        // the series changes type, as the end of the loop shows.
        auto typed = makeAxis(series);
        typed->measureSpaceReserve();
        EXPECT_EQ(typed->timelineDateFormatters().size(), c.formatters);
        EXPECT_EQ(typed->timelineDateFormatters().front().stringFromDate(start), QString::fromLatin1(c.label));
        EXPECT_EQ(typed->height(), c.height);
        // The list is kept although the type changes.
        series->setTimelineType(BRChartTimelineTypeYear);
        typed->measureSpaceReserve();
        EXPECT_EQ(typed->timelineDateFormatters().size(), c.formatters);
    }

    // A type outside 0...5 has no date formats: a numeric axis of the start and end values.
    series->setTimelineType(BRChartTimelineType(9));
    auto other = makeAxis(series, zeroLabelOf10());
    other->measureSpaceReserve();
    EXPECT_TRUE(other->timelineDateFormatters().empty());
    EXPECT_EQ(other->height(), std::ceil(12 + 13.0));
    series->setUnitValue(1);
    other->buildLabelsForRect({0, 0, 400, 40});
    // Stops here if the list is empty, since back() on an empty vector is undefined.
    ASSERT_FALSE(other->entries().empty());
    EXPECT_TRUE(other->entries().back().number.has_value());
}
