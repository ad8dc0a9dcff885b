/*
 * Places a bubble window beside an anchor area, traces its outline with a tab or tip reaching to
 * the anchor, and plans the steps that reveal it. An edge names the side of the anchor on which
 * the bubble lies, so MinY puts the body at smaller y than the anchor. The placement starts in
 * target(), which may settle on another edge than the preferred one; the other edge-dependent
 * calls need the edge it returns, or content, outline and animation disagree with the frame. The
 * sizes, the content origin and the fit test share the same margin and gap constants and must
 * change together.
 */
#include "BRFramework/controls/BRShapeWindowGeometry.h"

#include <algorithm>
#include <cmath>

using platform::AffineTransform;
using platform::BezierPath;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr double kShapeMargin = 10.0;      // content inset from the bubble's sides
constexpr double kShapeAnchorGap = 2.0;    // between the anchor area and the body
constexpr double kShapeTipAlong = 28.0;    // tip anchor area, along the edge
constexpr double kShapeTipAcross = 18.0;   // and across it
constexpr double kShapeTipMinAlong = 84.0; // a tip bubble's smallest size along the edge
constexpr double kShapeTipMinAcross = 54.0;
constexpr double kShapeMaxBodyRadius = 7.0;
constexpr double kShapeTabRadius = 3.0;
constexpr double kShapeApexRadius = 3.0;
constexpr double kShapePlainRadius = 10.0;
constexpr double kShapeRevealRate = 4500.0; // points of diagonal per second


// The bubble traced in a frame of its own: x runs along the anchor edge, y across it towards the
// anchor. The body spans [x0, x1] × [y0, yTop]; the tab or tip stands on yTop between `left` and
// `right` and reaches `outer`.
struct LocalBubble {
    double x0, x1, y0, yTop;
    double left, right, outer;
    double apexX;      // tip only
    double k;          // body corner and fillet radius
    double rc;         // tab corner radius
    bool tip;
    bool slideCorners; // the top corners keep k away from the tab or tip sides
    double halfAngle;  // tip only
};

// Traces counterclockwise in the local frame: from the tab or tip down its left side, round the
// body, and back up the right side. The straight sides between the arcs of the body have no
// lineTo; they come from appendArc joining its start to the current point.
BezierPath traceLocal(const LocalBubble& b)
{
    BezierPath p;
    const double k = b.k;
    // With a tab near the body's end, the plain corner would overlap the fillet that ends at left
    // - k. With x0 = 0, k = 7 and left = 10, the centre moves from 7 to 3, so the corner starts
    // exactly where the fillet stops.
    const double cxL = b.slideCorners ? std::min(b.x0 + k, b.left - k) : b.x0 + k;
    const double cxR = b.slideCorners ? std::max(b.x1 - k, b.right + k) : b.x1 - k;
    const auto body = [&] {
        p.appendArc({cxL, b.yTop - k}, k, 90, 180);
        p.appendArc({b.x0 + k, b.y0 + k}, k, 180, 270);
        p.appendArc({b.x1 - k, b.y0 + k}, k, 270, 360);
        p.appendArc({cxR, b.yTop - k}, k, 0, 90);
    };
    if (b.tip) {
        const double r = kShapeApexRadius;
        const double c = std::cos(b.halfAngle), t = std::tan(b.halfAngle);
        // A circle of radius r touching both sides of the tip has its centre r / sin(halfAngle)
        // from the sharp apex and touches the sides r / tan(halfAngle) along them. For a tip 28
        // wide and 18 high the half angle is about 37.9°, the centre lies 4.89 below `outer` and
        // the tangent points 2.37 to each side and 3.04 below. The rounded end thus stops about
        // 1.9 short of `outer`.
        const Point centre{b.apexX, b.outer - r / std::sin(b.halfAngle)};
        const Point leftTangent{b.apexX - r * c, b.outer - r * c / t};
        const Point rightTangent{b.apexX + r * c, b.outer - r * c / t};
        p.moveTo(leftTangent);
        p.lineTo({b.left, b.yTop});
        body();
        p.lineTo({b.right, b.yTop});
        p.lineTo(rightTangent);
        const auto angle = [&](Point q) { return std::atan2(q.y - centre.y, q.x - centre.x) * 180.0 / M_PI; };
        p.appendArc(centre, r, angle(rightTangent), angle(leftTangent));
    } else {
        p.moveTo({b.left + b.rc, b.outer});
        p.appendArc({b.left + b.rc, b.outer - b.rc}, b.rc, 90, 180);
        p.lineTo({b.left, b.yTop + k});
        // The fillet is concave, so it runs against the direction of the other arcs; without the
        // last argument it would go the long way round, through 270 degrees.
        p.appendArc({b.left - k, b.yTop + k}, k, 0, 270, true);
        body();
        p.appendArc({b.right + k, b.yTop + k}, k, 270, 180, true);
        p.lineTo({b.right, b.outer - b.rc});
        p.appendArc({b.right - b.rc, b.outer - b.rc}, b.rc, 0, 90);
    }
    p.closePath();
    return p;
}

} // namespace

