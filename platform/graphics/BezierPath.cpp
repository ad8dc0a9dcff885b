/*
 * Builds a list of move, line, cubic and close elements and answers questions about the shape they
 * make. The append methods all end in moveTo, lineTo, curveTo and closePath, which keep two rules:
 * the list opens with a move, and nothing but a move follows a close. m_subpathStart holds the
 * latest move's point, where drawing resumes after a close. Each change of geometry or winding
 * rule drops m_cache, the QPainterPath that toQPainterPath() builds on demand and that bounds()
 * and containsPoint() read.
 */
#include "platform/graphics/BezierPath.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Control-point distance of a cubic that best approximates a quarter circle of radius 1.
constexpr double kQuarterCircleKappa = 0.5522847498307936;

// Where the element leaves the pen. A close stores no point, so callers must not pass one;
// reversed() steps past it first.
Point endPoint(const BezierPath::Element& e)
{
    return e.type == BezierPath::ElementType::CurveTo ? e.points[2] : e.points[0];
}

// The tolerance is absolute and per axis. Points computed from cosines and sines seldom match
// exactly, and an exact test would have appendArc add a tiny stray line.
bool samePoint(Point p, Point q)
{
    return std::fabs(p.x - q.x) < 1e-9 && std::fabs(p.y - q.y) < 1e-9;
}

} // namespace

BezierPath BezierPath::rect(const Rect& r)
{
    BezierPath path;
    path.appendRect(r);
    return path;
}

BezierPath BezierPath::oval(const Rect& r)
{
    BezierPath path;
    path.appendOval(r);
    return path;
}

BezierPath BezierPath::roundedRect(const Rect& r, double xRadius, double yRadius)
{
    BezierPath path;
    path.appendRoundedRect(r, xRadius, yRadius);
    return path;
}

