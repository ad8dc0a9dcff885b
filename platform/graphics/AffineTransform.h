#pragma once

#include "platform/foundation/values/Geometry.h"

#include <QTransform>
#include <cmath>

namespace platform {

// A 2-D affine transform in the y-up drawing convention, stored as the six numbers
//   x' = a·x + c·y + tx,   y' = b·x + d·y + ty.
// concatenating(t) gives the transform that applies this one first, then t (the order in which a
// context's translate/scale/rotate calls accumulate: each new call acts before what was there).
// A plain value; angles are in radians, positive counter-clockwise (y up).
struct AffineTransform {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static constexpr AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians)
    {
        const double co = std::cos(radians), si = std::sin(radians);
        return {co, si, -si, co, 0, 0};
    }

    constexpr bool isIdentity() const { return *this == AffineTransform(); }
    constexpr bool operator==(const AffineTransform&) const = default;

    // This transform first, then t.
    constexpr AffineTransform concatenating(const AffineTransform& t) const
    {
        return {a * t.a + b * t.c,       a * t.b + b * t.d,       c * t.a + d * t.c,
                c * t.b + d * t.d,       tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    // translate / scale / rotate acting before this transform (the context's CTM calls).
    constexpr AffineTransform translatedBy(double x, double y) const { return translation(x, y).concatenating(*this); }
    constexpr AffineTransform scaledBy(double sx, double sy) const { return scaling(sx, sy).concatenating(*this); }
    AffineTransform rotatedBy(double radians) const { return rotation(radians).concatenating(*this); }

    // The inverse; the transform itself when it cannot be inverted.
    AffineTransform inverted() const
    {
        const double det = a * d - b * c;
        if (det == 0.0 || !std::isfinite(det)) return *this;
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }

    constexpr Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    constexpr Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the transformed rectangle.
    Rect applyToRect(const Rect& r) const
    {
        const Point p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                            apply({r.maxX(), r.maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Point& q : p) {
            x0 = std::fmin(x0, q.x), x1 = std::fmax(x1, q.x), y0 = std::fmin(y0, q.y), y1 = std::fmax(y1, q.y);
        }
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }

    // QTransform uses the same row-vector convention (m11 = a, m12 = b, m21 = c, m22 = d, dx, dy).
    QTransform toQTransform() const { return QTransform(a, b, c, d, tx, ty); }
    static AffineTransform fromQTransform(const QTransform& t)
    {
        return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    }
};

} // namespace platform
