// The data drawer's frame and reference lines, and bars: geometry from the value rectangles, a few
// pixel probes per rule on offscreen renders.
#include "BRFramework/chart/drawing/BRChartDataDrawer.h"
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"

#include "BRFramework/chart/axes/AxisTestSupport.h"
#include "BRFramework/chart/series/ChartSeriesTestSupport.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/GraphicsContext.h"
#include "tests/scenes/ChartDrawerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using charttest::isPainted;
using charttest::kNaN;
using charttest::pixelAt;
using platform::Color;
using platform::Point;
using platform::Rect;

namespace {

// Axes and a drawer around a series prepared for a rectangle, as the display controller does it.
struct Stage {
    // Members are initialised in the order they are declared, so the preferences and the
    // selections must stay above the axes and the drawer that are built from them.
    std::shared_ptr<BRChartPreferences> preferences = std::make_shared<BRChartPreferences>();
    std::shared_ptr<BRChartSelectionList> selections = std::make_shared<BRChartSelectionList>();
    BRChartVerticalAxis vertical{preferences};
    BRChartHorizontalAxis horizontal{preferences};
    BRChartDataDrawer drawer{preferences, selections};
    std::shared_ptr<BRChartSeries> series;

    Stage(std::shared_ptr<BRChartSeries> s, const Rect& rect) : series(std::move(s))
    {
        // The body reads the member, since s has been moved from. Both axes take their range from
        // the series before the drawer lays it out, because the value rectangles are projected
        // through them.
        vertical.setMinMax(series, true);
        horizontal.setMinMax(series);
        drawer.prepareDrawSeriesForAxis(vertical, horizontal, rect, rect);
    }
    // Valid once the constructor has prepared the series. The result is a reference, so a later
    // prepare that writes to the same draw data shows through it.
    const BRChartDataPointsDrawData& drawData() const { return *series->drawData(); }
    // Projects a value the way the tests expect its bar height. Values from 0 up are measured
    // against the space above the zero line, negative ones against the negated space below it, so
    // a negative value gives a negative height.
    double height(double value) const
    {
        return vertical.projectedHeight(value, value >= 0 ? drawData().posHeight : -drawData().negHeight);
    }
    // The rectangle as stored, with its origin at the base of the bar; its height is negative for
    // a bar that hangs down.
    Rect rect(int64_t point, int64_t value) const { return series->pointAtIndex(point)->valueRectAtIndex(value); }
};

std::shared_ptr<BRChartSeries> barSeries(const std::vector<std::vector<double>>& points, double units = 1.0)
{
    // Each inner vector becomes one point with several values, and the points are numbered from 0.
    // The units decide the relative width of a bar: next to a point of 2.0, one of 1.0 gets half
    // the width.
    auto series = std::make_shared<BRChartSeries>();
    series->setDisplayType(BRChartDisplayTypeBar);
    for (size_t i = 0; i < points.size(); ++i) series->addPoint(charttest::point(points[i], units, int64_t(i)));
    return series;
}

void expectRect(const Rect& actual, const Rect& expected)
{
    // The tolerance absorbs rounding in the projection. A NaN on either side fails, as it is never
    // near anything.
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

const Color kBarFill = Color::calibratedRGB(0.2, 0.4, 0.9);

// The same colour within rounding.
bool sameColor(const QColor& a, const QColor& b)
{
    // Alpha is compared as well, so a pixel that is only partly covered does not pass for the full
    // colour.
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1
        && std::abs(a.alpha() - b.alpha()) <= 1;
}
// Red is at its full value here and at 0.2 in the fill, so the red channel alone tells border from
// fill.
const Color kBarBorder = Color::calibratedRGB(1, 0, 0);

} // namespace

TEST(BRChartDataDrawer, PreparingFillsTheSharedGeometryAndTheZeroLine)
{
    auto series = barSeries({{10}, {-5}, {20}, {8}});
    Stage stage(series, {0, 0, 400, 200});
    stage.vertical.setZeroOffset(0.25);
    // The constructor has laid the series out with the earlier offset, so the layout is repeated.
    // Four points on 400 give slots of 100, and an offset of 0.25 on a height of 200 puts the zero
    // line at 50, with 150 above it.
    stage.drawer.prepareDrawSeriesForAxis(stage.vertical, stage.horizontal, {0, 0, 400, 200}, {});
    const BRChartDataPointsDrawData& d = stage.drawData();
    EXPECT_DOUBLE_EQ(d.unitWidth, 100.0);
    EXPECT_DOUBLE_EQ(d.zeroYOffset, 50.0);
    EXPECT_DOUBLE_EQ(d.posHeight, 150.0);
    EXPECT_DOUBLE_EQ(d.negHeight, 50.0);
    EXPECT_DOUBLE_EQ(d.zeroY, 50.0);
    EXPECT_DOUBLE_EQ(d.unitOffset, 0.0);  // the axis series itself
    EXPECT_EQ(d.maximumNumberOfValues, 1);
    // Preparing also writes the place and width of the zero line into the vertical axis, where the
    // line drawing reads them.
    EXPECT_EQ(stage.vertical.zeroLineStartPoint(), (Point{0, 50}));
    EXPECT_DOUBLE_EQ(stage.vertical.zeroLineWidth(), 400.0);

    // A series starting 3600 units after the axis series is shifted by them.
    auto later = barSeries({{1}, {2}});
    later->setUnitStartValue(3600);
    stage.drawer.prepareForSeries(*later, stage.vertical, stage.horizontal, {0, 0, 400, 200}, {});
    EXPECT_DOUBLE_EQ(later->drawData()->unitOffset, 3600.0);

    // An axis series without units changes only the value count; the last layout stays.
    BRChartHorizontalAxis empty(stage.preferences);
    empty.setMinMax(std::make_shared<BRChartSeries>());
    auto grouped = barSeries({{1, 2, 3}});
    // Both series now share one draw data object, so the checks through d below see what preparing
    // the grouped series changes.
    grouped->setDrawData(series->drawData());
    // A rectangle of 50 x 50 would give other widths and offsets if it were used; the values from
    // the 400 x 200 layout have to survive.
    stage.drawer.prepareForSeries(*grouped, stage.vertical, empty, {0, 0, 50, 50}, {});
    EXPECT_EQ(d.maximumNumberOfValues, 3);
    EXPECT_DOUBLE_EQ(d.unitWidth, 100.0);
    EXPECT_DOUBLE_EQ(d.zeroY, 50.0);
}

TEST(BRChartDataDrawer, FrameHelpers)
{
    // A bar that hangs down is turned into a rectangle with a positive height: its lower edge is
    // 50 - 30 = 20. One with a positive height passes through unchanged.
    expectRect(BRChartDataDrawer::pointRectToViewRect({10, 50, 8, -30}), {10, 20, 8, 30});
    expectRect(BRChartDataDrawer::pointRectToViewRect({10, 50, 8, 30}), {10, 50, 8, 30});

    const Color base = Color::calibratedRGB(0.8, 0.6, 0.4);
    const struct {
        // Indexes up to 0 keep the base colour. After that each step covers a quarter of what is
        // left: 0.25, then 0.25 + 0.75 / 4 = 0.4375, then 0.4375 + 0.5625 / 4 = 0.578125.
        int64_t index;
        double level;  // of the shadow; 0 = the colour itself
    } shades[] = {{-1, 0}, {0, 0}, {1, 0.25}, {2, 0.4375}, {3, 0.578125}};
    for (const auto& shade : shades) {
        const Color expected = shade.level == 0 ? base : base.shadow(shade.level);
        EXPECT_EQ(BRChartDataDrawer::subSeriesColorForBaseColor(base, shade.index, 7), expected) << shade.index;
    }
}

TEST(BRChartDataDrawer, ZeroLinesAreDrawnOncePerPlaceAndOnlyInsideForTheMainAxis)
{
    auto series = barSeries({{10}, {-5}});
    Stage stage(series, {0, 0, 400, 200});
    // Start and width are set by hand, which fixes the line at y 50 from x 0 to 400 whatever
    // offset the cases below choose.
    stage.vertical.setZeroLineStartPoint({0, 50});
    stage.vertical.setZeroLineWidth(400);
    const struct {
        // The offset is a fraction of the height. An axis that is not the main one draws its line
        // at the ends, 0 and 1, but not at 0.5; the main axis draws at 0.5 and leaves out offsets
        // outside 0 to 1.
        double zeroOffset;
        bool main;
        bool drawn;
    } cases[] = {{0, false, true}, {1, false, true}, {0.5, true, true}, {0.5, false, false}, {-0.1, true, false},
                 {1.5, true, false}};
    for (const auto& c : cases) {
        stage.vertical.setZeroOffset(c.zeroOffset);
        platform::BitmapContext bitmap({420, 100});
        stage.drawer.drawZeroLineForAxis(bitmap.context(), stage.vertical, {0, 0}, {}, c.main);
        const QImage image = bitmap.takeImage();
        // x 200 is the middle of the line. The main line runs 10 further than 400, so 405 is
        // painted for it alone and 412 lies past the end in each case.
        EXPECT_EQ(isPainted(image, 200, 50), c.drawn) << c.zeroOffset << " main " << c.main;
        // The main line reaches the end of the horizontal axis line (overhang 10).
        EXPECT_EQ(isPainted(image, 405, 50), c.drawn && c.main) << c.zeroOffset;
        EXPECT_FALSE(isPainted(image, 412, 50));
    }
    // Flags shared between axes: the bottom line once.
    stage.vertical.setZeroOffset(0);
    // The flags are passed by reference and carried from one call to the next. With offset 0 the
    // first call draws the line at the minimum and sets drewMin; the second finds it set and
    // leaves its bitmap blank.
    bool drewMin = false, drewMax = false, drewZero = false;
    platform::BitmapContext first({420, 100});
    stage.drawer.drawZeroLineForAxis(first.context(), stage.vertical, {0, 0}, {}, true, drewMin, drewMax, drewZero);
    EXPECT_TRUE(drewMin);
    platform::BitmapContext second({420, 100});
    stage.drawer.drawZeroLineForAxis(second.context(), stage.vertical, {0, 0}, {}, true, drewMin, drewMax, drewZero);
    EXPECT_FALSE(isPainted(second.takeImage(), 200, 50));
}

TEST(BRChartDataDrawer, AverageLineLiesOnTheZeroLineForZeroAndBelowItWhenNegative)
{
    // Row of the dashed line's first dash (x 0.5...2.5) and of its relief one point below.
    auto rowsPainted = [](const QImage& image, double y) { return isPainted(image, 1, y); };
    {
        // -10 and 10 average to exactly 0, so the line must fall on the zero line itself.
        auto series = barSeries({{-10}, {10}});
        Stage stage(series, {0, 0, 400, 200});
        ASSERT_DOUBLE_EQ(series->averageValue(), 0.0);
        platform::BitmapContext bitmap({420, 200});
        stage.drawer.drawAverageLineForAxis(bitmap.context(), stage.vertical, {0, 0}, {});
        const QImage image = bitmap.takeImage();
        const double zeroY = stage.vertical.zeroLineStartPoint().y;
        EXPECT_TRUE(rowsPainted(image, zeroY));
        EXPECT_TRUE(rowsPainted(image, zeroY - 1));  // the relief
        EXPECT_FALSE(rowsPainted(image, zeroY + 3));
        EXPECT_FALSE(isPainted(image, 3.5, zeroY));  // a gap of the 2-on 3-off dash
    }
    {
        // (-30 + 10) / 2 = -10, which puts the line under the zero line.
        auto series = barSeries({{-30}, {10}});
        Stage stage(series, {0, 0, 400, 200});
        ASSERT_DOUBLE_EQ(series->averageValue(), -10.0);
        platform::BitmapContext bitmap({420, 200});
        stage.drawer.drawAverageLineForAxis(bitmap.context(), stage.vertical, {0, 0}, {});
        const QImage image = bitmap.takeImage();
        // The height of -10 is negative, so the sum lies below the zero line; rounding up gives
        // the whole point on which the line is drawn.
        const double y = std::ceil(stage.height(-10) + stage.vertical.zeroLineStartPoint().y);
        // Keeps the two rows well apart. If they were closer, the last check could hit the average
        // line or its relief instead of an empty zero line.
        EXPECT_LT(y, stage.vertical.zeroLineStartPoint().y - 5);
        EXPECT_TRUE(rowsPainted(image, y));
        EXPECT_FALSE(rowsPainted(image, stage.vertical.zeroLineStartPoint().y));
    }
}

TEST(BRChartDataDrawer, HighlightBackgroundShadesOnlyBeyondFiftyPoints)
{
    BRChartDataDrawer drawer(std::make_shared<BRChartPreferences>(), nullptr);
    // The width is 400. The first range leaves 30 on the left and 40 on the right, both under the
    // limit of fifty; the second leaves 200 and 100, so both sides are shaded. The middle of the
    // range stays clear in both cases.
    const struct {
        double start, end;
        bool left, right;
    } cases[] = {{30, 360, false, false}, {200, 300, true, true}};
    for (const auto& c : cases) {
        platform::BitmapContext bitmap({400, 50});
        drawer.drawHighlightBackgroundInRect(bitmap.context(), {0, 0, 400, 50}, c.start, c.end);
        const QImage image = bitmap.takeImage();
        EXPECT_EQ(isPainted(image, 5, 25), c.left) << c.start;
        EXPECT_EQ(isPainted(image, 395, 25), c.right) << c.end;
        EXPECT_FALSE(isPainted(image, (c.start + c.end) / 2, 25));
    }
}

TEST(BRChartDataDrawer, BarsFillTheirSlotsSideBySide)
{
    {  // one series: no inset, adjacent bars touch
        // 400 shared by four points makes slots of 100, so the bars start at 0, 100, 200 and 300
        // on the zero line.
        Stage stage(barSeries({{10}, {20}, {30}, {40}}), {0, 0, 400, 200});
        for (int64_t i = 0; i < 4; ++i) expectRect(stage.rect(i, 0), {100.0 * i, stage.drawData().zeroY, 100, stage.height(10.0 * (i + 1))});
    }
    {  // three values in a 30-pt slot: 10 wide at 0, 10, 20
        Stage stage(barSeries({{10, 20, 30}}), {0, 0, 30, 200});
        for (int64_t j = 0; j < 3; ++j) {
            EXPECT_DOUBLE_EQ(stage.rect(0, j).origin.x, 10.0 * j);
            EXPECT_DOUBLE_EQ(stage.rect(0, j).size.width, 10.0);
        }
    }
    {  // two sub-series in 60-pt slots: inset 4, 26-pt sub-slots, the second 30 into the slot;
       // a point of half the widest units gets half its sub-slot
        auto parent = std::make_shared<BRChartSeries>();
        parent->setDisplayType(BRChartDisplayTypeBar);
        auto first = barSeries({{10}, {20}});
        auto second = barSeries({{15}, {25}});
        parent->addSubSeries(first);
        parent->addSubSeries(second);
        // The parent has no points of its own; preparing it sets the rectangles of its sub-series,
        // which are then read from first and second.
        Stage stage(parent, {0, 0, 120, 200});
        // The second slot starts at 60 and the inset adds 4. What remains, 60 - 2 * 4 = 52, is
        // halved into sub-slots of 26, so the other sub-series begins at 4 + 26 = 30 in its slot.
        expectRect(first->pointAtIndex(1)->valueRectAtIndex(0), {64, stage.drawData().zeroY, 26, stage.height(20)});
        EXPECT_DOUBLE_EQ(second->pointAtIndex(0)->valueRectAtIndex(0).origin.x, 30.0);
        EXPECT_DOUBLE_EQ(second->pointAtIndex(1)->valueRectAtIndex(0).origin.x, 90.0);

        auto half = std::make_shared<BRChartSeries>();
        half->setDisplayType(BRChartDisplayTypeBar);
        auto wide = barSeries({{10}}, 2.0);
        auto narrow = barSeries({{10}}, 1.0);
        half->addSubSeries(wide);
        half->addSubSeries(narrow);
        Stage halfStage(half, {0, 0, 120, 200});  // one 120-pt slot: inset 4, sub-slots 56
        // (120 - 2 * 4) / 2 = 56 for the widest units; half the units give 28. The narrow bar
        // still starts where its sub-slot does, at 4 + 56 = 60.
        EXPECT_DOUBLE_EQ(wide->pointAtIndex(0)->valueRectAtIndex(0).size.width, 56.0);
        EXPECT_DOUBLE_EQ(narrow->pointAtIndex(0)->valueRectAtIndex(0).size.width, 28.0);
        EXPECT_DOUBLE_EQ(narrow->pointAtIndex(0)->valueRectAtIndex(0).origin.x, 60.0);
    }
}

TEST(BRChartDataDrawer, StackedBarsLinkPositiveAndNegativeValuesApart)
{
    auto series = barSeries({{5, -3, 2}, {5, 0, 2}, {5, kNaN, 2, -3}});
    // Must be set before the stage is built, because its constructor computes the rectangles and
    // the stack links.
    series->setStackedDisplay(true);
    Stage stage(series, {0, 0, 300, 200});
    const double zeroY = stage.drawData().zeroY;
    const auto& p0 = series->pointAtIndex(0)->pointValues();
    // The links skip the negative value in between: 2 stands on 5, so values 0 and 2 point at each
    // other, and -1 means no neighbour.
    EXPECT_EQ(p0[2].previousStackIndex, 0);
    EXPECT_EQ(p0[0].nextStackIndex, 2);
    EXPECT_EQ(p0[1].previousStackIndex, -1);  // the only negative value hangs below, unlinked
    EXPECT_EQ(p0[1].nextStackIndex, -1);
    expectRect(stage.rect(0, 0), {0, zeroY, 100, stage.height(5)});
    // The base is the top of the segment below, the zero line plus the height of 5. The negative
    // value starts again from the zero line and goes down.
    expectRect(stage.rect(0, 2), {0, zeroY + stage.height(5), 100, stage.height(2)});
    expectRect(stage.rect(0, 1), {0, zeroY, 100, stage.height(-3)});

    // A zero stands on the zero line unlinked.
    const auto& p1 = series->pointAtIndex(1)->pointValues();
    EXPECT_EQ(p1[1].previousStackIndex, -1);
    EXPECT_EQ(p1[2].previousStackIndex, 0);
    EXPECT_DOUBLE_EQ(stage.rect(1, 1).origin.y, zeroY);

    // A NaN is a gap: not linked, not summed; the values after it keep their bases.
    const auto& p2 = series->pointAtIndex(2)->pointValues();
    EXPECT_EQ(p2[1].previousStackIndex, -1);
    EXPECT_EQ(p2[1].nextStackIndex, -1);
    EXPECT_EQ(p2[2].previousStackIndex, 0);
    EXPECT_DOUBLE_EQ(stage.rect(2, 1).size.height, 0.0);
    // The third slot starts at x 200. Being the only negative value of its point, -3 starts at the
    // zero line whatever stands above it.
    expectRect(stage.rect(2, 3), {200, zeroY, 100, stage.height(-3)});
    EXPECT_DOUBLE_EQ(stage.rect(2, 2).origin.y, zeroY + stage.height(5));
}

TEST(BRChartDataDrawer, BarEndsAreRoundedAsTheirWidthAndStackAllow)
{
    // Bars narrower than 6 are not rounded. Otherwise the radius is held to the bar's height
    // without its sign: 1 for a height of 1, and 0.5 for a height of -0.5. At 9 x 40 it is 2.
    const struct {
        Rect rect;
        double radius;
    } radii[] = {{{0, 0, 5.9, 40}, 0}, {{0, 0, 9, 1}, 1}, {{0, 0, 9, 40}, 2}, {{0, 0, 6, -0.5}, 0.5}};
    for (const auto& r : radii) EXPECT_DOUBLE_EQ(BRChartDataDrawer::roundingRadiusForRect(r.rect), r.radius);

    // A 1-pt segment on a segment of radius 2 inherits it and is drawn 2 high, its value end kept.
    BRChartPoint point = charttest::point({20, 1});
    point.setValueRect({10, 0, 9, 20}, 0);
    point.setValueRect({10, 20, 9, 1}, 1);
    // The second argument is the value that gets the link: value 1 now stands on value 0. Without
    // it the segment would keep the radius of its own height, 1.
    point.setPreviousStackIndex(0, 1);
    EXPECT_DOUBLE_EQ(BRChartDataDrawer::barRoundingRadiusForPoint(point, 1), 2.0);
    const platform::BezierPath top = BRChartDataDrawer::constructRoundedBarForPoint(point, 1, {0, 0}, false);
    // The value end stays at 21, so a height of 2 moves the start down to 19. The rounding of the
    // lower segment begins at 20 - 2 = 18, which is how far the path reaches.
    EXPECT_EQ(top.elementAt(0).points[0], (Point{10, 19}));
    EXPECT_DOUBLE_EQ(top.bounds().maxY(), 21.0);
    EXPECT_NEAR(top.bounds().minY(), 18.0, 1e-9);  // closed along the lower segment's rounded end

    // Zone caps: the 15 points at the value end of a 40-pt bar, a 10-pt bar whole; downwards too.
    BRChartPoint bars = charttest::point({40, 10, -40});
    bars.setValueRect({0, 0, 20, 40}, 0);
    bars.setValueRect({30, 0, 20, 10}, 1);
    bars.setValueRect({60, 0, 20, -40}, 2);
    const Point origin{5, 7};
    // The cap covers 40 - 15 = 25 up to 40 in the bar, and the origin adds 7. For the bar that
    // hangs down the value end is at -40, so its cap runs from -40 to -25 before the shift.
    const Rect cap = BRChartDataDrawer::constructRoundedBarForPoint(bars, 0, origin, true).bounds();
    EXPECT_NEAR(cap.minY(), 7 + 25, 1e-9);
    EXPECT_NEAR(cap.maxY(), 7 + 40, 1e-9);
    const Rect whole = BRChartDataDrawer::constructRoundedBarForPoint(bars, 1, origin, true).bounds();
    EXPECT_NEAR(whole.minY(), 7, 1e-9);
    EXPECT_NEAR(whole.maxY(), 17, 1e-9);
    const Rect down = BRChartDataDrawer::constructRoundedBarForPoint(bars, 2, origin, true).bounds();
    EXPECT_NEAR(down.minY(), 7 - 40, 1e-9);
    EXPECT_NEAR(down.maxY(), 7 - 25, 1e-9);
}

TEST(BRChartDataDrawer, BarsTooSmallOrNotFiniteAreNotDrawnAndHairlinesNotOutlined)
{
    BRChartDataDrawer drawer(std::make_shared<BRChartPreferences>(), nullptr);
    // The values themselves do not matter; the six rectangles below are set by hand and decide
    // what is drawn.
    BRChartPoint point = charttest::point({1, 1, 1, 1, 1, 1});
    // Too flat and, in the next line, too narrow to be drawn. The third is 1 wide, enough for a
    // fill but not for an outline, and the fourth is an ordinary bar.
    point.setValueRect({10, 10, 20, 0.05}, 0);
    point.setValueRect({40, 10, 0.005, 20}, 1);
    point.setValueRect({50, 10, 1, 20}, 2);
    point.setValueRect({60, 10, 20, 30}, 3);
    point.setValueRect({90, 10, 20, kNaN}, 4);
    point.setValueRect({120, 10, 20, std::numeric_limits<double>::infinity()}, 5);
    platform::BitmapContext bitmap({160, 60});
    for (int64_t j = 0; j < 6; ++j) drawer.drawBarForPoint(bitmap.context(), point, j, {0, 0}, kBarFill, kBarBorder, std::nullopt, {});
    const QImage image = bitmap.takeImage();
    EXPECT_FALSE(isPainted(image, 20, 10));
    EXPECT_FALSE(isPainted(image, 40, 20));
    EXPECT_TRUE(sameColor(pixelAt(image, 50.5, 20), kBarFill.toQColor()));  // filled, no border
    EXPECT_FALSE(isPainted(image, 49.5, 20));
    EXPECT_TRUE(sameColor(pixelAt(image, 70, 25), kBarFill.toQColor()));    // inside
    EXPECT_GT(pixelAt(image, 59.5, 25).red(), 200);  // the outer half of the border on the left side
    EXPECT_FALSE(isPainted(image, 100, 20));
    EXPECT_FALSE(isPainted(image, 130, 20));

    // Outside the clip nothing; the zero clip draws everything.
    platform::BitmapContext clipped({160, 60});
    // The clip ends at x 50 and this bar starts at 60, so the two do not meet.
    drawer.drawBarForPoint(clipped.context(), point, 3, {0, 0}, kBarFill, kBarBorder, std::nullopt, {0, 0, 50, 60});
    EXPECT_FALSE(isPainted(clipped.takeImage(), 70, 25));
}

TEST(BRChartDataDrawer, BarsGetZoneCapsAndOnlySelectedPointsInSelectionMode)
{
    auto series = barSeries({{40}, {40}, {40}, {40}});
    series->setChartColors({kBarFill});
    const Color zone = Color::calibratedRGB(0, 0.8, 0);
    // The bars of 40 fall into this zone, so each one gets a green cap.
    series->addZone(QStringLiteral("all"), zone, 1000);
    Stage stage(series, {0, 0, 400, 100});
    const double zeroY = stage.drawData().zeroY;
    const double top = zeroY + stage.height(40);
    // The cap takes the top 15 points. With more than 40 in all, the probe 5 above the zero line
    // is sure to hit plain bar and the one 3 below the top the cap.
    ASSERT_GT(top - zeroY, 40);

    platform::BitmapContext content({400, 100});
    stage.drawer.drawSeries(content.context(), *series, stage.vertical, {0, 0}, {}, true, true, BRChartDrawModeSeries);
    const QImage image = content.takeImage();
    EXPECT_GT(pixelAt(image, 50, top - 3).green(), 150);   // the cap at the value end
    EXPECT_LT(pixelAt(image, 50, top - 3).blue(), 60);
    EXPECT_TRUE(sameColor(pixelAt(image, 50, zeroY + 5), kBarFill.toQColor()));  // the bar below it

    auto selection = BRChartSeriesSelection::selectionWithSeries(series, 1);
    // The selection runs from point 1 to point 2, both included. With slots of 100 that is x 100
    // to 300, so 50 and 350 must stay blank while 150 and 250 are painted.
    selection->setEndPoint(2);
    stage.selections->push_back(selection);
    platform::BitmapContext selected({400, 100});
    stage.drawer.drawSeries(selected.context(), *series, stage.vertical, {0, 0}, {}, true, true, BRChartDrawModeSelection);
    const QImage selectionImage = selected.takeImage();
    EXPECT_FALSE(isPainted(selectionImage, 50, zeroY + 5));
    EXPECT_FALSE(isPainted(selectionImage, 350, zeroY + 5));
    const QColor selectionColor = BRColors::chartSelectionColorForColor(kBarFill).toQColor();
    for (double x : {150.0, 250.0}) {
        EXPECT_TRUE(isPainted(selectionImage, x, zeroY + 5));
        EXPECT_NEAR(pixelAt(selectionImage, x, top - 3).alpha(), selectionColor.alpha(), 2);  // no cap
        // The same blue near the top and near the base shows one even colour along the bar, with
        // no zone cap over it.
        EXPECT_NEAR(pixelAt(selectionImage, x, top - 3).blue(), pixelAt(selectionImage, x, zeroY + 5).blue(), 2);
    }
}

TEST(BRChartDataDrawer, StackedBarsDrawTheirTopSegmentFirst)
{
    // Overlapping segments (the upper one reaches below its base by the radius) show the lower one
    // on top when the top segment is drawn first.
    auto series = barSeries({{30, 30}});
    series->setStackedDisplay(true);
    const Color lower = Color::calibratedRGB(1, 0, 0);
    const Color upper = Color::calibratedRGB(0, 0, 1);
    // The colours go to the values of the point in order, so the two segments can be told apart.
    series->setChartColors({lower, upper});
    Stage stage(series, {0, 0, 60, 200});
    // Taken before the lower rectangle is enlarged, so it still marks the original joint.
    const Rect upperRect = stage.rect(0, 1);
    // Give the lower segment a zero-high overlap probe: draw the upper segment over the joint
    // area by widening the lower's rectangle upwards.
    series->pointAtIndex(0)->setValueRect({0, stage.rect(0, 0).origin.y, 60, stage.rect(0, 0).size.height + 6}, 0);
    platform::BitmapContext bitmap({60, 200});
    // Drawing uses the stored rectangles. Preparing again at this point would compute them anew
    // and undo the overlap.
    stage.drawer.drawSeries(bitmap.context(), *series, stage.vertical, {0, 0}, {}, true, true, BRChartDrawModeSeries);
    const QImage image = bitmap.takeImage();
    // 3 above the joint lies within the 6 points of overlap, where the segment drawn last shows.
    // The next probe, 5 below the upper end, is past the overlap and belongs to the upper segment.
    EXPECT_TRUE(sameColor(pixelAt(image, 30, upperRect.origin.y + 3), lower.toQColor()));
    EXPECT_TRUE(sameColor(pixelAt(image, 30, upperRect.maxY() - 5), upper.toQColor()));
}
