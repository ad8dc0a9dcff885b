#pragma once

#include "platform/graphics/BezierPath.h"

namespace platform {

// A path parallel to `path` at a signed distance: positive to the left of the direction of travel
// (y up), negative to the right; 0 answers the path itself. Curves are flattened to line segments
// first; zero-length segments are skipped (they have no direction). Each segment moves sideways by
// the distance; consecutive offset segments meet at their crossing on the inner side of a turn,
// and on the outer side by the path's line join (a miter within the miter limit, else a bevel; a
// round join is an arc about the corner). Where a sharp turn makes the offset segments miss each
// other on the inner side they are joined straight and the loop stays. Closed sub-paths stay
// closed. Stroke attributes and winding rule are kept.
BezierPath offsetPath(const BezierPath& path, double distance);

} // namespace platform
