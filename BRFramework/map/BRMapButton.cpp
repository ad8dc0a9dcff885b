/*
 * Draws a small panel button as an image slot with optional text to its right. The setters store a
 * value and ask for an update; sizeOfContent then reserves the room that drawInnerRect divides up,
 * so the gap of 4 before the text has to be the same in both. drawGlyph serves the panel as well
 * as drawButtonInBounds, which paints the configuration image into a rectangle chosen by the
 * caller.
 */
#include "BRFramework/map/BRMapButton.h"

#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <algorithm>
#include <cmath>

using namespace platform;

BRMapButton::BRMapButton(std::shared_ptr<const BRMapPreferences> preferences, std::shared_ptr<BRMap> map,
                         Layer* parentLayer, Size size)
    : BRMapInfoOverlay(std::move(preferences), std::move(map), parentLayer), m_size(size)
{
}

void BRMapButton::setText(const QString& text)
{
    if (text == m_text) return;
    m_text = text;
    setNeedsUpdate();
}

void BRMapButton::setImage(const QImage& image)
{
    m_image = image;
    setNeedsUpdate();
}

Size BRMapButton::sizeOfContent()
{
    double width = m_size.width;
    // With a slot 22 wide and a text 30 wide this gives 22 + 34 = 56, to which the margins on both
    // sides are added below.
    if (!m_text.isEmpty()) width += sizeWithAttributes(m_text, mapPreferences()->textStyles().buttonOverlayText).width + 4;
    const BRMapInnerMargin in = innerMargin();
    const double m = margin();
    return {std::ceil(width + 2 * m + in.left + in.right), std::ceil(m_size.height + 2 * m + in.top + in.bottom)};
}

void BRMapButton::drawGlyph(GraphicsContext& context, const QImage& image, const Rect& rect, bool highlit,
                            bool selected) const
{
    if (!image.isNull()) {
        drawImage(context, image, rect, highlit, selected);
        return;
    }
    // Three dots across the middle of the slot.
    context.setFillColor(foregroundColorHovering(highlit, selected));
    // In a 22 × 22 slot d is 4.4 and the centres lie 7.04 apart, so the three dots span 18.48 and
    // stay inside the slot.
    const double d = std::min(rect.width(), rect.height()) / 5;
    for (int i = -1; i <= 1; ++i)
        context.fillEllipseInRect(Rect(rect.midX() + i * 1.6 * d - d / 2, rect.midY() - d / 2, d, d));
}

void BRMapButton::drawInnerRect(GraphicsContext& context, const Rect& inner, const Rect&)
{
    // A panel narrower than the slot shrinks the slot, so the glyph does not run over the edge.
    const Rect slot(inner.minX(), inner.minY(), std::min(m_size.width, inner.width()), inner.height());
    drawGlyph(context, m_image, slot, isHighlit(), isPressed());
    if (!m_text.isEmpty()) {
        const Rect textRect(slot.maxX() + 4, inner.minY(), inner.width() - slot.width() - 4, inner.height());
        drawText(context, m_text, textRect, mapPreferences()->textStyles().buttonOverlayText, std::nullopt);
    }
}

void BRMapButton::drawButtonInBounds(GraphicsContext& context, const Rect& bounds, bool highlit, bool selected) const
{
    const BRMapInnerMargin in = innerMargin();
    const Rect inner(bounds.minX() + in.left, bounds.minY() + in.bottom, bounds.width() - in.left - in.right,
                     bounds.height() - in.top - in.bottom);
    drawGlyph(context, mapPreferences()->configurationButtonImage(), inner, highlit, selected);
}
