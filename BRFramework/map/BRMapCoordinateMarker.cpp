/*
 * Places and draws markers tied to a track coordinate, working from the map point stored in that
 * coordinate. Positioning and drawing both read the point, so the owner must set it before it asks
 * for a move or a redraw. Hiding for the pointer takes two forms: the base hides its layer
 * outright, while the direction marker steps aside and fades. Both record the state in the same
 * flag, which show clears. A marker without a coordinate keeps its frame where it is.
 */
#include "BRFramework/map/BRMapCoordinateMarker.h"

#include "platform/graphics/GraphicsContext.h"

#include <cmath>

using namespace platform;

Point BRMapRoundedPoint(Point p) { return {std::round(p.x), std::round(p.y)}; }

// ---- BRMapCoordinateMarker ---------------------------------------------------------------------

BRMapCoordinateMarker::BRMapCoordinateMarker(BRMapCoordinatePtr coordinate,
                                             std::shared_ptr<const BRMarkerPreferences> preferences,
                                             Layer* parentLayer, double zPosition)
    : BRMarker(std::move(preferences), parentLayer, zPosition), m_coordinate(std::move(coordinate))
{
}

// Subclasses that override this must also override show, because show undoes exactly the layer
// changes made here.
void BRMapCoordinateMarker::hideTemporarily()
{
    layer()->setHidden(true);
    m_temporarilyHidden = true;
}

void BRMapCoordinateMarker::show()
{
    m_temporarilyHidden = false;
    layer()->setHidden(false);
}

// ---- BRMapDirectionMarker ----------------------------------------------------------------------

BRMapDirectionMarker::BRMapDirectionMarker(BRMapCoordinatePtr coordinate, BRMapCoordinatePtr previousCoordinate,
                                           std::shared_ptr<const BRMarkerPreferences> preferences, Layer* parentLayer)
    : BRMapDirectionMarker(std::move(coordinate), std::move(previousCoordinate), std::move(preferences), parentLayer,
                           kSide)
{
}

BRMapDirectionMarker::BRMapDirectionMarker(BRMapCoordinatePtr coordinate, BRMapCoordinatePtr previousCoordinate,
                                           std::shared_ptr<const BRMarkerPreferences> preferences, Layer* parentLayer,
                                           double side)
    : BRMapCoordinateMarker(std::move(coordinate), std::move(preferences), parentLayer, kZPosition)
    , m_previousCoordinate(std::move(previousCoordinate))
    , m_side(side)
{
    setLayerAnchorPoint({0.5, 0.5});
}

// Compares projected points, so two different coordinates that land on the same map point give a
// dot. A true result also guarantees that both pointers are set, which drawInRect relies on before
// it dereferences them.
bool BRMapDirectionMarker::showsDirection() const
{
    return coordinate() && m_previousCoordinate && !(m_previousCoordinate->mapPoint() == coordinate()->mapPoint());
}

// The rectangle's origin is the map point itself, not a corner: the anchor of 0.5, 0.5 set in the
// constructor centres the layer there. hideTemporarily and show move the layer by the same point.
void BRMapDirectionMarker::positionLayerFrameWithContentSize(Size size)
{
    if (!coordinate()) return;
    setLayerFrame(Rect(BRMapRoundedPoint(coordinate()->mapPoint()), size));
}

void BRMapDirectionMarker::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const double w = rect.width();
    const Point centre{w / 2, w / 2};
    const BadgeStyle style = markerDrawStyle();
    if (!showsDirection()) {
        drawDirectionDotCenteredAt(context, centre, style.diameter, true, style.fill, style.stroke);
        return;
    }
    // The previous point in the marker's own space.
    const Point p = coordinate()->mapPoint(), q = m_previousCoordinate->mapPoint();
    // Shifts the previous point by the offset that takes this point to the centre. With p at (100,
    // 50), q at (90, 50) and the centre at (11, 11), the reference is (1, 11), so the arrow points
    // right.
    const Point reference{q.x + centre.x - p.x, q.y + centre.y - p.y};
    drawDirectionArrowCenteredAt(context, centre, reference, style.diameter, style.arrowLength, true, style.fill,
                                 style.stroke);
}

// Ignores the sideways step of hideTemporarily, since it works from the map point and not from the
// layer. Overlap tests therefore give the same answer while the marker is aside. Without a
// coordinate the square is centred on a default point.
Rect BRMapDirectionMarker::frameOnTrack() const
{
    const Point p = coordinate() ? coordinate()->mapPoint() : Point();
    return Rect(p.x - m_side / 2, p.y - m_side / 2, m_side, m_side);
}

void BRMapDirectionMarker::hideTemporarily()
{
    if (isTemporarilyHidden() || !coordinate()) return;
    const Point p = coordinate()->mapPoint();
    const Point q = m_previousCoordinate ? m_previousCoordinate->mapPoint() : p;
    const double dx = p.x - q.x, dy = p.y - q.y;
    // Equal points would divide by zero; with a length of 1 both offsets become 0 and the marker
    // only fades in place.
    const double length = (dx == 0 && dy == 0) ? 1.0 : std::hypot(dx, dy);
    // Turns the direction of travel a quarter clockwise. Going from (0, 10) to (10, 10), dx is 10
    // and dy is 0, so the marker moves by (0, -16), which is to the right of travel with y up.
    layer()->setPosition(BRMapRoundedPoint({p.x + kHiddenOffset * dy / length, p.y - kHiddenOffset * dx / length}));
    layer()->setOpacity(kHiddenOpacity);
    setTemporarilyHidden(true);
}

void BRMapDirectionMarker::show()
{
    if (coordinate()) layer()->setPosition(BRMapRoundedPoint(coordinate()->mapPoint()));
    layer()->setOpacity(1.0);
    setTemporarilyHidden(false);
}

// ---- BRMapCoordinateSelectionPointMarker -------------------------------------------------------

BRMapCoordinateSelectionPointMarker::BRMapCoordinateSelectionPointMarker(
    BRMapCoordinatePtr coordinate, std::shared_ptr<const BRMarkerPreferences> preferences, Layer* parentLayer,
    double trackThickness, Color trackSelectionColor)
    : BRMapCoordinateMarker(std::move(coordinate), std::move(preferences), parentLayer)
    , m_trackThickness(trackThickness)
    , m_colour(trackSelectionColor)
{
    setType(BRMarkerTypeAttention);
    setLayerAnchorPoint({0.5, 0.5});
    layer()->setNeedsDisplayOnBoundsChange(true);
}

Size BRMapCoordinateSelectionPointMarker::sizeOfContent()
{
    const double side = m_trackThickness + 2 * margin();
    return {side, side};
}

void BRMapCoordinateSelectionPointMarker::positionLayerFrameWithContentSize(Size size)
{
    if (coordinate()) setLayerFrame(Rect(coordinate()->mapPoint(), size));
}

// Insetting by the margin undoes what sizeOfContent added: a track 6 thick gives a rectangle of 8
// and a lens 6 across.
void BRMapCoordinateSelectionPointMarker::drawInRect(GraphicsContext& context, const Rect& rect)
{
    drawMagnifyingLensInRect(context, rect.insetBy(margin(), margin()), std::nullopt);
}
