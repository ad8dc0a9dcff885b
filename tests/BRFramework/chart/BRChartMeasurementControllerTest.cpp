/*
 * Checks where the dimension lines of a measured selection stand and how they are drawn. The
 * helpers build series whose value rectangles are set by hand, so a placement can be worked out
 * without drawing the chart first; it is then compared with coordinates calculated on paper. A
 * later test paints into a bitmap and samples pixels at those same coordinates. The last one hands
 * the controller to a display controller and checks the layer it gets, its place in the stack and
 * the clearing of its points.
 */
#include "BRFramework/chart/axes/AxisTestSupport.h"
#include "DisplayControllerTestSupport.h"

#include "BRFramework/chart/BRChartMeasurementController.h"
#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace charttest;
using Placement = BRChartMeasurementController::Placement;

namespace {

// Points at x 50, 70, 90, ... with the value rectangles given (x, base, width, rise), as the
// drawer would have placed them.
std::shared_ptr<BRChartSeries> placedSeries(BRChartDisplayType type, const std::vector<Rect>& rects)
{
    auto s = std::make_shared<BRChartSeries>();
    s->setDisplayType(type);
    for (size_t i = 0; i < rects.size(); ++i) {
        // The value is the rectangle's rise, so its sign agrees with the direction in which the
        // rectangle extends. The point has to be added before its rectangle can be set.
        s->addPoint(BRChartPoint(rects[i].height(), QString(), 1.0, int64_t(i), int64_t(i)));
        s->pointAtIndex(int64_t(i))->setValueRect(rects[i], 0);
    }
    return s;
}

// Line points rising from base 0 to the heights given.
std::shared_ptr<BRChartSeries> lineSeries(const std::vector<double>& heights, double base = 0)
{
    std::vector<Rect> rects;
    // The width is 0, so a line point's left and right edges coincide. Five heights give x from 50
    // to 130.
    for (size_t i = 0; i < heights.size(); ++i) rects.emplace_back(50 + 20.0 * double(i), base, 0, heights[i]);
    return placedSeries(BRChartDisplayTypeLine, rects);
}

// Builds a fresh controller for each call, so no points carry over. A missing placement is
// reported as a failure and replaced by an empty one, which lets the caller go on without
// dereferencing nothing.
Placement place(const std::shared_ptr<BRChartSeries>& s, int64_t start, int64_t end, Point origin = {0, 0})
{
    BRChartMeasurementController m(s, std::make_shared<BRChartPreferences>());
    m.setSelectionStartPoint(start, end);
    const auto p = m.placement(origin);
    EXPECT_TRUE(p.has_value());
    return p.value_or(Placement{});
}

} // namespace

TEST(BRChartMeasurementController, DimensionLinesStandTwentyPointsBeyondTheMeasuredValues)
{
    // Ends 40 and 100, highest 120 between: horizontal line at 139.5 − 5, vertical line beside.
    const Placement p = place(lineSeries({40, 80, 120, 60, 100}), 0, 4);
    // Half a point is taken from both coordinates: the first point at (50, 40) gives (49.5, 39.5).
    EXPECT_EQ(p.startA, Point(49.5, 39.5));
    EXPECT_EQ(p.startB, Point(129.5, 99.5));
    EXPECT_EQ(p.horizontalEndA, Point(49.5, 139.5));
    EXPECT_EQ(p.horizontalEndB, Point(129.5, 139.5));
    EXPECT_EQ(p.yMeasureLineOffset, -5);
    EXPECT_EQ(p.horizontalEndA.y + p.yMeasureLineOffset, 134.5);
    // The extension ends 19 beyond startB, at 129.5 + 19 = 148.5, and the offset of -5 brings the
    // dimension line back to 143.5.
    EXPECT_EQ(p.verticalEndA, Point(148.5, 39.5));
    EXPECT_EQ(p.verticalEndB, Point(148.5, 99.5));
    EXPECT_EQ(p.xMeasureLineOffset, -5);

    // Made leftwards: the same but for the vertical line, 20 pt left of the left point.
    const Placement left = place(lineSeries({40, 80, 120, 60, 100}), 4, 0);
    // A remains the left point and B the right one even though the selection starts at index 4.
    EXPECT_EQ(left.startA, p.startA);
    EXPECT_EQ(left.startB, p.startB);
    EXPECT_EQ(left.horizontalEndA, p.horizontalEndA);
    EXPECT_EQ(left.horizontalEndB, p.horizontalEndB);
    EXPECT_EQ(left.verticalEndA, Point(29.5, 39.5));
    EXPECT_EQ(left.verticalEndB, Point(29.5, 99.5));
    // The sign turns with the side, so the line again moves towards the values: 29.5 + 5 = 34.5.
    EXPECT_EQ(left.xMeasureLineOffset, 5);
}

