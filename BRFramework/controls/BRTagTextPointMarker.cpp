/*
 * Measures a text and draws a tag outline around it, rounded at one end and pointed at the other.
 * measureSizeWithValueText stores textRect and textOffset, and drawTagWithText builds the body
 * from them rather than from the rectangle's size, so measuring must come first and with the same
 * text. The content spacing enters both the size and the outline, which keeps the two in step.
 */
#include "BRFramework/controls/BRTagTextPointMarker.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <cmath>

using namespace platform;

namespace {

constexpr double kCornerRadius = 2.5;

// The second fmod folds negative remainders into 0 to 360: -90 gives 270, and 360 gives 0.
double normalizedDegrees(double angle) { return std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0); }

} // namespace

BRTagTextPointMarker::BRTagTextPointMarker(std::shared_ptr<const BRMarkerPreferences> preferences, Layer* parentLayer,
                                           double zPosition)
    : BRTextMarker(std::move(preferences), parentLayer, zPosition)
{
    setType(BRMarkerTypeNormal);
    setLayerAnchorPoint({1.0, 0.5});
}

Size BRTagTextPointMarker::measureSizeWithValueText(const QString& text)
{
    setTextOffset({});
    double tw = kNoTextRect.width(), th = kNoTextRect.height();
    if (!text.isNull()) {
        const Size b = boundingSizeWithSize(text, maxTextSize(), bubbleTextAttr().value_or(TextAttributes()));
        setTextRect(Rect(0, 0, b.width, b.height));
        tw = std::ceil(b.width);
        th = std::ceil(b.height);
        // An even height, so that the point lies on a whole point.
        if (std::fmod(th, 2.0) == 1.0) th += 1.0;
        // Half of what the rounding added goes on each side: a height of 12.4 becomes 14, so the
        // vertical offset is 0.8.
        setTextOffset({(tw - b.width) / 2.0, (th - b.height) / 2.0});
    } else {
        setTextRect(kNoTextRect);
    }
    const double m = margin();
    const BRMarkerContentSpacing& s = m_contentSpacing;
    // The pointed end takes half the text height in extra width. With the default spacing and a
    // margin of 6, a null text gives 12 + 5 + 9 + 1 = 27 by 10 + 12 + 2 = 24.
    return {2 * m + textRect().height() / 2.0 + s.left + s.right + tw, th + 2 * m + s.top + s.bottom};
}

void BRTagTextPointMarker::positionLayerFrameWithContentSize(Size size) { setLayerFrame(Rect(0, 0, size.width, size.height)); }

void BRTagTextPointMarker::drawTagWithText(GraphicsContext& context, const QString& text, const Rect& rect)
{
    const double x = rect.minX(), y = rect.minY(), w = rect.width(), h = rect.height();
    // The sign d mirrors the outline: 1 puts the point on the right, -1 on the left.
    const double d = anchorLocation() == BRMarkerAnchorLocationRight ? -1.0 : 1.0;
    const BRMarkerContentSpacing& s = m_contentSpacing;
    const Point o = textOffset();
    const double sw = textRect().width(), sh = textRect().height();

    const Point p0 = d > 0 ? Point{x + kCornerRadius, y + h} : Point{x + w - kCornerRadius, y + h};
    const Point a{p0.x, p0.y - (s.top + 2 * o.y + sh + s.bottom)};
    const Point corner{p0.x + (2 * o.x + sw + s.left + s.right - kCornerRadius) * d, p0.y};
    const Point tip{corner.x + (2 * o.y + sh) / 2.0 * d + m_layerOffset.x - 0.5,
                    corner.y - (sh / 2.0 + s.top) + m_layerOffset.y - 0.5};
    const double start = 270.0;
    // Both arcs run from the bottom over the rounded end to the top: 270, 180, 90 clockwise for d
    // = 1, and 270, 0, 90 counter-clockwise for d = -1.
    const double middle = normalizedDegrees(270.0 - 90.0 * d);
    const double end = normalizedDegrees(270.0 - 180.0 * d);

    BezierPath outline;
    outline.moveTo(p0);
    outline.lineTo(corner);
    outline.lineTo(tip);
    outline.lineTo({corner.x, a.y});
    outline.lineTo(a);
    outline.appendArc({a.x, a.y + kCornerRadius}, kCornerRadius, start, middle, d > 0);
    outline.lineTo({p0.x - kCornerRadius * d, p0.y - kCornerRadius});
    outline.appendArc({p0.x, p0.y - kCornerRadius}, kCornerRadius, middle, end, d > 0);
    outline.closePath();

    drawMarkerWithStrokePath(context, &outline, outline, true, 4.0);
    requestGlossPass(outline, rect);
    if (text.isNull()) return;
    // The left spacing is measured from the rounded end in both directions, so in a mirrored tag
    // it lies on the right of the text.
    const double textX = d > 0 ? a.x + o.x + s.left - kCornerRadius : a.x - (sw + o.x + s.left - kCornerRadius);
    drawText(context, text, Rect(textX, a.y + o.y + s.bottom, sw, sh));
}

void BRTagTextPointMarker::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const double m = margin();
    drawTagWithText(context, valueText(), rect.insetBy(m, m).offsetBy(0.5, 0.5));
}
