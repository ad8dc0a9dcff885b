/*
 * Draws a value in an oval on top of a vertical post, and sizes and places the layer for it.
 * Measuring has to come before drawing, because it stores the text rectangle that drawing reads to
 * centre the text. Sizing, placing and drawing all count the same margin around the shape.
 */
#include "BRFramework/controls/BRCirclePostTextPointMarker.h"

#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

using namespace platform;

BRCirclePostTextPointMarker::BRCirclePostTextPointMarker(std::shared_ptr<const BRMarkerPreferences> preferences,
                                                         Layer* parentLayer, double zPosition)
    : BRTextMarker(std::move(preferences), parentLayer, zPosition)
{
    setType(BRMarkerTypeNormal);
}

Size BRCirclePostTextPointMarker::measureSizeWithValueText(const QString& text)
{
    // A null text still gets a 2 by 2 head. The head is as wide as the larger text side, so a text
    // 8 wide and 14 high gets 14 by 14, with the post and margins added.
    const Size b = text.isNull() ? Size{2, 2} : measuredTextSize(text);
    setTextRect(Rect(0, 0, b.width, b.height));
    const double m = margin();
    return {std::ceil(std::max(b.width, b.height)) + 2 * m, std::ceil(b.height + kPostLength) + 2 * m};
}

void BRCirclePostTextPointMarker::positionLayerFrameWithContentSize(Size size)
{
    // The foot of the post on the parent's origin.
    setLayerFrame(Rect(-std::trunc(size.width / 2.0), -margin(), size.width, size.height));
}

void BRCirclePostTextPointMarker::drawCirclePostWithText(GraphicsContext& context, const QString& text,
                                                         const Rect& rect)
{
    const double x = rect.minX(), y = rect.minY(), w = rect.width(), h = rect.height();
    const BezierPath post = BezierPath::line({x + std::trunc(w / 2.0), y}, {x + std::trunc(w / 2.0), y + kPostLength});
    const Rect head(x, y + kPostLength, w, h - kPostLength);
    drawMarkerWithStrokePath(context, &post, BezierPath::oval(head), true, 4.0);
    if (text.isNull()) return;
    const Rect t = textRect();
    // A text narrower than it is high moves right by half the difference: 8 by 14 gives 3.
    const double shift = t.width() < t.height() ? std::trunc((t.height() - t.width()) / 2.0) : 0.0;
    drawText(context, text, head.offsetBy(shift, 0));
}

void BRCirclePostTextPointMarker::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const double m = margin();
    drawCirclePostWithText(context, valueText(), rect.insetBy(m, m).offsetBy(0.5, 0.5));
}