BezierPath BezierPath::line(Point from, Point to)
{
    BezierPath path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

void BezierPath::moveTo(Point p)
{
    m_elements.push_back({ElementType::MoveTo, {p, {}, {}}});
    m_subpathStart = p;
    changed();
}

void BezierPath::lineTo(Point p)
{
    // A non-empty list has had a move, so m_subpathStart is set when it is dereferenced. After a
    // close this call stores two elements, the move and the line.
    if (m_elements.empty()) moveTo(p);
    else if (m_elements.back().type == ElementType::ClosePath) moveTo(*m_subpathStart);
    m_elements.push_back({ElementType::LineTo, {p, {}, {}}});
    changed();
}

void BezierPath::curveTo(Point end, Point control1, Point control2)
{
    if (m_elements.empty()) moveTo(end);
    else if (m_elements.back().type == ElementType::ClosePath) moveTo(*m_subpathStart);
    // Arguments come end point first, but the element stores both controls first and the end in
    // points[2].
    m_elements.push_back({ElementType::CurveTo, {control1, control2, end}});
    changed();
}

void BezierPath::closePath()
{
    // Ignoring a repeated close keeps each close the last element of its sub-path, which
    // reversed() relies on when it looks for the final segment.
    if (m_elements.empty() || m_elements.back().type == ElementType::ClosePath) return;
    m_elements.push_back({ElementType::ClosePath, {}});
    changed();
}

std::optional<Point> BezierPath::currentPoint() const
{
    if (m_elements.empty()) return std::nullopt;
    const Element& last = m_elements.back();
    switch (last.type) {
    case ElementType::MoveTo:
    case ElementType::LineTo: return last.points[0];
    case ElementType::CurveTo: return last.points[2];
    case ElementType::ClosePath: return m_subpathStart;
    }
    return std::nullopt;
}

void BezierPath::relativeMoveTo(Point delta)
{
    const Point base = currentPoint().value_or(Point{});
    moveTo({base.x + delta.x, base.y + delta.y});
}

void BezierPath::relativeLineTo(Point delta)
{
    const Point base = currentPoint().value_or(Point{});
    lineTo({base.x + delta.x, base.y + delta.y});
}

void BezierPath::relativeCurveTo(Point endDelta, Point control1Delta, Point control2Delta)
{
    // All three offsets count from the same base, so control2Delta is not relative to the first
    // control point.
    const Point b = currentPoint().value_or(Point{});
    curveTo({b.x + endDelta.x, b.y + endDelta.y}, {b.x + control1Delta.x, b.y + control1Delta.y},
            {b.x + control2Delta.x, b.y + control2Delta.y});
}

void BezierPath::appendRect(const Rect& r)
{
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    closePath();
}

void BezierPath::appendOval(const Rect& r)
{
    const double rx = r.width() * 0.5, ry = r.height() * 0.5;
    const double cx = r.midX(), cy = r.midY();
    const double kx = rx * kQuarterCircleKappa, ky = ry * kQuarterCircleKappa;
    moveTo({cx + rx, cy});
    // Each control point lies along the tangent at its end of the quarter, kappa times the radius
    // away: for a width of 200, rx is 100 and kx about 55.23.
    curveTo({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
    curveTo({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
    curveTo({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
    curveTo({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
    closePath();
}

void BezierPath::appendRoundedRect(const Rect& r, double xRadius, double yRadius)
{
    xRadius = std::min(xRadius, std::fabs(r.width()) * 0.5);
    yRadius = std::min(yRadius, std::fabs(r.height()) * 0.5);
    // Written as negated comparisons so that a NaN radius, which fails every comparison, also
    // gives the plain rectangle.
    if (!(xRadius > 0.0) || !(yRadius > 0.0)) {
        appendRect(r);
        return;
    }
    const double kx = xRadius * kQuarterCircleKappa, ky = yRadius * kQuarterCircleKappa;
    const double x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
    moveTo({x0 + xRadius, y0});
    lineTo({x1 - xRadius, y0});
    curveTo({x1, y0 + yRadius}, {x1 - xRadius + kx, y0}, {x1, y0 + yRadius - ky});
    lineTo({x1, y1 - yRadius});
    curveTo({x1 - xRadius, y1}, {x1, y1 - yRadius + ky}, {x1 - xRadius + kx, y1});
    lineTo({x0 + xRadius, y1});
    curveTo({x0, y1 - yRadius}, {x0 + xRadius - kx, y1}, {x0, y1 - yRadius + ky});
    lineTo({x0, y0 + yRadius});
    curveTo({x0 + xRadius, y0}, {x0, y0 + yRadius - ky}, {x0 + xRadius - kx, y0});
    closePath();
}

void BezierPath::appendArc(Point center, double radius, double startAngleDegrees, double endAngleDegrees,
                           bool clockwise)
{
    const double start = startAngleDegrees * M_PI / 180.0;
    double sweep = (endAngleDegrees - startAngleDegrees) * M_PI / 180.0;
    const double fullTurn = 2.0 * M_PI;
    // Whole turns are taken out first, because fmod would reduce 360° to 0 and draw nothing. The
    // direction then comes from clockwise alone, whatever the sign of the angle difference.
    if (std::fabs(sweep) >= fullTurn - 1e-12) {
        sweep = clockwise ? -fullTurn : fullTurn;
    } else if (clockwise) {
        sweep = std::fmod(sweep, fullTurn);
        // Clockwise sweeps are negative: 0° to 90° clockwise gives 90 − 360 = −270°.
        if (sweep > 0) sweep -= fullTurn;
    } else {
        sweep = std::fmod(sweep, fullTurn);
        // Counter-clockwise sweeps are positive: 350° to 10° gives −340 + 360 = 20°. Equal angles
        // stay at 0 and add no curve.
        if (sweep < 0) sweep += fullTurn;
    }

    const double startCos = std::cos(start), startSin = std::sin(start);
    const Point first{center.x + radius * startCos, center.y + radius * startSin};
    const std::optional<Point> current = currentPoint();
    if (!current) moveTo(first);
    else if (!samePoint(*current, first)) lineTo(first);
    if (sweep != 0.0 && radius != 0.0) appendArcSegments(center, radius, start, sweep, startCos, startSin);
}

void BezierPath::appendArcSegments(Point center, double radius, double startRadians, double sweepRadians,
                                   double startCos, double startSin)
{
    // The 1e-9 keeps rounding from splitting an exact quarter turn in two. A sweep of 100° gives
    // 1.11, rounded up to two curves of 50°.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweepRadians) / (M_PI / 2) - 1e-9)));
    const double step = sweepRadians / segments;
    // Control points of a circular arc of angle step: tangent length 4/3·tan(step/4)·r.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0) * radius;
    // Each segment begins at the angle the one before ended at: its cosine and sine are those.
    double a0 = startRadians, c0 = startCos, s0 = startSin;
    for (int i = 0; i < segments; ++i) {
        // The last angle is computed from the whole sweep, so rounding from repeated steps does
        // not shift the arc's end.
        const double a1 = (i == segments - 1) ? startRadians + sweepRadians : a0 + step;
        const double c1 = std::cos(a1), s1 = std::sin(a1);
        const Point p0{center.x + radius * c0, center.y + radius * s0};
        const Point p1{center.x + radius * c1, center.y + radius * s1};
        // The tangent at angle a is (−sin a, cos a). For a clockwise sweep step is negative, which
        // makes k negative and turns both tangents round.
        curveTo(p1, {p0.x - k * s0, p0.y + k * c0}, {p1.x + k * s1, p1.y - k * c1});
        a0 = a1;
        c0 = c1;
        s0 = s1;
    }
}

void BezierPath::appendPath(const BezierPath& other)
{
    // Replaying through the public methods keeps m_subpathStart and the cache right. The other
    // path's stroke attributes and winding rule are not taken over.
    for (const Element& e : other.m_elements) {
        switch (e.type) {
        case ElementType::MoveTo: moveTo(e.points[0]); break;
        case ElementType::LineTo: lineTo(e.points[0]); break;
        case ElementType::CurveTo: curveTo(e.points[2], e.points[0], e.points[1]); break;
        case ElementType::ClosePath: closePath(); break;
        }
    }
}

BezierPath BezierPath::reversed() const
{
    // Copying first carries over the stroke attributes and winding rule; the geometry is then
    // cleared and rebuilt.
    BezierPath out = *this;
    out.m_elements.clear();
    out.m_elements.reserve(m_elements.size());
    out.m_subpathStart.reset();
    // Elements always open a sub-path with a move (lineTo and curveTo insert one), so a sub-path
    // runs from a move to the next move or the end of the path.
    size_t start = 0;
    while (start < m_elements.size()) {
        size_t end = start + 1;
        while (end < m_elements.size() && m_elements[end].type != ElementType::MoveTo) ++end;
        const bool closed = m_elements[end - 1].type == ElementType::ClosePath;
        // Skips the close, which has no point. For a move followed directly by a close this is the
        // move itself, and the loop below does not run.
        const size_t lastSegment = closed ? end - 2 : end - 1;
        const auto endOf = [&](size_t i) { return endPoint(m_elements[i]); };
        out.moveTo(endOf(lastSegment));
        // Segment i is retraced to where segment i − 1 ended. The rectangle (0,0) (10,0) (10,5)
        // (0,5) comes out as (0,5) (10,5) (10,0) (0,0), closed again.
        for (size_t i = lastSegment; i > start; --i) {
            const Element& e = m_elements[i];
            const Point to = endOf(i - 1);
            if (e.type == ElementType::CurveTo) out.curveTo(to, e.points[1], e.points[0]);
            else out.lineTo(to);
        }
        if (closed) out.closePath();
        start = end;
    }
    out.changed();
    return out;
}

void BezierPath::removeAllPoints()
{
    m_elements.clear();
    m_subpathStart.reset();
    changed();
}

void BezierPath::transform(const AffineTransform& t)
{
    for (Element& e : m_elements) {
        // Mapping the control points is enough, since an affine map of a cubic is the cubic of the
        // mapped points.
        for (Point& p : e.points) p = t.apply(p);
    }
    // Without this, a segment added after a close would start from the untransformed point.
    if (m_subpathStart) m_subpathStart = t.apply(*m_subpathStart);
    changed();
}

Rect BezierPath::bounds() const
{
    if (m_elements.empty()) return Rect();
    const QRectF r = toQPainterPath().boundingRect();
    return Rect(r.x(), r.y(), r.width(), r.height());
}

Rect BezierPath::controlPointBounds() const
{
    // Read off the elements: a path made to be measured once makes no QPainterPath.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const Element& element : m_elements) {
        const int count = element.type == ElementType::CurveTo ? 3 : element.type == ElementType::ClosePath ? 0 : 1;
        for (int i = 0; i < count; ++i) {
            const Point p = element.points[size_t(i)];
            // The first point sets the box outright; starting from the zeros would stretch it to
            // the origin.
            x0 = any ? std::min(x0, p.x) : p.x;
            y0 = any ? std::min(y0, p.y) : p.y;
            x1 = any ? std::max(x1, p.x) : p.x;
            y1 = any ? std::max(y1, p.y) : p.y;
            any = true;
        }
    }
    return any ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
}

bool BezierPath::containsPoint(Point p) const
{
    return toQPainterPath().contains(QPointF(p.x, p.y));
}

void BezierPath::setWindingRule(WindingRule rule)
{
    m_windingRule = rule;
    // The cached path carries the fill rule, so it must be rebuilt. setLineDash leaves the cache
    // alone because dashes are not part of it.
    changed();
}

void BezierPath::setLineDash(std::vector<double> pattern, double phase)
{
    m_dash = std::move(pattern);
    m_dashPhase = phase;
}

const QPainterPath& BezierPath::toQPainterPath() const
{
    // The returned reference points into the cache, so it must not be kept across a change to this
    // path.
    if (m_cache) return *m_cache;
    QPainterPath path;
    path.reserve(static_cast<int>(m_elements.size()));
    path.setFillRule(m_windingRule == WindingRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    for (const Element& e : m_elements) {
        switch (e.type) {
        case ElementType::MoveTo: path.moveTo(e.points[0].x, e.points[0].y); break;
        case ElementType::LineTo: path.lineTo(e.points[0].x, e.points[0].y); break;
        case ElementType::CurveTo:
            path.cubicTo(e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
            break;
        case ElementType::ClosePath: path.closeSubpath(); break;
        }
    }
    m_cache = std::move(path);
    return *m_cache;
}

} // namespace platform
