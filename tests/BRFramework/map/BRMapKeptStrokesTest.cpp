#include "BRFramework/map/tracks/BRMapKeptStrokes.h"

#include "platform/graphics/BezierPathOffset.h"
#include "platform/graphics/CoverageFill.h"
#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

using namespace platform;

namespace {

constexpr double kTolerance = 0.05;

// A wiggly line that crosses itself, from left of the picture (x < 0) to its middle.
std::vector<Point> wiggle(Point offset = {})
{
    std::vector<Point> points;
    for (int i = 0; i <= 400; ++i) {
        const double t = i / 400.0;
        points.push_back({offset.x - 20 + 180 * t + 25 * std::sin(t * 40), offset.y + 60 + 40 * std::sin(t * 9) + 8 * std::cos(t * 55)});
    }
    return points;
}

std::vector<Point> moved(const std::vector<Point>& points, Point by)
{
    std::vector<Point> out;
    for (const Point p : points) out.push_back({p.x + by.x, p.y + by.y});
    return out;
}

struct Line {
    std::vector<Point> points;
    double width;
    QRgb colour;
};

// A half-covered background, so that blending over coloured and clear pixels both shows.
void background(GraphicsContext& g)
{
    g.setFillColor(Color::calibratedRGB(0.2, 0.6, 0.3, 0.7));
    g.fillRect(Rect(0, 0, 200, 70));
}

// The lines painted in turn as the coverage fills paint their outlines.
QImage throughCoverageFills(const std::vector<Line>& lines, double scale)
{
    BitmapContext bitmap({200, 140}, scale);
    background(bitmap.context());
    for (const Line& line : lines) {
        std::vector<QPointF> polygon;
        for (const Point p : roundJoinedStrokeOutlinePolygon(line.points, line.width, kTolerance / scale))
            polygon.emplace_back(p.x, p.y);
        CoverageFillColours colours;
        colours.colour = line.colour;
        EXPECT_TRUE(fillThroughCoverage(bitmap.context().painter(), {polygon}, CoverageRaster::FillRule::NonZero, colours));
    }
    return bitmap.takeImage();
}

QImage throughKeptStrokes(BRMapKeptStrokes& kept, const std::vector<Line>& lines, double scale)
{
    BitmapContext bitmap({200, 140}, scale);
    background(bitmap.context());
    EXPECT_TRUE(BRMapKeptStrokes::canPaint(bitmap.context()));
    std::vector<BRMapKeptStrokes::Stroke> strokes;
    for (const Line& line : lines) strokes.push_back({line.points, line.width, line.colour});
    kept.paint(bitmap.context(), strokes, kTolerance / scale);
    return bitmap.takeImage();
}

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

} // namespace

TEST(BRMapKeptStrokes, PaintsWhatTheCoverageFillsPaintAndPaintsItAgainWithoutRasterising)
{
    // A border and its line, and a translucent band crossing both, at 1x and 2x: made, then kept.
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const std::vector<Line> lines = {{wiggle(), 8, qPremultiply(qRgba(20, 40, 120, 255))},
                                         {wiggle(), 6, qPremultiply(qRgba(60, 140, 250, 255))},
                                         {wiggle({5, 12}), 6, qPremultiply(qRgba(250, 60, 20, 150))}};
        BRMapKeptStrokes kept;
        const QImage expected = throughCoverageFills(lines, scale);
        const QImage made = throughKeptStrokes(kept, lines, scale);
        EXPECT_EQ(kept.lastMade(), 3u);
        EXPECT_EQ(largestDifference(made, expected), 0);
        const QImage again = throughKeptStrokes(kept, lines, scale);
        EXPECT_EQ(kept.lastReused(), 3u);
        EXPECT_EQ(kept.lastMade(), 0u);
        EXPECT_EQ(largestDifference(again, expected), 0);
        // Another colour is the same coverage; another width is another stroke.
        std::vector<Line> recoloured = lines;
        recoloured[1].colour = qPremultiply(qRgba(200, 200, 0, 255));
        recoloured[2].width = 7;
        EXPECT_EQ(largestDifference(throughKeptStrokes(kept, recoloured, scale), throughCoverageFills(recoloured, scale)), 0);
        EXPECT_EQ(kept.lastReused(), 2u);
        EXPECT_EQ(kept.lastMade(), 1u);
    }
}

