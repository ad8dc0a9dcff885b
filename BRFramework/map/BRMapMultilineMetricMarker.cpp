/*
 * Places a metric bubble beside its track point, scales it about the edge or corner that faces the
 * point, and lets a dragable bubble be pulled off. Placement works out the side and the anchor and
 * stores both with the frame. The transforms and the body frame read that anchor back, so they
 * hold only after a placement. Dragging moves the layer's position alone and measures from the
 * placed frame, which stays the resting place the bubble springs back to. The torn-off flag set
 * while dragging decides whether drawing goes straight to the context or through a grey image.
 */
#include "BRFramework/map/BRMapMultilineMetricMarker.h"

#include "BRFramework/BRImages.h"
#include "BRFramework/BRNumbers.h"
#include "BRFramework/map/BRMapMarkerSpring.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

constexpr double kDegrees = 180.0 / M_PI;
constexpr double kTornOffMoveDuration = 0.08;
constexpr double kOpacityDuration = 0.38;
constexpr double kSpringBackDuration = 0.1;

// Raises only exact odd whole numbers: 31 becomes 32, while 30 and 30.5 stay as they are.
double evenSide(double side)
{
    return std::fmod(side, 2.0) == 1.0 ? side + 1.0 : side;
}

// The content greyed with its transparency kept: grayscaleImage flattens onto black, which for
// premultiplied pixels is exactly the grey premultiplied by the pixel's alpha.
QImage greyedKeepingAlpha(const QImage& image)
{
    // Read below as one byte per pixel, so grayscaleImage has to return an 8-bit image with the
    // pixel dimensions of its input.
    const QImage grey = grayscaleImage(image);
    QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* source = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        const uchar* g = grey.constScanLine(y);
        QRgb* target = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(source[x]);
            // A premultiplied channel may not exceed its alpha. The cap keeps rounding differences
            // between the two conversions from producing an invalid pixel.
            const int level = std::min<int>(g[x], alpha);
            target[x] = qRgba(level, level, level, alpha);
        }
    }
    return out;
}

} // namespace

// ---- BRMapMultilineMetricMarker ----------------------------------------------------------------

BRMapMultilineMetricMarker::BRMapMultilineMetricMarker(BRMapCoordinatePtr coordinate,
                                                       BRMapCoordinatePtr previousCoordinate, BRMapExtentsPtr extents,
                                                       BRMapPreferencesPtr preferences, Layer* parentLayer,
                                                       double zPosition)
    : BRMultiLineMetricMarker(preferences, parentLayer, zPosition)
    , m_coordinate(std::move(coordinate))
    , m_previousCoordinate(std::move(previousCoordinate))
    , m_extents(std::move(extents))
    , m_mapPreferences(std::move(preferences))
{
    setType(BRMarkerTypeNormal);
}

void BRMapMultilineMetricMarker::setCoordinate(BRMapCoordinatePtr coordinate)
{
    m_coordinate = std::move(coordinate);
    setNeedsUpdate();
}

void BRMapMultilineMetricMarker::setPreviousCoordinate(BRMapCoordinatePtr coordinate)
{
    m_previousCoordinate = std::move(coordinate);
    setNeedsUpdate();
}

// Needs an owning shared pointer: during construction weak_from_this() would be empty and the
// spring would have no target. The spring holds the bubble weakly, so the two don't keep each
// other alive.
void BRMapMultilineMetricMarker::makeCompanionMarker()
{
    // The spring lives in the bubble layer's parent, beside the bubble.
    setCompanionMarker(std::make_shared<BRMapMarkerSpring>(weak_from_this(), m_coordinate, preferences(), parentLayer()));
}

