#pragma once

#include "platform/graphics/BezierPath.h"

#include <span>
#include <vector>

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

// The closed polygon (its last corner joins the first) moved as offsetPath moves a closed sub-path
// of straight lines, by lineJoin within miterLimit: corners gets the same corners that path's
// polygon, flattened, would have, without a last one equal to the first. lineJoin must not be
// LineJoin::Round (its arcs are curves, which offsetPath keeps as such). Empty for fewer than two
// distinct corners. Threads: any; the working memory is per thread.
void offsetClosedPolygon(std::span<const Point> polygon, double distance, LineJoin lineJoin, double miterLimit,
                         std::vector<Point>& corners);

// What a polyline covers when stroked `width` wide with round joins and butt ends, as one closed
// outline to fill by the non-zero rule (its winding rule): the left side forward, the right side
// back. Filled, it covers what the stroke covers; it is far cheaper to draw than a stroke of the
// same polyline, whose round joins are made of curves. On the inner side of a turn the outline
// takes the crossing of the two sides where that lies on both segments, else it runs through the
// corner point (the areas it then goes round twice are still inside); on the outer side it follows
// an arc about the corner, whose chords lie at most `tolerance` inside it, or for a turn slight
// enough takes the sides' crossing, at most `tolerance` outside the arc. A full reversal is
// rounded on the left of the way in. Consecutive equal points are skipped; fewer than two distinct
// points, or a width that is not positive, give an empty path.
BezierPath roundJoinedStrokeOutline(std::span<const Point> points, double width, double tolerance);
// The same outline as the corners of one closed polygon (the last joins the first); none where
// the outline is empty.
std::vector<Point> roundJoinedStrokeOutlinePolygon(std::span<const Point> points, double width, double tolerance);

} // namespace platform
