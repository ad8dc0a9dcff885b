#pragma once

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Shadow.h"

#include <optional>

namespace platform {

class GraphicsContext;

// A marker's body: a shape with a blurred shadow cast beneath it, filled and outlined. Drawn
// through a context one step after another, the shape is rasterised three times (once into the
// shadow's buffer, once for the casting fill, once for the fill) and its outline once more by
// Qt's stroker; drawShapeBody works the shape's coverage out once, in device pixels, and makes
// the shadow's mask, the casting fill and the fill from it, and the outline's from the outline's
// own two edges.
struct ShapeBody {
    // The shape, by its winding rule; a fill closes each subpath.
    const BezierPath* fillPath = nullptr;
    // First the shape in castColor with shadow set in the context (its shadow and the shape
    // itself); nothing when either is missing.
    std::optional<Shadow> shadow;
    std::optional<Color> castColor;
    // Then the shape in fillColor; nothing when missing.
    std::optional<Color> fillColor;
    // Then strokePath stroked strokeWidth wide with its own join and miter limit in strokeColor;
    // nothing when either is missing.
    const BezierPath* strokePath = nullptr;
    std::optional<Color> strokeColor;
    double strokeWidth = 1.0;
};

// Draws body into context as the steps above draw it, with true; or draws nothing and gives false
// where that cannot be done here: the context's own state (a shadow, alpha below 1, another
// compositing operation, a clip, no antialiasing), a target that is not a premultiplied image, a
// transform that does more than scale (the same both ways) and move, a shadow offset, a stroke
// that is dashed or has no width, a stroke over a device pixel wide with open subpaths, or a shape
// over more than a few hundred thousand pixels. The caller then draws the steps itself. A stroke
// at most a device pixel wide is stroked through the context (Qt draws those with a thin-line
// rasteriser of its own, which an area coverage does not match).
//
// Pixels: the blending rounds as Qt's does; a soft edge's coverage is the exact share of the pixel
// that the shape covers (curves flattened to within a twentieth of a pixel), which can differ from
// Qt's rasteriser by a level or two at the edges.
//
// Threads: any thread, one painter per thread at a time (the working memory is per thread).
bool drawShapeBody(GraphicsContext& context, const ShapeBody& body);

} // namespace platform
