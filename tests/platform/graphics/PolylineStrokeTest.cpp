// A polyline keeps the points a QPainterPath made by the same calls keeps, and its butt-ended,
// bevel-joined outline, filled through coverage, paints what the same pen's outline from Qt's
// stroker paints: a chart line looks the same whichever made it.
#include "platform/graphics/CoverageFill.h"
#include "platform/graphics/PolylineStroke.h"

#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

using namespace platform;

namespace {

// A jagged line across 300 points as a chart draws it: a slow swing with noise, a point every
// 0.9 to 2.5 points of x.
QPainterPath jaggedLine(uint32_t seed)
{
    QPainterPath path;
    double x = 2;
    // The loop ends on x, not on the count, so the number of points depends on the seed. The last
    // x stays below 298, which leaves room for half the widest pen, 1.5, inside the 300-wide
    // picture.
    for (int i = 0; x < 298; ++i) {
        // Unsigned arithmetic wraps, so a seed gives the same line on each run and a failure can
        // be repeated.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits give noise from -0.5 up to but not including 0.5. So y stays within 40
        // ± (25 + 8), that is 7 to 73, inside the 80-high picture.
        const double noise = double(seed >> 8) / double(1 << 24) - 0.5;
        const QPointF point(x, 40 + 25 * std::sin(i * 0.05) + 16 * noise);
        if (i == 0) path.moveTo(point);
        else path.lineTo(point);
        x += 0.9 + 1.6 * (double(seed & 0xff) / 255.0);
    }
    return path;
}

// What a line of these points (moves start a new sub-path) gives, for the awkward corners: a
// repeated point, straight runs, a full turn back, a lone point between gaps.
QPainterPath awkwardLine()
{
    QPainterPath path;
    path.moveTo(10, 10);
    // The repeated (20, 10) has no direction of its own, so the join there has to come from the
    // segments on either side. The points at y = 40 go straight on, and (25, 20) doubles back
    // sharply.
    for (const QPointF p : {QPointF(20, 10), QPointF(20, 10), QPointF(30, 10), QPointF(40, 30), QPointF(25, 20),
                            QPointF(50, 40), QPointF(60, 40), QPointF(70, 40), QPointF(80, 12)})
        path.lineTo(p);
    path.moveTo(90, 20); // a lone point: nothing
    // A move straight after a move replaces it in a QPainterPath, so (90, 20) leaves no element
    // behind.
    path.moveTo(100, 20);
    path.lineTo(120, 50);
    path.lineTo(100, 20.5); // almost straight back
    path.lineTo(140, 22);
    return path;
}

// The elements of two paths, to the bit.
void expectSameElements(const QPainterPath& a, const QPainterPath& b)
{
    // The loop indexes b by a's count, so unequal counts must stop here. The assertion leaves only
    // this helper; the calling test goes on.
    ASSERT_EQ(a.elementCount(), b.elementCount());
    for (int i = 0; i < a.elementCount(); ++i) {
        EXPECT_EQ(a.elementAt(i).type, b.elementAt(i).type) << i;
        EXPECT_EQ(a.elementAt(i).x, b.elementAt(i).x) << i;
        EXPECT_EQ(a.elementAt(i).y, b.elementAt(i).y) << i;
    }
}

// Runs the callback on a clear 300 x 80 point picture. The painter is already scaled, so callbacks
// use the same coordinates at one and two times.
QImage filled(int scale, const std::function<void(QPainter&)>& fill)
{
    QImage image(300 * scale, 80 * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without this the pictures could differ where
    // nothing was painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    fill(painter);
    return image;
}

} // namespace

TEST(PolylineStroke, ButtBevelOutlinePaintsWhatQtsStrokerOutlinePaints)
{
    CoverageFillColours colours;
    // The fill takes a premultiplied colour: red 30 at alpha 230 becomes 27. Being translucent, it
    // also shows a pixel blended twice, whose alpha would come to about 252 instead of 230.
    colours.colour = qPremultiply(qRgba(30, 90, 200, 230));
    struct Case {
        std::string name;
        QPainterPath path;
    };
    const Case cases[] = {{"jagged 1", jaggedLine(1)}, {"jagged 2", jaggedLine(77)}, {"awkward corners", awkwardLine()}};
    for (const Case& c : cases) {
        for (const double width : {1.0, 2.0, 3.0}) {
            for (const int scale : {1, 2}) {
                SCOPED_TRACE(c.name + ", width " + std::to_string(width) + ", scale " + std::to_string(scale));
                QPainterPathStroker stroker;
                stroker.setWidth(width);
                stroker.setCapStyle(Qt::FlatCap);
                stroker.setJoinStyle(Qt::BevelJoin);
                const QImage fromQt = filled(scale, [&](QPainter& painter) {
                    EXPECT_TRUE(fillThroughCoverage(painter, stroker.createStroke(c.path), colours));
                });
                PointBox box;
                // ofPath gives an optional, dereferenced unchecked because these cases hold only
                // moves and lines.
                const auto outline = buttBevelStrokeOutline(*PolylinePath::ofPath(c.path), width, &box);
                ASSERT_TRUE(outline.has_value());
                // The bounds gathered as the outline is made are its points' bounds.
                QPointF least(INFINITY, INFINITY), greatest(-INFINITY, -INFINITY);
                // Starting from the infinities lets the first point set both corners.
                for (const std::vector<QPointF>& polygon : *outline) {
                    for (const QPointF& p : polygon) {
                        least = QPointF(std::min(least.x(), p.x()), std::min(least.y(), p.y()));
                        greatest = QPointF(std::max(greatest.x(), p.x()), std::max(greatest.y(), p.y()));
                    }
                }
                // _mm_store_pd needs a 16-byte aligned address. Two doubles fill 16 bytes, so
                // gathered + 2 is aligned as well. The order is least x, least y, greatest x,
                // greatest y.
                alignas(16) double gathered[4];
                _mm_store_pd(gathered, box.least);
                _mm_store_pd(gathered + 2, box.greatest);
                EXPECT_EQ(gathered[0], least.x());
                EXPECT_EQ(gathered[1], least.y());
                EXPECT_EQ(gathered[2], greatest.x());
                EXPECT_EQ(gathered[3], greatest.y());
                const QImage own = filled(scale, [&](QPainter& painter) {
                    // At sharp turns the outline overlaps itself. Non-zero winding keeps such
                    // overlaps filled where odd-even could leave holes, and the path from Qt's
                    // stroker uses winding fill too.
                    EXPECT_TRUE(fillThroughCoverage(painter, *outline, CoverageRaster::FillRule::NonZero, colours));
                });
                // Pixels must be equal, with no tolerance for soft edges.
                EXPECT_EQ(own, fromQt);
                EXPECT_NE(own, filled(scale, [](QPainter&) {})); // something was painted
            }
        }
    }
}

TEST(PolylineStroke, PathsTheOutlineIsNotMadeForAreLeftToTheCaller)
{
    QPainterPath curved;
    curved.moveTo(0, 0);
    curved.cubicTo(10, 0, 20, 10, 30, 10);
    QPainterPath closed;
    closed.moveTo(0, 0);
    closed.lineTo(10, 0);
    closed.lineTo(10, 10);
    // This ends on its starting point by coordinates alone, without closeSubpath, and is still
    // refused.
    closed.lineTo(0, 0);
    QPainterPath line;
    line.moveTo(0, 0);
    line.lineTo(10, 5);
    // A curve is turned away at conversion; the closed line and the zero width below convert and
    // are refused by the outline.
    EXPECT_FALSE(PolylinePath::ofPath(curved).has_value());
    EXPECT_FALSE(buttBevelStrokeOutline(*PolylinePath::ofPath(closed), 2).has_value());
    EXPECT_FALSE(buttBevelStrokeOutline(*PolylinePath::ofPath(line), 0).has_value());
    // One polygon of the segment's four corners and the start again: butt ends.
    const auto outline = buttBevelStrokeOutline(*PolylinePath::ofPath(line), 2);
    ASSERT_TRUE(outline.has_value());
    ASSERT_EQ(outline->size(), 1u);
    // Half of width 2 is 1, so this is the unit normal of the direction (10, 5): about (0.447,
    // -0.894). The polygon runs along one side, crosses at the end, to (9.553, 5.894), and comes
    // back along the other.
    const double nx = 1 / std::sqrt(5.0), ny = -2 / std::sqrt(5.0);
    const std::vector<QPointF> expected{{nx, ny}, {10 + nx, 5 + ny}, {10 - nx, 5 - ny}, {-nx, -ny}, {nx, ny}};
    ASSERT_EQ(outline->front().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(outline->front()[i].x(), expected[i].x(), 1e-12);
        EXPECT_NEAR(outline->front()[i].y(), expected[i].y(), 1e-12);
    }
}

TEST(PolylinePath, KeepsThePointsAQPainterPathOfTheSameCallsKeeps)
{
    enum class Op { Move, Line, Close };
    struct Call {
        Op op;
        double x = 0, y = 0;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        std::vector<Call> calls;
    };
    // The repeats straddle the tolerance: 30 + 1e-11 counts as 30 and is dropped, 30 + 1e-9 is
    // kept. A relative test fails at zero, so there 1e-13 is dropped and 1e-11 kept. Likewise
    // 2e128 and 1e127 lie either side of QPainterPath's coordinate limit.
    const Case cases[] = {
        {"repeats, exact and within a part in 10^12",
         {{Op::Move, 10, 20}, {Op::Line, 30, 20}, {Op::Line, 30, 20}, {Op::Line, 30 + 1e-11, 20}, {Op::Line, 30 + 1e-9, 20},
          {Op::Line, 0, 0}, {Op::Line, 1e-13, 0}, {Op::Line, 1e-11, 0}}},
        {"unusable coordinates", {{Op::Move, nan, 0}, {Op::Move, 5, 5}, {Op::Line, inf, 1}, {Op::Line, 2e128, 1}, {Op::Line, 1e127, 1}}},
        {"moves", {{Op::Move, 1, 1}, {Op::Move, 2, 2}, {Op::Line, 3, 3}, {Op::Move, 4, 4}, {Op::Move, 5, 5}, {Op::Line, 5, 9}}},
        {"a line first", {{Op::Line, 3, 4}, {Op::Line, 6, 4}}},
        {"closing", {{Op::Move, 1, 1}, {Op::Line, 9, 1}, {Op::Line, 9, 9}, {Op::Close}, {Op::Line, 4, 4}, {Op::Close},
                     {Op::Move, 20, 20}, {Op::Line, 30, 20}, {Op::Line, 20 + 1e-11, 20}, {Op::Close}, {Op::Close},
                     {Op::Move, 40, 40}, {Op::Line, 50, 40}, {Op::Line, 40, 40}, {Op::Close}, {Op::Move, 60, 60}, {Op::Close},
                     {Op::Move, 61, 60}, {Op::Line, 70, 70}}},
        {"closing a lone move", {{Op::Move, 1, 1}, {Op::Close}, {Op::Line, 2, 2}}},
        {"closing nothing", {{Op::Close}, {Op::Line, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPainterPath path;
        PolylinePath polyline;
        for (const Call& call : c.calls) {
            switch (call.op) {
            // The comma puts both calls under one case, so the two paths get identical calls in
            // the same order.
            case Op::Move: path.moveTo(call.x, call.y), polyline.moveTo({call.x, call.y}); break;
            case Op::Line: path.lineTo(call.x, call.y), polyline.lineTo({call.x, call.y}); break;
            case Op::Close: path.closeSubpath(), polyline.closeSubpath(); break;
            }
        }
        // Each element: the same doubles, a move where a sub-path starts.
        std::vector<std::pair<QPointF, bool>> kept;
        // Flattens the sub-paths into one list in QPainterPath's element order, so the two can be
        // compared index by index.
        for (size_t i = 0; i < polyline.subpathCount(); ++i) {
            const auto points = polyline.subpath(i);
            for (size_t j = 0; j < points.size(); ++j) kept.push_back({points[j], j == 0});
        }
        ASSERT_EQ(polyline.elementCount(), path.elementCount());
        ASSERT_EQ(kept.size(), size_t(path.elementCount()));
        for (int i = 0; i < path.elementCount(); ++i) {
            SCOPED_TRACE(i);
            const QPainterPath::Element& e = path.elementAt(i);
            EXPECT_EQ(kept[size_t(i)].first.x(), e.x);
            EXPECT_EQ(kept[size_t(i)].first.y(), e.y);
            EXPECT_EQ(kept[size_t(i)].second, e.isMoveTo());
        }
        EXPECT_EQ(polyline.boundingRect(), path.boundingRect());
        expectSameElements(polyline.toQPainterPath(), path);
        // Closing adds at most a line back to the start, so the path still has only moves and
        // lines and ofPath gives a value.
        expectSameElements(PolylinePath::ofPath(path)->toQPainterPath(), path);
        // Moved: the path of the calls with their points moved.
        QPainterPath moved;
        // A path that begins with a line or a close starts implicitly at (0, 0). Translation moves
        // that point as well, so the expected path needs it spelled out.
        if (c.calls.front().op != Op::Move) moved.moveTo(0.5, -1.25); // where a first line starts, moved
        for (const Call& call : c.calls) {
            switch (call.op) {
            // Unusable coordinates stay unusable after the shift, and the same repeats are
            // dropped: 1e-11 from zero becomes 1e-11 from 0.5, still more than a part in 10^12, so
            // it is kept both ways.
            case Op::Move: moved.moveTo(call.x + 0.5, call.y - 1.25); break;
            case Op::Line: moved.lineTo(call.x + 0.5, call.y - 1.25); break;
            case Op::Close: moved.closeSubpath(); break;
            }
        }
        // Translating the kept points must round as adding the offset to each call's point does,
        // since the elements are compared exactly.
        expectSameElements(polyline.translated(0.5, -1.25).toQPainterPath(), moved);
    }
}
