/*
 * Both markers let their base class lay out the layer around the point (0, 0) and then shift the
 * frame to the coordinate's rounded map point. Their transforms are computed on demand from the
 * current state: the tag's from the direction between its two coordinates, the bubble's from the
 * tip position measured during layout. The bubble's transform therefore has to be set again after
 * each layout.
 */
#include "BRFramework/map/BRMapTrackAnnotationMarker.h"

#include "BRFramework/map/BRMapCoordinateMarker.h"

#include <cmath>
#include <numbers>

using namespace platform;

// ---- BRMapTrackAnnotationMarker ----------------------------------------------------------------

BRMapTrackAnnotationMarker::BRMapTrackAnnotationMarker(BRMapCoordinatePtr coordinate,
                                                       BRMapCoordinatePtr previousCoordinate,
                                                       std::shared_ptr<const BRMarkerPreferences> preferences,
                                                       Layer* parentLayer)
    : BRTagTextPointMarker(std::move(preferences), parentLayer, kZPosition)
    , m_coordinate(std::move(coordinate))
    , m_previousCoordinate(std::move(previousCoordinate))
{
    setLayerTransform(transformWithScale(kRestingScale));
}

double BRMapTrackAnnotationMarker::angle() const
{
    if (!m_coordinate || !m_previousCoordinate) return 0;
    const Point p = m_coordinate->mapPoint(), q = m_previousCoordinate->mapPoint();
    const double distance = std::hypot(p.x - q.x, p.y - q.y);
    // Two coordinates on the same map point give no direction, and the division below would fail.
    if (distance == 0) return 0;
    const double dx = m_orientationFlipped ? q.x - p.x : p.x - q.x;
    const double dy = m_orientationFlipped ? q.y - p.y : p.y - q.y;
    // Rounding could push the ratio just past 1, where asin gives NaN. asin covers only -90 to 90,
    // so directions pointing left are mirrored on the next line.
    double a = std::asin(std::clamp(dy / distance, -1.0, 1.0)) * 180 / std::numbers::pi;
    if (dx < 0) a = 180 - a;
    double result = a + 90;
    // For dx 3 and dy 4, a is 53.1 and the result 143.1, which becomes -36.9. The limits are
    // exclusive, so exactly 90 and 270 stay as they are.
    if (result > 90 && result < 270) result -= 180; // the text stays upright
    return result;
}

Transform3D BRMapTrackAnnotationMarker::transformWithScale(double scale) const
{
    // The translation comes first, so the margin is turned and scaled with the tag: a margin of 10
    // counts as 6.5 at rest.
    return Transform3D::makeTranslation(margin(), 0)
        .concat(Transform3D::makeRotation(angle() * std::numbers::pi / 180))
        .concat(Transform3D::makeScale(scale, scale));
}

void BRMapTrackAnnotationMarker::positionLayerFrameWithContentSize(Size size)
{
    BRTagTextPointMarker::positionLayerFrameWithContentSize(size);
    if (!m_coordinate) return;
    const Point p = BRMapRoundedPoint(m_coordinate->mapPoint());
    setLayerFrame(layerFrame().offsetBy(p.x, p.y));
}

// ---- BRMapPointHighlightMarker -----------------------------------------------------------------

BRMapPointHighlightMarker::BRMapPointHighlightMarker(BRMapCoordinatePtr coordinate, BRMapCoordinatePtr previousCoordinate,
                                                     std::shared_ptr<const BRMarkerPreferences> preferences,
                                                     Layer* parentLayer)
    : BRBubbleTextPointMarker(std::move(preferences), parentLayer, kZPosition)
    , m_coordinate(std::move(coordinate))
    , m_previousCoordinate(std::move(previousCoordinate))
{
    setType(BRMarkerTypeNormal);
    // With the anchor at the layer's origin, the transform works in the same coordinates as m_tip.
    setLayerAnchorPoint({0, 0});
    setLayerTransform(transformWithScale(0.65));
}

Transform3D BRMapPointHighlightMarker::transformWithScale(double scale) const
{
    // The tip is the fixed point. With the tip at (20, 10) and scale 0.65, the corner (0, 0) goes
    // to (7, 3.5) while the tip stays put.
    return Transform3D::makeTranslation(-m_tip.x, -m_tip.y)
        .concat(Transform3D::makeScale(scale, scale))
        .concat(Transform3D::makeTranslation(m_tip.x, m_tip.y));
}

void BRMapPointHighlightMarker::positionLayerFrameWithContentSize(Size size)
{
    // The tip has to be read from this frame before the map point is added; a frame starting at x
    // -20 puts the tip at 20.
    BRBubbleTextPointMarker::positionLayerFrameWithContentSize(size);
    // The base placed the tip on the point (0, 0): in the layer it lies opposite the frame's origin.
    m_tip = {-layerFrame().minX(), -layerFrame().minY()};
    if (!m_coordinate) return;
    const Point p = BRMapRoundedPoint(m_coordinate->mapPoint());
    setLayerFrame(layerFrame().offsetBy(p.x, p.y));
    // A new size can move the tip, so the transform is rebuilt for the current state.
    setLayerTransform(transformWithScale(isActive() ? 1.0 : 0.65));
}
