#pragma once

#include <QPainterPath>
#include <QPointF>
#include <optional>
#include <vector>

namespace platform {

// The outline a pen `width` wide with butt ends and bevel joins covers along a path of straight
// lines, as closed polygons to fill by the non-zero rule: one for each sub-path of two or more
// distinct points (a sub-path of one point covers nothing).
//
// Each polygon runs along the left side of its sub-path (the side x + dy, y - dx of a segment's
// direction dx, dy) from the start to the end, across the end, back along the right side and
// across the start. Where two segments meet, the outer side of the turn is cut straight from
// one segment's side to the next (the bevel) and the inner side goes through the corner point
// itself; where they go straight on or turn fully back, both sides are cut straight. Consecutive
// points less than 1e-12 apart count as one. These are the corners, in the same order, that Qt's
// QPainterPathStroker makes for the same pen, so that a fill of either outline gives the same
// pixels, at a small share of the stroker's cost (it walks each segment once, with no angles).
//
// nullopt for a path or pen the outline is not made for: a path with curves, a sub-path that ends
// where it began (a closed one is joined round, without ends), or a width that is not positive.
// Any thread: it reads only its arguments.
std::optional<std::vector<std::vector<QPointF>>> buttBevelStrokeOutline(const QPainterPath& path, double width);

} // namespace platform
