#include "src/core/model/ActivityTrackDrawer.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/GraphicsContext.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/KesaTrackThumbnailRenderer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using platform::BezierPath;
using platform::Rect;

namespace {

TrackPoint pointAt(double latitude, double longitude)
{
    TrackPoint point;
    point.setLatitude(latitude);
    point.setLongitude(longitude);
    return point;
}

GeoMapExtentsPtr extentsOf(double south, double west, double north, double east)
{
    return GeoMapExtents::geoMapExtentsWithSouthWest(GeoCoordinate::geoCoordinateWithLatitude(south, west, 0),
                                                     GeoCoordinate::geoCoordinateWithLatitude(north, east, 0));
}

int countOf(const BezierPath& path, BezierPath::ElementType type)
{
    int n = 0;
    for (const auto& element : path.elements()) n += element.type == type;
    return n;
}

} // namespace

TEST(ActivityTrackDrawerTest, ProjectedWidthFollowsTheLengthOfADegreeOfLongitude)
{
    // A degree square on the equator is square; at 60° a degree of longitude is about half as long.
    const platform::Size equator = ActivityTrackDrawer::projectedRectSizeForExtents(extentsOf(-0.5, 8, 0.5, 9).get());
    EXPECT_NEAR(equator.width, (111.41288 - 0.0935 + 0.00012) / 111.3195, 1e-12);
    EXPECT_DOUBLE_EQ(equator.height, 1.0);
    const platform::Size north = ActivityTrackDrawer::projectedRectSizeForExtents(extentsOf(59.5, 8, 60.5, 10).get());
    EXPECT_NEAR(north.width, 2 * (111.41288 * 0.5 + 0.0935 + 0.00012 * 0.5) / 111.3195, 1e-9);
    EXPECT_NEAR(north.width, 1.0025, 1e-3);

    // No east-west or no north-south span: no size, and no thumbnail.
    for (const GeoMapExtentsPtr& flat : {extentsOf(47, 8, 47, 9), extentsOf(47, 8, 48, 8)})
        EXPECT_EQ(ActivityTrackDrawer::projectedRectSizeForExtents(flat.get()), platform::Size{});
    EXPECT_EQ(ActivityTrackDrawer::projectedRectSizeForExtents(nullptr), platform::Size{});
    const TrackPointVector line{pointAt(47, 8), pointAt(47, 8.01)};
    EXPECT_TRUE(KesaTrackThumbnailRenderer::thumbnailWithTrack(line, QSizeF(63, 68)).isNull());
}

TEST(ActivityTrackDrawerTest, PointsAreMappedLinearlyInDegrees)
{
    const GeoMapExtentsPtr extents = extentsOf(47, 8, 48, 10);
    const Rect rect(10, 20, 100, 50);
    const platform::Point p = ActivityTrackDrawer::mapTrackPointToMap(pointAt(47.5, 9.5), rect, *extents);
    EXPECT_DOUBLE_EQ(p.x, 10 + 0.75 * 100);
    EXPECT_DOUBLE_EQ(p.y, 20 + 0.5 * 50);
}

TEST(ActivityTrackDrawerTest, NearPointsAreLeftOutAndInvalidOnesBridged)
{
    using Type = BezierPath::ElementType;
    const GeoMapExtentsPtr extents = extentsOf(47, 8, 48, 9);
    const Rect rect(0, 0, 100, 100); // one degree = 100 points
    struct Case {
        const char* name;
        TrackPointVector track;
        double scale;
        int moves, lines;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        // All within 4 points of the first: a move and one line to the last valid point.
        {"all near", {pointAt(47.5, 8.5), pointAt(47.51, 8.5), pointAt(47.52, 8.51), pointAt(47.53, 8.52)}, 1, 1, 1},
        // At scale 2 the distance needed is 8 points: the 5-point step is left out.
        {"scale doubles the distance", {pointAt(47.5, 8.5), pointAt(47.55, 8.5), pointAt(47.6, 8.5)}, 2, 1, 1},
        {"far points all taken", {pointAt(47.1, 8.1), pointAt(47.2, 8.1), pointAt(47.3, 8.1)}, 1, 1, 2},
        // Invalid points (zero, NaN, infinite) are skipped: the line runs from the valid point before
        // them to the one after.
        {"invalid bridged",
         {pointAt(47.1, 8.1), pointAt(0, 0), pointAt(nan, 8.5), pointAt(47.5, inf), pointAt(47.9, 8.9)},
         1, 1, 1},
        {"one valid point", {pointAt(0, 0), pointAt(47.5, 8.5), pointAt(nan, nan)}, 1, 1, 0},
        {"no valid point", {pointAt(0, 0), pointAt(nan, 8)}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const BezierPath path =
            ActivityTrackDrawer::trackPath(c.track, rect, *extents, 0, int64_t(c.track.size()) - 1, 1, c.scale);
        EXPECT_EQ(countOf(path, Type::MoveTo), c.moves) << c.name;
        EXPECT_EQ(countOf(path, Type::LineTo), c.lines) << c.name;
    }
    // The bridge ends at the point after the gap.
    const TrackPointVector gap{pointAt(47.1, 8.1), pointAt(nan, 8.5), pointAt(47.9, 8.9)};
    const BezierPath bridged = ActivityTrackDrawer::trackPath(gap, rect, *extents, 0, 2, 1, 1);
    ASSERT_EQ(bridged.elementCount(), 2);
    EXPECT_NEAR(bridged.elementAt(1).points[0].x, 90, 1e-9);
    EXPECT_NEAR(bridged.elementAt(1).points[0].y, 90, 1e-9);
    // A lap's range draws only its own points.
    const BezierPath lap = ActivityTrackDrawer::trackPath(cases[2].track, rect, *extents, 1, 2, 1, 1);
    EXPECT_EQ(lap.elementCount(), 2);
    EXPECT_NEAR(lap.elementAt(0).points[0].y, 20, 1e-9);
}

TEST(ActivityTrackDrawerTest, ThumbnailKeepsTheTracksProportionsWithAThreePointMargin)
{
    // Twice as wide as high on the ground (at the equator).
    TrackPointVector track;
    for (int i = 0; i <= 100; ++i) track.push_back(pointAt(-0.005 + 0.0001 * i, 8 + 0.0002 * i));
    const QImage thumbnail = KesaTrackThumbnailRenderer::thumbnailWithTrack(track, QSizeF(63, 68));
    ASSERT_FALSE(thumbnail.isNull());
    // w = 57, h = trunc(57 / r) with r the projected ratio (about 2): (w + 6) × (h + 6) points, twice the pixels.
    const platform::Size projected =
        ActivityTrackDrawer::projectedRectSizeForExtents(GeoMapExtents::geoMapExtentsWithTrack(track).get());
    const int h = int(std::trunc(57 / (projected.width / projected.height)));
    EXPECT_EQ(thumbnail.size(), QSize(2 * 63, 2 * (h + 6)));
    EXPECT_DOUBLE_EQ(thumbnail.devicePixelRatio(), 2.0);
    EXPECT_EQ(qAlpha(thumbnail.pixel(1, 1)), 0) << "the margin stays clear";
    // The track's own colour is on top along the line; its border colour around it.
    const QColor colour = BRColors::thumbnailTrackColor().toQColor();
    bool found = false;
    for (int y = 0; y < thumbnail.height() && !found; ++y)
        for (int x = 0; x < thumbnail.width() && !found; ++x)
            found = thumbnail.pixelColor(x, y).rgb() == colour.rgb() && thumbnail.pixelColor(x, y).alpha() == 255;
    EXPECT_TRUE(found);
}
