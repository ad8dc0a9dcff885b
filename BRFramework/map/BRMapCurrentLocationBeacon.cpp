#include "BRFramework/map/BRMapCurrentLocationBeacon.h"

#include "BRFramework/map/BRMap.h"
#include "platform/graphics/GraphicsContext.h"

#include <cmath>

using namespace platform;

BRMapCurrentLocationBeacon::BRMapCurrentLocationBeacon(std::shared_ptr<const BRMarkerPreferences> preferences,
                                                       Layer* parentLayer)
    : BRMarker(std::move(preferences), parentLayer, 170.0)
{
}

void BRMapCurrentLocationBeacon::updateWithMap(const BRMap& map)
{
    if (!m_location) return;
    setAnchorOrigin(map.devicePointForCoordinate(*m_location));
    moveIntoPlaceWithAnimation(false);
}

void BRMapCurrentLocationBeacon::pulseWithColor(const Color& color)
{
    setTintColor(color);
    setLayerNeedsDisplay();
}

Size BRMapCurrentLocationBeacon::sizeOfContent()
{
    const double side = kDotDiameter + 2 * margin();
    return {side, side};
}

void BRMapCurrentLocationBeacon::positionLayerFrameWithContentSize(Size size)
{
    const Point p = anchorOrigin();
    setLayerFrame(Rect(std::round(p.x) - std::trunc(size.width / 2), std::round(p.y) - std::trunc(size.height / 2),
                       size.width, size.height));
}

void BRMapCurrentLocationBeacon::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const Rect dot = rect.insetBy(margin(), margin());
    BezierPath path = BezierPath::oval(dot);
    path.setLineWidth(2.0);
    context.setFillColor(tintColor().value_or(Color::calibratedRGB(0.2, 0.5, 1.0)));
    context.fill(path);
    context.setStrokeColor(Color::calibratedWhite(1.0));
    context.stroke(path);
}
