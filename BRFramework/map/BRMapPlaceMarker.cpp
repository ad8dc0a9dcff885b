/*
 * Sizes, positions and paints the round marker of a map place. A changed count drops the measured
 * diameter, diameter() measures the counter again when next asked, and sizeOfContent adds the
 * margin on both sides. positionLayerFrameWithContentSize then centres the frame and picks the
 * transform for the active state. drawInRect paints from the back forwards: a pale rim, the body
 * or its pie, then the count or a ring.
 */
#include "BRFramework/map/BRMapPlaceMarker.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/foundation/text/Format.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace platform;

namespace {

Rect insetRect(const Rect& r, double d) { return r.insetBy(d, d); }
double halfSmallerSide(const Rect& r) { return std::min(r.width(), r.height()) / 2.0; }
BezierPath disc(const Rect& r)
{
    const double radius = halfSmallerSide(r);
    return BezierPath::roundedRect(r, radius, radius);
}

} // namespace

BRMapPlaceMarker::BRMapPlaceMarker(std::shared_ptr<const BRMapPreferences> preferences, Layer* parentLayer)
    : BRMarker(preferences, parentLayer, 145.0), m_mapPreferences(std::move(preferences))
{
    setLayerZPosition(160.0);
    setType(BRMarkerTypeNormal);
}

void BRMapPlaceMarker::setColorInfo(const BRMapPlaceColorInfo& info)
{
    if (info == m_colorInfo) return;
    m_colorInfo = info;
    // The sum is the divisor for each slice's share in the pie; drawsColorPie rules out zero
    // before drawing.
    m_colorInfoSum = 0;
    for (const auto& entry : m_colorInfo) m_colorInfoSum += entry.count;
}

void BRMapPlaceMarker::setNumberOfRepresentingPlaces(int64_t count)
{
    if (count == m_numberOfRepresentingPlaces) return;
    m_numberOfRepresentingPlaces = count;
    // Zero means not measured, so the next diameter() takes the new counter's width.
    m_diameter = 0.0;
    setNeedsUpdate();
    layer()->setNeedsDisplay();
}

QString BRMapPlaceMarker::counterText() const
{
    return platform::format(QStringLiteral("%ld"), int64_t(m_numberOfRepresentingPlaces));
}

std::optional<TextAttributes> BRMapPlaceMarker::bubbleTextAttr() const
{
    return m_mapPreferences->textStyles().placesCluster;
}

double BRMapPlaceMarker::diameter()
{
    if (m_diameter == 0.0) {
        const Size text = sizeWithAttributes(counterText(), *bubbleTextAttr());
        // A counter 7.2 wide counts as 12 and gives 30; one 20.3 wide rounds up to 21 and gives
        // 39.
        m_diameter = std::max(12.0, std::ceil(text.width)) + 18.0;
    }
    return m_diameter;
}

Size BRMapPlaceMarker::sizeOfContent()
{
    const double side = diameter() + 2 * margin();
    return {side, side};
}

void BRMapPlaceMarker::positionLayerFrameWithContentSize(Size size)
{
    const Point p = anchorOrigin();
    // Rounding the centre and truncating the half side keep the origin on whole points: centre
    // (100.4, 50.6) with side 46 gives (77, 28).
    setLayerFrame(Rect(std::round(p.x) - std::trunc(size.width / 2), std::round(p.y) - std::trunc(size.height / 2),
                       size.width, size.height));
    // transformWithScale reads the size from the layer's frame, so the frame has to be set first.
    setLayerTransform(isActive() ? activeTransform() : inactiveTransform());
}

Transform3D BRMapPlaceMarker::transformWithScale(double s) const
{
    const Size size = layerFrame().size;
    // The shift brings the centre back after scaling: at side 46 and scale 0.85 the centre 23
    // moves to 19.55, and 23 * 0.15 = 3.45 returns it.
    return Transform3D::makeScale(s, s).concat(
        Transform3D::makeTranslation(std::trunc(size.width / 2) * (1 - s), std::trunc(size.height / 2) * (1 - s)));
}

bool BRMapPlaceMarker::drawsColorPie() const
{
    return m_numberOfRepresentingPlaces > 0 && m_colorInfo.size() >= 2 && m_colorInfoSum != 0;
}

void BRMapPlaceMarker::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const double m = margin();
    // In a 46-point rect with margin 8 the rim is 34 wide, the body 30 (the diameter), the text
    // area 24 and the ring 16.
    const Rect outer = insetRect(rect, 0.75 * m), body = insetRect(rect, m);
    const Rect textArea = insetRect(body, 3), circleArea = insetRect(body, 7);

    BezierPath outerDisc = disc(outer);
    context.setFillColor(BRColors::extremeLightAquaColor());
    context.fill(outerDisc);
    outerDisc.setLineWidth(1.0);
    context.setStrokeColor(Color::calibratedWhite(1.0));
    context.stroke(outerDisc);

    const BezierPath bodyDisc = disc(body);
    if (drawsColorPie()) {
        drawColorPieInRect(context, body);
    } else {
        context.setFillColor(tintColor().value_or(BRColors::blueColor()));
        context.fill(bodyDisc);
    }
    if (m_numberOfRepresentingPlaces > 0) {
        // The text method sets no colours itself; its oval is filled and stroked with these.
        context.setFillColor(Color::calibratedWhite(1.0));
        context.setStrokeColor(Color::calibratedWhite(1.0));
        drawPlaceMarkerTextInRect(context, textArea);
    } else {
        BezierPath ring = disc(circleArea);
        ring.setLineWidth(1.5);
        context.setStrokeColor(BRColors::extremeLightAquaColor());
        context.stroke(ring);
    }
    requestGlossPass(bodyDisc, rect);
}

void BRMapPlaceMarker::drawColorPieInRect(GraphicsContext& context, const Rect& rect) const
{
    const Point c{rect.midX(), rect.midY()};
    const double radius = halfSmallerSide(rect);
    // Slices run down from 90 degrees, each starting where the last one ended: counts 3 and 1 give
    // 90 to -180, then -180 to -270, a full turn.
    double angle = 90.0;
    for (const auto& entry : m_colorInfo) {
        const double sweep = double(entry.count) / double(m_colorInfoSum) * 360.0;
        BezierPath slice;
        slice.moveTo(c);
        slice.appendArc(c, radius, angle, angle - sweep, true);
        slice.closePath();
        context.setFillColor(entry.color);
        context.fill(slice);
        angle -= sweep;
    }
}

void BRMapPlaceMarker::drawPlaceMarkerTextInRect(GraphicsContext& context, const Rect& rect) const
{
    const QString text = counterText();
    const TextAttributes attributes = *bubbleTextAttr();
    const Size size = boundingSizeWithSize(text, rect.size, attributes);
    Rect textRect(rect.minX() + (rect.width() - size.width) / 2, rect.minY() + (rect.height() - size.height) / 2,
                  size.width, size.height);
    const double difference = textRect.width() - textRect.height();
    // A negative inset grows the shorter side to match the longer: text of 20 by 14 becomes 20 by
    // 20, and with two or more characters 24 by 24.
    Rect square = difference > 0 ? textRect.insetBy(0, -difference / 2) : textRect.insetBy(difference / 2, 0);
    if (text.size() >= 2) square = square.insetBy(-2, -2);
    BezierPath oval = BezierPath::oval(square);
    oval.setLineWidth(1.0);
    context.fill(oval);
    context.stroke(oval);
    drawText(context, text, textRect, attributes, std::nullopt);
}
