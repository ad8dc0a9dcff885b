/*
 * Fits, fills and aligns rectangles and finds points on and crossings of lines with plain vector
 * arithmetic. Both rectangle fits share one helper and differ only in truncation. For segments,
 * one function decides whether they cross and another finds where their lines meet;
 * BRSegmentIntersectionPoint joins the two. No state is kept between calls.
 */
#include "BRFramework/BRGeometry.h"

using platform::Point;
using platform::Rect;
using platform::Size;

Rect BRRectCenteredSquare(const Rect& r)
{
    // A 100 by 40 rectangle at x = 0 gives a square of side 40 at x = 30.
    if (r.size.width > r.size.height)
        return {std::trunc(r.origin.x + (r.size.width - r.size.height) * 0.5), r.origin.y, r.size.height,
                r.size.height};
    return {r.origin.x, std::trunc(r.origin.y + (r.size.height - r.size.width) * 0.5), r.size.width, r.size.width};
}

namespace {
Rect aspectFit(const Rect& r, const Rect& ref, bool integral)
{
    if (r.size.height == 0.0 || ref.size.height == 0.0) return r;
    auto cut = [integral](double v) { return integral ? std::trunc(v) : v; };
    double a = ref.size.width / ref.size.height;
    Rect out = r;
    // A relatively wider ref is limited by r's width, otherwise by its height. For r 100 by 100
    // and ref 3 by 2, a is 1.5 and the height 66.67; the integral form cuts it to 66 and moves y
    // by 17.
    if (a > r.size.width / r.size.height) {
        double h = cut(r.size.width / a);
        out.origin.y = r.origin.y + cut((r.size.height - h) * 0.5);
        out.size.height = h;
    } else {
        double w = cut(a * r.size.height);
        out.origin.x = r.origin.x + cut((r.size.width - w) * 0.5);
        out.size.width = w;
    }
    return out;
}
} // namespace

Rect BRRectAspectFit(const Rect& r, const Rect& ref) { return aspectFit(r, ref, false); }
Rect BRRectAspectFitIntegral(const Rect& r, const Rect& ref) { return aspectFit(r, ref, true); }

Size BRSizeAspectFit(Size s, Size ref)
{
    if (s.height == 0.0 || ref.height == 0.0) return s;
    double a = ref.width / ref.height;
    if (a > s.width / s.height) s.height = std::trunc(s.width / a);
    else s.width = std::trunc(a * s.height);
    return s;
}

Rect BRRectAspectFill(const Rect& r, const Rect& t)
{
    // Written as a negation so that NaN sides are turned away too.
    if (!(r.size.width > 0.0 && r.size.height > 0.0)) return r;
    double sx = t.size.width / r.size.width;
    double sy = t.size.height / r.size.height;
    // Expects r to touch t on one axis, where the scale is 1; the other scale is the enlargement.
    // A 100 by 50 r in a 100 by 100 t has sy = 2, so the width becomes 200 and x moves left by 50.
    if (sx > sy)
        return {t.origin.x, r.origin.y - std::trunc((sx - 1.0) * t.size.height * 0.5), t.size.width,
                std::round(t.size.height * sx)};
    if (sy > sx)
        return {r.origin.x - std::trunc((sy - 1.0) * t.size.width * 0.5), t.origin.y, std::round(sy * t.size.width),
                t.size.height};
    return r;
}

Point BRRectAlignedPoint(int horizontalEdge, int verticalEdge, double margin, const Rect& r)
{
    Point p = r.origin;
    if (horizontalEdge == platform::RectEdgeMinX) p.x = r.origin.x + margin;
    else if (horizontalEdge == platform::RectEdgeMaxX) p.x = r.origin.x + r.size.width - margin;
    if (verticalEdge == platform::RectEdgeMinY) p.y = r.origin.y + margin;
    else if (verticalEdge == platform::RectEdgeMaxY) p.y = r.origin.y + r.size.height - margin;
    return p;
}

void BRPerpendicularPoints(Point& out1, Point& out2, Point a, Point b, double d)
{
    double dx = a.x - b.x, dy = a.y - b.y;
    // For equal points the offsets are zero, and the length of 1 only avoids 0 / 0.
    double length = (dx == 0.0 && dy == 0.0) ? 1.0 : std::sqrt(dx * dx + dy * dy);
    out1 = {a.x + dy * d / length, a.y - dx * d / length};
    out2 = {a.x - dy * d / length, a.y + dx * d / length};
}

void BRSegmentCenteredAtPointAlong(Point& out1, Point& out2, Point a, Point b, Point c, double length)
{
    double vx = a.x - b.x, vy = a.y - b.y;
    double l = std::sqrt(vx * vx + vy * vy);
    // Half the length times the unit vector from b to a, taken once to each side of c.
    double mx = length * vx / (2.0 * l), my = length * vy / (2.0 * l);
    out1 = {c.x - mx, c.y - my};
    out2 = {c.x + mx, c.y + my};
}

void BRSegmentCenteredAtPoint(Point& out1, Point& out2, Point a, Point b, double length)
{
    BRSegmentCenteredAtPointAlong(out1, out2, a, b, a, length);
}

bool BRSegmentsIntersect(Point p1, Point p2, Point p3, Point p4)
{
    double den = (p2.x - p1.x) * (p4.y - p3.y) - (p2.y - p1.y) * (p4.x - p3.x);
    if (std::fabs(den) < 0.001) return false;
    double ua = ((p4.x - p3.x) * (p1.y - p3.y) - (p4.y - p3.y) * (p1.x - p3.x)) / den;
    double ub = ((p2.x - p1.x) * (p1.y - p3.y) - (p2.y - p1.y) * (p1.x - p3.x)) / den;
    // ua and ub are the crossing's fractions along p1-p2 and p3-p4. The strict bounds leave out
    // segments that merely touch at an end.
    return ua > 0.0 && ua < 1.0 && ub > 0.0 && ub < 1.0;
}

bool BRLinesIntersection(double& x, double& y, Point p1, Point p2, Point p3, Point p4)
{
    if (p1 == p2 || p3 == p4) return false;
    double l = BRPointDistance(p1, p2);
    double ux = (p2.x - p1.x) / l, uy = (p2.y - p1.y) / l;
    // d3 and d4 are the signed distances of p3 and p4 from the first line; equal ones mean
    // parallel lines.
    double d3 = ux * (p3.y - p1.y) - uy * (p3.x - p1.x);
    double d4 = ux * (p4.y - p1.y) - uy * (p4.x - p1.x);
    if (d3 == d4) return false;
    double t3 = (p3.x - p1.x) * ux + (p3.y - p1.y) * uy;
    double t4 = (p4.x - p1.x) * ux + (p4.y - p1.y) * uy;
    // Slides from p4 towards p3 to where the distance is zero: d3 = 2, d4 = -1, t3 = 0, t4 = 3
    // give t = 2.
    double t = t4 + (t3 - t4) * d4 / (d4 - d3);
    x = p1.x + t * ux;
    y = p1.y + t * uy;
    return true;
}

bool BRSegmentIntersectionPoint(Point& out, Point p1, Point p2, Point p3, Point p4)
{
    double x = 0.0, y = 0.0;
    // The segment test must come along, since the line intersection ignores where segments end.
    if (!BRSegmentsIntersect(p1, p2, p3, p4) || !BRLinesIntersection(x, y, p1, p2, p3, p4)) return false;
    out = {x, y};
    return true;
}
