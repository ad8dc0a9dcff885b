/*
 * Exercises the arithmetic of map extents, a south-west and a north-east corner: parsing from
 * text, growing by union, containment, scaling and mapping to rectangles. Corners pass through the
 * normalising coordinate factory, so latitudes are clamped to ±90 and longitudes wrapped at 180,
 * but the two corners are not sorted against each other. Extents made without corners act as the
 * empty value, and several operations answer null when nothing contributes a corner.
 */
#include "BRFramework/geo/BRMapExtents.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

BRMapCoordinatePtr at(double latitude, double longitude, double altitude = 0)
{
    return BRMapCoordinate::mapCoordinateWithLatitude(latitude, longitude, altitude);
}

// Arguments run south, west, north, east. Nothing checks that order, so a test can build swapped
// corners on purpose.
BRMapExtentsPtr box(double swLatitude, double swLongitude, double neLatitude, double neLongitude)
{
    return BRMapExtents::mapExtentsWithSouthWest(at(swLatitude, swLongitude), at(neLatitude, neLongitude));
}

// The fatal check on a null result leaves this helper only; the calling test goes on, and the
// label tells which call failed.
void expectCorners(const BRMapExtentsPtr& extents, double swLatitude, double swLongitude, double neLatitude,
                   double neLongitude, const char* what)
{
    ASSERT_TRUE(extents) << what;
    EXPECT_DOUBLE_EQ(extents->southWest()->latitude(), swLatitude) << what;
    EXPECT_DOUBLE_EQ(extents->southWest()->longitude(), swLongitude) << what;
    EXPECT_DOUBLE_EQ(extents->northEast()->latitude(), neLatitude) << what;
    EXPECT_DOUBLE_EQ(extents->northEast()->longitude(), neLongitude) << what;
}

