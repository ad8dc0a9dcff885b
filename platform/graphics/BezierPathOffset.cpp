#include "platform/graphics/BezierPathOffset.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The sub-paths as polylines: curves flattened into chords no more than about a quarter unit off
// the curve, consecutive equal points dropped.
struct Polyline {
    std::vector<Point> points;
    bool closed = false;
};

void appendDistinct(std::vector<Point>& points, Point p)
{
    if (points.empty() || points.back() != p) points.push_back(p);
}

std::vector<Polyline> flattenedSubpaths(const std::vector<BezierPath::Element>& elements)
{
    using Type = BezierPath::ElementType;
    std::vector<Polyline> out;
    for (const BezierPath::Element& e : elements) {
        if (e.type == Type::MoveTo) {
            out.push_back({{e.points[0]}, false});
            continue;
        }
        if (out.empty()) continue; // the path always opens a sub-path with a move
        Polyline& line = out.back();
        if (e.type == Type::LineTo) {
            appendDistinct(line.points, e.points[0]);
        } else if (e.type == Type::CurveTo) {
            const Point p0 = line.points.back(), c1 = e.points[0], c2 = e.points[1], p3 = e.points[2];
            const double hull = std::hypot(c1.x - p0.x, c1.y - p0.y) + std::hypot(c2.x - c1.x, c2.y - c1.y)
                + std::hypot(p3.x - c2.x, p3.y - c2.y);
            const int steps = std::clamp(int(std::ceil(std::sqrt(hull * 2.0))), 1, 256);
            for (int i = 1; i <= steps; ++i) {
                const double t = double(i) / steps, u = 1.0 - t;
                const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                appendDistinct(line.points, {a * p0.x + b * c1.x + c * c2.x + d * p3.x,
                                             a * p0.y + b * c1.y + c * c2.y + d * p3.y});
            }
        } else {
            line.closed = true;
            if (line.points.size() > 1 && line.points.back() == line.points.front()) line.points.pop_back();
        }
    }
    return out;
}

struct OffsetSegment {
    Point from, to;  // moved sideways
    Point direction; // unit
    double length = 0;
};

double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// The length of (dx, dy): points of a drawing lie far from where hypot's care against overflow
// matters, and hypot costs several times a square root.
double lengthOf(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

} // namespace

namespace {

// The segments of a polyline of at least two distinct points (closed: the last joins the first)
// moved sideways by distance, and their joins, handed to out in order: out.moveTo(point) for the
// first segment's start, out.lineTo(point) for each further corner, out.arc(centre, radius,
// fromDegrees, toDegrees, clockwise) for a round join's arc, and out.close() for a closed one.
template <class Out>
void offsetPolyline(const std::vector<Point>& points, bool closed, double distance, LineJoin lineJoin,
                    double miterLimit, std::vector<OffsetSegment>& segments, Out& out)
{
    const size_t n = points.size();
    const size_t count = closed ? n : n - 1;
    segments.clear();
    segments.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const Point a = points[i], b = points[(i + 1) % n];
        const double length = lengthOf(b.x - a.x, b.y - a.y);
        const Point u{(b.x - a.x) / length, (b.y - a.y) / length};
        const Point shift{-u.y * distance, u.x * distance}; // the left-hand normal times the distance
        segments.push_back({{a.x + shift.x, a.y + shift.y}, {b.x + shift.x, b.y + shift.y}, u, length});
    }
    // Joins the end of segment a to the start of segment b about the corner c.
    const auto join = [&](const OffsetSegment& a, const OffsetSegment& b, Point c) {
        const double turn = cross(a.direction, b.direction);
        const double along = a.direction.x * b.direction.x + a.direction.y * b.direction.y;
        if (std::fabs(turn) < 1e-12 && along > 0) { // straight on
            out.lineTo(b.from);
            return;
        }
        // The miter point: where the two offset lines cross.
        const double k = distance / (1.0 + along);
        const Point normalSum{-(a.direction.y + b.direction.y), a.direction.x + b.direction.x};
        const Point miter{c.x + normalSum.x * k, c.y + normalSum.y * k};
        const bool inner = (turn > 0) == (distance > 0);
        if (inner) {
            // The miter point lies on both segments when the turn is not too sharp for them.
            const double back = lengthOf(miter.x - a.to.x, miter.y - a.to.y);
            if (along > -1.0 + 1e-12 && back <= a.length && back <= b.length) out.lineTo(miter);
            else {
                out.lineTo(a.to);
                out.lineTo(b.from);
            }
            return;
        }
        out.lineTo(a.to);
        switch (lineJoin) {
        case LineJoin::Miter:
            // The miter is 1 / cos(turn / 2) times the width it joins.
            if (along > -1.0 + 1e-12 && std::sqrt(2.0 / (1.0 + along)) <= miterLimit) out.lineTo(miter);
            break;
        case LineJoin::Round: {
            const double radius = std::fabs(distance);
            const double from = std::atan2(a.to.y - c.y, a.to.x - c.x) * 180.0 / M_PI;
            const double to = std::atan2(b.from.y - c.y, b.from.x - c.x) * 180.0 / M_PI;
            out.arc(c, radius, from, to, turn < 0);
            break;
        }
        case LineJoin::Bevel: break;
        }
        out.lineTo(b.from);
    };
    out.moveTo(segments.front().from);
    for (size_t i = 0; i + 1 < segments.size(); ++i) join(segments[i], segments[i + 1], points[i + 1]);
    if (closed) {
        join(segments.back(), segments.front(), points.front());
        out.close();
    } else {
        out.lineTo(segments.back().to);
    }
}

