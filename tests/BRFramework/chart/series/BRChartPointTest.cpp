/*
 * Checks what a chart point reports about the values it holds, and that these answers stay right
 * while the point is changed, smoothed, copied and moved. The tests build points through the
 * factories or constructors, change them through setters or directly through `pointValues()`, and
 * read the results back by index. An index outside the values reads as zero or an empty rectangle,
 * and writing to one changes nothing. Smoothing depends on call order: back up, write temporary
 * values, copy them in, and restore before the next pass. Each test builds its own points, so none
 * depends on another.
 */
#include "BRFramework/chart/series/BRChartDataPointsZone.h"
#include "BRFramework/chartdata/BRChartPoint.h"
#include "BRFramework/chartdata/BRChartSeriesSection.h"
#include "BRFramework/chart/series/ChartSeriesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::Point;
using platform::Rect;

namespace {

// The extremes of a point with only NaN values stay at this number for the minimum and at its
// negative for the maximum, as if no value had been compared. A point without values reports 0 for
// both instead.
const double kLargest = std::numeric_limits<double>::max();
} // namespace

TEST(BRChartPoint, ValuesSumsAndExtremes)
{
    struct Case {
        std::vector<double> values;
        double stacked2, sum, positive, negative, min, max;
        bool nanPoint;
    };
    // NaN values are skipped by sums and extremes, and one real number is enough for the point not
    // to count as NaN. The stacked value at index 2 includes that index but nothing after it: in
    // the last case -2 + 5 - 1 = 2, while the full sum with 8 is 10.
    const Case cases[] = {
        {{}, 0, 0, 0, 0, 0, 0, true},
        {{3, charttest::kNaN, 4}, 7, 7, 7, 0, 3, 4, false},
        {{charttest::kNaN}, 0, 0, 0, 0, kLargest, -kLargest, true},
        {{-2, 5, -1, 8}, 2, 10, 13, -3, -2, 8, false},
    };
    for (const auto& c : cases) {
        const BRChartPoint p = BRChartPoint::chartDataPointWithValues(c.values, QStringLiteral("p"), 1, 0, 0);
        SCOPED_TRACE(p.description().toStdString());
        EXPECT_EQ(p.stackedValueAtIndex(2), c.stacked2);
        EXPECT_EQ(p.stackedValueAtIndex(-1), 0);
        EXPECT_EQ(p.pointValuesSum(), c.sum);
        EXPECT_EQ(p.positivePointValuesSum(), c.positive);
        EXPECT_EQ(p.negativePointValuesSum(), c.negative);
        EXPECT_EQ(p.minValue(), c.min);
        EXPECT_EQ(p.maxValue(), c.max);
        EXPECT_EQ(p.isNanPoint(), c.nanPoint);
        EXPECT_EQ(p.valueAtIndex(-1), 0);
        // One past the last value; for the empty case this is index 0.
        EXPECT_EQ(p.valueAtIndex(p.valueCount()), 0);
    }
}

TEST(BRChartPoint, FirstValueFollowsEveryChange)
{
    BRChartPoint p(QStringLiteral("empty"), {}, 2, 5, 9, std::nullopt);
    EXPECT_EQ(p.valueAtIndex(0), 0);
    EXPECT_TRUE(p.visible());
    p.setValue(3, 0); // no value yet: ignored
    EXPECT_EQ(p.valueCount(), 0);
    p.addSecondaryValue(7);
    EXPECT_EQ(p.valueAtIndex(0), 7);
    EXPECT_FALSE(p.isNanPoint());

    p.setValueRect(Rect(1, 2, 3, 4), 0);
    p.pointValues()[0].radius = 5;
    p.addSecondaryValue(8); // resets the drawn rectangles
    EXPECT_EQ(p.valueRectAtIndex(0), Rect());
    // Adding a value clears the drawing radius of the values already there, not only their
    // rectangles.
    EXPECT_EQ(p.pointValues()[0].radius, 0);
    EXPECT_EQ(p.valueAtIndex(1), 8);
    p.setValue(9, 0);
    EXPECT_EQ(p.valueAtIndex(0), 9);
    p.setValue(1, 2); // out of range: ignored
    EXPECT_EQ(p.valueCount(), 2);
    // A stack index of -1 means that no neighbour has been set.
    EXPECT_EQ(p.pointValues()[0].previousStackIndex, -1);
    EXPECT_EQ(p.pointValues()[1].nextStackIndex, -1);
    // The first argument is the index to store, the second the value that receives it: value 0
    // gets 1 as its next, then value 1 gets 0 as its previous.
    p.setNextStackIndex(1, 0);
    p.setPreviousStackIndex(0, 1);
    EXPECT_EQ(p.pointValues()[0].nextStackIndex, 1);
    EXPECT_EQ(p.pointValues()[1].previousStackIndex, 0);
}

