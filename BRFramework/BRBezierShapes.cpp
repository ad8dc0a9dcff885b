/*
 * Builds outlines from lines, arcs and curves and returns them as new paths, apart from one
 * function that appends to the caller's path. The open round-rect outline is the base of the
 * reversed and plastic variants, and the star function also draws the pentagon. Corner and point
 * positions are worked out first, then the elements are added in drawing order, since each line or
 * arc continues from where the previous one ended.
 */
#include "BRFramework/BRBezierShapes.h"

#include "BRFramework/BRGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

using platform::BezierPath;
using platform::Point;
using platform::Rect;

namespace {

// Unit offsets of a regular pentagon with a point at the top (y up), clockwise from the top.
constexpr double kPentagonSide = 0.9510565162951535;   // sin 72°
constexpr double kPentagonSideY = 0.3090169943749474;  // cos 72°
constexpr double kPentagonLow = 0.5877852522924732;    // sin 36°
constexpr double kPentagonLowY = 0.8090169943749473;   // cos 36°
constexpr double kPentagramInnerRatio = 0.3819660113;  // (3 - sqrt 5) / 2

} // namespace

BezierPath bezierPathWithLineFrom(Point from, Point to)
{
    return BezierPath::line(from, to);
}

BezierPath bezierPathWithOpenBottomRect(const Rect& r)
{
    BezierPath path;
    path.moveTo({r.minX(), r.minY()});
    path.lineTo({r.minX(), r.minY() + r.height()});
    path.lineTo({r.minX() + r.width(), r.minY() + r.height()});
    path.lineTo({r.minX() + r.width(), r.minY()});
    return path;
}

void appendOpenRoundRectCurve(BezierPath& path, const Rect& rect, double r, double s, double e, bool flipped)
{
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    if (!flipped) {
        // The sign of the height decides on which side of the far edge y + h the corner centres
        // lie and which way the arcs turn. With y = 0, h = -10 and r = 2 the centres are at -8 and
        // the arcs run from 180 to 270 degrees, reaching the edge at -10.
        const bool up = h >= 0.0;
        const double cy = up ? y + h - r : y + h + r; // y of both corner centres
        path.moveTo({x, y + s});
        path.lineTo({x, cy});
        path.appendArc({x + r, cy}, r, 180, up ? 90 : 270, up);
        path.lineTo({x + w - r, y + h});
        path.appendArc({x + w - r, cy}, r, up ? 90 : 270, up ? 0 : 360, up);
        path.lineTo({x + w, y + e});
    } else {
        const double cy = h >= 0.0 ? y + r : y - r;
        // Here the offsets are taken back from the far edge: with y = 0, h = 20 and s = 3 the
        // outline starts at 17 and runs towards y.
        path.moveTo({x, y + h - s});
        path.lineTo({x, cy});
        path.appendArc({x + r, cy}, r, 180, 270, false);
        path.lineTo({x + w - r, y});
        path.appendArc({x + w - r, cy}, r, 270, 360, false);
        path.lineTo({x + w, y + h - e});
    }
}

BezierPath bezierPathWithOpenRoundRectCurve(const Rect& rect, double radius, double yStartOffset, double yEndOffset,
                                            bool flipped)
{
    BezierPath path;
    appendOpenRoundRectCurve(path, rect, radius, yStartOffset, yEndOffset, flipped);
    return path;
}

BezierPath bezierPathWithOpenRoundRectReversedCurve(const Rect& rect, double radius, double yStartOffset,
                                                    double yEndOffset)
{
    return bezierPathWithOpenRoundRectCurve(rect, radius, yStartOffset, yEndOffset, true);
}

BezierPath bezierPathWithPlasticEffectRoundRect(const Rect& rect, double radius, double yStartOffset,
                                                double yEndOffset, bool flipped)
{
    BezierPath path;
    appendOpenRoundRectCurve(path, rect, radius, yStartOffset, yEndOffset, flipped);
    const double w = rect.size.width;
    // Height difference from the outline's end back to its start, which the closing curve must
    // cover exactly to meet it. Flipped offsets count the other way, so the sign changes: with a
    // start offset of 2 and an end offset of 5, d is -3 unflipped and 3 flipped.
    const double d = flipped ? yEndOffset - yStartOffset : yStartOffset - yEndOffset;
    // Leaves the end horizontally and sweeps back to the start.
    path.relativeCurveTo({-w, d}, {0, 0}, {-w, 0});
    return path;
}

