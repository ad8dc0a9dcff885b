#include "platform/graphics/BezierPath.h"
#include "platform/graphics/BezierPathOffset.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

using Type = BezierPath::ElementType;

Point endPoint(const BezierPath::Element& e)
{
    return e.type == Type::CurveTo ? e.points[2] : e.points[0];
}

void expectPoint(Point actual, Point expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace

TEST(BezierPath, ArcsInDegreesWithDirection)
{
    struct Case {
        double start, end;
        bool clockwise;
        int curves;
        Point last;
    };
    // Centre (0, 0), radius 10; a quarter turn is one curve.
    const Case cases[] = {
        {0, 90, false, 1, {0, 10}},     // counter-clockwise quarter
        {0, 90, true, 3, {0, 10}},      // the long way round
        {180, 90, true, 1, {0, 10}},    // top-left corner of a rounded rectangle
        {90, 0, true, 1, {10, 0}},
        {0, 360, false, 4, {10, 0}},    // a full circle
        {0, 720, true, 4, {10, 0}},     // more than a turn draws the circle once
        {45, 45, false, 0, {7.0710678118654755, 7.0710678118654755}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.end << (c.clockwise ? " cw" : " ccw"));
        BezierPath path;
        path.appendArc({0, 0}, 10, c.start, c.end, c.clockwise);
        ASSERT_EQ(path.elementCount(), 1 + c.curves);
        EXPECT_EQ(path.elementAt(0).type, Type::MoveTo);
        for (int i = 1; i < path.elementCount(); ++i) EXPECT_EQ(path.elementAt(i).type, Type::CurveTo);
        expectPoint(*path.currentPoint(), c.last, 1e-9);
    }
    // A quarter arc stays on the circle at its middle (within the cubic's approximation).
    BezierPath quarter;
    quarter.appendArc({0, 0}, 100, 0, 90);
    const QPointF mid = quarter.toQPainterPath().pointAtPercent(0.5);
    EXPECT_NEAR(std::hypot(mid.x(), mid.y()), 100, 0.03);
}

TEST(BezierPath, ArcJoinsTheCurrentPointWithALineOnlyWhenApart)
{
    BezierPath path;
    path.moveTo({0, 0});
    path.appendArc({10, 0}, 10, 180, 90, true); // starts at (0, 0): no joining line
    EXPECT_EQ(path.elementCount(), 2);
    path.appendArc({30, 0}, 5, 90, 0, true); // starts at (30, 5): a line first
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(path.elementAt(2).type, Type::LineTo);
    expectPoint(path.elementAt(2).points[0], {30, 5});
}

TEST(BezierPath, ShapesBoundsAndContainment)
{
    const BezierPath rect = BezierPath::rect(Rect(1, 2, 10, 20));
    EXPECT_EQ(rect.elementCount(), 5);
    EXPECT_EQ(rect.bounds(), Rect(1, 2, 10, 20));
    EXPECT_TRUE(rect.containsPoint({5, 5}));
    EXPECT_FALSE(rect.containsPoint({12, 5}));

    const BezierPath oval = BezierPath::oval(Rect(0, 0, 20, 10));
    EXPECT_EQ(oval.elementCount(), 6); // move, four curves, close
    const Rect b = oval.bounds();
    EXPECT_NEAR(b.width(), 20, 1e-6);
    EXPECT_NEAR(b.height(), 10, 1e-6);
    EXPECT_TRUE(oval.containsPoint({10, 5}));
    EXPECT_FALSE(oval.containsPoint({1, 1}));

    const BezierPath rounded = BezierPath::roundedRect(Rect(0, 0, 20, 10), 4, 4);
    EXPECT_EQ(rounded.elementCount(), 10);
    EXPECT_FALSE(rounded.containsPoint({0.3, 0.3}));
    EXPECT_TRUE(rounded.containsPoint({10, 5}));
    // Radii larger than half a side are clamped; zero radii give a plain rectangle.
    EXPECT_NEAR(BezierPath::roundedRect(Rect(0, 0, 20, 10), 50, 50).bounds().height(), 10, 1e-6);
    EXPECT_EQ(BezierPath::roundedRect(Rect(0, 0, 20, 10), 0, 4).elementCount(), 5);

    EXPECT_EQ(BezierPath().bounds(), Rect());
    EXPECT_FALSE(BezierPath().currentPoint());

    // Control point bounds hold every point, control points included, of every subpath.
    BezierPath curves = BezierPath::oval(Rect(0, 0, 20, 10));
    curves.moveTo({-3, 4});
    curves.curveTo({5, 30}, {-8, 2}, {1, 40});
    curves.closePath();
    EXPECT_EQ(curves.controlPointBounds(), Rect(-8, 0, 28, 40));
    EXPECT_EQ(rect.controlPointBounds(), rect.bounds());
    EXPECT_EQ(BezierPath().controlPointBounds(), Rect());
}

TEST(BezierPath, RelativeSegmentsCloseAndTransform)
{
    BezierPath path;
    path.moveTo({10, 10});
    path.relativeLineTo({5, 0});
    path.relativeCurveTo({-5, 5}, {0, 2}, {-3, 5});
    expectPoint(*path.currentPoint(), {10, 15});
    path.closePath();
    path.closePath(); // a second close adds nothing
    EXPECT_EQ(path.elementCount(), 4);
    expectPoint(*path.currentPoint(), {10, 10});
    path.lineTo({0, 0}); // after a close a new subpath starts at the old start
    EXPECT_EQ(path.elementAt(4).type, Type::MoveTo);
    expectPoint(path.elementAt(4).points[0], {10, 10});

    path.transform(AffineTransform::translation(1, 2).concatenating(AffineTransform::scaling(2, 2)));
    expectPoint(endPoint(path.elementAt(0)), {22, 24});
    expectPoint(path.elementAt(2).points[0], {32, 28}); // the first control point, (15, 12) before
}

TEST(BezierPath, WindingRuleDecidesHoles)
{
    BezierPath path = BezierPath::rect(Rect(0, 0, 10, 10));
    path.appendRect(Rect(2, 2, 6, 6));
    EXPECT_TRUE(path.containsPoint({5, 5}));
    path.setWindingRule(WindingRule::EvenOdd);
    EXPECT_FALSE(path.containsPoint({5, 5}));
    EXPECT_TRUE(path.containsPoint({1, 5}));
}

TEST(BezierPath, ReversedTracesEachSubpathBackwards)
{
    using E = BezierPath::Element;
    const auto move = [](Point p) { return E{Type::MoveTo, {p, {}, {}}}; };
    const auto line = [](Point p) { return E{Type::LineTo, {p, {}, {}}}; };
    const auto curve = [](Point c1, Point c2, Point end) { return E{Type::CurveTo, {c1, c2, end}}; };
    const E close{Type::ClosePath, {}};

    BezierPath twoSubpaths;
    twoSubpaths.moveTo({0, 0});
    twoSubpaths.lineTo({10, 0});
    twoSubpaths.curveTo({20, 10}, {13, 0}, {20, 7});
    twoSubpaths.moveTo({50, 50});
    twoSubpaths.lineTo({60, 50});
    twoSubpaths.lineTo({60, 60});
    twoSubpaths.closePath();

    BezierPath oneMove;
    oneMove.moveTo({3, 4});
    BezierPath curved;
    curved.moveTo({0, 0});
    curved.curveTo({30, 0}, {0, 10}, {30, 10});

    struct Case {
        const char* name;
        BezierPath path;
        std::vector<E> reversed;
    };
    const Case cases[] = {
        {"empty", BezierPath(), {}},
        {"one move", oneMove, {move({3, 4})}},
        {"line", BezierPath::line({1, 2}, {5, 6}), {move({5, 6}), line({1, 2})}},
        {"curve", curved, {move({30, 0}), curve({30, 10}, {0, 10}, {0, 0})}},
        {"closed rectangle", BezierPath::rect(Rect(0, 0, 4, 2)),
         {move({0, 2}), line({4, 2}), line({4, 0}), line({0, 0}), close}},
        {"two subpaths", twoSubpaths,
         {move({20, 10}), curve({20, 7}, {13, 0}, {10, 0}), line({0, 0}),
          move({60, 60}), line({60, 50}), line({50, 50}), close}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BezierPath reversed = c.path.reversed();
        EXPECT_EQ(reversed.elements(), c.reversed);
        // Reversing twice gives the path back, and the drawn area does not change.
        EXPECT_EQ(reversed.reversed().elements(), c.path.elements());
        EXPECT_EQ(reversed.bounds(), c.path.bounds());
    }

    // Opposite windings: the reversed inset cuts a hole under the non-zero rule, where the inset
    // as it was drawn would not.
    BezierPath frame = BezierPath::rect(Rect(0, 0, 10, 10));
    BezierPath sameWay = frame;
    sameWay.appendPath(BezierPath::rect(Rect(3, 3, 4, 4)));
    frame.appendPath(BezierPath::rect(Rect(3, 3, 4, 4)).reversed());
    ASSERT_EQ(frame.windingRule(), WindingRule::NonZero);
    EXPECT_FALSE(frame.containsPoint({5, 5}));
    EXPECT_TRUE(frame.containsPoint({1, 1}));
    EXPECT_TRUE(sameWay.containsPoint({5, 5}));
}

namespace {

std::vector<Point> endPoints(const BezierPath& path)
{
    std::vector<Point> points;
    for (const BezierPath::Element& e : path.elements())
        if (e.type != Type::ClosePath) points.push_back(endPoint(e));
    return points;
}

void expectPoints(const BezierPath& path, const std::vector<Point>& expected)
{
    const std::vector<Point> actual = endPoints(path);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) expectPoint(actual[i], expected[i]);
}

BezierPath polyline(std::initializer_list<Point> points, LineJoin join = LineJoin::Miter, double miterLimit = 10)
{
    BezierPath path;
    for (Point p : points) path.isEmpty() ? path.moveTo(p) : path.lineTo(p);
    path.setLineJoinStyle(join);
    path.setMiterLimit(miterLimit);
    return path;
}

} // namespace

TEST(BezierPath, OffsetOfAStraightPolylineIsExactOnTheGivenSide)
{
    // Positive distances go to the left of the direction of travel (y up), negative to the right.
    const BezierPath path = polyline({{0, 0}, {10, 0}, {25, 0}});
    expectPoints(offsetPath(path, 3), {{0, 3}, {10, 3}, {25, 3}});
    expectPoints(offsetPath(path, -3), {{0, -3}, {10, -3}, {25, -3}});
    expectPoints(offsetPath(polyline({{0, 0}, {0, 10}}), 2), {{-2, 0}, {-2, 10}});
    // Distance 0 answers the path itself.
    EXPECT_EQ(offsetPath(path, 0).elements(), path.elements());
}

TEST(BezierPath, OffsetCornersFollowTheJoinAndMiterLimit)
{
    // A right turn at (10, 0) going up: offset to the right (-2) is the outer side.
    struct Case {
        const char* name;
        LineJoin join;
        double miterLimit;
        double distance;
        std::vector<Point> expected;
    };
    const std::vector<Case> cases = {
        {"miter limit 1 bevels", LineJoin::Miter, 1, -2, {{0, -2}, {10, -2}, {12, 0}, {12, 10}}},
        {"miter within the limit", LineJoin::Miter, 10, -2, {{0, -2}, {10, -2}, {12, -2}, {12, 0}, {12, 10}}},
        {"bevel", LineJoin::Bevel, 10, -2, {{0, -2}, {10, -2}, {12, 0}, {12, 10}}},
        {"inner side meets at the crossing", LineJoin::Miter, 1, 2, {{0, 2}, {8, 2}, {8, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPoints(offsetPath(polyline({{0, 0}, {10, 0}, {10, 10}}, c.join, c.miterLimit), c.distance), c.expected);
    }
    // A round join is an arc of the distance about the corner.
    const BezierPath round = offsetPath(polyline({{0, 0}, {10, 0}, {10, 10}}, LineJoin::Round), -2);
    for (const BezierPath::Element& e : round.elements()) {
        if (e.type != Type::CurveTo) continue;
        const Point p = endPoint(e);
        EXPECT_NEAR(std::hypot(p.x - 10, p.y), 2.0, 1e-9);
    }
    expectPoint(endPoints(round).back(), {12, 10});
}

TEST(BezierPath, OffsetSkipsZeroLengthSegmentsAndFlattensCurves)
{
    // A repeated point has no direction: no NaN comes out of it.
    const BezierPath repeated = polyline({{0, 0}, {10, 0}, {10, 0}, {20, 0}});
    for (Point p : endPoints(offsetPath(repeated, 1))) {
        EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y));
        EXPECT_DOUBLE_EQ(p.y, 1);
    }
    EXPECT_TRUE(offsetPath(polyline({{5, 5}, {5, 5}}), 1).isEmpty());
    // A half circle of radius 10 offset inwards by 2 stays within 0.3 of radius 8.
    BezierPath arc;
    arc.appendArc({0, 0}, 10, 0, 180);
    const BezierPath inner = offsetPath(arc, 2);
    EXPECT_GT(inner.elementCount(), 8);
    for (Point p : endPoints(inner)) EXPECT_NEAR(std::hypot(p.x, p.y), 8.0, 0.3);
}

namespace {

// The polyline stroked by Qt (round joins, flat ends) and its outline filled, each alone on white
// at 2x: how many pixels differ by more than 8 and 32 levels in a channel. The edges may differ a
// little along arcs, which Qt makes of curves and flattens its own way; a missing or wrongly
// turned join, or a hole where the outline winds the wrong way, differs in whole areas.
struct StrokeComparison {
    int over8 = 0;
    int over32 = 0;
    int covered = 0; // pixels the stroke touches
};

StrokeComparison compareWithStroke(const std::vector<Point>& points, double width)
{
    const auto draw = [&](bool outline) {
        QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(2, 2);
        if (outline) {
            const BezierPath path = roundJoinedStrokeOutline(points, width, 0.025);
            painter.fillPath(path.toQPainterPath(), QColor(20, 40, 200));
        } else {
            QPainterPath path;
            path.moveTo(points[0].x, points[0].y);
            for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
            painter.strokePath(path, QPen(QColor(20, 40, 200), width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        }
        return image;
    };
    const QImage stroke = draw(false), outline = draw(true);
    StrokeComparison result;
    for (int y = 0; y < stroke.height(); ++y) {
        for (int x = 0; x < stroke.width(); ++x) {
            const QRgb a = stroke.pixel(x, y), b = outline.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            result.over8 += d > 8;
            result.over32 += d > 32;
            result.covered += a != qRgb(255, 255, 255);
        }
    }
    return result;
}

} // namespace

TEST(BezierPath, RoundJoinedStrokeOutlineCoversWhatTheStrokeCovers)
{
    // A zigzag whose segments are shorter than the width, and a wandering line that crosses itself.
    std::vector<Point> zigzag, wandering, gentle;
    for (int i = 0; i < 40; ++i) zigzag.push_back({10 + i * 2.5, 60 + (i % 2 ? 3.0 : -3.0)});
    // Bends of 1° to 12° each way, wide: their outer sides are corners, not arcs.
    for (int i = 0; i < 60; ++i) {
        const double bend = (i % 12 + 1) * (i / 12 % 2 ? -1.0 : 1.0) * M_PI / 180;
        const Point last = gentle.empty() ? Point{15, 45} : gentle.back();
        const double heading = gentle.size() < 2 ? 0.3 : std::atan2(last.y - gentle[gentle.size() - 2].y,
                                                                    last.x - gentle[gentle.size() - 2].x) + bend;
        gentle.push_back(gentle.empty() ? last : Point{last.x + 1.5 * std::cos(heading), last.y + 1.5 * std::sin(heading)});
    }
    for (int i = 0; i < 300; ++i) {
        const double t = i * 0.05;
        wandering.push_back({60 + 45 * std::sin(t * 1.3) + 3 * std::sin(t * 7), 60 + 45 * std::cos(t * 0.9)});
    }
    struct Case {
        const char* name;
        std::vector<Point> points;
        double width;
        int alsoOver32 = 0;
    };
    const std::vector<Case> cases = {
        {"straight", {{10, 10}, {100, 30}}, 6},
        {"right angle turning left", {{10, 10}, {80, 10}, {80, 90}}, 8},
        {"right angle turning right", {{10, 90}, {80, 90}, {80, 10}}, 8},
        {"acute turn", {{10, 10}, {100, 40}, {20, 30}}, 10},
        // Qt's stroker goes round a full reversal twice, which leaves that arc's edge harder.
        {"reversal", {{20, 50}, {90, 50}, {40, 50}}, 8, 20},
        {"repeated points", {{10, 10}, {50, 50}, {50, 50}, {90, 20}}, 6},
        {"zigzag shorter than the width", zigzag, 8},
        {"wandering, crossing itself", wandering, 6},
        {"gentle bends, wide", gentle, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StrokeComparison r = compareWithStroke(c.points, c.width);
        EXPECT_GT(r.covered, 100);
        EXPECT_LE(r.over32, r.covered / 500 + c.alsoOver32);
        EXPECT_LE(r.over8, r.covered / 50);
    }
}

TEST(BezierPath, RoundJoinedStrokeOutlineOfAStraightLineIsItsRectangle)
{
    const Point line[] = {{0, 0}, {10, 0}, {10, 0}, {25, 0}};
    expectPoints(roundJoinedStrokeOutline(line, 4, 0.1), {{0, 2}, {10, 2}, {25, 2}, {25, -2}, {10, -2}, {0, -2}});
    const Point single[] = {{3, 3}, {3, 3}};
    EXPECT_TRUE(roundJoinedStrokeOutline(single, 4, 0.1).isEmpty());
    EXPECT_TRUE(roundJoinedStrokeOutline(line, 0, 0.1).isEmpty());
}
