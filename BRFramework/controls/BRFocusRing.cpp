/*
 * Strokes the outline in translucent blue; half the line's width, 1.5 pt, falls on each side of
 * it.
 */
#include "BRFramework/controls/BRFocusRing.h"

#include "platform/graphics/GraphicsContext.h"

void BRDrawFocusRing(platform::GraphicsContext& context, const platform::BezierPath& shape)
{
    platform::GraphicsStateSaver saver(context);
    context.setStrokeColor(platform::Color::calibratedRGB(0.23, 0.52, 0.96, 0.6));
    context.setLineWidth(3.0);
    context.stroke(shape);
}
