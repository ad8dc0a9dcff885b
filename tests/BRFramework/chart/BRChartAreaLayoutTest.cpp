/*
 * Checks the frames a chart area computes: how sub-areas divide their parent, where a leaf puts
 * its scope bar and fade, and how the axes of overlaid or neighbouring series are matched. Some
 * tests set weights, frames or axes by hand and call a single step such as layoutSubareas; others
 * arrange whole series and run the full layout. In both, the inputs must be in place before the
 * layout call, because the frames are computed there. Coordinates grow upwards, so the top of a
 * leaf 120 high is at y = 120.
 */
#include "ChartAreaTestSupport.h"
#include "BRFramework/chart/series/ChartSeriesTestSupport.h"

#include "BRFramework/chart/axes/BRChartVerticalAxis.h"
#include "platform/layers/Transaction.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace charttest;

namespace {

// A one-leaf chart of the given height showing series A.
struct OneLeaf {
    // The leaf exists only once the series has been arranged, hence the lookup in the body. The
    // chart owns it, so the pointer is good only while the chart keeps that leaf.
    explicit OneLeaf(double height) : chart({400, height})
    {
        chart.add("A");
        chart.main->arrangeSeries(true);
        leaf = chart.main->areaForSeries(chart.series("A").get());
    }
    Chart chart;
    BRChartArea* leaf;
};

} // namespace

