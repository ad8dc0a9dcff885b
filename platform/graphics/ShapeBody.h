#pragma once

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Shadow.h"

#include <memory>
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

// One body drawn at many places (a chart's dots): the shape's polygons and its outline's in device
// pixels, and the colours at each coverage, depend only on the body and the device scale. A stamp
// works them out on its first draw (again when the scale changes) and moves them to each place,
// where drawShapeBody flattens and offsets the shape anew for every body.
//
// Pixels: those drawShapeBody draws for the body moved to the place, but for the last bits of the
// coordinates (the stamp moves the flattened polygons, drawShapeBody flattens the moved curves).
//
// Threads: one thread at a time (one painter per thread, as drawShapeBody).
class ShapeBodyStamp {
public:
    // body's paths (about the place drawn at) and colours are copied.
    explicit ShapeBodyStamp(const ShapeBody& body);
    ~ShapeBodyStamp();
    ShapeBodyStamp(const ShapeBodyStamp&) = delete;
    ShapeBodyStamp& operator=(const ShapeBodyStamp&) = delete;

    // Draws the body moved by at (the context's user space) as drawShapeBody draws it there, with
    // true; or draws nothing and gives false where drawShapeBody would.
    bool draw(GraphicsContext& context, Point at);

private:
    struct Kept;
    ShapeBody m_body; // its paths point into the copies below
    std::optional<BezierPath> m_fillPath, m_strokePath;
    std::unique_ptr<Kept> m_kept; // made on the first draw
};

} // namespace platform