TEST(BRChartDataPointValue, BackupRestoreAndTemporaryValues)
{
    BRChartDataPointValue v(5);
    v.restoreValueFromBackup(); // no backup: unchanged
    EXPECT_EQ(v.value, 5);
    v.copyTemporaryValue(); // no temporary value: unchanged
    EXPECT_EQ(v.value, 5);
    v.backupValue();
    v.value = 6;
    v.backupValue(); // the first backup stays
    EXPECT_EQ(v.originalValue(), 5);
    // The temporary value replaces 6 as the current value but leaves the backup at 5, so the
    // restore below returns to 5 and not to 6.
    v.tempValue = 9;
    v.copyTemporaryValue();
    EXPECT_EQ(v.value, 9);
    v.restoreValueFromBackup();
    EXPECT_EQ(v.value, 5);
    EXPECT_EQ(v.originalValue(), 5);
}

TEST(BRChartPoint, SmoothingCycleKeepsTheUnsmoothedNumbers)
{
    BRChartPoint p = BRChartPoint::chartDataPointWithValues({10, 20}, QString(), 1, 0, 1);
    // Two passes as the rolling smoothing runs them: each backs up, writes temporaries, copies.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass must start from 10 and 20, not from the first pass's 11 and 21, or
        // smoothing would be applied to numbers already smoothed.
        if (pass == 1) p.restoreValuesFromBackup();
        EXPECT_EQ(p.valueAtIndex(0), 10);
        p.backupValues();
        p.pointValues()[0].tempValue = 11 + pass;
        p.pointValues()[1].tempValue = 21 + pass;
        p.copyTemporaryValues();
        EXPECT_EQ(p.valueAtIndex(0), 11 + pass);
        EXPECT_EQ(p.valueAtIndex(1), 21 + pass);
    }
    EXPECT_EQ(p.pointValues()[0].originalValue(), 10);
    EXPECT_EQ(p.pointValues()[1].originalValue(), 20);
    p.restoreValuesFromBackup();
    EXPECT_EQ(p.valueAtIndex(0), 10);
    EXPECT_EQ(p.valueAtIndex(1), 20);
}

TEST(BRChartPoint, RectsScreenPointsAndTexts)
{
    BRChartPoint p = BRChartPoint::chartDataPointWithValue(3.5, QStringLiteral("Lap 1"), 400, 12, 80,
                                                           platform::Color::calibratedRGB(1, 0, 0));
    // A negative height reaches from y 50 back to 50 - 20 = 30. Normalizing moves the origin there
    // and makes the height 20, and the value's screen point is the middle of the width, 10 + 4 / 2
    // = 12, at that far end.
    p.setValueRect(Rect(10, 50, 4, -20), 0);
    EXPECT_EQ(p.valueRectAtIndex(0), Rect(10, 50, 4, -20));
    EXPECT_EQ(p.normalizedValueRectAtIndex(0), Rect(10, 30, 4, 20));
    EXPECT_EQ(p.valuePointAtIndex(0), (Point{12, 30}));
    EXPECT_EQ(p.valueRectAtIndex(1), Rect());
    EXPECT_EQ(p.displayName(), QLatin1String("Lap 1"));
    EXPECT_EQ(p.units(), 400);
    ASSERT_TRUE(p.color().has_value());

    p.addSecondaryValue(charttest::kNaN);
    EXPECT_EQ(p.description(), QLatin1String("{ Indexes: { 12 - 80 } Values: { 3.5, nan } }"));

    // The colour given above is not a reason to display the point.
    EXPECT_FALSE(p.needsToBeDisplayed());
    p.setAnnotation(QStringLiteral("PR"));
    EXPECT_TRUE(p.needsToBeDisplayed());
    // Removing the annotation first leaves the selection flag as the only reason for the next
    // check to hold.
    p.setAnnotation(QString());
    p.setIsSelectionStartOrEnd(true);
    EXPECT_TRUE(p.needsToBeDisplayed());

    const BRChartSeriesSection s = BRChartSeriesSection::sectionWithUnits(1000, QStringLiteral("Lap 1"), QStringLiteral("1"));
    EXPECT_EQ(s.units, 1000);
    EXPECT_EQ(s.shortName, QLatin1String("1"));
    const BRChartDataPointsZone z(QStringLiteral("Z2"), std::nullopt, 150);
    EXPECT_EQ(z.maxValue, 150);
}

