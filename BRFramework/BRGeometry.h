#pragma once

#include "platform/foundation/values/Geometry.h"

#include <cmath>
#include <utility>

// Plain point, size and rectangle helpers for drawing and layout (y-up coordinates). All are pure
// apart from the swaps and the helpers that write through their output arguments.

inline double BRPointDistance(platform::Point p, platform::Point q)
{
    double dx = p.x - q.x, dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}
inline platform::Point BRPointAdd(platform::Point p, platform::Point q) { return {p.x + q.x, p.y + q.y}; }
inline platform::Point BRRectCenter(const platform::Rect& r)
{
    return {r.origin.x + r.size.width * 0.5, r.origin.y + r.size.height * 0.5};
}
inline platform::Point BRRectCenterPoint(const platform::Rect& r) { return BRRectCenter(r); }

inline platform::Point BRPointMin(platform::Point p, platform::Point q)
{
    return {std::fmin(p.x, q.x), std::fmin(p.y, q.y)};
}
inline platform::Size BRPointMin(platform::Size p, platform::Size q)
{
    return {std::fmin(p.width, q.width), std::fmin(p.height, q.height)};
}
inline platform::Point BRPointMax(platform::Point p, platform::Point q)
{
    return {std::fmax(p.x, q.x), std::fmax(p.y, q.y)};
}
// Rounds halves away from zero.
inline platform::Point BRPointRound(platform::Point p) { return {std::round(p.x), std::round(p.y)}; }
inline platform::Size BRPointRound(platform::Size s) { return {std::round(s.width), std::round(s.height)}; }
inline platform::Point BRPointTruncate(platform::Point p) { return {std::trunc(p.x), std::trunc(p.y)}; }
inline platform::Size BRSizeTruncate(platform::Size s) { return {std::trunc(s.width), std::trunc(s.height)}; }
inline platform::Rect BRRectOffset(const platform::Rect& r, double dx, double dy)
{
    return {r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height};
}

template <class T>
inline void BRSwapObjects(T& a, T& b)
{
    std::swap(a, b);
}
inline void BRSwapPoints(platform::Point& a, platform::Point& b) { std::swap(a, b); }
inline void BRSwapSizes(platform::Size& a, platform::Size& b) { std::swap(a, b); }
inline void BRSwapRects(platform::Rect& a, platform::Rect& b) { std::swap(a, b); }

// The largest square centred in r; the new origin coordinate is truncated as a whole.
platform::Rect BRRectCenteredSquare(const platform::Rect& r);
// ref's aspect ratio fitted into r and centred; r unchanged when a height is 0.
platform::Rect BRRectAspectFit(const platform::Rect& r, const platform::Rect& ref);
// The same with whole-number size and centring offset.
platform::Rect BRRectAspectFitIntegral(const platform::Rect& r, const platform::Rect& ref);
platform::Size BRSizeAspectFit(platform::Size s, platform::Size ref);
// Enlarges r, aspect-fitted into target, so that it covers target; r unchanged when a side is not
// positive or the scales agree.
platform::Rect BRRectAspectFill(const platform::Rect& r, const platform::Rect& target);
// The corner of r inset by margin: horizontal edge left/right (else r.x), vertical edge
// bottom/top (else r.y).
platform::Point BRRectAlignedPoint(int horizontalEdge, int verticalEdge, double margin, const platform::Rect& r);

// The two points at distance d from a on the line through a perpendicular to a - b (a itself
// twice when a = b).
void BRPerpendicularPoints(platform::Point& out1, platform::Point& out2, platform::Point a, platform::Point b,
                           double d);
// A segment of the given length along a - b centred on a; a must differ from b.
void BRSegmentCenteredAtPoint(platform::Point& out1, platform::Point& out2, platform::Point a,
                              platform::Point b, double length);
// A segment of the given length along a - b centred on c; a must differ from b.
void BRSegmentCenteredAtPointAlong(platform::Point& out1, platform::Point& out2, platform::Point a,
                                   platform::Point b, platform::Point c, double length);
// (a - b) * t + b: t = 0 gives b, t = 1 gives a.
inline platform::Point BRPointInterpolate(platform::Point a, platform::Point b, double t)
{
    return {(a.x - b.x) * t + b.x, (a.y - b.y) * t + b.y};
}

// True only when the segments p1-p2 and p3-p4 cross strictly inside both; segments whose
// determinant is below 0.001 (parallel or very short) never intersect.
bool BRSegmentsIntersect(platform::Point p1, platform::Point p2, platform::Point p3, platform::Point p4);
// Intersection of the lines through p1-p2 and p3-p4; false for degenerate or parallel lines.
bool BRLinesIntersection(double& x, double& y, platform::Point p1, platform::Point p2, platform::Point p3,
                         platform::Point p4);
// The crossing point of two segments; the output is untouched when they do not cross.
bool BRSegmentIntersectionPoint(platform::Point& out, platform::Point p1, platform::Point p2, platform::Point p3,
                                platform::Point p4);
