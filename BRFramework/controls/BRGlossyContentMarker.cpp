/*
 * Draws the bubble from back to front: body with shadow, gloss request, then the subclass's
 * content, which gets the same rectangle as the body.
 */
#include "BRFramework/controls/BRGlossyContentMarker.h"

#include "platform/graphics/GraphicsContext.h"

using namespace platform;

namespace {
constexpr double kBodyShadowBlur = 8.0;
}

void BRGlossyContentMarker::drawGlossyBackgroundInRect(GraphicsContext& context, const Rect& rect, bool shadow)
{
    const double radius = metricMarkerCornerRadius();
    const BezierPath body = BezierPath::roundedRect(rect, radius, radius);
    drawMarkerWithStrokePath(context, &body, body, shadow, kBodyShadowBlur);
    requestGlossPass(body, rect);
}

void BRGlossyContentMarker::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const double m = margin();
    // With a margin of 10, a 100 by 60 rect at (0, 0) gives an 80 by 40 body at (10.5, 10.5).
    const Rect body = rect.insetBy(m, m).offsetBy(0.5, 0.5);
    drawGlossyBackgroundInRect(context, body, true);
    drawGlossyContentInRect(context, body);
}
