#include "platform/graphics/PolylineStroke.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Points closer than this in both x and y are one (a segment between them has no direction).
constexpr double kSamePoint = 1e-12;

bool samePoint(const QPointF& a, const QPointF& b)
{
    return std::fabs(a.x() - b.x()) <= kSamePoint && std::fabs(a.y() - b.y()) <= kSamePoint;
}

// The outline of one open sub-path of distinct consecutive points (at least two) into polygon,
// its points gathered into box.
void outlineOf(std::span<const QPointF> points, double halfWidth, std::vector<QPointF>& polygon, PointBox& gathered)
{
    // Per segment: the offset to its left side (its unit direction turned, times half the width)
    // and the turn at the corner after it (negative: towards the left side, its inner side).
    const size_t segments = points.size() - 1;
    thread_local std::vector<QPointF> offsets;
    thread_local std::vector<double> turns;
    offsets.resize(segments);
    turns.resize(segments);
    // Through plain pointers: the thread's vectors would be found again after every store.
    QPointF* const offset = offsets.data();
    double* const turn = turns.data();
    QPointF before;
    for (size_t i = 0; i < segments; ++i) {
        const double dx = points[i + 1].x() - points[i].x(), dy = points[i + 1].y() - points[i].y();
        const double length = std::sqrt(dx * dx + dy * dy);
        const QPointF direction(dx / length, dy / length);
        offset[i] = QPointF(direction.y() * halfWidth, -direction.x() * halfWidth);
        if (i > 0) turn[i - 1] = before.x() * direction.y() - before.y() * direction.x();
        before = direction;
    }
    // Written in place: at most three points a corner on each side, two at each end and the start
    // again. x and y side by side: lane for lane what QPointF's + and - give.
    polygon.resize(6 * points.size() + 2);
    QPointF* out = polygon.data();
    // Gathered here, where the points' stores cannot write it, so that it stays in registers.
    PointBox box = gathered;
    const auto put = [&out, &box](__m128d p) {
        _mm_storeu_pd(reinterpret_cast<double*>(out++), p);
        box.add(p);
    };
    const auto at = [](const QPointF& p) { return PointBox::lanes(p); };
    const auto plus = [&](const QPointF& p, const QPointF& by) { put(_mm_add_pd(at(p), at(by))); };
    const auto minus = [&](const QPointF& p, const QPointF& by) { put(_mm_sub_pd(at(p), at(by))); };
    plus(points[0], offset[0]);
    for (size_t i = 0; i + 1 < segments; ++i) {
        const QPointF& corner = points[i + 1];
        plus(corner, offset[i]);
        if (turn[i] < 0) put(at(corner));
        plus(corner, offset[i + 1]);
    }
    plus(points[segments], offset[segments - 1]);
    // Across the end, then back along the right side.
    minus(points[segments], offset[segments - 1]);
    for (size_t i = segments; --i > 0;) {
        minus(points[i], offset[i]);
        if (turn[i - 1] > 0) put(at(points[i]));
        minus(points[i], offset[i - 1]);
    }
    minus(points[0], offset[0]);
    plus(points[0], offset[0]);
    polygon.resize(size_t(out - polygon.data()));
    gathered = box;
}

} // namespace

std::optional<PolylinePath> PolylinePath::ofPath(const QPainterPath& path)
{
    PolylinePath polyline;
    polyline.reserve(size_t(path.elementCount()));
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& element = path.elementAt(i);
        if (element.isCurveTo()) return std::nullopt;
        if (element.isMoveTo()) polyline.moveTo(element);
        else polyline.lineTo(element);
    }
    return polyline;
}

void PolylinePath::moveTo(QPointF p)
{
    if (!usable(p)) return;
    m_requireMove = false;
    if (m_lastIsMove) {
        m_points.back() = p;
        m_closed.back() = false;
        return;
    }
    m_starts.push_back(m_points.size());
    m_closed.push_back(false);
    m_points.push_back(p);
    m_lastIsMove = true;
}