// Relies on the four edges having the values 0 to 3 with opposite edges two apart.
BRRectEdge BROppositeEdge(BRRectEdge edge)
{
    return static_cast<BRRectEdge>((static_cast<int>(edge) + 2) % 4);
}

bool BRIsHorizontalEdge(BRRectEdge edge)
{
    return edge == BRRectEdge::MinY || edge == BRRectEdge::MaxY;
}

// In radians, from half the anchor's extent along the edge over its extent across. An anchor with
// neither extent gives NaN, so callers need a non-empty one.
double BRShapeTipHalfAngle(const Size& anchor, BRRectEdge edge)
{
    return BRIsHorizontalEdge(edge) ? std::atan(anchor.width * 0.5 / anchor.height)
                                    : std::atan(anchor.height * 0.5 / anchor.width);
}

BezierPath BRShapeBubblePath(const Rect& bounds, const Rect& anchor, BRRectEdge edge, const BRShapeBubbleStyle& style)
{
    double u = bounds.minX(), v = bounds.minY(), w = bounds.width(), h = bounds.height();
    // Written as negated comparisons so that a NaN size also yields an empty path.
    if (!(w > 0.0) || !(h > 0.0)) return {};
    // An empty anchor leaves nothing to point at; returning here also keeps zero extents out of
    // the tip angle's division.
    if (anchor.isEmpty()) return BezierPath::roundedRect(bounds, kShapePlainRadius, kShapePlainRadius);

    const double ax = anchor.minX(), aw = anchor.width(), ah = anchor.height();
    const bool tip = style.anchorMode == BRShapeAnchorMode::Tip;
    // Half the anchor's height, at most 7: a height of 9 gives 4, a height of 20 gives 7.
    const double k = std::min(std::trunc(ah * 0.5), kShapeMaxBodyRadius);
    double rc = style.roundAnchorRadius > 0.0 ? style.roundAnchorRadius : kShapeTabRadius;
    // Overrides a radius set in the style. On horizontal edges the fillet and this corner still
    // fit one above the other: together they take at most ah + 1 of the tab's ah + 2 points. For
    // ah = 20 that is 7 + 11 of 22.
    if (style.drawsRoundAnchorBorder) rc = std::trunc(ah * 0.5) + 1.0;
    const double s = tip ? 0.0 : 2.0;

    if (tip) {
        // Widened so the tip has a body to stand on; the side facing the anchor stays.
        if (BRIsHorizontalEdge(edge)) {
            // The difference is negative, so the origin moves back by half the growth and the
            // middle stays: w = 60 moves u by -12.
            if (w < kShapeTipMinAlong) { u += std::trunc((w - kShapeTipMinAlong) * 0.5); w = kShapeTipMinAlong; }
            if (h < kShapeTipMinAcross) {
                // The anchor is at the top here, so the growth goes downwards: v = 0 and h = 40
                // become v = -14 and h = 54, with the top still at 40.
                if (edge == BRRectEdge::MinY) v = v + h - kShapeTipMinAcross;
                h = kShapeTipMinAcross;
            }
        } else {
            if (h < kShapeTipMinAlong) { v += std::trunc((h - kShapeTipMinAlong) * 0.5); h = kShapeTipMinAlong; }
            if (w < kShapeTipMinAcross) {
                if (edge == BRRectEdge::MinX) u = u + w - kShapeTipMinAcross;
                w = kShapeTipMinAcross;
            }
        }
    }

    LocalBubble b{};
    b.k = k;
    b.rc = rc;
    b.tip = tip;
    b.halfAngle = BRShapeTipHalfAngle(anchor.size, edge);
    b.slideCorners = BRIsHorizontalEdge(edge);
    // Along-edge extent of the tab or tip, and the local → window mapping.
    AffineTransform toWindow;
    double along0, alongLen, margin;
    switch (edge) {
    case BRRectEdge::MinY: // local = window
        // The tab's height is taken off the top of the bounds; the anchor's own y is not read, so
        // the anchor is expected to end at the top of the bounds.
        b.x0 = u; b.x1 = u + w; b.y0 = v; b.yTop = v + h - ah - s; b.outer = v + h;
        along0 = ax; alongLen = aw; margin = 4.0;
        break;
    case BRRectEdge::MaxY: // local y = −window y
        b.x0 = u; b.x1 = u + w; b.y0 = -(v + h); b.yTop = -(anchor.minY() + ah + s); b.outer = -anchor.minY();
        along0 = ax; alongLen = aw; margin = 4.0;
        toWindow = {1, 0, 0, -1, 0, 0};
        break;
    case BRRectEdge::MinX: // local x = window y, local y = window x
        b.x0 = v; b.x1 = v + h; b.y0 = u; b.yTop = ax + s; b.outer = ax + aw;
        along0 = anchor.minY(); alongLen = ah; margin = 2.0;
        toWindow = {0, 1, 1, 0, 0, 0};
        break;
    case BRRectEdge::MaxX: // local x = window y, local y = −window x; the anchor taken 1 pt higher
    default:
        b.x0 = v; b.x1 = v + h; b.y0 = -(u + w); b.yTop = -(ax + aw + s); b.outer = -ax;
        along0 = anchor.minY() + 1.0; alongLen = ah; margin = 2.0;
        toWindow = {0, 1, -1, 0, 0, 0};
        break;
    }
    if (tip) {
        b.left = along0;
        b.right = along0 + alongLen;
        b.apexX = along0 + std::trunc(alongLen * 0.5);
    } else {
        // A tab is wider than its anchor by the margin on both sides: an anchor from 80 to 140 on
        // a horizontal edge gives a tab from 76 to 144. A tip uses the anchor's extent as it is.
        b.left = along0 - margin;
        b.right = along0 + alongLen + margin;
    }
    BezierPath path = traceLocal(b);
    // The mappings for MaxY and MinX are reflections and reverse the path's direction; the one for
    // MaxX is a rotation and keeps it.
    if (!toWindow.isIdentity()) path.transform(toWindow);
    return path;
}

