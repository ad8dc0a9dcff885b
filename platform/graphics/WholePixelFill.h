#pragma once

#include "platform/foundation/values/Geometry.h"

#include <span>

namespace platform {

class Color;
class GraphicsContext;

// Rectangles (user space) whose sides fall on whole device pixels, filled in one opaque colour
// straight into the context's image: what the context's fill of each gives there (each pixel inside
// takes the colour, those outside keep theirs), without a rasteriser. Small marks drawn by the
// hundred (a dotted grid line's dots) cost a few stores each instead of a path through Qt.
//
// Gives false, drawing nothing, where that cannot be done here: the context not plain
// (PlainImage.h), a transform that does more than scale and move, a colour that is not opaque, or a
// side off the device pixels' edges. The caller then draws them through the context.
//
// Threads: any, one painter per thread at a time.
bool fillWholePixelRects(GraphicsContext& context, std::span<const Rect> rects, const Color& color);

} // namespace platform
