/*
 * Draws the connection between a track point and the marker that belongs to it, as a line with a
 * small lens at each end. Size, position and drawing are each worked out afresh from the same two
 * points, the coordinate's map point and the target layer's anchor, so these must not change
 * between measuring and drawing. The target is held weakly; once it is gone both points coincide
 * and the layer shrinks to its margins.
 */
#include "BRFramework/map/BRMapMarkerSpring.h"

#include "BRFramework/map/BRMapCoordinateMarker.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Shadow.h"
#include "platform/layers/TimingFunction.h"

#include <cmath>

using namespace platform;

BRMapMarkerSpring::BRMapMarkerSpring(std::weak_ptr<BRMarker> target, BRMapCoordinatePtr targetCoordinate,
                                     std::shared_ptr<const BRMarkerPreferences> preferences, Layer* parentLayer)
    : BRMarker(std::move(preferences), parentLayer, kZPosition)
    , m_target(std::move(target))
    , m_targetCoordinate(std::move(targetCoordinate))
{
    // A new drawing (the target moved or changed its activity) cross-fades from the one before.
    BasicAnimationPtr fade = BasicAnimation::animationWithKeyPath(LayerKeys::contents);
    fade->setDuration(kContentFadeDuration);
    fade->setTimingFunction(TimingFunction::named(TimingFunction::Name::EaseInEaseOut));
    layer()->setActions({{LayerKeys::contents, fade}});
}

// A target that belongs to a group is represented by its master, so the line leads to the master's
// layer.
Point BRMapMarkerSpring::targetLayerAnchor() const
{
    const std::shared_ptr<BRMarker> target = m_target.lock();
    if (!target) return targetPoint();
    if (const std::shared_ptr<BRMarker> master = target->groupMaster()) return master->layerFrame().origin;
    return target->layerFrame().origin;
}

Point BRMapMarkerSpring::targetPoint() const { return m_targetCoordinate ? m_targetCoordinate->mapPoint() : Point(); }

// The distance per axis without its sign, plus a margin on both sides that leaves room for the
// lenses.
Size BRMapMarkerSpring::sizeOfContent()
{
    const Point t = targetPoint(), a = targetLayerAnchor();
    return {std::round(std::abs(a.x - t.x)) + 2 * kMargin, std::round(std::abs(a.y - t.y)) + 2 * kMargin};
}

void BRMapMarkerSpring::positionLayerFrameWithContentSize(Size size)
{
    const Point t = targetPoint(), a = targetLayerAnchor();
    Point origin = BRMapRoundedPoint(t);
    origin = {origin.x - kMargin, origin.y - kMargin};
    // The layer reaches from the point towards the anchor.
    if (t.x > a.x) origin.x -= size.width - 2 * kMargin;
    if (t.y > a.y) origin.y -= size.height - 2 * kMargin;
    setLayerFrame(Rect(origin, size));
}

void BRMapMarkerSpring::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const Point t = targetPoint(), a = targetLayerAnchor();
    const Rect inner = rect.insetBy(kMargin, kMargin);
    // The end at the target's point takes, per axis, the far edge when the point lies beyond the
    // anchor on that axis; the other end is the opposite corner.
    Point p0{t.x > a.x ? inner.maxX() : inner.minX(), t.y > a.y ? inner.maxY() : inner.minY()};
    Point p1{t.x > a.x ? inner.minX() : inner.maxX(), t.y > a.y ? inner.minY() : inner.maxY()};
    const std::shared_ptr<BRMarker> target = m_target.lock();
    const bool active = target && target->isActive();
    // Stays below the margin, so the lenses fit inside the layer; an active target gets lenses one
    // point larger in radius.
    const double radius = active ? kMargin - 2 : kMargin - 3;
    // Coinciding ends have no direction, and normalising would divide by zero.
    if (!(p0 == p1)) {
        const double length = std::hypot(p1.x - p0.x, p1.y - p0.y);
        const Point u{(p1.x - p0.x) / length, (p1.y - p0.y) / length};
        // Moves each lens centre inwards by its radius, so the rim of the lens, not its centre,
        // touches the actual point.
        p0 = {p0.x + u.x * radius, p0.y + u.y * radius};
        p1 = {p1.x - u.x * radius, p1.y - u.y * radius};
    }
    BezierPath line = BezierPath::line(p0, p1);
    {
        GraphicsStateSaver saver(context);
        context.setShadow(Shadow{Size(0, 0), active ? 6.0 : 3.0, Color::calibratedWhite(0.3)});
        line.setLineWidth(active ? 4.7 : 3.2);
        context.setStrokeColor(Color::calibratedWhite(1.0));
        context.stroke(line);
    }
    // Drawn over the wide white line, whose ends they cover, and under the narrower line stroked
    // last.
    for (Point end : {p0, p1})
        drawMagnifyingLensInRect(context, Rect(end.x - radius, end.y - radius, 2 * radius, 2 * radius), std::nullopt);
    if (active) {
        // Narrower than the white line beneath, which shows as an edge on both sides: (4.7 - 3.0)
        // / 2 = 0.85 when active and (3.2 - 2.0) / 2 = 0.6 otherwise.
        line.setLineWidth(3.0);
        context.setStrokeColor(Color::calibratedWhite(0.05, 0.5));
    } else {
        line.setLineWidth(2.0);
        context.setStrokeColor(magnifyingGlassRimColor().value_or(Color::calibratedWhite(0.3)));
    }
    context.stroke(line);
}
