/*
 * Turns the coordinates of a track into a thinned path and strokes it. drawTrackInRect first fits
 * a rectangle with the extents' ground proportions into the given one, then
 * drawTrackInAdjustedRect has trackPath build the path and drawActivityPath stroke it. The
 * shortening of longitude is settled once, in the rectangle's proportions, so mapping a point
 * takes one linear step per axis. Fitting and mapping must therefore use the same extents, or the
 * shape is distorted.
 */
#include "src/core/model/ActivityTrackDrawer.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/BRGeometry.h"
#include "platform/graphics/GraphicsContext.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/GeoMapExtents.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegrees = M_PI / 180.0;
// Kilometres of a degree of longitude at the equator.
constexpr double kEquatorDegreeLength = 111.3195;
// The first point is always taken: nothing lies within 4 × scale of it.
constexpr double kFarAway = 3.4028234663852886e38;

// Kilometres of a degree of longitude at a latitude in degrees, from a cosine series. At 0 it
// gives 111.41288 - 0.0935 + 0.00012 = 111.3195, the equator constant above, so the ratio of the
// two is 1 there; at 60 it gives about 55.80, a ratio of about 0.501.
double degreeOfLongitudeLength(double latitude)
{
    const double phi = latitude * kDegrees;
    return 111.41288 * std::cos(phi) - 0.0935 * std::cos(3 * phi) + 0.00012 * std::cos(5 * phi);
}

// The comparison is strict: at scale 2 the limit is 8, and a point exactly 8 away is still left
// out.
bool isDrawableDistance(platform::Point from, platform::Point to, double scale)
{
    // Squared, which spares a square root per point and decides alike.
    const double dx = to.x - from.x, dy = to.y - from.y, limit = 4.0 * scale;
    return dx * dx + dy * dy > limit * limit;
}

} // namespace

platform::Size ActivityTrackDrawer::projectedRectSizeForExtents(const GeoMapExtents* extents)
{
    if (!extents || !extents->southWest() || !extents->northEast()) return {};
    const double dLon = extents->deltaLongitude(), dLat = extents->deltaLatitude();
    // Written as !(x > 0) so that NaN is refused too. A track running exactly north to south has
    // no longitude span and gets the zero size.
    if (!(dLon > 0) || !(dLat > 0) || !std::isfinite(dLon) || !std::isfinite(dLat)) return {};
    const double centre = extents->southWest()->latitude() + dLat / 2;
    return platform::Size{dLon * degreeOfLongitudeLength(centre) / kEquatorDegreeLength, dLat};
}

// Divides by the spans of the extents, so both corners must exist and differ on each axis. With
// rect from x = 10, 100 wide, and longitudes 8 to 10, a point at 8.5 lands at 10 + 0.25 × 100 =
// 35. Latitude grows with y.
platform::Point ActivityTrackDrawer::mapTrackPointToMap(const TrackPoint& point, const platform::Rect& rect,
                                                        const GeoMapExtents& extents)
{
    const GeoCoordinate& sw = *extents.southWest();
    const GeoCoordinate& ne = *extents.northEast();
    return {rect.minX() + (point.longitude() - sw.longitude()) / (ne.longitude() - sw.longitude()) * rect.width(),
            rect.minY() + (point.latitude() - sw.latitude()) / (ne.latitude() - sw.latitude()) * rect.height()};
}

bool ActivityTrackDrawer::isDrawablePoint(const TrackPoint& point)
{
    // NaN differs from 0, so a test for zero alone lets it through; the finite tests keep it out
    // of the path.
    return point.hasValidCoordinate() && std::isfinite(point.latitude()) && std::isfinite(point.longitude());
}

int64_t ActivityTrackDrawer::lastValidPointIndexFromIndex(int64_t index, std::span<const TrackPoint> track)
{
    // An index past the end starts at the last point; an empty track or a negative index skips the
    // loop.
    for (int64_t i = std::min<int64_t>(index, int64_t(track.size()) - 1); i >= 0; --i)
        if (isDrawablePoint(track[size_t(i)])) return i;
    return -1;
}