TEST(BRMapKeptStrokes, LinesMovedByWholeDevicePixelsArePaintedMovedUnlessMoreOfThemShows)
{
    struct Case {
        const char* name;
        double scale;
        Point by;
        bool reused; // false: part of the line that lay left of the picture shows now
    };
    const std::vector<Case> cases = {
        {"right and down at 1x", 1, {-3, 0}, true},        {"up and left at 1x", 1, {-7, 11}, true},
        {"half points at 2x", 2, {-2.5, 1.5}, true},       {"into the picture at 1x", 1, {15, 0}, false},
        {"a third of a pixel at 1x", 1, {-1.0 / 3, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BRMapKeptStrokes kept;
        throughKeptStrokes(kept, {{wiggle(), 8, qPremultiply(qRgba(60, 140, 250, 200))}}, c.scale);
        const std::vector<Line> lines = {{moved(wiggle(), c.by), 8, qPremultiply(qRgba(60, 140, 250, 200))}};
        const QImage painted = throughKeptStrokes(kept, lines, c.scale);
        EXPECT_EQ(kept.lastReused(), c.reused ? 1u : 0u);
        // Kept coverage moved is the moved line's but for rounding in the last bits of its points.
        EXPECT_LE(largestDifference(painted, throughCoverageFills(lines, c.scale)), c.reused ? 1 : 0);
    }
}

TEST(BRMapKeptStrokes, StrokesNotPaintedForSomePassesAreForgotten)
{
    BRMapKeptStrokes kept;
    const Line line{wiggle(), 6, qPremultiply(qRgba(60, 140, 250, 255))};
    const Line other{wiggle({0.5, 30}), 6, qPremultiply(qRgba(60, 140, 250, 255))};
    throughKeptStrokes(kept, {line}, 1);
    for (uint64_t pass = 1; pass < BRMapKeptStrokes::kKeptPasses; ++pass) throughKeptStrokes(kept, {other}, 1);
    EXPECT_EQ(kept.keptCount(), 2u);
    throughKeptStrokes(kept, {line}, 1);
    EXPECT_EQ(kept.lastReused(), 1u);
    for (uint64_t pass = 0; pass < BRMapKeptStrokes::kKeptPasses; ++pass) throughKeptStrokes(kept, {other}, 1);
    EXPECT_EQ(kept.keptCount(), 1u);
    throughKeptStrokes(kept, {line}, 1);
    EXPECT_EQ(kept.lastMade(), 1u);
}

namespace {

// A band's polyline as a drawer would follow its points: a bend-free stand-in (each point lifted
// by the offset), counted so that a test sees whether it was made.
int g_followed = 0;
std::vector<Point> lifted(std::span<const Point> points, double offset)
{
    ++g_followed;
    std::vector<Point> out;
    for (const Point p : points) out.push_back({p.x + 0.3 * offset, p.y + offset});
    return out;
}

QImage alongThroughKeptStrokes(BRMapKeptStrokes& kept, const std::vector<Point>& points, double offset, double scale)
{
    BitmapContext bitmap({200, 140}, scale);
    background(bitmap.context());
    const BRMapKeptStrokes::Stroke stroke{points, 6, qPremultiply(qRgba(250, 60, 20, 150)), offset};
    kept.paint(bitmap.context(), std::span(&stroke, 1), kTolerance / scale, &lifted);
    return bitmap.takeImage();
}

QImage alongThroughCoverageFills(const std::vector<Point>& points, double offset, double scale)
{
    return throughCoverageFills({{lifted(points, offset), 6, qPremultiply(qRgba(250, 60, 20, 150))}}, scale);
}

} // namespace

// wiggle() on a grid of 1/1024 point, as map points are on the grid of their projection: moved by
// whole pixels they move exactly.
std::vector<Point> gridWiggle()
{
    std::vector<Point> points = wiggle();
    for (Point& p : points) p = {std::round(p.x * 1024) / 1024, std::round(p.y * 1024) / 1024};
    return points;
}

TEST(BRMapKeptStrokes, StrokesAlongPointsAreKeptByThosePointsAndMadeAgainWhenAnyOfThemChanges)
{
    struct Case {
        const char* name;
        double scale;
        std::vector<Point> next; // the points painted after gridWiggle()'s
        double offset;
        bool reused;
    };
    std::vector<Point> nudged = gridWiggle();
    nudged[200].y += 0.25;
    std::vector<Point> nudgedEnd = moved(gridWiggle(), {-3, 2});
    nudgedEnd.back().x += 1e-6;
    const std::vector<Case> cases = {
        {"the same at 1x", 1, gridWiggle(), 5, true},
        {"the same at 2x", 2, gridWiggle(), 5, true},
        {"moved by whole pixels at 1x", 1, moved(gridWiggle(), {-3, 2}), 5, true},
        {"moved by half points at 2x", 2, moved(gridWiggle(), {-2.5, 1.5}), 5, true},
        {"moved by a third of a pixel", 1, moved(gridWiggle(), {-1.0 / 3, 0}), 5, false},
        {"one point nudged", 1, nudged, 5, false},
        {"moved, the last point a hair further", 1, nudgedEnd, 5, false},
        {"another offset", 1, gridWiggle(), 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BRMapKeptStrokes kept;
        const QImage first = alongThroughKeptStrokes(kept, gridWiggle(), 5, c.scale);
        EXPECT_EQ(largestDifference(first, alongThroughCoverageFills(gridWiggle(), 5, c.scale)), 0);
        g_followed = 0;
        const QImage painted = alongThroughKeptStrokes(kept, c.next, c.offset, c.scale);
        EXPECT_EQ(kept.lastReused(), c.reused ? 1u : 0u);
        EXPECT_EQ(g_followed, c.reused ? 0 : 1);
        // Kept coverage moved is the moved polyline's but for rounding in the last bits of its points.
        EXPECT_LE(largestDifference(painted, alongThroughCoverageFills(c.next, c.offset, c.scale)), c.reused ? 1 : 0);
    }
}