void BRMapMultilineMetricMarker::placeFrameWithContentSize(Size size)
{
    if (!m_coordinate) return;
    size = {evenSide(size.width), evenSide(size.height)};
    const Point p = m_coordinate->mapPoint();
    // Without a previous point there is no direction. Both offsets below become zero and the
    // bubble is centred on the point itself.
    const Point q = m_previousCoordinate ? m_previousCoordinate->mapPoint() : p;
    const double t = distanceFromTrack() + m_extraDistanceFromTrack;
    const double dx = p.x - q.x, dy = p.y - q.y;
    double length = std::hypot(dx, dy);
    // The offsets are zero here as well, so dividing by 1 keeps the result at p instead of giving
    // NaN. The angles then come out as 90 and 0 degrees, which selects the centre anchor (0.5,
    // 0.5).
    if (length == 0) length = 1;
    // (dy, -dx) points to the right of the direction of travel (y up).
    const Point right{p.x + t * dy / length, p.y - t * dx / length};
    const Point left{p.x - t * dy / length, p.y + t * dx / length};
    // The inequality acts as an exclusive or: inverting swaps whichever side the settings chose.
    // Orientation values other than 1 count as left.
    const bool rightSide = (m_mapPreferences->trackDecorationOrientation() == 1) != m_invertTrackOrientation;
    const Point c = rightSide ? right : left;
    Point anchor{1, 0.5};
    if (t != 0) {
        // The angles describe the direction from the bubble back to the track point. Within 15
        // degrees of an axis the middle of an edge faces the point, otherwise a corner does.
        // Travelling from (100, 90) to (100, 100) with t 20 puts the right side at (120, 100); ax
        // is 180 and ay 0, so the anchor is (0, 0.5), the middle of the left edge. The clamp stops
        // a ratio rounded just past 1 from turning into NaN.
        const double ax = std::acos(std::clamp((p.x - c.x) / t, -1.0, 1.0)) * kDegrees;
        const double ay = std::asin(std::clamp((p.y - c.y) / t, -1.0, 1.0)) * kDegrees;
        anchor.x = ax > 105 ? 0 : (ax < 75 ? 1 : 0.5);
        anchor.y = ay > 15 ? 1 : (ay < -15 ? 0 : 0.5);
    }
    setLayerAnchorPoint(anchor);
    // The frame's origin holds the resting point of the anchor, not a corner of the bubble;
    // placedBodyFrame() subtracts the anchor's share of the size to find the corner.
    setLayerFrame(Rect({std::round(c.x), std::round(c.y)}, size));
}

// The frame goes first because the transforms are computed from the anchor point it sets.
void BRMapMultilineMetricMarker::positionLayerFrameWithContentSize(Size size)
{
    placeFrameWithContentSize(size);
    setLayerTransform(!supportsActivation() || isActive() ? activeTransform() : inactiveTransform());
}

// With an inset of 10, a frame of 120 by 60 has a body of 100 by 40, or 65 by 26 when inactive.
// For the anchor (0, 0.5) that body starts at the resting x and reaches 13 points above and below
// the resting y.
Rect BRMapMultilineMetricMarker::placedBodyFrame() const
{
    const Rect frame = layerFrame();
    const double scale = !supportsActivation() || isActive() ? 1.0 : kInactiveScale;
    const double inset = margin() + kBorder;
    const double width = std::max(0.0, frame.width() - 2 * inset) * scale;
    const double height = std::max(0.0, frame.height() - 2 * inset) * scale;
    const Point rest{frame.minX() + layerPositionOffset().x, frame.minY() + layerPositionOffset().y};
    const Point anchor = layerAnchorPoint();
    return Rect(rest.x - anchor.x * width, rest.y - anchor.y * height, width, height);
}

// Margin and border lie between the layer's edge and the body, and they shrink with the layer, so
// the shift is the scaled inset. With an inset of 10 and scale 0.65, an anchor x of 0 moves the
// layer 6.5 points left and an anchor x of 1 moves it 6.5 right; a centred axis doesn't move.
Transform3D BRMapMultilineMetricMarker::transformWithScale(double scale) const
{
    const auto towards = [](double anchor) { return anchor == 0 ? -1.0 : (anchor == 1 ? 1.0 : 0.0); };
    const double inset = (margin() + kBorder) * scale;
    const Point anchor = layerAnchorPoint();
    return Transform3D::makeScale(scale, scale).translated(towards(anchor.x) * inset, towards(anchor.y) * inset);
}