struct PathOut {
    BezierPath& path;
    void moveTo(Point p) { path.moveTo(p); }
    void lineTo(Point p) { path.lineTo(p); }
    void close() { path.closePath(); }
    void arc(Point c, double radius, double from, double to, bool clockwise) { path.appendArc(c, radius, from, to, clockwise); }
};

// The corners of a closed offset polygon; the join back to the first corner ends on it again,
// which is dropped.
struct PolygonOut {
    std::vector<Point>& corners;
    void moveTo(Point p) { corners.push_back(p); }
    void lineTo(Point p) { corners.push_back(p); }
    void arc(Point, double, double, double, bool) {}
    void close()
    {
        if (corners.size() > 1 && corners.back() == corners.front()) corners.pop_back();
    }
};

} // namespace

BezierPath offsetPath(const BezierPath& path, double distance)
{
    if (distance == 0.0) return path;
    BezierPath out;
    out.setLineWidth(path.lineWidth());
    out.setLineCapStyle(path.lineCapStyle());
    out.setLineJoinStyle(path.lineJoinStyle());
    out.setMiterLimit(path.miterLimit());
    out.setWindingRule(path.windingRule());
    out.setLineDash(path.lineDash(), path.lineDashPhase());
    std::vector<OffsetSegment> segments;
    PathOut sink{out};
    for (const Polyline& line : flattenedSubpaths(path.elements())) {
        if (line.points.size() < 2) continue;
        offsetPolyline(line.points, line.closed, distance, path.lineJoinStyle(), path.miterLimit(), segments, sink);
    }
    return out;
}

void offsetClosedPolygon(std::span<const Point> polygon, double distance, LineJoin lineJoin, double miterLimit,
                         std::vector<Point>& corners)
{
    corners.clear();
    thread_local std::vector<Point> points;
    thread_local std::vector<OffsetSegment> segments;
    points.clear();
    for (const Point p : polygon) appendDistinct(points, p);
    if (points.size() > 1 && points.back() == points.front()) points.pop_back();
    if (points.size() < 2) return;
    PolygonOut sink{corners};
    offsetPolyline(points, true, distance, lineJoin, miterLimit, segments, sink);
}

