#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/AffineTransform.h"

#include <QPainterPath>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace platform {

enum class LineCap : uint8_t { Butt, Round, Square };
enum class LineJoin : uint8_t { Miter, Round, Bevel };
enum class WindingRule : uint8_t { NonZero, EvenOdd };

// A path of straight and cubic Bézier segments in the drawing's own units (y up), with the
// stroke attributes it is drawn with (width, cap, join, miter limit, dash) and its winding rule.
// Elements are kept exactly as appended, so callers and tests can read them back: a move, a line,
// a cubic curve (two control points, then the end point) or a close. Arcs, ovals and rounded
// rectangles are appended as cubic curves of at most 90° each.
//
// A value type (copies are independent); not shared between threads while one of them changes it.
class BezierPath {
public:
    enum class ElementType : uint8_t { MoveTo, LineTo, CurveTo, ClosePath };
    struct Element {
        ElementType type = ElementType::MoveTo;
        // MoveTo/LineTo: points[0]. CurveTo: control 1, control 2, end point. ClosePath: none.
        std::array<Point, 3> points{};
        bool operator==(const Element&) const = default;
    };

    BezierPath() = default;

    static BezierPath rect(const Rect& r);
    static BezierPath oval(const Rect& r);
    static BezierPath roundedRect(const Rect& r, double xRadius, double yRadius);
    static BezierPath line(Point from, Point to);

    // --- construction ---
    void moveTo(Point p);
    // A line or curve on an empty path starts with a move to its end point; after a close it starts
    // from the closed subpath's first point.
    void lineTo(Point p);
    void curveTo(Point end, Point control1, Point control2);
    void closePath();
    // Relative forms: offsets from the current point (from the origin when there is none).
    void relativeMoveTo(Point delta);
    void relativeLineTo(Point delta);
    void relativeCurveTo(Point endDelta, Point control1Delta, Point control2Delta);

    void appendRect(const Rect& r);
    // An ellipse inscribed in r: four curves starting at the right-hand middle, counter-clockwise.
    void appendOval(const Rect& r);
    // A rectangle with elliptical corners, radii clamped to half the sides; a plain rectangle when
    // either radius is not positive.
    void appendRoundedRect(const Rect& r, double xRadius, double yRadius);
    // An arc of a circle, angles in degrees counter-clockwise from the positive x axis (y up).
    // clockwise false sweeps from start to end counter-clockwise (0° to 360°), true clockwise. With a
    // current point a line joins it to the arc's start (left out when they coincide); without one the
    // arc starts with a move. A sweep of 360° or more draws the whole circle once.
    void appendArc(Point center, double radius, double startAngleDegrees, double endAngleDegrees,
                   bool clockwise = false);
    void appendPath(const BezierPath& other);
    // Room for this many elements in all: a path built element by element to a known shape grows
    // without moving its elements again and again.
    void reserve(int elements) { m_elements.reserve(static_cast<size_t>(std::max(0, elements))); }
    // The same sub-paths in the same order, each traced backwards: it starts at the sub-path's
    // last point, every curve keeps its control points in swapped order, and a closed sub-path
    // stays closed. Stroke attributes and winding rule are kept. So a rectangle plus its reversed
    // inset winds in opposite directions and leaves a hole under the non-zero rule.
    BezierPath reversed() const;
    void removeAllPoints();
    void transform(const AffineTransform& t);

    // --- reading ---
    bool isEmpty() const { return m_elements.empty(); }
    int elementCount() const { return static_cast<int>(m_elements.size()); }
    const Element& elementAt(int index) const { return m_elements[static_cast<size_t>(index)]; }
    const std::vector<Element>& elements() const { return m_elements; }
    // The point the next segment starts from; nullopt for an empty path.
    std::optional<Point> currentPoint() const;
    // Bounds of the drawn curve (tight around curves) / of every point including control points;
    // the zero rectangle for an empty path.
    Rect bounds() const;
    Rect controlPointBounds() const;
    // Inside by the path's winding rule (open subpaths count as closed).
    bool containsPoint(Point p) const;

    // --- stroke attributes (used when the path is stroked by itself) ---
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    LineCap lineCapStyle() const { return m_lineCap; }
    void setLineCapStyle(LineCap cap) { m_lineCap = cap; }
    LineJoin lineJoinStyle() const { return m_lineJoin; }
    void setLineJoinStyle(LineJoin join) { m_lineJoin = join; }
    double miterLimit() const { return m_miterLimit; }
    void setMiterLimit(double limit) { m_miterLimit = limit; }
    WindingRule windingRule() const { return m_windingRule; }
    void setWindingRule(WindingRule rule);
    // Dash lengths in the path's units, alternately drawn and left out, starting phase units in;
    // an empty pattern draws a solid line.
    const std::vector<double>& lineDash() const { return m_dash; }
    double lineDashPhase() const { return m_dashPhase; }
    void setLineDash(std::vector<double> pattern, double phase = 0.0);

    // The same geometry as a QPainterPath (built once and kept until the path changes).
    const QPainterPath& toQPainterPath() const;

private:
    void changed() { m_cache.reset(); }
    // The arc from startRadians (whose cosine and sine are given) in curves of at most a quarter turn.
    void appendArcSegments(Point center, double radius, double startRadians, double sweepRadians, double startCos,
                           double startSin);

    std::vector<Element> m_elements;
    std::optional<Point> m_subpathStart;
    double m_lineWidth = 1.0;
    double m_miterLimit = 10.0;
    double m_dashPhase = 0.0;
    std::vector<double> m_dash;
    LineCap m_lineCap = LineCap::Butt;
    LineJoin m_lineJoin = LineJoin::Miter;
    WindingRule m_windingRule = WindingRule::NonZero;
    mutable std::optional<QPainterPath> m_cache;
};

} // namespace platform
