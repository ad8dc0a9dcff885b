#pragma once

#include "platform/graphics/BezierPath.h"

namespace platform {
class GraphicsContext;
}

// The keyboard-focus ring around a shape: a soft blue band 3 pt wide centred on the outline, the
// look every control of the toolkit uses for the focus. Draws into the current context and leaves
// its state as it was.
void BRDrawFocusRing(platform::GraphicsContext& context, const platform::BezierPath& shape);
