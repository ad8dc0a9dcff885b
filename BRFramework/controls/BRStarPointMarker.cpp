/*
 * Sizes, places and paints a pentagon marker. sizeOfContent adds the margin on both sides of each
 * axis, positionLayerFrameWithContentSize centres that square on the origin, and drawInRect takes
 * the same margin off again before it hands the rest to drawStarInRect.
 */
#include "BRFramework/controls/BRStarPointMarker.h"

#include "BRFramework/BRBezierShapes.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

using namespace platform;

BRStarPointMarker::BRStarPointMarker(std::shared_ptr<const BRMarkerPreferences> preferences, Layer* parentLayer,
                                     double zPosition)
    : BRMarker(std::move(preferences), parentLayer, zPosition)
{
    setType(BRMarkerTypeAttention);
}

Size BRStarPointMarker::sizeOfContent()
{
    const double side = kStarSize + 2 * margin();
    return {side, side};
}

void BRStarPointMarker::positionLayerFrameWithContentSize(Size size)
{
    // Truncating the halves keeps the origin on whole points: a side of 27 gives -13, not -13.5.
    setLayerFrame(Rect(-std::trunc(size.width / 2.0), -std::trunc(size.height / 2.0), size.width, size.height));
}

void BRStarPointMarker::drawStarInRect(GraphicsContext& context, const Rect& rect)
{
    // The smaller half-side is the radius, so the pentagon fits a rectangle that is not square.
    const BezierPath pentagon = bezierPathWithPentagonCenteredAt(
        {rect.minX() + rect.width() / 2.0, rect.minY() + rect.height() / 2.0},
        std::min(rect.width() / 2.0, rect.height() / 2.0));
    drawMarkerWithStrokePath(context, &pentagon, pentagon, true, 6.0);
    requestGlossPass(pentagon, rect);
}

void BRStarPointMarker::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const double m = margin();
    drawStarInRect(context, rect.insetBy(m, m).offsetBy(0.5, 0.5));
}