TEST(BRChartAreaLayout, SubareasShareTheExtentInWholePointsWithDividers)
{
    // Sizes and offsets run along the split direction. Each offset is the previous one plus that
    // size plus 1 for the divider, and sizes and dividers add up to the extent: 280 + 1 + 119 =
    // 400.
    struct Case {
        const char* name;
        double extent;
        bool vertical;
        std::vector<double> weights;
        std::vector<double> sizes;
        std::vector<double> offsets;
    };
    const double third = 1.0 / 3.0;
    // Dividers come off first, then shares are made whole, with the odd points going to the front.
    // 301 - 2 = 299 gives 99.67 each, laid out as 100, 100, 99. Of 199 points a weight of 0.3
    // would get 59.7, so it is held at 95 and the other takes 104. Seven areas in 250 have 244
    // points, 34.86 each: the unweighed two get 34, the other five share 176 as 36 and four times
    // 35.
    const Case cases[] = {
        {"three equal", 301, false, {third, third, third}, {100, 100, 99}, {0, 101, 202}},
        {"stacked", 400, true, {0.7, 0.3}, {280, 119}, {0, 281}},
        // None is drawn below the minimum the dividers keep: the light one is held at it, the
        // others share the rest by weight; a sub-area never weighed gets it too.
        {"held at the minimum", 200, true, {0.7, 0.3}, {104, 95}, {0, 105}},
        {"never weighed", 400, true, {0.5, 0.5, 0}, {152, 151, 95}, {0, 153, 305}},
        // Too short for every minimum: none below an equal share.
        {"short pane", 250, true, {1, 1, 1, 1, 1, 0, 0}, {36, 35, 35, 35, 35, 34, 34}, {0, 37, 73, 109, 145, 181, 216}},
        // Weights that cannot divide the extent share it equally.
        {"sum 0", 301, false, {0, 0, 0}, {100, 100, 99}, {0, 101, 202}},
        {"negative sum", 200, true, {-0.5, 0.2}, {100, 99}, {0, 101}},
        {"not a number", 301, false, {kNaN, 0.5, 0.5}, {100, 100, 99}, {0, 101, 202}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Chart chart;
        BRChartArea& area = *chart.main;
        area.setFrame(k.vertical ? Rect(0, 0, 50, k.extent) : Rect(0, 0, k.extent, 50));
        area.setSplitSubareasVertically(k.vertical);
        area.setNumberOfSubareas(k.weights.size());
        // Weights are set after the areas are created, since new areas start with a weight of 0.
        for (size_t i = 0; i < k.weights.size(); ++i) area.areas()[i]->setSpace(k.weights[i]);
        area.layoutSubareas();
        for (size_t i = 0; i < k.weights.size(); ++i) {
            const Rect f = area.areas()[i]->frame();
            EXPECT_EQ(k.vertical ? f.height() : f.width(), k.sizes[i]) << i;
            EXPECT_EQ(k.vertical ? f.minY() : f.minX(), k.offsets[i]) << i;
            // Across the split direction each sub-area fills the whole 50 points.
            EXPECT_EQ(k.vertical ? f.width() : f.height(), 50) << i;
        }
    }
}

TEST(BRChartAreaLayout, ScopeBarSitsAtTheTopOrParksAboveALowLeaf)
{
    OneLeaf tall(120);
    // The bar's own height (22 or 23 points, by the font).
    const double bar = tall.leaf->scopeFrame().height();
    // These bounds make the two heights below meaningful: a bar from 20 up to 40 takes less than a
    // third of 120 but at least a third of 60.
    ASSERT_GE(bar, 20);
    ASSERT_LT(bar, 40);
    EXPECT_EQ(tall.leaf->scopeFrame(), Rect(0, 120 - bar, 400, bar));
    EXPECT_EQ(tall.leaf->seriesDisplayFrame(), Rect(0, 0, 400, 120 - bar));
    // The fade is 6 points high and lies directly below the bar, overlapping the top of the
    // series.
    EXPECT_EQ(tall.leaf->topFadeFrame(), Rect(0, 120 - bar - 6, 400, 6));
    EXPECT_EQ(tall.leaf->scopeLayer()->position(), Point(0, 120 - bar));
    EXPECT_EQ(tall.leaf->scopeLayer()->bounds(), Rect(0, 0, 400, bar));
    EXPECT_EQ(tall.leaf->displayControllers()[0]->topBarHeight(), bar);

    // Too low: the bar would take a third or more, so it parks just above the leaf, and the
    // series still leave room for it.
    OneLeaf low(60);
    // The bar starts at the leaf's top edge, y = 60, and so lies outside it. The series get the
    // full height and the fade hangs from the top edge, at 60 - 6 = 54.
    EXPECT_EQ(low.leaf->scopeFrame(), Rect(0, 60, 400, bar));
    EXPECT_EQ(low.leaf->seriesDisplayFrame(), Rect(0, 0, 400, 60));
    EXPECT_EQ(low.leaf->topFadeFrame(), Rect(0, 54, 400, 6));
    EXPECT_EQ(low.leaf->displayControllers()[0]->topBarHeight(), bar);

    OneLeaf hidden(120);
    hidden.chart.preferences->setHidesLegend(true);
    // The preference takes effect with the next layout. The bar's layer then leaves the tree, the
    // fade moves up to 120 - 6 = 114 and no room is kept for a bar.
    hidden.chart.main->layout(true);
    EXPECT_EQ(hidden.leaf->scopeLayer()->superlayer(), nullptr);
    EXPECT_EQ(hidden.leaf->topFadeFrame(), Rect(0, 114, 400, 6));
    EXPECT_EQ(hidden.leaf->displayControllers()[0]->topBarHeight(), 0);
}

TEST(BRChartAreaLayout, ABarThatNoLongerFitsMovesOutByItsImplicitAnimation)
{
    OneLeaf chart(120);
    // Commits the set-up before the change. The check that follows shows that no position
    // animation is left over from it, so one found later belongs to the resize.
    Transaction::flush();
    const LayerPtr& scope = chart.leaf->scopeLayer();
    EXPECT_FALSE(scope->animationForKey("position"));
    // Shrinking from 120 to 60 takes the bar across the one-third limit, from the top inside the
    // leaf to parked above it.
    chart.chart.main->setFrame(Rect(0, 0, 400, 60));
    chart.chart.main->layout(true);
    // The layer's position has its final value at once; the animation is found separately under
    // its key.
    EXPECT_EQ(scope->position(), Point(0, 60));
    EXPECT_TRUE(scope->animationForKey("position"));
    // Everything else moved without animation.
    EXPECT_FALSE(chart.leaf->layer()->animationForKey("bounds"));
    EXPECT_FALSE(chart.leaf->displayControllers()[0]->contentLayer()->animationForKey("bounds"));
}

TEST(BRChartAreaLayout, OverlaidSeriesShareARangeOrAZeroHeight)
{
    struct Axis {
        double min, max;
        QString unit;
        double zeroOffset; // set over the computed one when not NaN
    };
    // An empty list of ranges means that they are not compared for that case.
    struct Case {
        const char* name;
        std::vector<Axis> axes;
        std::vector<std::pair<double, double>> ranges;
        std::vector<double> zeroOffsets;
    };
    // The zero offset is the height of zero as a fraction of the range: 50 / 200 = 0.25 for -50 to
    // 150, 10 / 50 = 0.2 for -10 to 40. With one unit both axes take the joint range. With
    // different units, or none, the ranges can't be joined and both take the mean offset, (0.2 +
    // 0.4) / 2 = 0.3. An offset outside 0 to 1, such as 1.5, leaves both axes as they were.
    const Case cases[] = {
        {"one unit", {{-10, 40, "bpm", kNaN}, {-50, 150, "bpm", kNaN}}, {{-50, 150}, {-50, 150}}, {0.25, 0.25}},
        {"zero outside", {{-10, 40, "bpm", kNaN}, {-50, 150, "bpm", 1.5}}, {{-10, 40}, {-50, 150}}, {0.2, 1.5}},
        {"other units", {{-10, 40, "bpm", kNaN}, {-20, 30, "m", kNaN}}, {}, {0.3, 0.3}},
        {"no unit", {{-10, 40, "", kNaN}, {-20, 30, "", kNaN}}, {}, {0.3, 0.3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Chart chart;
        BRChartArea& leaf = *chart.main->addAreaAtIndex(0);
        for (const Axis& a : k.axes) {
            auto s = namedSeries(a.unit, 2);
            // The generated points are replaced by two whose values are exactly the wanted minimum
            // and maximum.
            s->removeAllPoints();
            s->addPoint(BRChartPoint(a.min, QString(), 1.0, 0, 0));
            s->addPoint(BRChartPoint(a.max, QString(), 1.0, 1, 1));
            s->setUnitLabel(a.unit);
            BRChartVerticalAxis& axis = leaf.addControllerForSeries(s)->verticalAxis();
            // The order matters: the offset is computed from the minimum and maximum, and a value
            // from the table has to come last or the computation would overwrite it.
            axis.setMinMax(s);
            axis.setZeroOffsetAccordingToMinMaxValue();
            if (!std::isnan(a.zeroOffset)) axis.setZeroOffset(a.zeroOffset);
        }
        leaf.normalizeVerticalAxisZeroOffsets();
        for (size_t i = 0; i < k.axes.size(); ++i) {
            const BRChartVerticalAxis& axis = leaf.displayControllers()[i]->verticalAxis();
            if (!k.ranges.empty()) {
                EXPECT_EQ(axis.minValue(), k.ranges[i].first) << i;
                EXPECT_EQ(axis.maxValue(), k.ranges[i].second) << i;
            }
            EXPECT_NEAR(axis.zeroOffset(), k.zeroOffsets[i], 1e-9) << i;
        }
    }
}

TEST(BRChartAreaLayout, SiblingLeavesLineUpTheirPlotsButAPieKeepsItsAxis)
{
    // The vertical axis width a series takes alone in a 900 x 200 chart.
    const auto ownWidth = [](const std::shared_ptr<BRChartSeries>& s) {
        // 200 high is about what each of the three stacked leaves gets in the 600-point chart
        // below, so the widths are comparable.
        Chart alone({900, 200});
        alone.main->addSeries(s);
        alone.main->arrangeSeries(true);
        return alone.main->controllerForSeries(s.get())->verticalAxisPositionRect().width();
    };
    const double smallOwn = ownWidth(namedSeries("small", 40, 10)), largeOwn = ownWidth(namedSeries("large", 40, 1000));
    const double pieOwn = ownWidth(namedSeries("pie", 4, 50, BRChartDisplayTypePie));
    // Without a real difference between the two widths, equal axes further down would prove
    // nothing.
    ASSERT_LT(smallOwn, largeOwn);

    Chart chart({900, 600});
    for (QString id : {"small", "large", "pie"})
        chart.main->addSeries(namedSeries(id, id == "pie" ? 4 : 40, id == "large" ? 1000 : id == "small" ? 10 : 50,
                                          id == "pie" ? BRChartDisplayTypePie : BRChartDisplayTypeLine));
    chart.preferences->setAutoLayoutSeriesVerticalLayout(true); // one column of three leaves
    chart.main->arrangeSeries(true);
    ASSERT_EQ(describe(*chart.main), "[[small*] [large*] [pie*]]");
    const auto c = [&](const QString& id) { return chart.main->controllerForSeries(chart.series(id).get()); };
    // The small series is widened to the large one's axis, which keeps its own width, so both
    // plots start at the same x.
    EXPECT_EQ(c("small")->verticalAxisPositionRect().width(), largeOwn);
    EXPECT_EQ(c("large")->verticalAxisPositionRect().width(), largeOwn);
    EXPECT_EQ(c("small")->contentRect().minX(), c("large")->contentRect().minX());
    EXPECT_EQ(c("pie")->verticalAxisPositionRect().width(), pieOwn);
}

TEST(BRChartAreaLayout, OverlaidSeriesOfOneUnitUseTheLongestSeriesAxis)
{
    Chart chart;
    auto hour = namedSeries("hour", 3600);
    auto longer = namedSeries("longer", 5400);
    auto metres = namedSeries("metres", 7200);
    // The longest of the three, but with another unit value. It would win if length alone decided.
    metres->setUnitValue(2.0);
    BRChartArea& column = *chart.main->addAreaAtIndex(0);
    // New areas weigh nothing, so column and leaf are given the whole space by hand.
    column.setSpace(1);
    BRChartArea& leaf = *column.addAreaAtIndex(0);
    leaf.setSpace(1);
    for (const auto& s : {hour, longer, metres}) leaf.addControllerForSeries(s);
    chart.main->layout(true);
    const auto& controllers = leaf.displayControllers();
    // The shorter series points to the longer one as its provider. The longer one has no provider
    // and is marked as providing; the third neither borrows nor lends an axis.
    EXPECT_EQ(controllers[0]->horizontalAxisProvider(), controllers[1]);
    EXPECT_EQ(controllers[1]->horizontalAxisProvider(), nullptr);
    EXPECT_TRUE(controllers[1]->providesEffectiveHorizontalAxis());
    EXPECT_EQ(controllers[2]->horizontalAxisProvider(), nullptr);
    EXPECT_FALSE(controllers[2]->providesEffectiveHorizontalAxis());
}
