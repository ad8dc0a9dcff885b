/*
 * Places three kinds of marker by map point. The star and the fixed bubble let their base set the
 * frame and then shift it, while the embedded marker computes a frame beside the track and leaves
 * size and drawing to its delegate. That delegate is a bare pointer, so it must outlive the marker
 * or be reset.
 */
#include "BRFramework/map/BRMapStarMarker.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/map/BRMapCoordinateMarker.h"

#include <cmath>

using namespace platform;

// ---- BRMapStarMarker ---------------------------------------------------------------------------

BRMapStarMarker::BRMapStarMarker(BRMapCoordinatePtr coordinate, std::shared_ptr<const BRMarkerPreferences> preferences,
                                 Layer* parentLayer)
    : BRStarPointMarker(std::move(preferences), parentLayer, kZPosition), m_coordinate(std::move(coordinate))
{
}

void BRMapStarMarker::positionLayerFrameWithContentSize(Size size)
{
    // The base has to set the frame afresh first; otherwise the shift below would add up from one
    // layout to the next.
    BRStarPointMarker::positionLayerFrameWithContentSize(size);
    if (!m_coordinate) return;
    const Point p = BRMapRoundedPoint(m_coordinate->mapPoint());
    setLayerFrame(layerFrame().offsetBy(p.x, p.y));
}

// ---- BRMapFixedLocationMarker ------------------------------------------------------------------

BRMapFixedLocationMarker::BRMapFixedLocationMarker(std::shared_ptr<const BRMarkerPreferences> preferences,
                                                   Layer* parentLayer)
    : BRBubbleTextPointMarker(std::move(preferences), parentLayer, kZPosition)
{
    setTintColor(BRColors::blueColor());
}

void BRMapFixedLocationMarker::positionLayerFrameWithContentSize(Size size)
{
    BRBubbleTextPointMarker::positionLayerFrameWithContentSize(size);
    // This point is a plain value, so there is no null case; setMapPoint just stores it, and a new
    // point takes effect at the next layout.
    const Point p = BRMapRoundedPoint(m_mapPoint);
    setLayerFrame(layerFrame().offsetBy(p.x, p.y));
}

// ---- BRMapEmbeddedLayerMarker ------------------------------------------------------------------

BRMapEmbeddedLayerMarker::BRMapEmbeddedLayerMarker(BRMapCoordinatePtr coordinate, BRMapCoordinatePtr previousCoordinate,
                                                   std::shared_ptr<const BRMarkerPreferences> preferences,
                                                   Layer* parentLayer)
    : BRGlossyContentMarker(std::move(preferences), parentLayer, kZPosition)
    , m_coordinate(std::move(coordinate))
    , m_previousCoordinate(std::move(previousCoordinate))
{
    setType(BRMarkerTypeNormal);
}

Size BRMapEmbeddedLayerMarker::sizeOfContent()
{
    const Size content = m_delegate ? m_delegate->embeddedLayerMarkerNeedsContentSize(*this, m_representedObject) : Size();
    if (content.width == 0 && content.height == 0) return {};
    // The 8 and 4 are twice the inset used in drawGlossyContentInRect, so the delegate gets back
    // the size it asked for. With a margin of 2, content of 100 by 50 makes a marker of 112 by 58.
    return {content.width + 2 * margin() + 8, content.height + 2 * margin() + 4};
}

void BRMapEmbeddedLayerMarker::positionLayerFrameWithContentSize(Size size)
{
    if (!m_coordinate) return;
    const Point p = m_coordinate->mapPoint();
    const Point q = m_previousCoordinate ? m_previousCoordinate->mapPoint() : p;
    const double dx = p.x - q.x, dy = p.y - q.y;
    // With no direction both offsets are zero, so the length of 1 merely avoids a division by zero
    // and the bubble is centred on the point itself.
    const double length = (dx == 0 && dy == 0) ? 1.0 : std::hypot(dx, dy);
    // The direction turned by a quarter and stretched to kDistance: from (90, 100) to (100, 100)
    // the centre is (100, 60).
    const Point centre{p.x + kDistance * dy / length, p.y - kDistance * dx / length};
    setLayerFrame(Rect(BRMapRoundedPoint({centre.x - size.width / 2, centre.y - size.height / 2}), size));
}

void BRMapEmbeddedLayerMarker::drawGlossyContentInRect(GraphicsContext& context, const Rect& rect)
{
    if (m_delegate) m_delegate->embeddedLayerMarkerNeedsContentDrawn(*this, context, rect.insetBy(4, 2));
}
