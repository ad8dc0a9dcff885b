/*
 * Draws two square markers that follow a track point: a gate across the track and a lens. Both
 * take their frame's origin from the rounded map point, and since the layer's anchor is its
 * middle, a change of size leaves that point in place. Setting a coordinate on the selection
 * marker requests an update, while the hover marker just stores it. Without a coordinate, neither
 * moves its frame nor draws.
 */
#include "BRFramework/map/BRMapSelectionMarker.h"

#include "BRFramework/map/BRMapCoordinateMarker.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"

#include <cmath>

using namespace platform;

// ---- BRMapSelectionMarker ----------------------------------------------------------------------

BRMapSelectionMarker::BRMapSelectionMarker(std::shared_ptr<const BRMarkerPreferences> preferences, Layer* parentLayer)
    : BRMarker(std::move(preferences), parentLayer, kZPosition)
{
    setLayerAnchorPoint({0.5, 0.5});
    // The drawing is laid out from the size of its rectangle, so new bounds need a fresh drawing,
    // not a stretched one.
    layer()->setNeedsDisplayOnBoundsChange(true);
    layer()->setHidden(true);
}

void BRMapSelectionMarker::setCoordinate(BRMapCoordinatePtr coordinate)
{
    m_coordinate = std::move(coordinate);
    setNeedsUpdate();
}

void BRMapSelectionMarker::setPreviousCoordinate(BRMapCoordinatePtr coordinate)
{
    m_previousCoordinate = std::move(coordinate);
    setNeedsUpdate();
}

// Sets bounds and frame together and keeps the frame's origin, so going from 30 to 40 points adds
// 5 on each side of the track point. The sides must match those of sizeOfContent, or the next
// layout would undo the change.
void BRMapSelectionMarker::setHighlit(bool highlit)
{
    if (highlit == m_highlit) return;
    m_highlit = highlit;
    const double side = highlit ? kHighlitSide : kSide;
    QuietTransaction quiet;
    layer()->setBounds(Rect(0, 0, side, side));
    setLayerFrame(Rect(layerFrame().origin, Size(side, side)));
}

std::optional<Color> BRMapSelectionMarker::magnifyingGlassFillColor() const
{
    if (m_highlit) return Color::calibratedWhite(0.8, 1.0);
    const std::optional<Color> fill = BRMarker::magnifyingGlassFillColor();
    // A missing base colour stays missing instead of becoming a translucent one.
    return fill ? std::optional<Color>(fill->withAlphaComponent(0.85)) : std::nullopt;
}

Size BRMapSelectionMarker::sizeOfContent()
{
    const double side = m_highlit ? kHighlitSide : kSide;
    return {side, side};
}

void BRMapSelectionMarker::positionLayerFrameWithContentSize(Size size)
{
    if (m_coordinate) setLayerFrame(Rect(BRMapRoundedPoint(m_coordinate->mapPoint()), size));
}

// Works from the width alone, so it relies on a square rectangle that starts at the origin, as
// setHighlit gives the layer.
void BRMapSelectionMarker::drawInRect(GraphicsContext& context, const Rect& rect)
{
    if (!m_coordinate) return;
    const double w = rect.width(), m = margin();
    const Point centre{w / 2, w / 2};
    const Point p = m_coordinate->mapPoint();
    const Point q = m_previousCoordinate ? m_previousCoordinate->mapPoint() : p;
    // The direction in the marker's space; across it, the gate.
    double dx = centre.x - (q.x + centre.x - p.x), dy = centre.y - (q.y + centre.y - p.y);
    double length = std::hypot(dx, dy);
    // Without a previous coordinate, or with both on the same map point, there is no direction to
    // divide by; the track is then taken to run along x, which sets the gate upright.
    if (length == 0) {
        dx = 1;
        dy = 0;
        length = 1;
    }
    // The unit direction turned by a quarter: a track along x gives (0, 1).
    const Point across{-dy / length, dx / length};
    // Half the side less the margin. At 30 points and a margin of 2 this is 13: the dots of radius
    // 4 sit 9 from the centre and end at the margin, and the bar reaches 5, where the dots begin.
    const double e = (w - 2 * m) / 2;
    for (double side : {-1.0, 1.0}) {
        const Point dot{centre.x + across.x * side * (e - 4), centre.y + across.y * side * (e - 4)};
        const BezierPath disc = BezierPath::oval(Rect(dot.x - 4, dot.y - 4, 8, 8));
        drawMarkerWithStrokePath(context, &disc, disc, true, 4, 0);
    }
    BezierPath bar = BezierPath::line({centre.x - across.x * (e - 8), centre.y - across.y * (e - 8)},
                                      {centre.x + across.x * (e - 8), centre.y + across.y * (e - 8)});
    bar.setLineWidth(2);
    context.setStrokeColor(magnifyingGlassRimColor().value_or(Color::calibratedWhite(0.3)));
    context.stroke(bar);
}

// ---- BRMapHoverMarker --------------------------------------------------------------------------

BRMapHoverMarker::BRMapHoverMarker(std::shared_ptr<const BRMarkerPreferences> preferences, Layer* parentLayer)
    : BRMarker(std::move(preferences), parentLayer, kZPosition)
{
    setType(BRMarkerTypeAttention);
    setLayerAnchorPoint({0.5, 0.5});
    layer()->setNeedsDisplayOnBoundsChange(true);
}

// Like setHighlit, resizes around the unchanged origin without waiting for a layout; m_editMode is
// set first because sizeOfContent reads it.
void BRMapHoverMarker::setEditMode(bool editMode)
{
    if (editMode == m_editMode) return;
    m_editMode = editMode;
    const Size size = sizeOfContent();
    QuietTransaction quiet;
    layer()->setBounds(Rect({0, 0}, size));
    setLayerFrame(Rect(layerFrame().origin, size));
}

Size BRMapHoverMarker::sizeOfContent()
{
    const double side = m_editMode ? kEditSide : kSide;
    return {side, side};
}

void BRMapHoverMarker::positionLayerFrameWithContentSize(Size size)
{
    if (m_coordinate) setLayerFrame(Rect(BRMapRoundedPoint(m_coordinate->mapPoint()), size));
}

void BRMapHoverMarker::drawInRect(GraphicsContext& context, const Rect& rect)
{
    if (!m_coordinate) return;
    const std::optional<Color>& colour = m_coordinate->decorationColor();
    drawMagnifyingLensInRect(context, rect.insetBy(margin(), margin()),
                             colour ? std::optional<Color>(colour->withAlphaComponent(0.6)) : std::nullopt);
}