TEST(BRMapExtents, TextForm)
{
    struct Case {
        const char* text;
        bool parses;
        double swLatitude, swLongitude, neLatitude, neLongitude;
    };
    // Exactly four comma-separated parts are needed, and three or five give null. A part without a
    // leading number counts as 0, so ",,," still parses. In the third row 190 wraps to -170 and
    // -190 to 170, which leaves the south-west corner north of the north-east one.
    const Case cases[] = {
        {"47.1,8.2,47.3,8.6", true, 47.1, 8.2, 47.3, 8.6},
        {" 47.1 , -8.2e0,  +47.3km,8.6.5", true, 47.1, -8.2, 47.3, 8.6}, // each part's leading number
        {"95,190,-95,-190", true, 90, -170, -90, 170},                 // normalised corners
        {"a,b,c,d", true, 0, 0, 0, 0},
        {",,,", true, 0, 0, 0, 0},
        {"47.1,8.2,47.3", false, 0, 0, 0, 0},
        {"47.1,8.2,47.3,8.6,1", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto extents = BRMapExtents::mapExtentsWithText(QString::fromUtf8(c.text));
        if (!c.parses) {
            EXPECT_EQ(extents, nullptr) << c.text;
            continue;
        }
        expectCorners(extents, c.swLatitude, c.swLongitude, c.neLatitude, c.neLongitude, c.text);
        EXPECT_EQ(extents->southWest()->altitude(), 0);
    }
}

TEST(BRMapExtents, UnionsOfTracksAndExtents)
{
    // The null entry must be skipped. Over the other four points latitude runs from 46.5 to 47.2
    // and longitude from 7.9 to 9, so the resulting corners are not points of the track
    // themselves.
    const std::vector<BRMapCoordinatePtr> track = {at(47, 8, 400), nullptr, at(46.5, 8.5, 900), at(47.2, 7.9, 100),
                                                   at(47.1, 9, 50)};
    expectCorners(BRMapExtents::mapExtentsWithTrack(track), 46.5, 7.9, 47.2, 9, "whole track");
    // The first corner seen supplies the altitude; unions change latitude and longitude only.
    EXPECT_EQ(BRMapExtents::mapExtentsWithTrack(track)->southWest()->altitude(), 400);
    // Both range ends are inclusive. Index 1 is the null entry, so the range 1..2 shrinks to the
    // single point at index 2, while a range with its first index past its last gives null.
    expectCorners(BRMapExtents::mapExtentsWithTrack(track, 1, 2), 46.5, 8.5, 46.5, 8.5, "range 1..2");
    expectCorners(BRMapExtents::mapExtentsWithTrack(track, 3, 3), 47.2, 7.9, 47.2, 7.9, "one point");
    EXPECT_EQ(BRMapExtents::mapExtentsWithTrack(track, 3, 2), nullptr);
    EXPECT_EQ(BRMapExtents::mapExtentsWithTrack(track, 1, 1), nullptr); // only an absent coordinate
    EXPECT_EQ(BRMapExtents::mapExtentsWithTrack(std::vector<BRMapCoordinatePtr>{}), nullptr);
    // The union never wraps: a track crossing the 180° meridian spans the whole globe.
    expectCorners(BRMapExtents::mapExtentsWithTrack(std::vector{at(10, 179), at(11, -179)}), 10, -179, 11, 179,
                  "crossing 180");

    // The empty track in the middle adds nothing; null comes back only when no track supplies a
    // coordinate.
    const std::vector<std::vector<BRMapCoordinatePtr>> tracks = {{at(1, 1)}, {}, {at(-2, 3), at(4, -5)}};
    expectCorners(BRMapExtents::mapExtentsWithTracks(tracks), -2, -5, 4, 3, "tracks");
    EXPECT_EQ(BRMapExtents::mapExtentsWithTracks(std::vector<std::vector<BRMapCoordinatePtr>>{{}, {}}), nullptr);

    const auto a = box(10, 10, 20, 20);
    const auto b = box(-5, 15, 12, 30);
    // Default-made extents have no corners. They must leave a union unchanged, not pull it towards
    // (0, 0).
    const auto empty = std::make_shared<BRMapExtents>();
    expectCorners(BRMapExtents::mapExtentsWithExtents(std::vector{a, empty, b}), -5, 10, 20, 30, "extents");
    EXPECT_EQ(BRMapExtents::mapExtentsWithExtents(std::vector{empty}), nullptr);
    EXPECT_EQ(BRMapExtents::mapExtentsWithExtents(std::vector<BRMapExtentsPtr>{}), nullptr);
    // Latitudes 10..20 and -5..12 join to -5..20, longitudes 10..20 and 15..30 to 10..30.
    expectCorners(a->mapExtentsByAddingExtents(b.get()), -5, 10, 20, 30, "adding");
    expectCorners(empty->mapExtentsByAddingExtents(a.get()), 10, 10, 20, 20, "adding to empty");
    EXPECT_EQ(empty->mapExtentsByAddingExtents(empty.get()), nullptr);
    // The receiver's corners are not touched; the result has corners of its own.
    EXPECT_EQ(a->southWest()->latitude(), 10);
    EXPECT_NE(a->mapExtentsByAddingExtents(b.get())->southWest(), a->southWest());

    // The expand calls change the receiver in place, unlike mapExtentsByAddingExtents. Adding
    // empty extents leaves it without corners, the first real extents supply them, and the point
    // (25, 5) then moves the north edge from 20 to 25 and the west edge from 10 to 5. A null
    // coordinate is ignored.
    auto grown = std::make_shared<BRMapExtents>();
    grown->expandByAddingExtents(empty.get());
    EXPECT_EQ(grown->southWest(), nullptr);
    grown->expandByAddingExtents(a.get());
    grown->expandByAddingCoordinate(at(25, 5));
    grown->expandByAddingCoordinate(nullptr);
    expectCorners(grown, 10, 5, 25, 20, "grown");
}

TEST(BRMapExtents, ContainmentAndIntersectionIncludeTheBorders)
{
    const auto extents = box(10, 20, 30, 40);
    struct Point {
        double latitude, longitude;
        bool inside;
    };
    // The corners are given as points too, since a test with strict comparisons would wrongly
    // leave the border out.
    const Point points[] = {{20, 30, true},  {10, 20, true},  {30, 40, true},   {10, 40, true},
                            {9.9, 30, false}, {20, 40.1, false}, {31, 30, false}, {20, 19, false}};
    for (const Point& p : points)
        EXPECT_EQ(extents->containsCoordinate(BRMapCoordinate(p.latitude, p.longitude, 0)), p.inside)
            << p.latitude << "," << p.longitude;

    struct Other {
        BRMapExtentsPtr other;
        bool intersects;
        const char* what;
    };
    const Other others[] = {
        {box(15, 25, 25, 35), true, "inside"},       {box(0, 0, 50, 50), true, "around"},
        {box(30, 40, 35, 45), true, "corner touch"}, {box(10, 40, 30, 50), true, "edge touch"},
        {box(25, 35, 35, 45), true, "overlap"},      {box(31, 20, 40, 40), false, "north of it"},
        {box(10, 41, 30, 50), false, "east of it"},  {box(-10, 0, 9, 19), false, "south-west of it"},
    };
    // Intersection has to be symmetric. The rows "inside" and "around" also cover the case where
    // no corner of one box lies in the other when asked from one side.
    for (const Other& o : others) {
        EXPECT_EQ(extents->intersectsExtents(*o.other), o.intersects) << o.what;
        EXPECT_EQ(o.other->intersectsExtents(*extents), o.intersects) << o.what << " (reversed)";
    }
}

TEST(BRMapExtents, CentreSpansAndScaling)
{
    const auto extents = BRMapExtents::mapExtentsWithSouthWest(at(10, 20, 100), at(30, 60, 300));
    const auto centre = extents->center();
    EXPECT_EQ(centre->latitude(), 20);
    EXPECT_EQ(centre->longitude(), 40);
    EXPECT_EQ(centre->altitude(), 200);
    EXPECT_EQ(extents->latitudeSpan(), 20);
    EXPECT_EQ(extents->longitudeSpan(), 40);
    // The diagonal in degrees: 20² + 40² = 2000.
    EXPECT_DOUBLE_EQ(extents->diameterDegress(), std::sqrt(2000.0));
    // Swapped corners give negative spans; nothing reorders them.
    EXPECT_EQ(box(30, 60, 10, 20)->latitudeSpan(), -20);

    // Scaling keeps the centre (20, 40) and multiplies the spans. Factor 2 turns the half spans 10
    // and 20 into 20 and 40, giving 0..40 and 0..80.
    expectCorners(extents->mapExtentsByApplyingScalingSpan(2), 0, 0, 40, 80, "scaled up");
    expectCorners(extents->mapExtentsByApplyingScalingSpan(0.5), 15, 30, 25, 50, "scaled down");
    // The centre is (0, 174) and the spans grow to 320 and 16. Latitude ±160 is clamped to ±90,
    // and the east edge 174 + 8 = 182 wraps to -178, so it ends up numerically below the west
    // edge.
    expectCorners(box(-80, 170, 80, 178)->mapExtentsByApplyingScalingSpan(2), -90, 166, 90, -178,
                  "scaled past the poles and the meridian");
    // 30 + 70 is clamped to 90 and 60 + 130 = 190 wraps to -170.
    expectCorners(extents->mapExtentsByApplyingOffsetLatitude(70, 130, 0), 80, 150, 90, -170, "offset");

    auto copy = extents->copy();
    // The copy has corner objects of its own, so changing a corner in place does not reach the
    // original.
    EXPECT_NE(copy->southWest(), extents->southWest());
    expectCorners(copy, 10, 20, 30, 60, "copy");
    EXPECT_EQ(copy->northEast()->altitude(), 300);

    const auto small = box(1, 2, 3, 4);
    EXPECT_EQ(small->description(), QStringLiteral("SW: %1\nNE: %2\ndLon: 2.000000\ndLat: 2.000000")
                                        .arg(small->southWest()->description(), small->northEast()->description()));
}

TEST(BRMapExtents, MappingToAndFromRectangles)
{
    const auto extents = box(40, 0, 50, 20);
    const platform::Rect bounds(100, 200, 400, 300);

    // Linear in degrees, with the south-west corner at the bounds' origin: x = 100 + 10/20 × 400 =
    // 300 and y = 200 + 5/10 × 300 = 350. A higher latitude gives a larger y.
    EXPECT_EQ(extents->mappingOfCoordinate(BRMapCoordinate(45, 10, 0), bounds), (platform::Point{300, 350}));
    EXPECT_EQ(extents->mappingOfCoordinate(BRMapCoordinate(40, 0, 0), bounds), (platform::Point{100, 200}));
    EXPECT_EQ(extents->mappingOfCoordinate(BRMapCoordinate(50, 20, 0), bounds), (platform::Point{500, 500}));
    // A zero span in either direction maps everything to the bounds' origin.
    EXPECT_EQ(box(40, 0, 40, 20)->mappingOfCoordinate(BRMapCoordinate(45, 10, 0), bounds), (platform::Point{100, 200}));
    EXPECT_EQ(box(40, 5, 50, 5)->mappingOfCoordinate(BRMapCoordinate(45, 10, 0), bounds), (platform::Point{100, 200}));

    // The size scales like the position: 5/20 × 400 = 100 wide and 5/10 × 300 = 150 high.
    EXPECT_EQ(extents->mappingOfExtents(*box(45, 5, 50, 10), bounds), platform::Rect(200, 350, 100, 150));

    // The inverse of the first mapping above, compared with a tolerance because it divides again.
    const auto back = extents->mappingOfPoint((platform::Point{300, 350}), bounds);
    EXPECT_DOUBLE_EQ(back->latitude(), 45);
    EXPECT_DOUBLE_EQ(back->longitude(), 10);

    // Where the receiver lies in a frame that the other extents fill.
    EXPECT_EQ(box(45, 5, 50, 10)->projectedExtentsRectFromExtents(*extents, platform::Rect(10, 20, 200, 100)),
              platform::Rect(60, 70, 50, 50));
}

} // namespace