TEST(BRChartMeasurementController, ExtremesSkipHiddenPointsAndNegativeEndsGoBelow)
{
    struct Case {
        const char* name;
        std::vector<double> heights;
        std::vector<int> hidden;
        Point origin;
        double lineY;  // of the extension lines' ends
        double yOffset;
    };
    // Above, the end is the highest visible value + 20 - 0.5; with point 2 hidden that is 100 +
    // 19.5 = 119.5. Below, it is the lowest value - 20 + 0.5, so -80 with an origin of 200 gives
    // 100.5. One negative end with a zero is enough to go below, while two zeros stay above.
    for (const Case& k : {
             Case{"hidden highest", {40, 80, 120, 60, 100}, {2}, {0, 0}, 119.5, -5},
             Case{"both ends negative", {-30, -80, -10, -50}, {}, {0, 200}, 100.5, 5},
             Case{"one end zero, one negative", {0, -60, -20}, {}, {0, 200}, 120.5, 5},
             Case{"both ends zero", {0, 30, 0}, {}, {0, 0}, 49.5, -5},
             // No extreme value found: the higher (lower) end stands in.
             Case{"nothing above the bottom", {0, -5, 0}, {}, {0, -10}, 9.5, -5},
             Case{"every point hidden", {-30, -80, -50}, {0, 1, 2}, {0, 200}, 130.5, 5},
         }) {
        SCOPED_TRACE(k.name);
        auto s = lineSeries(k.heights);
        // Hiding comes before the placement is asked for, since it decides which points count
        // towards the extreme.
        for (int i : k.hidden) s->pointAtIndex(i)->setVisible(false);
        const Placement p = place(s, 0, int64_t(k.heights.size()) - 1, k.origin);
        EXPECT_EQ(p.horizontalEndA.y, k.lineY);
        EXPECT_EQ(p.horizontalEndB.y, k.lineY);
        EXPECT_EQ(p.yMeasureLineOffset, k.yOffset);
    }
}

TEST(BRChartMeasurementController, BarsAreMeasuredFromTheFirstLeftEdgeToTheLastRightEdge)
{
    auto s = placedSeries(BRChartDisplayTypeBar, {{50, 10, 16, 40}, {70, 10, 16, 90}, {90, 25, 16, 30}});
    const Placement p = place(s, 0, 2);
    EXPECT_EQ(p.startA, Point(49.5, 9.5));
    // The right edge of the last bar is 90 + 16 - 0.5 = 105.5, and y is the base of its rectangle,
    // 25 - 0.5, not its top.
    EXPECT_EQ(p.startB, Point(105.5, 24.5));
    EXPECT_EQ(p.horizontalEndA.y, 119.5); // the highest bar top 100, + 20
    EXPECT_EQ(p.verticalEndA, Point(124.5, 9.5));
    EXPECT_EQ(p.verticalEndB, Point(124.5, 24.5));
}