platform::BezierPath ActivityTrackDrawer::trackPath(std::span<const TrackPoint> track, const platform::Rect& rect,
                                                    const GeoMapExtents& extents, int64_t from, int64_t to,
                                                    int64_t granularity, double scale)
{
    platform::BezierPath path;
    const int64_t count = int64_t(track.size());
    if (count == 0) return path;
    from = std::max<int64_t>(0, from);
    to = std::min(to, count - 1);
    int64_t step = std::max<int64_t>(1, granularity);
    // Compares with the whole track, not with from..to: a lap of 5 points in a track of 1000 keeps
    // a granularity of 10, so only its first point is sampled, and its end is added below.
    if (count < step) step = 1;
    platform::Point last{kFarAway, kFarAway};
    int64_t lastIndex = -1, added = 0;
    auto add = [&](int64_t index) {
        const platform::Point p = mapTrackPointToMap(track[size_t(index)], rect, extents);
        if (added == 0) path.moveTo(p);
        else path.lineTo(p);
        last = p;
        lastIndex = index;
        ++added;
    };
    // Distance is measured from the last point taken, not from the previous sample, so many small
    // steps add up until one is far enough. A skipped point leaves no gap, because the next one
    // taken is joined by a line.
    for (int64_t i = from; i <= to; i += step) {
        if (!isDrawablePoint(track[size_t(i)])) continue;
        if (isDrawableDistance(last, mapTrackPointToMap(track[size_t(i)], rect, extents), scale)) add(i);
    }
    // Steps of 4 over 0..10 sample 0, 4 and 8, so the end is tried separately. The search can run
    // back past from, hence the check against it; the check against lastIndex avoids adding the
    // same point twice.
    const int64_t end = lastValidPointIndexFromIndex(to, track);
    if (end >= from && end != lastIndex) {
        // With just one point taken, the end is added however near it is, so that the path gets a
        // line. With none taken, last is still far away and the end becomes the opening move.
        if (added == 1 || isDrawableDistance(last, mapTrackPointToMap(track[size_t(end)], rect, extents), scale))
            add(end);
    }
    return path;
}

void ActivityTrackDrawer::drawActivityPath(platform::GraphicsContext& context, const platform::BezierPath& path,
                                           const platform::Color& color, double scale)
{
    if (path.isEmpty()) return;
    // A copy, because the line style is set on the path itself and the caller's path must stay as
    // it is.
    platform::BezierPath stroke = path;
    stroke.setLineJoinStyle(platform::LineJoin::Round);
    stroke.setLineCapStyle(platform::LineCap::Square);
    stroke.setMiterLimit(std::trunc(2 * scale));
    stroke.setLineWidth(std::trunc(4 * scale));
    // The border has to come first, since the narrower colour stroke is laid over its middle. At
    // scale 1 the widths are 4 and 2, which leaves a border of 1 on each side.
    context.setStrokeColor(BRColors::borderColorForColor(color));
    context.stroke(stroke);
    stroke.setLineWidth(std::trunc(2 * scale));
    context.setStrokeColor(color);
    context.stroke(stroke);
}

void ActivityTrackDrawer::drawTrackInAdjustedRect(platform::GraphicsContext& context, std::span<const TrackPoint> track,
                                                  const platform::Rect& rect, const GeoMapExtents* extents, int64_t from,
                                                  int64_t to, const platform::Color& color, int64_t granularity,
                                                  double scale)
{
    // trackPath dereferences the extents and their corners, so they are checked here. Their spans
    // are not: a caller that skips drawTrackInRect must bring extents with positive spans.
    if (!extents || !extents->southWest() || !extents->northEast() || track.empty()) return;
    drawActivityPath(context, trackPath(track, rect, *extents, from, to, granularity, scale), color, scale);
}

platform::Rect ActivityTrackDrawer::fittedRect(const platform::Rect& rect, const GeoMapExtents* extents)
{
    const platform::Size projected = projectedRectSizeForExtents(extents);
    // Null extents arrive here as the zero size, so the aspect fit is reached only with a positive
    // width and height.
    if (!(projected.width > 0) || !(projected.height > 0)) return {};
    return BRRectAspectFit(rect, platform::Rect({0, 0}, projected));
}

void ActivityTrackDrawer::drawTrackInRect(platform::GraphicsContext& context, std::span<const TrackPoint> track,
                                          const platform::Rect& rect, const GeoMapExtents* extents, int64_t from,
                                          int64_t to, const platform::Color& color, int64_t granularity, double scale)
{
    const platform::Rect fitted = fittedRect(rect, extents);
    if (fitted.isEmpty()) return;
    drawTrackInAdjustedRect(context, track, fitted, extents, from, to, color, granularity, scale);
}
