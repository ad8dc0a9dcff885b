// Pies of the data drawer: slice geometry, the cells of sub-series, clearing, hatching and the
// selection look.
#include "BRFramework/chart/drawing/BRChartDataDrawer.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"

#include "BRFramework/chart/axes/AxisTestSupport.h"
#include "BRFramework/chart/series/ChartSeriesTestSupport.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

using charttest::isPainted;
using charttest::pixelAt;
using platform::Color;
using platform::Point;
using platform::Rect;

namespace {

// One point is made per value, and a single base colour is set for the whole pie. Slices have no
// geometry until determinePiePointCoordinatesForSeries has been run on the returned series.
std::shared_ptr<BRChartSeries> pie(const std::vector<double>& values)
{
    auto series = charttest::series(values, BRChartDisplayTypePie);
    series->setChartColors({Color::calibratedRGB(0.2, 0.4, 0.9)});
    return series;
}

// The selection list starts empty and the caller gets no handle to it, so a test that selects
// points has to build its own drawer around a list it keeps.
BRChartDataDrawer drawer()
{
    return BRChartDataDrawer(std::make_shared<BRChartPreferences>(), std::make_shared<BRChartSelectionList>());
}

} // namespace

TEST(BRChartDataDrawerPies, SlicesRunClockwiseFromTwelveOClock)
{
    auto series = pie({1, 1, 2});
    BRChartDataDrawer d = drawer();
    d.determinePiePointCoordinatesForSeries(*series, {0, 0, 300, 200}, 0, 1);
    // Angles are in degrees, counted from three o'clock, and fall as the slices go clockwise. The
    // total is 4, so a value of 1 takes 90 degrees and the 2 takes 180, from -90 to -270.
    const struct {
        double start, end;
    } slices[] = {{90, 0}, {0, -90}, {-90, -270}};
    for (int64_t i = 0; i < 3; ++i) {
        // A slice has no rectangle: the width of its dimensions holds the start angle and the
        // height the end angle.
        const BRChartDataPointValue& slice = series->pointAtIndex(i)->pointValues()[0];
        EXPECT_DOUBLE_EQ(slice.dimensions.width, slices[i].start) << i;
        EXPECT_DOUBLE_EQ(slice.dimensions.height, slices[i].end) << i;
        EXPECT_EQ(slice.origin, (Point{150, 100}));
        // Half the shorter side, 200 / 2, less one point.
        EXPECT_DOUBLE_EQ(slice.radius, 99);
    }

    // Drawn: the quarter at the upper right in the first point's colour, the left half in the third's.
    series->pointAtIndex(0)->setUseFillPattern(false);
    platform::BitmapContext bitmap({300, 200});
    d.drawSeries(bitmap.context(), *series, BRChartVerticalAxis(std::make_shared<BRChartPreferences>()), {0, 0}, {}, false,
                 false, BRChartDrawModeSeries);
    const QImage image = bitmap.takeImage();
    // Measured from the centre (150, 100) with y up: this probe is 40 right and 40 up, the next 50
    // to the left. The last is 105 to the right, more than the radius of 99.
    EXPECT_TRUE(isPainted(image, 190, 140));
    EXPECT_TRUE(isPainted(image, 100, 100));
    EXPECT_FALSE(isPainted(image, 255, 100 + 50));  // outside the circle
}

TEST(BRChartDataDrawerPies, SubSeriesGetCellsInTwoRows)
{
    const Rect rect{0, 0, 300, 200};
    // A single series keeps the whole rectangle without an inset. Three are spread over cells of
    // 150 x 100, inset by 5 on each side to 140 x 90. As y points up, the first row is the one at
    // y 105, and index 2 wraps to the row at y 5.
    EXPECT_EQ(BRChartDataDrawer::layoutRectForRect(rect, 0, 1), rect);
    EXPECT_EQ(BRChartDataDrawer::layoutRectForRect(rect, 0, 3), (Rect{5, 105, 140, 90}));
    EXPECT_EQ(BRChartDataDrawer::layoutRectForRect(rect, 1, 3), (Rect{155, 105, 140, 90}));
    EXPECT_EQ(BRChartDataDrawer::layoutRectForRect(rect, 2, 3), (Rect{5, 5, 140, 90}));
    auto series = pie({1, 2});
    BRChartDataDrawer d = drawer();
    d.determinePiePointCoordinatesForSeries(*series, rect, 0, 3);
    // The middle of the cell {5, 105, 140, 90}; the radius is half its height, 45, less one point.
    EXPECT_EQ(series->pointAtIndex(0)->pointValues()[0].origin, (Point{75, 150}));
    EXPECT_DOUBLE_EQ(series->pointAtIndex(0)->pointValues()[0].radius, 44);
}