// A tab covers the whole anchor; a tip takes at most 28 along the edge and 18 across it. A 60 × 20
// anchor gives 28 × 18 on a horizontal edge and 18 × 20 on a vertical one.
Size BRShapeWindowPlacement::windowAnchorSize(BRRectEdge edge) const
{
    const Size f = anchorFrame.size;
    if (anchorMode == BRShapeAnchorMode::Tab) return f;
    return BRIsHorizontalEdge(edge) ? Size{std::min(f.width, kShapeTipAlong), std::min(f.height, kShapeTipAcross)}
                                    : Size{std::min(f.width, kShapeTipAcross), std::min(f.height, kShapeTipAlong)};
}

// Gives the part of the anchor that the tab or tip covers, in the coordinates of anchorFrame. A
// tip is centred along the edge and, for MaxX and MaxY, moved to the far side, but never starts
// before the anchor's middle. For an anchor {300, 500, 60, 20} and MaxY, x is 300 + 16 = 316, and
// y would be 502 but is raised to 510.
Rect BRShapeWindowPlacement::anchorFrameOnEdge(BRRectEdge edge) const
{
    const Rect f = anchorFrame;
    if (anchorMode == BRShapeAnchorMode::Tab) return f;
    const Size a = windowAnchorSize(edge);
    double x = f.minX(), y = f.minY();
    if (BRIsHorizontalEdge(edge)) x += std::trunc((f.width() - a.width) * 0.5);
    else y += std::trunc((f.height() - a.height) * 0.5);
    if (edge == BRRectEdge::MaxX) {
        x = x + f.width() - a.width;
        if (x < f.midX()) x = f.midX();
    } else if (edge == BRRectEdge::MaxY) {
        y = y + f.height() - a.height;
        if (y < f.midY()) y = f.midY();
    }
    return {std::round(x), std::round(y), a.width, a.height};
}

// The anchor's area and gap are part of the window, as the tab or tip is drawn inside it. Content
// of 200 × 100 with a 60 × 20 tab needs 220 × 142 on a horizontal edge and 282 × 120 on a vertical
// one.
Size BRShapeWindowPlacement::windowContentSizeForEdge(BRRectEdge edge) const
{
    const Size c = contentSize, a = windowAnchorSize(edge);
    const double margins = 2.0 * kShapeMargin;
    if (BRIsHorizontalEdge(edge)) return {std::max(c.width, a.width) + margins, c.height + a.height + kShapeAnchorGap + margins};
    return {c.width + a.width + kShapeAnchorGap + margins, std::max(c.height, a.height) + margins};
}

