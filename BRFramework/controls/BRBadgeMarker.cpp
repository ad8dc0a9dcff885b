/*
 * Draws a red pill with its text and, for collection tiles, places it on the tile's top-left
 * corner. Measuring stores the text's rectangle and rounding offset in the marker and drawing
 * reads both back, so a text has to be measured before it is drawn. The collection badge supplies
 * its own text through valueText() and changes the placement.
 */
#include "BRFramework/controls/BRBadgeMarker.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// How far the collection badge sticks out of its tile's corner.
constexpr double kOverhang = 2.0;

} // namespace

BRBadgeMarker::BRBadgeMarker(std::shared_ptr<const BRMarkerPreferences> preferences, Layer* parentLayer,
                             double zPosition)
    : BRTextMarker(std::move(preferences), parentLayer, zPosition)
{
    setType(BRMarkerTypeNormal);
}

Size BRBadgeMarker::measureSizeWithValueText(const QString& text)
{
    setTextOffset({});
    double tw = kNoTextRect.width(), th = kNoTextRect.height();
    if (!text.isNull()) {
        const Size b = measuredTextSize(text);
        setTextRect(Rect(0, 0, b.width, b.height));
        // Rounding up keeps the badge's size whole, and the offset holds the slack: a text of 20.4
        // x 13.2 takes 21 x 14 with an offset of 0.6 and 0.8.
        tw = std::ceil(b.width);
        th = std::ceil(b.height);
        setTextOffset({tw - b.width, th - b.height});
    } else {
        setTextRect(kNoTextRect);
    }
    const double m = margin();
    const BRMarkerContentSpacing& s = m_contentSpacing;
    return {2 * m + s.left + s.right + tw, th + 2 * m + s.top + s.bottom};
}

void BRBadgeMarker::positionLayerFrameWithContentSize(Size size) { setLayerFrame(Rect(0, 0, size.width, size.height)); }

void BRBadgeMarker::drawBadge(GraphicsContext& context, const QString& text, const Rect& rect)
{
    if (text.isNull()) return;
    const double radius = std::trunc(std::min(rect.width(), rect.height()) / 2.0);
    {
        // The shadow is set inside this scope so that the white body alone casts it; the gradient
        // and the text come after the scope ends.
        GraphicsStateSaver saver(context);
        context.setShadow(Shadow{{0, 0}, 6.0, Color::calibratedWhite(0.0, 0.75)});
        context.setFillColor(Color::calibratedWhite(1.0));
        context.fill(BezierPath::roundedRect(rect, radius, radius));
    }
    // One point of white remains as the rim, and the radius shrinks with it to keep the rim even:
    // a 40 x 15 body has radius 7, the 38 x 13 one inside it 6.
    const BezierPath inner = BezierPath::roundedRect(rect.insetBy(1, 1), radius - 1, radius - 1);
    context.drawGradientInPath(Gradient(BRColors::darkRedColor(), BRColors::redColor()), inner, 90.0);
    // The body is red in every state and tint: the text is white over a dark relief, in the font
    // the state gives.
    TextAttributes attributes = bubbleTextAttr().value_or(TextAttributes());
    attributes.setForegroundColor(Color::calibratedWhite(1.0));
    TextAttributes relief = attributes;
    relief.setForegroundColor(Color::calibratedWhite(0.0, 0.5));
    const Point o = textOffset();
    drawText(context, text,
             Rect(rect.minX() + m_contentSpacing.left + o.x, rect.minY() + m_contentSpacing.bottom + o.y,
                  textRect().width(), textRect().height()),
             attributes, relief);
}

void BRBadgeMarker::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const double m = margin();
    drawBadge(context, valueText(), rect.insetBy(m, m));
}

void BRCollectionBadgeMarker::setBadgeText(const QString& text)
{
    // QString counts a null and an empty text as equal, so nullness is compared too: drawBadge()
    // skips a null text but draws a pill for an empty one.
    if (text.isNull() == m_badgeText.isNull() && text == m_badgeText) return;
    m_badgeText = text;
    setNeedsUpdateConditionally();
}

void BRCollectionBadgeMarker::positionLayerFrameWithContentSize(Size size)
{
    BRBadgeMarker::positionLayerFrameWithContentSize(size);
    Rect frame = layerFrame();
    if (const Layer* tile = parentLayer()) {
        const Rect b = tile->bounds();
        // On a tile with bounds from 0 to 80 in y, a badge 31 high gets y 51, which puts its top
        // at 82.
        frame.origin = {b.minX() - kOverhang, b.maxY() - frame.height() + kOverhang};
    } else {
        frame.origin = {-kOverhang, kOverhang - frame.height()};
    }
    setLayerFrame(frame);
}