TEST(BRChartDataDrawerPies, NoUsableTotalOrRadiusClearsTheSlices)
{
    BRChartDataDrawer d = drawer();
    // The first two pairs of values add up to 0. The third has a good total, but a rectangle 2
    // wide leaves a radius of 2 / 2 - 1 = 0.
    for (const auto& [values, rect] : {std::pair{std::vector<double>{1, -1}, Rect{0, 0, 300, 200}},
                                       std::pair{std::vector<double>{0, 0}, Rect{0, 0, 300, 200}},
                                       std::pair{std::vector<double>{1, 2}, Rect{0, 0, 2, 200}}}) {
        auto series = pie({1, 2});
        // A valid layout comes first, so that the second call has old slices to clear. Without it
        // a radius of 0 could simply be the initial state.
        d.determinePiePointCoordinatesForSeries(*series, {0, 0, 300, 200}, 0, 1);
        ASSERT_GT(series->pointAtIndex(0)->pointValues()[0].radius, 0);
        series->pointAtIndex(0)->setValue(values[0], 0);
        series->pointAtIndex(1)->setValue(values[1], 0);
        d.determinePiePointCoordinatesForSeries(*series, rect, 0, 1);
        EXPECT_DOUBLE_EQ(series->pointAtIndex(0)->pointValues()[0].radius, 0) << rect.size.width;
        platform::BitmapContext bitmap({300, 200});
        d.drawPieForSeries(bitmap.context(), *series, {0, 0}, {}, BRChartDrawModeSeries, 0, 1);
        // 50 above the centre of the first layout, so slices left over from it would cover this
        // pixel.
        EXPECT_FALSE(isPainted(bitmap.takeImage(), 150, 150));
    }
}

TEST(BRChartDataDrawerPies, HatchingAndSelectionLook)
{
    // The square around the circle has a side of 100. Stepping by 10 along two of its sides gives
    // 20 lines, and the last one shrinks to a point in the far corner.
    const auto lines = BRChartDataDrawer::hatchLines({75, 150}, 44);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.front().first, (Point{25, 110}));   // from the square's corner (75 - 50, 150 - 50) + (0, 10)
    EXPECT_EQ(lines.front().second, (Point{35, 100}));
    EXPECT_EQ(lines.back().first, (Point{125, 200}));   // ends at the opposite corner
    EXPECT_EQ(lines.back().second, (Point{125, 200}));

    auto series = pie({1, 1});
    // Two equal values make a right half (point 0) and a left half (point 1). Just the right one
    // is hatched, so the left one supplies the plain tone to compare with.
    series->pointAtIndex(0)->setUseFillPattern(true);
    auto selections = std::make_shared<BRChartSelectionList>();
    BRChartDataDrawer d(std::make_shared<BRChartPreferences>(), selections);
    d.determinePiePointCoordinatesForSeries(*series, {0, 0, 200, 200}, 0, 1);
    platform::BitmapContext bitmap({200, 200});
    d.drawPieForSeries(bitmap.context(), *series, {0, 0}, {}, BRChartDrawModeSeries, 0, 1);
    const QImage image = bitmap.takeImage();
    // The right half is hatched: darker pixels on a line through (100 + 30, 100 - 0) falling at 45°.
    int darker = 0;
    for (int x = 110; x < 180; ++x)
        if (pixelAt(image, x, 100 + 50).blue() < pixelAt(image, 50, 100).blue() - 20) ++darker;
    EXPECT_GE(darker, 5);
    EXPECT_LE(darker, 20);

    // The drawer shares this list, so the selection of point 1, the left half, takes effect
    // without building a new drawer.
    selections->push_back(BRChartSeriesSelection::selectionWithSeries(series, 1));
    platform::BitmapContext selected({200, 200});
    d.drawPieForSeries(selected.context(), *series, {0, 0}, {}, BRChartDrawModeSelection, 0, 1);
    const QImage selectionImage = selected.takeImage();
    EXPECT_FALSE(isPainted(selectionImage, 150, 100));
    EXPECT_TRUE(isPainted(selectionImage, 50, 100));
    const QColor selectionColor = BRColors::chartSelectionColorForColor(Color()).toQColor();
    EXPECT_NEAR(pixelAt(selectionImage, 50, 100).alpha(), selectionColor.alpha(), 2);
}