TEST(BRChartMeasurementController, DrawsOnlyWithBothPointsLinesOverAHalo)
{
    auto s = lineSeries({40, 80, 120, 60, 100});
    BRChartMeasurementController m(s, std::make_shared<BRChartPreferences>());
    // A new bitmap for each drawing, so no paint from an earlier one can be mistaken for the
    // lines.
    const auto draw = [&] {
        BitmapContext bitmap({200, 200}, 1.0);
        m.drawInRect(bitmap.context(), {0, 0, 200, 200}, {0, 0}, {0, 0, 200, 200});
        return bitmap.takeImage();
    };
    // No start, no end, and an end index beyond the five points: in all three cases there is no
    // placement.
    for (auto points : {std::pair<std::optional<int64_t>, std::optional<int64_t>>{std::nullopt, 4},
                        {0, std::nullopt}, {0, 99}}) {
        m.setSelectionStartPoint(points.first, points.second);
        EXPECT_FALSE(m.placement({0, 0}));
        const QImage image = draw();
        // The spot sampled is on the horizontal dimension line that the valid selection below does
        // paint.
        EXPECT_FALSE(isPainted(image, 90, 134.5));
    }
    m.setSelectionStartPoint(0, 4);
    const QImage image = draw();
    EXPECT_LT(pixelAt(image, 90, 134.5).lightness(), 60);  // the horizontal dimension line
    EXPECT_LT(pixelAt(image, 143.5, 70).lightness(), 60);  // the vertical one, 5 pt inside
    EXPECT_LT(pixelAt(image, 49.5, 100).lightness(), 60);  // an extension line
    EXPECT_GT(pixelAt(image, 90, 135.5).lightness(), 200); // the halo beside the line
    // Lightness alone does not show that the halo was drawn; this tells it from untouched ground.
    EXPECT_TRUE(isPainted(image, 90, 135.5));
    EXPECT_FALSE(isPainted(image, 90, 145));
    // The centre of the circle stays bare, while 3 points below it the ring is painted.
    EXPECT_FALSE(isPainted(image, 49.5, 39.5)); // the anchor is a hollow circle
    EXPECT_TRUE(isPainted(image, 49.5, 36.5));
}

TEST(BRChartMeasurementController, DisplayControllerDrawsItAboveTheSelectionAndClearsItsPoints)
{
    Leaf leaf;
    auto series = waveSeries(30, BRChartDisplayTypeLine);
    auto c = leaf.add(series);
    leaf.layout({0, 0, 600, 300}, c.get());
    EXPECT_FALSE(c->measurementLayer());
    auto measurement = std::make_shared<BRChartMeasurementController>(series, leaf.preferences);
    c->setMeasurementController(measurement);
    // The check for the layer comes after another layout, since the controller was set after the
    // first.
    leaf.layout({0, 0, 600, 300}, c.get());
    ASSERT_TRUE(c->measurementLayer());
    EXPECT_EQ(c->measurementLayer()->superlayer(), leaf.area.get());
    // The measurement lies over the selection but under the highlight.
    EXPECT_GT(c->measurementLayer()->zPosition(), c->selectionLayer()->zPosition());
    EXPECT_LT(c->measurementLayer()->zPosition(), c->highlightLayer()->zPosition());
    EXPECT_EQ(c->measurementLayer()->bounds(), c->contentLayer()->bounds());

    // Points are set first so that the cleanup has something to clear. The test keeps its own
    // pointer to the controller and can look at it afterwards.
    measurement->setSelectionStartPoint(3, 12);
    c->cleanup();
    EXPECT_FALSE(measurement->selectionStartPoint());
    EXPECT_FALSE(measurement->selectionEndPoint());

    c->setMeasurementController(nullptr);
    leaf.layout({0, 0, 600, 300}, c.get());
    // After the layout without a controller the layer object is still held, but it no longer has a
    // superlayer.
    EXPECT_FALSE(c->measurementLayer()->superlayer());
}
