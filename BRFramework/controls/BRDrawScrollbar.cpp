/*
 * Fills the track first and the knob over it, so the knob covers the track where they overlap.
 */
#include "BRFramework/controls/BRDrawScrollbar.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>

void BRDrawScrollbar(platform::GraphicsContext& context, int64_t state, const platform::Rect& track,
                     const platform::Rect& knob)
{
    (void)state;
    // A track 100 wide and 8 high gives radius 4, hence half-circle ends; the knob reuses that 4
    // whatever its own size.
    const double radius = std::min(track.width(), track.height()) * 0.5;
    platform::GraphicsStateSaver saver(context);
    context.setFillColor(BRColors::chartScrollbarBackgroundColor());
    context.fill(platform::BezierPath::roundedRect(track, radius, radius));
    if (knob == platform::Rect()) return;
    context.setFillColor(BRColors::chartScrollbarThumbGradientEndColor());
    context.fill(platform::BezierPath::roundedRect(knob, radius, radius));
}
