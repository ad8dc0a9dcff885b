/*
 * Checks the vertical chart axis together with the base axis it builds on: label counts, value
 * ranges, the raised baseline, preset bounds, the zero line, measured sizes and the legend a pie
 * chart shows in place of a scale. A range is first taken from a series by setMinMax, and entries
 * or labels are then built from it for a height or size. Several tests go on using one axis, so
 * later expectations depend on the calls before them. Text sizes are fixed to make the geometry
 * computable by hand.
 */
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"

#include "BRFramework/chart/axes/AxisTestSupport.h"
#include "BRFramework/chart/settings/BRChartNumberFormatter.h"
#include "BRFramework/chart/series/ChartSeriesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using charttest::kNaN;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

namespace {

// The axis has no series yet; a caller gives it one with setMinMax before building labels. Texts
// measure 40 by 12.
std::shared_ptr<BRChartVerticalAxis> makeAxis()
{
    auto axis = std::make_shared<BRChartVerticalAxis>(std::make_shared<BRChartPreferences>());
    axis->setTextMeasure(charttest::FixedTextMeasure{}.function());
    return axis;
}

// A line series: the raised baseline of these examples is never given to bars.
std::shared_ptr<BRChartSeries> lineSeries(const std::vector<double>& values)
{
    auto series = charttest::series(values);
    series->setDisplayType(BRChartDisplayTypeLine);
    return series;
}

// A wrong count ends this helper before the loop can index past the list, but the calling test
// carries on. An entry without a number is compared as NaN, which fails EXPECT_NEAR.
void expectEntryValues(const BRChartAxis& axis, const std::vector<double>& expected)
{
    ASSERT_EQ(axis.entries().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(axis.entries()[i].number.value_or(kNaN), expected[i], 1e-9) << i;
}

} // namespace

TEST(BRChartAxis, LabelCountsForHeightAndTextSize)
{
    struct Case {
        double height, text;
        int64_t count;
    };
    // A label takes its text height times a spacing factor that grows with the available height.
    // For 100 points the factor is 1.325, so a 12-point text takes 15.9 points and six fit. Zero,
    // NaN and infinite heights and a zero text size give a count of 0 instead of reaching the
    // integer result through a division.
    const Case cases[] = {{100, 12, 6}, {20, 12, 1}, {62, 26, 2}, {60, 26, 1}, {250, 12, 12}, {0, 12, 0},
                          {kNaN, 12, 0}, {100, 0, 0}, {kInfinity, 12, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BRChartAxis::findNumStringsForAvailableHeight(c.height, c.text), c.count) << c.height << " " << c.text;
    EXPECT_DOUBLE_EQ(BRChartAxis::valueSpacingForAvailableHeight(0), 1.0);
    EXPECT_DOUBLE_EQ(BRChartAxis::valueSpacingForAvailableHeight(100), 1.325);
    EXPECT_DOUBLE_EQ(BRChartAxis::valueSpacingForAvailableHeight(400), 1.65);
}

TEST(BRChartAxis, EntriesAndMeasuring)
{
    // Whole numbers are recognised with a tolerance, so rounding left over from computing a step
    // does not stop a value from printing as an integer, while 2.001 is still a fraction.
    EXPECT_TRUE(BRChartAxisEntry::axisEntryWithNumber(2.00000001, 0).isIntegerPrintable());
    EXPECT_FALSE(BRChartAxisEntry::axisEntryWithNumber(2.001, 0).isIntegerPrintable());
    EXPECT_TRUE(BRChartAxisEntry::axisEntryWithNumber(-3.0, 0).isIntegerPrintable());

    auto axis = makeAxis();
    // A null text takes no room at all, not even the line height that the measure would return for
    // it.
    EXPECT_EQ(axis->measureText(QString(), {}), platform::Rect());
    EXPECT_EQ(axis->measureText(QStringLiteral("x"), {}), platform::Rect(0, 0, 40, 12));
    axis->addEntry(1, 0.1);
    axis->addDisplayEntry(QStringLiteral("b"), 0.3);
    // The inserted entry goes in front of the two added ones. The entry made from a text has no
    // number, so code that reads number has to allow for its absence.
    axis->insertEntry(0, 0.0, 0);
    ASSERT_EQ(axis->entries().size(), 3u);
    EXPECT_EQ(axis->entries()[0].number, 0.0);
    EXPECT_EQ(axis->entries()[2].text, QStringLiteral("b"));
    EXPECT_FALSE(axis->entries()[2].number);
}

TEST(BRChartAxis, RangeCoversAxisPointsAndLinkedSeriesWithSumsWhenStacked)
{
    auto axis = makeAxis();
    auto empty = charttest::series({});
    // The qualified name calls the base class version directly. The vertical axis's own version
    // would widen the range and pick a baseline, which would hide the plain minimum and maximum
    // checked here.
    axis->BRChartAxis::setMinMax(empty);
    EXPECT_EQ(axis->minValue(), 0.0);
    EXPECT_EQ(axis->maxValue(), 0.0);

    auto stacked = std::make_shared<BRChartSeries>();
    stacked->addPoint(charttest::point({3, -2}));
    stacked->addPoint(charttest::point({4, 5}));
    stacked->setStackedDisplay(true);
    axis->BRChartAxis::setMinMax(stacked);
    // Single values count as well as sums: the points add up to 1 and 9, so the maximum is the sum
    // 4 + 5, but the minimum is the single value -2.
    EXPECT_EQ(axis->minValue(), -2.0);
    EXPECT_EQ(axis->maxValue(), 9.0);

    // The covered series are not stacked themselves; the shown series decides that sums count.
    auto covered = std::make_shared<BRChartSeries>();
    covered->addPoint(charttest::point({6, 7}));
    auto linked = std::make_shared<BRChartSeries>();
    linked->addPoint(charttest::point({-4, -5}));
    stacked->setAxisPoints(covered);
    stacked->setLinkedPoints({linked});
    axis->BRChartAxis::setMinMax(stacked);
    // The linked point sums to -4 - 5 = -9 and the covered one to 6 + 7 = 13. Once stacking is
    // off, the same points give their single extremes, -5 and 7.
    EXPECT_EQ(axis->minValue(), -9.0);
    EXPECT_EQ(axis->maxValue(), 13.0);

    stacked->setStackedDisplay(false);
    axis->BRChartAxis::setMinMax(stacked);
    EXPECT_EQ(axis->minValue(), -5.0);
    EXPECT_EQ(axis->maxValue(), 7.0);

    // An infinite value cannot be divided into labels: the empty range.
    auto infinite = charttest::series({1.0, kInfinity});
    axis->BRChartAxis::setMinMax(infinite);
    EXPECT_EQ(axis->minValue(), 0.0);
    EXPECT_EQ(axis->maxValue(), 0.0);
}

TEST(BRChartVerticalAxis, RangeZeroOffsetAndEntries)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        BRChartValueType type;
        double min, max, valueOffset, zeroOffset;
        std::vector<double> entries;
        BRChartDisplayType display = BRChartDisplayTypeLine;
    };
    // Automatic bounds get a margin of five percent: 182 becomes 191.1 and -12 becomes -12.6. A
    // range on one side of zero is extended to zero, which puts the zero line at 0, or at 1 when
    // all values are negative. In the first case minValue remains 0 although labels start at 85;
    // the raised baseline is held separately in valueOffset.
    const Case cases[] = {
        {"integer 95..182",
         {95, 182},
         BRChartValueTypeInteger,
         0,
         191.1,
         85,
         0,
         {85, 95, 105, 115, 125, 135, 145, 155, 165, 175, 185}},
        {"decimal 2.1..14.8", {2.1, 14.8}, BRChartValueTypeDecimal, 0, 15.54, 0, 0, {0, 2, 4, 6, 8, 10, 12, 14}},
        {"negative and positive",
         {-12, 340},
         BRChartValueTypeDecimal,
         -12.6,
         357,
         0,
         12.6 / 369.6,
         {0, 50, 100, 150, 200, 250, 300, 350}},
        {"all negative", {-30, -5}, BRChartValueTypeDecimal, -31.5, 0, 0, 1, {0, -5, -10, -15, -20, -25, -30}},
        {"empty", {}, BRChartValueTypeDecimal, 0, 0, 0, 0, {0}},
        // Steps finer than the labels can show would repeat them ("0.0 0.1 0.1 0.2 0.2"): 0.025 becomes
        // 0.1 for one decimal (integer axes leave out the entries between whole numbers instead).
        {"short decimal 0..0.2", {0, 0.2}, BRChartValueTypeDecimal, 0, 0.21, 0, 0, {0, 0.1, 0.2}},
        // Bars stand on zero: the integer series above drawn as bars gets no raised baseline.
        {"integer bars 95..182",
         {95, 182},
         BRChartValueTypeInteger,
         0,
         191.1,
         0,
         0,
         {0, 20, 40, 60, 80, 100, 120, 140, 160, 180},
         BRChartDisplayTypeBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto series = charttest::series(c.values);
        series->setYValueType(c.type);
        series->setDisplayType(c.display);
        auto axis = makeAxis();
        axis->setMinMax(series, true);
        EXPECT_NEAR(axis->minValue(), c.min, 1e-9);
        EXPECT_NEAR(axis->maxValue(), c.max, 1e-9);
        EXPECT_EQ(axis->valueOffset(), c.valueOffset);
        EXPECT_NEAR(axis->zeroOffset(), c.zeroOffset, 1e-12);
        axis->buildAxisEntriesForHeight(200, 12);
        expectEntryValues(*axis, c.entries);
        // The first entry sits on the zero line or the raised baseline. With -12..340 that is 12.6
        // / 369.6 of the way up, and no entry lies below it because -50 would be outside the
        // range.
        EXPECT_NEAR(axis->entries().front().yOffset, c.zeroOffset, 1e-12);
    }
    // The integer example's entries lie ten units apart in a range of 106.1.
    auto series = lineSeries({95, 182});
    auto axis = makeAxis();
    axis->setMinMax(series, false);
    axis->buildAxisEntriesForHeight(200, 12);
    // Offsets are measured from the baseline and not from minValue: the fourth entry is 115, which
    // is 30 above 85, and the range is 191.1 - 85 = 106.1.
    EXPECT_NEAR(axis->entries()[3].yOffset, 30 / 106.1, 1e-9);
}

TEST(BRChartVerticalAxis, StepsAreNoFinerThanTheLabelsShow)
{
    using F = BRChartNumberFormatter;
    // The expected steps are the given ones doubled until they are a whole multiple of the
    // resolution: 7.5 becomes 15, and 0.25 at a resolution of 1 goes through 0.5 to 1. The sign is
    // kept, and a resolution of 0 leaves the step alone.
    const struct {
        double step, resolution, expected;
    } cases[] = {
        {0.05, 0.1, 0.1}, {0.25, 0.1, 0.5},   {0.5, 0.1, 0.5},       {2, 0.1, 2},   {0.25, 1, 1},
        {2.5, 1, 5},      {-0.25, 0.1, -0.5}, {0.025, 0.001, 0.025}, {0.3, 0, 0.3}, {7.5, 1, 15},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(F::stepShowingDistinctLabels(c.step, c.resolution), c.expected, 1e-12) << c.step;
    EXPECT_EQ(F::labelResolution(BRChartValueTypeDecimal), 0.1);
    EXPECT_EQ(F::labelResolution(BRChartValueTypeTimeInterval), 1.0);
}

TEST(BRChartVerticalAxis, PresetBounds)
{
    struct Case {
        const char* name;
        double presetMin, presetMax;
        std::vector<double> values;
        double min, max, valueOffset;
    };
    // NaN stands for no preset. An accepted preset is used exactly, without the five percent
    // margin: 300 stays 300, while the automatic maximum of 100 becomes 105. A positive minimum
    // moves only valueOffset and leaves min at 0. A maximum must lie above the baseline, so 80 is
    // dropped against the baseline of 85.
    const Case cases[] = {
        {"minimum at the maximum is ignored", 182, kNaN, {95, 182}, 0, 191.1, 85},
        {"positive minimum is the baseline", 50, kNaN, {10, 100}, 0, 105, 50},
        {"negative minimum is kept as it is", -20, kNaN, {-10, 100}, -20, 105, 0},
        {"maximum below the baseline is ignored", kNaN, 80, {95, 182}, 0, 191.1, 85},
        {"maximum above the baseline is kept", kNaN, 300, {95, 182}, 0, 300, 85},
        {"maximum with a negative minimum", kNaN, 50, {-10, 100}, -10.5, 50, 0},
        {"maximum at the minimum is ignored", -20, -20, {-30, -5}, -20, 0, 0},
        {"an infinite preset is automatic", -kInfinity, kInfinity, {95, 182}, 0, 191.1, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto series = lineSeries(c.values);
        series->setPresetMinAxisValue(c.presetMin);
        series->setPresetMaxAxisValue(c.presetMax);
        auto axis = makeAxis();
        axis->setMinMax(series, true);
        EXPECT_NEAR(axis->minValue(), c.min, 1e-9);
        EXPECT_NEAR(axis->maxValue(), c.max, 1e-9);
        EXPECT_EQ(axis->valueOffset(), c.valueOffset);
    }
}

TEST(BRChartVerticalAxis, MovingTheZeroLineAndProjecting)
{
    auto series = charttest::series({-10, 30});
    auto axis = makeAxis();
    axis->setMinMax(series, true);   // -10.5 .. 31.5, zero at 0.25
    ASSERT_NEAR(axis->zeroOffset(), 0.25, 1e-12);

    // Only one bound moves, and always outwards, so no value drops out of the range. Raising the
    // line to 0.5 needs as much below zero as above, hence -31.5; lowering it to 0.2 then needs
    // four times as much above as below, hence 126.
    axis->adjustMinMaxForNewZeroOffset(0.5);   // the minimum grows downwards
    EXPECT_NEAR(axis->minValue(), -31.5, 1e-9);
    EXPECT_EQ(axis->zeroOffset(), 0.5);
    axis->adjustMinMaxForNewZeroOffset(0.2);   // the maximum grows
    EXPECT_NEAR(axis->maxValue(), 4 * 31.5, 1e-9);
    // To 0, or to 1 (which would need an infinite range), changes nothing.
    for (double z : {0.0, 1.0, kNaN}) {
        axis->adjustMinMaxForNewZeroOffset(z);
        EXPECT_EQ(axis->zeroOffset(), 0.2);
        EXPECT_TRUE(std::isfinite(axis->minValue()));
    }
    // A zero line at an edge stays there.
    auto positive = makeAxis();
    positive->setMinMax(charttest::series({5, 10}), true);
    positive->adjustMinMaxForNewZeroOffset(0.4);
    EXPECT_EQ(positive->zeroOffset(), 0.0);
    EXPECT_EQ(positive->minValue(), 0.0);

    // Takes the zero line of a range shared with other axes: zero lies 5 / (5 + 15) = 0.25 of the
    // way up from -5 to 15. Unlike the call above, this moves a line that was at the edge.
    positive->adjustZeroOffsetToUnifiedMinValue(-5, 15);
    EXPECT_NEAR(positive->zeroOffset(), 0.25, 1e-12);

    // Heights: above the baseline for positive values, by the minimum for negative ones.
    auto axisWithBaseline = makeAxis();
    axisWithBaseline->setMinMax(lineSeries({95, 182}), true); // baseline 85 .. 191.1
    // (138.05 - 85) / (191.1 - 85) is one half, so half of the 100 points. A NaN value gets no
    // height.
    EXPECT_NEAR(axisWithBaseline->projectedHeight(138.05, 100), 50, 1e-9);
    EXPECT_EQ(axisWithBaseline->projectedHeight(kNaN, 100), 0.0);
    // Relies on the minimum of -31.5 left by the moves above: -15.75 is half of it, and the result
    // takes its sign from the height passed in.
    EXPECT_NEAR(axis->projectedHeight(-15.75, -50), -25, 1e-9);
    auto flat = makeAxis();
    flat->setMinMax(charttest::series({}), true);
    // The range of an empty series is zero wide; the height is 0 instead of the result of dividing
    // by that range.
    EXPECT_EQ(flat->projectedHeight(3, 100), 0.0);
}

TEST(BRChartVerticalAxis, VisibilitySpaceReserveAndWidth)
{
    auto series = charttest::series({95, 182});
    series->setUnitLabel(QStringLiteral("bpm"));
    auto axis = makeAxis();
    axis->setMinMax(series, true);
    EXPECT_TRUE(axis->visible());
    // Once the series has axis points from another series, the axis stays hidden even after
    // setVisible(true). The change takes effect without a new setMinMax, so visibility is worked
    // out from the series when asked.
    series->setAxisPoints(charttest::series({1}));
    axis->setVisible(true);
    EXPECT_FALSE(axis->visible());

    axis->measureSpaceReserve();
    EXPECT_EQ(axis->textSize(), 12.0);
    EXPECT_EQ(axis->spaceReserveTop(), 6.0 + 12.0);   // half the top label and the unit label
    EXPECT_EQ(axis->spaceReserveBottom(), 6.0);
    // The extra parentheses keep the comma inside the braces from being read as a separator of
    // macro arguments.
    EXPECT_EQ(axis->verticalAxisUnitLabelSize(), (platform::Size{40, 12}));
    axis->buildLabelsForMaximumSize({100, 200});
    EXPECT_EQ(axis->width(), 40 + BRChartVerticalAxis::axisRulerWidth());
    EXPECT_EQ(axis->entries()[1].displayRect, platform::Rect(0, 0, 40, 12));
    // Setting the range again clears the width, so labels have to be built anew before the width
    // is used for layout.
    axis->setMinMax(series, true);
    EXPECT_EQ(axis->width(), 0.0);

    // A height that is not positive and finite gives the empty axis.
    for (double height : {0.0, -5.0, kNaN, kInfinity}) {
        axis->buildAxisEntriesForHeight(height, 12);
        EXPECT_TRUE(axis->entries().empty()) << height;
    }
    series->setUnitLabel(QString());
    EXPECT_TRUE(axis->unitLabel().isNull());
    EXPECT_EQ(axis->verticalAxisUnitLabelSize(), platform::Size());
}

TEST(BRChartVerticalAxis, PieLegendLayout)
{
    const auto red = platform::Color::calibratedRGB(1, 0, 0);
    auto pie = std::make_shared<BRChartSeries>();
    pie->setDisplayType(BRChartDisplayTypePie);
    // Seven distinct greys give seven legend entries. The two points added afterwards add none:
    // one repeats the first grey, the other has a new colour but a null name.
    for (int i = 0; i < 7; ++i)
        pie->addPoint(BRChartPoint(1.0, QStringLiteral("slice %1").arg(i), 1, i, i, platform::Color::calibratedWhite(i / 10.0)));
    // One entry per colour, named after the first; an empty name gives none.
    pie->addPoint(BRChartPoint(1.0, QStringLiteral("again"), 1, 7, 7, platform::Color::calibratedWhite(0.0)));
    pie->addPoint(BRChartPoint(1.0, QString(), 1, 8, 8, red));
    auto axis = makeAxis();
    charttest::FixedTextMeasure measure;
    measure.defaultWidth = 30;
    axis->setTextMeasure(measure.function());
    axis->setMinMax(pie, true);

    // Seven items of 12 in 40 points: four columns of two rows (28 points).
    axis->buildLabelsForMaximumSize({400, 40});
    ASSERT_EQ(axis->entries().size(), 7u);
    EXPECT_EQ(axis->entries()[0].text, QStringLiteral("slice 0"));
    // For a pie, yOffset holds the entry's index and not a fraction of the range.
    EXPECT_EQ(axis->entries()[6].yOffset, 6.0);
    EXPECT_EQ(axis->width(), (30 + 12 + 4) * 4 + 3 * 6.0);
    // The 12 points left over are split to centre the rows, which puts the top edge at 34. Items
    // fill row by row: the sixth is in the second column, at 46 + 6 = 52, and in the second row,
    // whose lower edge is 34 - 28 = 6.
    const double top = 40 - std::trunc((40 - 28) / 2.0);
    EXPECT_EQ(axis->entries()[0].displayRect, platform::Rect(0, top - 12, 46, 12));
    EXPECT_EQ(axis->entries()[5].displayRect, platform::Rect(52, top - 28, 46, 12));

    // Too narrow: the text is cut; below 10 points of text there is no legend.
    axis->buildLabelsForMaximumSize({150, 40});
    // Of 150 points, 18 go to the column gaps, leaving 33 per item and 17 for its text. At 80
    // nothing is left for text, so the width is 0, but the entries themselves remain in the list.
    EXPECT_EQ(axis->width(), (17 + 12 + 4) * 4 + 3 * 6.0);
    axis->buildLabelsForMaximumSize({80, 40});
    EXPECT_EQ(axis->width(), 0.0);
    EXPECT_EQ(axis->entries().size(), 7u);
}
