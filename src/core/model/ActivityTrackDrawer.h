#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "src/core/model/TrackPoint.h"

#include <cstdint>
#include <span>

namespace platform {
class GraphicsContext;
}
class GeoMapExtents;

// Draws a track, or the index range of one lap of it, as a small thumbnail path: the tiles' graph
// and the stored thumbnails of an activity use the same drawing. Coordinates are mapped linearly in
// degrees into a rectangle whose proportions come from the extents' size on the ground; points
// closer than 4 × scale to the last one taken are left out, invalid points (ignored, zero, NaN or
// infinite) are bridged. The path is stroked twice: a border colour 4 × scale wide, then the colour
// 2 × scale wide. Pure functions; any thread, each with its own context.
class ActivityTrackDrawer {
public:
    // The width-to-height proportions of the extents on the ground (width scaled by the length of
    // a degree of longitude at the centre's latitude relative to the equator's); the zero size
    // when either span is not positive (or not a number).
    static platform::Size projectedRectSizeForExtents(const GeoMapExtents* extents);
    // The point of a track point in rect, spanned by the extents' corners.
    static platform::Point mapTrackPointToMap(const TrackPoint& point, const platform::Rect& rect,
                                              const GeoMapExtents& extents);
    // Whether the point carries a coordinate that can be drawn (finite and not ignored or zero).
    static bool isDrawablePoint(const TrackPoint& point);
    // The thumbnail path of track[from ... to] (clamped to the track) in rect: one move, then lines;
    // empty without a valid point. granularity: every n-th point is considered (1 when the track
    // has fewer points than that).
    static platform::BezierPath trackPath(std::span<const TrackPoint> track, const platform::Rect& rect,
                                          const GeoMapExtents& extents, int64_t from, int64_t to,
                                          int64_t granularity, double scale);
    // The last valid point at or before index, -1 when there is none.
    static int64_t lastValidPointIndexFromIndex(int64_t index, std::span<const TrackPoint> track);
    // Strokes the path: round joins, square caps, miter limit trunc(2 × scale); first trunc(4 × scale)
    // wide in the colour's border colour, then trunc(2 × scale) wide in the colour.
    static void drawActivityPath(platform::GraphicsContext& context, const platform::BezierPath& path,
                                 const platform::Color& color, double scale);
    // The track (from..to) drawn into rect, which already has the extents' proportions.
    static void drawTrackInAdjustedRect(platform::GraphicsContext& context, std::span<const TrackPoint> track,
                                        const platform::Rect& rect, const GeoMapExtents* extents, int64_t from,
                                        int64_t to, const platform::Color& color, int64_t granularity, double scale);
    // The rectangle of the extents' proportions fitted and centred in rect; the zero rect when the
    // extents have no projected size.
    static platform::Rect fittedRect(const platform::Rect& rect, const GeoMapExtents* extents);
    // The track (from..to) fitted into rect; nothing when the extents have no projected size.
    static void drawTrackInRect(platform::GraphicsContext& context, std::span<const TrackPoint> track,
                                const platform::Rect& rect, const GeoMapExtents* extents, int64_t from, int64_t to,
                                const platform::Color& color, int64_t granularity, double scale);
};