// Tests only the side on which the bubble extends from the anchor; overrun along the edge is left
// to applyFrameShift. edgeOut holds the last edge tried, even when the result is empty.
std::optional<Rect> BRShapeWindowPlacement::fitWindowFrame(BRRectEdge edge, const Rect& b, bool canSwitchEdge,
                                                           bool force, BRRectEdge& edgeOut) const
{
    edgeOut = edge;
    const Size size = windowContentSizeForEdge(edge);
    const Rect a = anchorFrameOnEdge(edge);
    double x = std::floor(a.minX()), y = std::floor(a.minY());
    // The window's top ends up the gap above the anchor's: with a height of 142 and an anchor from
    // 500 to 520, y is 380 and the top 522.
    if (edge == BRRectEdge::MinY) y -= size.height - a.height() - kShapeAnchorGap;
    if (edge == BRRectEdge::MinX) x -= size.width - a.width() - kShapeAnchorGap;
    if (!force) {
        bool fits = true;
        switch (edge) {
        case BRRectEdge::MinX: fits = !(x < b.minX()); break;
        case BRRectEdge::MinY: fits = !(y < b.minY()); break;
        case BRRectEdge::MaxX: fits = !(x + size.width > b.maxX()); break;
        case BRRectEdge::MaxY: fits = !(y + size.height > b.maxY()); break;
        }
        if (!fits) {
            // Passing false for canSwitchEdge limits this to one switch; otherwise two edges that
            // both fail would call each other without end.
            if (canSwitchEdge) return fitWindowFrame(BROppositeEdge(edge), b, false, false, edgeOut);
            return std::nullopt;
        }
    }
    return Rect{x, y, size.width, size.height};
}

// How far the anchor lies from the frame's origin along the edge; target() moves the frame back by
// it. A tab 20 high on a horizontal edge starts 22 points from the bubble's left end. On a
// vertical edge, a 120 high frame gives 80, leaving one anchor height above the tab.
Size BRShapeWindowPlacement::anchorBorderOffset(const Rect& frame, BRRectEdge edge) const
{
    const Rect a = anchorFrameOnEdge(edge);
    const bool tip = anchorMode == BRShapeAnchorMode::Tip;
    if (BRIsHorizontalEdge(edge)) {
        const double dx = (centerTip && tip) ? std::trunc((frame.width() - a.height()) * 0.5) : a.height() + kShapeAnchorGap;
        return {dx, 0.0};
    }
    const double dy = tip ? std::trunc((frame.height() - a.height()) * 0.5) : frame.height() - 2.0 * a.height();
    return {0.0, dy};
}

Rect BRShapeWindowPlacement::applyFrameShift(const Rect& frame, const Size& offset, BRRectEdge edge) const
{
    const Rect a = anchorFrameOnEdge(edge);
    const Rect& bound = boundary;
    Rect t = frame;
    if (BRIsHorizontalEdge(edge)) {
        // The tip keeps an anchor's height from the bubble's end; where that leaves the bubble cut
        // by the window's edge, it may come as close as the body's corner radius instead.
        const double room = std::max(t.width() - a.width() - offset.width - a.height(), 0.0);
        const double closer = std::max(a.height() - kShapeMaxBodyRadius, 0.0);
        const double overRight = t.maxX() - bound.maxX();
        // Overrun on the right is handled first and excludes the left case. The shift stops at the
        // boundary's left side, so a bubble wider than the boundary stays cut on the right. With
        // width 220, a 60 × 20 anchor and offset 22, room is 118 and closer 13; an overrun of 48
        // is then removed in full.
        if (overRight > 0.0) {
            if (t.minX() > bound.minX()) t.origin.x -= std::min({overRight, room + closer, t.minX() - bound.minX()});
        } else if (bound.minX() - t.minX() > 0.0) {
            t.origin.x += std::min(bound.minX() - t.minX(), room + closer);
        }
    } else {
        const double underBottom = bound.minY() - t.minY();
        const double overTop = t.maxY() - bound.maxY();
        if (underBottom > 0.0) {
            t.origin.y += std::min(underBottom, std::max(t.height() - 3.0 * a.height(), 0.0));
        } else if (overTop > 0.0 && t.minY() > bound.minY()) {
            // For a tab the middle term comes out as 0, because its offset already leaves just one
            // anchor height above it, so only tip bubbles move down. A tip 20 high in a 120 high
            // frame has offset 50 and may move by 30.
            t.origin.y -= std::min({overTop, std::max(t.height() - 2.0 * a.height() - offset.height, 0.0),
                                    t.minY() - bound.minY()});
        }
    }
    return t;
}