void PolylinePath::startSubpathForLine()
{
    // A line after a close goes on from the closed sub-path's start, as a new sub-path; a first
    // line starts at (0, 0).
    const QPointF start = m_points.empty() ? QPointF(0, 0) : m_points[m_starts.back()];
    m_starts.push_back(m_points.size());
    m_closed.push_back(false);
    m_points.push_back(start);
    m_lastIsMove = true;
    m_requireMove = false;
}

void PolylinePath::lineToOutOfTheWay(QPointF p)
{
    if (m_points.empty() || m_requireMove) startSubpathForLine();
    if (p == m_points.back()) return;
    m_points.push_back(p);
    m_lastIsMove = false;
}

void PolylinePath::closeSubpath()
{
    // A lone move closes nothing.
    if (m_points.empty() || (m_points.size() == 1 && m_lastIsMove)) return;
    m_requireMove = true;
    m_closed.back() = true;
    const QPointF first = m_points[m_starts.back()];
    QPointF& last = m_points.back();
    if (first.x() == last.x() && first.y() == last.y()) return;
    if (qFuzzyCompare(first.x(), last.x()) && qFuzzyCompare(first.y(), last.y())) {
        last = first;
        return;
    }
    m_points.push_back(first);
    m_lastIsMove = false;
}

std::span<const QPointF> PolylinePath::subpath(size_t i) const
{
    const size_t end = i + 1 < m_starts.size() ? m_starts[i + 1] : m_points.size();
    return std::span<const QPointF>(m_points).subspan(m_starts[i], end - m_starts[i]);
}

QRectF PolylinePath::boundingRect() const
{
    if (m_points.empty()) return {};
    double minX = m_points[0].x(), maxX = minX, minY = m_points[0].y(), maxY = minY;
    for (const QPointF& p : m_points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

std::vector<std::vector<QPointF>> PolylinePath::polygons() const
{
    std::vector<std::vector<QPointF>> polygons;
    polygons.reserve(subpathCount());
    for (size_t i = 0; i < subpathCount(); ++i) {
        const std::span<const QPointF> points = subpath(i);
        polygons.emplace_back(points.begin(), points.end());
    }
    return polygons;
}

QPainterPath PolylinePath::toQPainterPath() const
{
    QPainterPath path;
    path.reserve(elementCount());
    for (size_t i = 0; i < subpathCount(); ++i) {
        const std::span<const QPointF> points = subpath(i);
        path.moveTo(points[0]);
        for (size_t j = 1; j < points.size(); ++j) path.lineTo(points[j]);
        if (isClosed(i)) path.closeSubpath();
    }
    return path;
}

PolylinePath PolylinePath::translated(double dx, double dy) const
{
    PolylinePath moved;
    moved.reserve(m_points.size());
    for (size_t i = 0; i < subpathCount(); ++i) {
        const std::span<const QPointF> points = subpath(i);
        moved.moveTo(QPointF(points[0].x() + dx, points[0].y() + dy));
        for (size_t j = 1; j < points.size(); ++j) moved.lineTo(QPointF(points[j].x() + dx, points[j].y() + dy));
        if (isClosed(i)) moved.closeSubpath();
    }
    return moved;
}

std::optional<std::vector<std::vector<QPointF>>> buttBevelStrokeOutline(const PolylinePath& path, double width, PointBox* box)
{
    if (!(width > 0)) return std::nullopt;
    PointBox gathered;
    std::vector<std::vector<QPointF>> polygons;
    thread_local std::vector<QPointF> distinct;
    for (size_t i = 0; i < path.subpathCount(); ++i) {
        std::span<const QPointF> points = path.subpath(i);
        // Most lines have no points closer than kSamePoint: their points are used as they are.
        const auto close = std::adjacent_find(points.begin(), points.end(), [](QPointF a, QPointF b) { return samePoint(a, b); });
        if (close != points.end()) {
            distinct.assign(points.begin(), close + 1);
            for (auto p = close + 1; p != points.end(); ++p)
                if (!samePoint(distinct.back(), *p)) distinct.push_back(*p);
            points = distinct;
        }
        if (points.size() >= 3 && samePoint(points.front(), points.back())) return std::nullopt;
        if (points.size() >= 2) outlineOf(points, width / 2.0, polygons.emplace_back(), gathered);
    }
    if (box) *box = gathered;
    return polygons;
}

} // namespace platform