// ---- BRMapDragableMultilineMetricMarker --------------------------------------------------------

void BRMapDragableMultilineMetricMarker::respondToClickOrTapAtPoint(Point point) { m_dragStartPoint = point; }

void BRMapDragableMultilineMetricMarker::respondToDragToPoint(Point point)
{
    const double dx = point.x - m_dragStartPoint.x, dy = point.y - m_dragStartPoint.y;
    const double distance = std::hypot(dx, dy);
    // A zero distance has no direction, and the rubber band below divides by it.
    if (distance <= 0) return;
    const bool tornOff = distance >= kTearOffDistance;
    Point move{dx, dy};
    if (!tornOff) {
        // Only the length is damped; the bubble still moves in the direction of the pointer.
        const double offset = BRRubberBandOffset(distance, kRubberBandMaximum, kTearOffDistance);
        move = {dx / distance * offset, dy / distance * offset};
    }
    const Rect frame = layerFrame();
    const Point position{std::round(frame.minX() + layerPositionOffset().x + move.x),
                         std::round(frame.minY() + layerPositionOffset().y + move.y)};
    // While the state stays the same the bubble has to keep up with the pointer, so the position
    // is set without an implicit animation.
    if (tornOff == m_tornOff) {
        QuietTransaction quiet;
        layer()->setPosition(position);
        return;
    }
    // Set before the redraw is requested, since drawLayer() picks colour or grey by this flag.
    // Dragging back inside the tear-off distance clears it again.
    m_tornOff = tornOff;
    Transaction::begin();
    Transaction::setAnimationDuration(kTornOffMoveDuration);
    layer()->setPosition(position);
    // The grey (or the colour again) is drawn on the next display of the layer.
    layer()->setNeedsDisplay();
    Transaction::commit();
    // A second transaction, because the spring's fade runs longer than the move. A bubble without
    // a companion skips it.
    Transaction::begin();
    Transaction::setAnimationDuration(kOpacityDuration);
    if (const auto& spring = companionMarker()) spring->layer()->setOpacity(tornOff ? 0.0 : 1.0);
    Transaction::commit();
}

// Judges the release by its distance from the press. At 0 nothing moves and it is a click; at 5
// the bubble springs back but it is still a click; at 20 it springs back and counts as a drag;
// from 60 on it stays where it was dropped.
bool BRMapDragableMultilineMetricMarker::respondToClickOrTapEndAtPoint(Point point)
{
    const double distance = std::hypot(m_dragStartPoint.x - point.x, m_dragStartPoint.y - point.y);
    if (!(distance > 0)) return false;
    if (distance >= kTearOffDistance) return true;
    Transaction::begin();
    Transaction::setAnimationDuration(kSpringBackDuration);
    Transaction::setAnimationTimingFunction(TimingFunction::named(TimingFunction::Name::EaseIn));
    const Rect frame = layerFrame();
    layer()->setPosition({frame.minX() + layerPositionOffset().x, frame.minY() + layerPositionOffset().y});
    Transaction::commit();
    return distance > kClickSlop;
}

void BRMapDragableMultilineMetricMarker::drawLayer(Layer& layer, GraphicsContext& context)
{
    if (!m_tornOff) {
        BRMultiLineMetricMarker::drawLayer(layer, context);
        return;
    }
    const Rect bounds = layer.bounds();
    BitmapContext bitmap(bounds.size, layer.contentsScale());
    // Maps the origin of the layer's bounds to the corner of the bitmap, so bounds that don't
    // start at zero are still captured whole.
    bitmap.context().translateCTM(-bounds.minX(), -bounds.minY());
    BRMultiLineMetricMarker::drawLayer(layer, bitmap.context());
    context.drawImage(greyedKeepingAlpha(bitmap.takeImage()), bounds);
}
