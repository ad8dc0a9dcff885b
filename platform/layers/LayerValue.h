#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"
#include "platform/layers/Transform3D.h"

#include <variant>

namespace platform {

// The value of one animatable layer property, as animations hold and interpolate it. monostate is
// "no value" (a layer without a background colour). A plain value; any thread.
using LayerValue = std::variant<std::monostate, double, Point, Rect, Transform3D, Color>;

// The value at fraction t between from and to (t may leave 0...1 with overshooting curves).
// Numbers, points, rectangles and transforms mix component-wise; colours mix in RGB with alpha.
// A colour and "no colour" mix as the colour fading to transparent (the end itself keeps "no
// colour"). Values of different kinds do not mix: the result is from before t = 1, then to.
LayerValue interpolateLayerValue(const LayerValue& from, const LayerValue& to, double t);

} // namespace platform