// Points are copied and moved by the thousand (series recycle their arrays, selections copy
// them): every copy must own its values and its colour, date and annotation, whether the point
// holds one value or several, with or without those extras.
TEST(BRChartPoint, CopiesAndMovesOwnEveryField)
{
    BRChartPoint plain(4, QString(), 2, 10, 11);
    BRChartPoint rich(QStringLiteral("rich"), {1, 2, 3}, 5, 20, 29, platform::Color::deviceWhite(0.5));
    rich.setDate(platform::Date(1000));
    rich.setAnnotation(QStringLiteral("lap"));
    rich.setAnnotationStyle(2);
    rich.setValueRect(Rect(1, 2, 3, 4), 1);
    EXPECT_FALSE(plain.color() || plain.date() || !plain.annotation().isNull() || plain.needsToBeDisplayed());
    EXPECT_TRUE(rich.needsToBeDisplayed());

    for (const BRChartPoint* original : {&plain, &rich}) {
        const QString before = original->description();
        BRChartPoint copy = *original;
        EXPECT_EQ(copy.description(), before);
        EXPECT_EQ(copy.color().has_value(), original->color().has_value());
        EXPECT_EQ(copy.date().has_value(), original->date().has_value());
        EXPECT_EQ(copy.annotation(), original->annotation());
        // The plain point has no value at index 1, so both sides are empty rectangles there; the
        // rich point has a real one to compare.
        EXPECT_EQ(copy.valueRectAtIndex(1), original->valueRectAtIndex(1));
        // These changes touch an existing value, the number of values and the extras, so storage
        // shared with the original would show in the checks that follow.
        copy.setValue(99, 0);
        copy.addSecondaryValue(7);
        copy.setAnnotation(QStringLiteral("changed"));
        copy.setDate(platform::Date(5));
        EXPECT_EQ(original->description(), before);
        EXPECT_NE(original->annotation(), QStringLiteral("changed"));
        EXPECT_NE(original->valueAtIndex(0), 99);

        BRChartPoint moved = std::move(copy);
        EXPECT_EQ(moved.valueAtIndex(0), 99);
        EXPECT_EQ(moved.annotation(), QStringLiteral("changed"));
        EXPECT_EQ(moved.date()->timeIntervalSinceReferenceDate, 5);
        // A plain point assigned over one with extras leaves none behind, and the other way round.
        moved = plain;
        EXPECT_FALSE(moved.color() || moved.date() || !moved.annotation().isNull());
        EXPECT_EQ(moved.valueCount(), 1);
        moved = rich;
        EXPECT_EQ(moved.annotation(), QStringLiteral("lap"));
        EXPECT_EQ(moved.valueCount(), 3);
        EXPECT_EQ(moved.valueRectAtIndex(1), Rect(1, 2, 3, 4));
    }
    rich.setAnnotation(QString());
    EXPECT_FALSE(rich.needsToBeDisplayed());
    // The style outlives the annotation's text, and neither it nor the remaining colour and date
    // make the point need display.
    EXPECT_EQ(rich.annotationStyle(), 2);
}