// Tries the preferred edge and its opposite, then the two edges of the other orientation, and at
// last forces the preferred edge.
BRShapeWindowPlacement::Target BRShapeWindowPlacement::target() const
{
    BRRectEdge edge = preferredEdge;
    std::optional<Rect> t = fitWindowFrame(preferredEdge, boundary, true, false, edge);
    if (!t) {
        // After a failure `edge` is the opposite of the preferred one, which has the same
        // orientation, so the test still picks the other pair.
        const BRRectEdge other = BRIsHorizontalEdge(edge) ? BRRectEdge::MaxX : BRRectEdge::MinY;
        t = fitWindowFrame(other, boundary, true, false, edge);
    }
    // With force set a frame is returned whatever the boundary, which makes the dereference below
    // valid.
    if (!t) t = fitWindowFrame(preferredEdge, boundary, false, true, edge);
    const Size o = anchorBorderOffset(*t, edge);
    Rect frame = t->offsetBy(-o.width, -o.height);
    return {applyFrameShift(frame, o, edge), edge};
}

// Inside the window, the anchor comes before the content only for MaxX and MaxY. An anchor 20 high
// on MaxY puts the content at y = 20 + 2 + 10 = 32.
Point BRShapeWindowPlacement::clientViewOrigin(BRRectEdge edge) const
{
    const Size a = windowAnchorSize(edge);
    switch (edge) {
    case BRRectEdge::MaxX: return {a.width + kShapeAnchorGap + kShapeMargin, kShapeMargin};
    case BRRectEdge::MaxY: return {kShapeMargin, a.height + kShapeAnchorGap + kShapeMargin};
    default: return {kShapeMargin, kShapeMargin};
    }
}

Rect BRShapeWindowPlacement::zoomStartFrame(BRRectEdge edge) const
{
    const Rect s = anchorFrameOnEdge(edge);
    switch (edge) {
    case BRRectEdge::MinX:
    case BRRectEdge::MaxX: return s.offsetBy(kShapeAnchorGap, 0.0);
    // Matches the window's top, which lies the gap above the anchor: an anchor from 500 to 520
    // starts the zoom at 502 to 522.
    case BRRectEdge::MinY: return s.offsetBy(0.0, kShapeAnchorGap);
    default: return s;
    }
}

std::vector<BRShapeRevealStep> BRShapeRevealSteps(const Rect& target, const Rect& client, BRRectEdge edge,
                                                  BRShapeAnchorMode mode)
{
    using platform::TimingFunction;
    // The duration grows with the window's diagonal: 300 × 400 gives 500 / 4500, about 0.11
    // seconds. A tip adds a first step of a fifth of that.
    const double d = std::hypot(target.width(), target.height()) / kShapeRevealRate;
    if (mode == BRShapeAnchorMode::Tab) return {{target, client, d, TimingFunction(0.2, 0.8, 0.5, 0.95)}};

    Rect t1 = target, e1 = client;
    switch (edge) {
    case BRRectEdge::MinX:
        // The first tip step shows just the strip from the content to the anchor side, with the
        // content shrunk to nothing across the edge. For MinX and MinY the origin moves as well,
        // so the side at the anchor stays still while the second step opens the body; for MaxX and
        // MaxY that side is the origin already. A MinY window 140 high with content from 10 to 110
        // starts as its top 30 points.
        t1.size.width = target.width() - client.width() - client.minX();
        t1.origin.x = target.maxX() - t1.width();
        e1.size.width = 0.0;
        break;
    case BRRectEdge::MinY:
        t1.size.height = target.height() - client.height() - client.minY();
        t1.origin.y = target.maxY() - t1.height();
        e1.size.height = 0.0;
        break;
    case BRRectEdge::MaxX:
        t1.size.width = client.minX();
        e1.size.width = 0.0;
        break;
    case BRRectEdge::MaxY:
        t1.size.height = client.minY();
        e1.size.height = 0.0;
        break;
    }
    return {{t1, e1, d / 5.0, TimingFunction::named(TimingFunction::Name::EaseIn)},
            {target, client, d, TimingFunction::named(TimingFunction::Name::EaseOut)}};
}