namespace {

// One side of a round-joined stroke: the corners of `points` (distinct, at least two) walked in
// order, h to the left of travel. Appends to `out` the corners from the first segment's start to
// the last segment's end. An exact reversal counts as a right turn when `reversalTurnsRight`, so
// that of the two walks of one outline exactly one rounds it.
struct StrokeSegment {
    Point direction; // unit
    double length = 0;
};

void appendStrokeSide(std::vector<Point>& out, const std::vector<Point>& points,
                      const std::vector<StrokeSegment>& segments, double h, double cosMaxStep, double maxStep,
                      double cosMaxMiter, bool reversalTurnsRight)
{
    const size_t n = points.size() - 1;
    const auto direction = [&](size_t i, double& length) {
        length = segments[i].length;
        return segments[i].direction;
    };
    double length = 0;
    Point d = direction(0, length);
    const Point start{points[0].x - d.y * h, points[0].y + d.x * h};
    out.push_back(start);
    for (size_t i = 0; i + 1 < n; ++i) {
        double nextLength = 0;
        const Point e = direction(i + 1, nextLength);
        const Point c = points[i + 1];
        const Point end{c.x - d.y * h, c.y + d.x * h};      // this segment's end on the side
        const Point next{c.x - e.y * h, c.y + e.x * h};     // the next one's start
        const double turn = cross(d, e), along = d.x * e.x + d.y * e.y;
        const bool left = turn > 0 || (turn == 0 && along < 0 && !reversalTurnsRight);
        if (turn == 0 && along > 0) {
            out.push_back(end);
        } else if (left) {
            // Inner side: the sides cross h · tan(turn / 2) before the corner.
            const double back = along > -1.0 ? h * std::fabs(turn) / (1.0 + along) : HUGE_VAL;
            if (back <= length && back <= nextLength) {
                const double k = h / (1.0 + along);
                out.push_back({c.x - (d.y + e.y) * k, c.y + (d.x + e.x) * k});
            } else {
                out.push_back(end);
                out.push_back(c);
                out.push_back(next);
            }
        } else if (along >= cosMaxMiter) {
            // Outer side of a slight turn: the sides' crossing lies within the tolerance outside the
            // arc, one corner where the arc's ends would be two (a dense track bends slightly at
            // most of its points, and each corner is an edge more to fill).
            const double k = h / (1.0 + along);
            out.push_back({c.x - (d.y + e.y) * k, c.y + (d.x + e.x) * k});
        } else {
            out.push_back(end);
            if (along < cosMaxStep) {
                // The arc from end to next about c, clockwise (a right turn) by the turn's angle.
                const double angle = turn == 0 ? M_PI : std::atan2(-turn, along);
                const int steps = int(std::ceil(angle / maxStep));
                const double step = -angle / steps, cs = std::cos(step), sn = std::sin(step);
                Point v{end.x - c.x, end.y - c.y};
                for (int k = 1; k < steps; ++k) {
                    v = {v.x * cs - v.y * sn, v.x * sn + v.y * cs};
                    out.push_back({c.x + v.x, c.y + v.y});
                }
            }
            out.push_back(next);
        }
        d = e;
        length = nextLength;
    }
    out.push_back({points[n].x - d.y * h, points[n].y + d.x * h});
}

} // namespace

std::vector<Point> roundJoinedStrokeOutlinePolygon(std::span<const Point> points, double width, double tolerance)
{
    std::vector<Point> out;
    std::vector<Point> distinct;
    distinct.reserve(points.size());
    for (const Point p : points)
        if (distinct.empty() || distinct.back() != p) distinct.push_back(p);
    if (distinct.size() < 2 || !(width > 0)) return out;
    const double h = width / 2;
    // A chord of an arc of angle a lies h · (1 − cos(a / 2)) inside it.
    const double maxStep = 2.0 * std::acos(1.0 - std::clamp(tolerance, 1e-6 * h, h) / h);
    const double cosMaxStep = std::cos(maxStep);
    // The sides of a turn by a cross h / cos(a / 2) from the corner: at most `tolerance` outside
    // the arc while cos(a / 2) ≥ h / (h + tolerance), that is cos(a) = 2 cos²(a / 2) − 1 at least
    // this.
    const double miterRatio = h / (h + std::clamp(tolerance, 1e-6 * h, h));
    const double cosMaxMiter = 2.0 * miterRatio * miterRatio - 1.0;
    // Each join adds a point or three, and an arc's; both sides together about twice as many.
    out.reserve(4 * distinct.size() + 16);
    // Each segment's direction and length, for the walk back as well: there each segment runs
    // the other way, its direction negated (exactly what dividing the negated difference gives).
    std::vector<StrokeSegment> segments(distinct.size() - 1);
    for (size_t i = 0; i + 1 < distinct.size(); ++i) {
        const Point a = distinct[i], b = distinct[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = lengthOf(dx, dy);
        segments[i] = {{dx / length, dy / length}, length};
    }
    appendStrokeSide(out, distinct, segments, h, cosMaxStep, maxStep, cosMaxMiter, true);
    std::reverse(distinct.begin(), distinct.end());
    std::reverse(segments.begin(), segments.end());
    for (StrokeSegment& segment : segments) segment.direction = {-segment.direction.x, -segment.direction.y};
    appendStrokeSide(out, distinct, segments, h, cosMaxStep, maxStep, cosMaxMiter, false);
    return out;
}

BezierPath roundJoinedStrokeOutline(std::span<const Point> points, double width, double tolerance)
{
    BezierPath out;
    const std::vector<Point> polygon = roundJoinedStrokeOutlinePolygon(points, width, tolerance);
    if (polygon.empty()) return out;
    out.moveTo(polygon.front());
    for (size_t i = 1; i < polygon.size(); ++i) out.lineTo(polygon[i]);
    out.closePath();
    return out;
}

} // namespace platform