BezierPath bezierPathWithRoundedRect(const Rect& rect, double topLeft, double topRight, double bottomLeft,
                                     double bottomRight)
{
    std::array<double, 4> radii = {std::max(topLeft, 0.0), std::max(topRight, 0.0), std::max(bottomLeft, 0.0),
                                   std::max(bottomRight, 0.0)};
    const double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
    const double shorter = std::min(std::fabs(rect.width()), std::fabs(rect.height()));
    // The largest sum of two radii sharing a side: top, bottom, left, right. In a 40 by 10
    // rectangle with four radii of 8 the sum is 16 against a shorter side of 10, so all radii are
    // scaled by 0.625 to 5.
    const double widestPair = std::max({radii[0] + radii[1], radii[2] + radii[3], radii[0] + radii[2],
                                        radii[1] + radii[3]});
    if (widestPair > shorter && widestPair > 0.0) {
        for (double& r : radii) r *= shorter / widestPair;
    }
    // The names must follow the order in which the array was filled: top left, top right, bottom
    // left, bottom right.
    const auto [tl, tr, bl, br] = radii;
    BezierPath path;
    // The outline starts after the bottom-left corner and runs along the bottom, up the right side
    // and back over the top. A corner of radius 0 needs no arc, because the two lines already meet
    // in it.
    path.moveTo({x0 + bl, y0});
    path.lineTo({x1 - br, y0});
    if (br > 0) path.appendArc({x1 - br, y0 + br}, br, 270, 360);
    path.lineTo({x1, y1 - tr});
    if (tr > 0) path.appendArc({x1 - tr, y1 - tr}, tr, 0, 90);
    path.lineTo({x0 + tl, y1});
    if (tl > 0) path.appendArc({x0 + tl, y1 - tl}, tl, 90, 180);
    path.lineTo({x0, y0 + bl});
    if (bl > 0) path.appendArc({x0 + bl, y0 + bl}, bl, 180, 270);
    path.closePath();
    return path;
}

BezierPath bezierPathWithFivePointStarCenteredAt(Point center, double R, double k, bool alignY)
{
    if (alignY) {
        // t is the height of the two upper side points, and the centre moves so that t ends on a
        // half unit. Both 10.3 (rounded to 10, moved by 0.2) and 10.7 (rounded to 11, moved by
        // -0.2) end at 10.5; a whole 10 also goes to 10.5.
        const double t = center.y + kPentagonSideY * R;
        const double n = std::round(t);
        center.y += t < n ? n - 0.5 - t : n + 0.5 - t;
    }
    const Point outer[5] = {
        BRPointAdd(center, {0, R}),
        BRPointAdd(center, {kPentagonSide * R, kPentagonSideY * R}),
        BRPointAdd(center, {kPentagonLow * R, -kPentagonLowY * R}),
        BRPointAdd(center, {-kPentagonLow * R, -kPentagonLowY * R}),
        BRPointAdd(center, {-kPentagonSide * R, kPentagonSideY * R}),
    };
    BezierPath path;
    path.moveTo(outer[0]);
    if (k >= 0.0 && k < 1.0) {
        const double kr = k * R;
        // The inner points use the outer offsets with y negated, which places each inner[i] midway
        // in angle between outer[i] and the next outer point. The loop below relies on this order
        // to alternate them.
        const Point inner[5] = {
            BRPointAdd(center, {kPentagonLow * kr, kPentagonLowY * kr}),
            BRPointAdd(center, {kPentagonSide * kr, -kPentagonSideY * kr}),
            BRPointAdd(center, {0, -kr}),
            BRPointAdd(center, {-kPentagonSide * kr, -kPentagonSideY * kr}),
            BRPointAdd(center, {-kPentagonLow * kr, kPentagonLowY * kr}),
        };
        for (int i = 0; i < 5; ++i) {
            // outer[0] is already the path's starting point, so the first round adds only its
            // inner point.
            if (i > 0) path.lineTo(outer[i]);
            path.lineTo(inner[i]);
        }
    } else {
        for (int i = 1; i < 5; ++i) path.lineTo(outer[i]);
    }
    path.closePath();
    return path;
}

BezierPath bezierPathWithFivePointStarCenteredAt(Point center, double radius)
{
    return bezierPathWithFivePointStarCenteredAt(center, radius, kPentagramInnerRatio, true);
}

BezierPath bezierPathWithPentagonCenteredAt(Point center, double radius)
{
    // A ratio of 1 fails the k < 1 test, which selects the branch that joins the outer points
    // directly.
    return bezierPathWithFivePointStarCenteredAt(center, radius, 1.0, false);
}

BezierPath bezierPathWithArrowStartPoint(Point start, Point end)
{
    const double dx = end.x - start.x, dy = end.y - start.y;
    BezierPath path;
    path.moveTo(end);
    // Swapping dx and dy with one sign changed gives the direction across the arrow. From (0, 0)
    // to (8, 0) the barbs are at (0, 2) and (0, -2) and the notch at (1, 0). Everything scales
    // with the length, so equal points collapse the arrow into one spot.
    path.lineTo({start.x - dy / 4.0, start.y + dx / 4.0});
    path.lineTo({start.x + dx / 8.0, start.y + dy / 8.0});
    path.lineTo({start.x + dy / 4.0, start.y - dx / 4.0});
    path.lineTo(end);
    return path;
}

std::optional<BezierPath> CGPath_BRFramework(const BezierPath& path)
{
    if (path.isEmpty()) return std::nullopt;
    BezierPath copy = path;
    // Set by a line or curve and cleared by a close, so a path that already ends in a close does
    // not get a second one. The closing is done on the copy; the caller's path stays as it was.
    bool drawnSinceClose = false;
    for (const BezierPath::Element& e : path.elements()) {
        if (e.type == BezierPath::ElementType::ClosePath) drawnSinceClose = false;
        else if (e.type != BezierPath::ElementType::MoveTo) drawnSinceClose = true;
    }
    if (drawnSinceClose) copy.closePath();
    return copy;
}
