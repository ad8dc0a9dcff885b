#include "platform/graphics/PolylineStroke.h"

#include <cmath>

namespace platform {

namespace {

// Points closer than this in both x and y are one (a segment between them has no direction).
constexpr double kSamePoint = 1e-12;

bool samePoint(const QPointF& a, const QPointF& b)
{
    return std::fabs(a.x() - b.x()) <= kSamePoint && std::fabs(a.y() - b.y()) <= kSamePoint;
}

// The outline of one open sub-path of distinct consecutive points (at least two) into polygon.
void outlineOf(const std::vector<QPointF>& points, double halfWidth, std::vector<QPointF>& polygon)
{
    // Per segment: its direction (unit) and the offset to its left side (direction turned, times
    // half the width).
    const size_t segments = points.size() - 1;
    thread_local std::vector<QPointF> directions, offsets;
    directions.resize(segments);
    offsets.resize(segments);
    for (size_t i = 0; i < segments; ++i) {
        const double dx = points[i + 1].x() - points[i].x(), dy = points[i + 1].y() - points[i].y();
        const double length = std::sqrt(dx * dx + dy * dy);
        directions[i] = QPointF(dx / length, dy / length);
        offsets[i] = QPointF(directions[i].y() * halfWidth, -directions[i].x() * halfWidth);
    }
    // The turn at the corner after segment i: negative turns towards the left side (its inner side).
    const auto turn = [&](size_t i) {
        return directions[i].x() * directions[i + 1].y() - directions[i].y() * directions[i + 1].x();
    };
    polygon.clear();
    polygon.reserve(4 * points.size() + 2);
    polygon.push_back(points[0] + offsets[0]);
    for (size_t i = 0; i < segments; ++i) {
        const QPointF& corner = points[i + 1];
        polygon.push_back(corner + offsets[i]);
        if (i + 1 == segments) break;
        if (turn(i) < 0) polygon.push_back(corner);
        polygon.push_back(corner + offsets[i + 1]);
    }
    // Across the end, then back along the right side.
    polygon.push_back(points[segments] - offsets[segments - 1]);
    for (size_t i = segments; i-- > 0;) {
        polygon.push_back(points[i] - offsets[i]);
        if (i == 0) break;
        if (turn(i - 1) > 0) polygon.push_back(points[i]);
        polygon.push_back(points[i] - offsets[i - 1]);
    }
    polygon.push_back(points[0] + offsets[0]);
}

} // namespace

std::optional<std::vector<std::vector<QPointF>>> buttBevelStrokeOutline(const QPainterPath& path, double width)
{
    if (!(width > 0)) return std::nullopt;
    std::vector<std::vector<QPointF>> polygons;
    thread_local std::vector<QPointF> points;
    points.clear();
    bool closed = false;
    const auto finishSubpath = [&] {
        if (points.size() >= 3 && samePoint(points.front(), points.back())) closed = true;
        else if (points.size() >= 2) outlineOf(points, width / 2.0, polygons.emplace_back());
        points.clear();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& element = path.elementAt(i);
        if (element.isCurveTo()) return std::nullopt;
        if (element.isMoveTo()) finishSubpath();
        const QPointF point(element.x, element.y);
        if (points.empty() || !samePoint(points.back(), point)) points.push_back(point);
    }
    finishSubpath();
    if (closed) return std::nullopt;
    return polygons;
}

} // namespace platform