// A pie comes back unchanged while a chart is resized (moved by whole points) and when it is shown
// again: from the second time on its kept pixels are copied, and they must be the pixels drawn.
TEST(BRChartDataDrawerPies, APieDrawnAgainElsewhereHasTheSamePixels)
{
    const Rect cell{0, 0, 300, 200};
    // 40 larger than the cell each way, so the pie still fits at the farthest origin, {40, 40}.
    const platform::Size picture{340, 240};
    // The pie drawn at origin: under a clip, which nothing kept may serve.
    const auto drawn = [&](const BRChartSeries& series, const BRChartDataDrawer& d, double scale, Point origin, bool clipped) {
        platform::BitmapContext bitmap(picture, scale);
        // The clip spans the whole picture and cuts nothing off, which keeps the image comparable
        // with an unclipped one.
        if (clipped) bitmap.context().clipToRect({0, 0, picture.width, picture.height});
        d.drawPieForSeries(bitmap.context(), series, origin, {}, BRChartDrawModeSeries, 0, 1);
        return bitmap.takeImage();
    };
    for (const double scale : {1.0, 2.0})
        for (const bool hatched : {false, true}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << (hatched ? " hatched" : ""));
            auto series = pie({3, 5, 2});
            series->pointAtIndex(1)->setUseFillPattern(hatched);
            BRChartDataDrawer d = drawer();
            d.determinePiePointCoordinatesForSeries(*series, cell, 0, 1);
            const QImage reference = drawn(*series, d, scale, {0, 0}, true);
            // The cell in pixels. From here on this name hides the helper pie() within the block.
            const QRect pie(0, 0, int(cell.size.width * scale), int(cell.size.height * scale));
            // {17, 0} comes twice, so a place already used is drawn again after others.
            for (const Point origin : {Point{0, 0}, Point{17, 0}, Point{40, 40}, Point{3, 29}, Point{17, 0}}) {
                const QImage image = drawn(*series, d, scale, origin, false);
                // y up: the origin's y moves the pie up the picture.
                const QPoint shift(int(origin.x * scale), int(-origin.y * scale));
                // Image rows count down from the top while the cell sits at the bottom of the
                // picture, 40 points lower. At scale 2 that is row 80; the origin {3, 29} shifts
                // it by (6, -58) to row 22.
                EXPECT_EQ(image.copy(pie.translated(shift).translated(0, int((picture.height - cell.size.height) * scale))),
                          reference.copy(pie.translated(0, int((picture.height - cell.size.height) * scale))))
                    << origin.x << ", " << origin.y;
            }
            // Another share is another pie.
            series->pointAtIndex(0)->setValue(6, 0);
            // The total goes from 10 to 13, so the angles of all three slices change and must be
            // determined again before drawing. Pixels kept from the old shares would differ from
            // the clipped drawing.
            d.determinePiePointCoordinatesForSeries(*series, cell, 0, 1);
            EXPECT_EQ(drawn(*series, d, scale, {0, 0}, false), drawn(*series, d, scale, {0, 0}, true));
        }
}
