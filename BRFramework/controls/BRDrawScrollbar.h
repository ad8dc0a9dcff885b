#pragma once

#include "platform/foundation/values/Geometry.h"

#include <cstdint>

namespace platform {
class GraphicsContext;
}

// The thin layer-drawn scroll bar of the collection grid and of the charts: the track filled as a
// rounded rectangle whose corner radius is half its smaller side (chartScrollbarBackgroundColor),
// then, unless knob is the zero rectangle, the knob filled with the same radius
// (chartScrollbarThumbGradientEndColor). state (0 normal, 1 pointer over the knob, 2 knob dragged)
// is accepted for the callers' sake and does not change the drawing. Draws into context as it is
// (y up); the context's state is left as found.
void BRDrawScrollbar(platform::GraphicsContext& context, int64_t state, const platform::Rect& track,
                     const platform::Rect& knob);
