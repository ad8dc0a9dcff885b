/*
 * Pins down which points count as a position, how distances, texts and comparisons come out, and
 * how boxes grow, overlap and convert to the map's types. The central rule is that a latitude or
 * longitude of 0 means no position; distance, hash text, area and conversion all follow it, so
 * points on the equator or the zero meridian measure 0 or convert to null. The extents work on
 * shared corner objects, so growth shows through pointers held outside. Small helpers build points
 * and boxes, and the last test sends coordinates through the display transformers.
 */
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/GeoMapExtents.h"

#include "BRFramework/geo/BRMapCoordinate.h"
#include "BRFramework/geo/BRMapExtents.h"
#include "platform/foundation/values/Value.h"
#include "src/core/units/CoordinateValueTransformer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The altitude given here arrives as the corrected altitude, the one the extents track; a point
// whose raw and corrected altitudes differ needs the four-argument constructor.
GeoCoordinatePtr at(double latitude, double longitude, double altitude = 0)
{
    return GeoCoordinate::geoCoordinateWithLatitude(latitude, longitude, altitude);
}

GeoMapExtentsPtr box(double swLatitude, double swLongitude, double neLatitude, double neLongitude)
{
    return GeoMapExtents::geoMapExtentsWithSouthWest(at(swLatitude, swLongitude), at(neLatitude, neLongitude));
}

void expectCorners(const GeoMapExtents& extents, double swLatitude, double swLongitude, double neLatitude,
                   double neLongitude, const char* what)
{
    EXPECT_DOUBLE_EQ(extents.southWest()->latitude(), swLatitude) << what;
    EXPECT_DOUBLE_EQ(extents.southWest()->longitude(), swLongitude) << what;
    EXPECT_DOUBLE_EQ(extents.northEast()->latitude(), neLatitude) << what;
    EXPECT_DOUBLE_EQ(extents.northEast()->longitude(), neLongitude) << what;
}

TEST(GeoCoordinate, ZeroLatitudeOrLongitudeMeansNoPosition)
{
    struct Case {
        double latitude, longitude;
        bool ignored, coordinateValid, valid;
    };
    // Being ignored clears isValid but not isCoordinateValid, as the point still has a place. NaN
    // counts as a position because it compares unequal to 0: the rule is a test against 0, not a
    // range check.
    const Case cases[] = {
        {47.5, 8.25, false, true, true},  {0, 8.25, false, false, false}, {47.5, 0, false, false, false},
        {0, 0, false, false, false},      {47.5, 8.25, true, true, false}, {NAN, 8.25, false, true, true},
        {-33.9, -70.6, false, true, true},
    };
    for (const Case& c : cases) {
        GeoCoordinate coordinate(c.latitude, c.longitude, 0, 0);
        coordinate.setIsIgnored(c.ignored);
        EXPECT_EQ(coordinate.isCoordinateValid(), c.coordinateValid) << c.latitude << "," << c.longitude;
        EXPECT_EQ(coordinate.isValid(), c.valid) << c.latitude << "," << c.longitude << " ignored " << c.ignored;
    }
}

// Reference values: the high-precision evaluation of Vincenty's formula described in
// tests/BRFramework/map/BRMapCoordinateTest.cpp, rounded to the millimetre.
TEST(GeoCoordinate, VincentyDistanceAndItsInvalidCases)
{
    struct Case {
        const char* what;
        double latitude1, longitude1, latitude2, longitude2;
        double metres;
    };
    // The results are compared exactly, which works because distanceTo itself returns values
    // rounded to the millimetre. Longitudes -180 and 180 name one meridian, so that case measures
    // 10 degrees of latitude alone. Where the iteration does not converge, as for nearly antipodal
    // points, the result is the largest float value and not 0, so callers must expect a huge
    // number.
    const Case cases[] = {
        {"1 degree of latitude", 1, 10, 2, 10, 110575.065},
        {"a few kilometres", 47.5, 8.25, 47.6, 8.35, 13426.544},
        {"half the globe", -33.9, 151.2, 51.5, -0.12, 16991292.115},
        {"meridian written as -180 and 180", 10, -180, 20, 180, 1106511.421},
        {"coincident", 47.5, 8.25, 47.5, 8.25, 0},
        // The equator has no valid coordinates here, unlike on the map.
        {"along the equator", 0, 10, 0, 11, 0},
        {"from the equator", 0, 10, 1, 10, 0},
        {"on the zero meridian", 10, 0, 11, 0, 0},
        {"nearly antipodal, never settling", 0.5, 0.5, 0.5, 179.7, 3.4028234663852886e38},
    };
    for (const Case& c : cases) {
        const GeoCoordinate from(c.latitude1, c.longitude1, 0, 0);
        // These altitudes differ from those of the other point, yet the coincident case must still
        // give 0: height takes no part in the distance.
        const GeoCoordinate to(c.latitude2, c.longitude2, 100, 200);
        EXPECT_EQ(from.distanceTo(to), c.metres) << c.what;
    }
    GeoCoordinate ignored(47.6, 8.35, 0, 0);
    ignored.setIsIgnored(true);
    EXPECT_EQ(GeoCoordinate(47.5, 8.25, 0, 0).distanceTo(ignored), 0);

    // Plain Euclidean length in degrees: differences of 3 and 4 give 5, with no metres and no
    // altitude involved.
    EXPECT_EQ(GeoCoordinate(1, 2, 0, 0).distanceDegreesTo(GeoCoordinate(4, 6, 0, 0)), 5);
    EXPECT_EQ(GeoCoordinate(1, 2, 0, 0).distanceDegreesTo(GeoCoordinate(1, 2, 9, 9)), 0);
}

TEST(GeoCoordinate, HashableStringFollowsTheValidityRule)
{
    struct Case {
        double latitude, longitude, altitudeRaw;
        bool ignored;
        const char* expected; // nullptr: no text
    };
    // A valid coordinate gives a c part with seven decimals, and the raw altitude gives an A part
    // with two. An ignored coordinate or one without a position loses the c part but keeps the
    // altitude; if the raw altitude is 0 as well, the result is no text at all, not an empty
    // string. Of the ties, 0.125 goes down to 0.12 and 100.375 up to 100.38.
    const Case cases[] = {
        {47.5, 8.25, 412.5, false, "c47.5000000/8.2500000A412.50"},
        {-33.91234567, -70.00000005, -3.256, false, "c-33.9123457/-70.0000000A-3.26"},
        // Exact binary ties round to even, as the C library prints them.
        {47.5, 8.25, 0.125, false, "c47.5000000/8.2500000A0.12"},
        {47.5, 8.25, 100.375, true, "A100.38"},
        {0, 8.25, 100.125, false, "A100.12"},
        {47.5, 0, 0, false, nullptr},
        {47.5, 8.25, 0, true, nullptr},
    };
    for (const Case& c : cases) {
        GeoCoordinate coordinate(c.latitude, c.longitude, c.altitudeRaw, 999);
        coordinate.setIsIgnored(c.ignored);
        const auto text = coordinate.newHashableString();
        if (!c.expected) {
            EXPECT_FALSE(text.has_value()) << qPrintable(text.value_or(QString()));
            continue;
        }
        ASSERT_TRUE(text.has_value()) << c.expected;
        EXPECT_EQ(*text, QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(GeoCoordinate(47.5, -8.25, 0, 0).description(), "((lat: 47.500000; lon: -8.250000))");
}

TEST(GeoCoordinate, ComparisonEqualityCopiesAndConversions)
{
    const GeoCoordinate a(10, 20, 30, 0);
    // Latitude decides first: 10 against 9 gives 1 although the longitude 20 is below 99.
    // Longitude comes next, and the raw altitude breaks the remaining tie.
    EXPECT_EQ(a.compare(GeoCoordinate(9, 99, 99, 0)), 1);
    EXPECT_EQ(a.compare(GeoCoordinate(10, 21, 0, 0)), -1);
    EXPECT_EQ(a.compare(GeoCoordinate(10, 20, 29, 0)), 1);
    EXPECT_EQ(a.compare(GeoCoordinate(10, 20, 30, 77)), 0); // corrected altitude not compared

    EXPECT_TRUE(a.isEqualToCoordinate(GeoCoordinate(10, 20, 1, 2)));
    // Without a position a coordinate does not equal even one with the same numbers.
    EXPECT_FALSE(GeoCoordinate(0, 20, 0, 0).isEqualToCoordinate(GeoCoordinate(0, 20, 0, 0)));
    // Both directions include equality, so a point is south-west and north-east of its own place.
    // Both axes must hold: against (11, 19) the latitude fits, but longitude 20 lies east of 19.
    EXPECT_TRUE(a.isSouthWestOf(GeoCoordinate(10, 20, 0, 0)));
    EXPECT_TRUE(a.isNorthEastOf(GeoCoordinate(10, 20, 0, 0)));
    EXPECT_FALSE(a.isSouthWestOf(GeoCoordinate(11, 19, 0, 0)));

    GeoCoordinate ignored(10, 20, 30, 40);
    ignored.setIsIgnored(true);
    // A copy starts out not ignored while both altitudes carry over, so code that needs the mark
    // must set it again.
    const auto copy = ignored.copy();
    EXPECT_FALSE(copy->isIgnored());
    EXPECT_EQ(copy->altitudeRaw(), 30);
    EXPECT_EQ(copy->altitude(), 40);
    EXPECT_EQ(ignored.conditionalAltitude(true), 30);
    EXPECT_EQ(ignored.conditionalAltitude(false), 40);

    // Key-value access: nil assigned to a number reads as 0.
    ignored.setValueForKey(platform::Value(), QStringLiteral("altitude"));
    EXPECT_EQ(ignored.altitude(), 0);
    ignored.setValueForKey(platform::Value(12.5), QStringLiteral("latitude"));
    EXPECT_EQ(ignored.valueForKey(QStringLiteral("latitude")).toDouble(), 12.5);
    EXPECT_TRUE(ignored.valueForKey(QStringLiteral("isIgnored")).toBool());

    // To the map: the corrected altitude, and nothing for an invalid coordinate.
    EXPECT_EQ(ignored.BRMapCoordinate(), nullptr);
    EXPECT_EQ(GeoCoordinate(0, 20, 0, 0).BRMapCoordinate(), nullptr);
    // Longitude 190 wraps to 190 - 360 = -170 on the map. Just the corrected altitude 40 makes the
    // trip, so on the way back it fills both altitudes and the raw 30 is lost.
    const auto mapped = GeoCoordinate(47.5, 190, 30, 40).BRMapCoordinate();
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->longitude(), -170);
    EXPECT_EQ(mapped->altitude(), 40);
    const auto back = GeoCoordinate::fromBRMapCoordinate(*mapped);
    EXPECT_EQ(back->latitude(), 47.5);
    EXPECT_EQ(back->altitudeRaw(), 40);
    EXPECT_EQ(back->altitude(), 40);
}

TEST(GeoMapExtents, GrowthFromATrack)
{
    GeoCoordinate ignoredButPlaced(46, 7, 0, 0);
    ignoredButPlaced.setIsIgnored(true);

    // Points without a position leave the extents invalid until the first point with one.
    std::vector<GeoCoordinatePtr> track = {std::make_shared<GeoCoordinate>(), at(0, 8.2, 300),
                                           std::make_shared<GeoCoordinate>(47.1, 8.3, 55, 500), nullptr,
                                           at(47.3, 8.1, 450), at(0, 0), at(47.2, 8.6, 600)};
    // The south-west corner need not be a track point: here its latitude 47.1 comes from one point
    // and its longitude 8.1 from another. The altitudes run from the lowest to the highest
    // corrected value, 450 to 600, so the raw 55 has no say. The null pointer in the track is
    // skipped.
    auto extents = GeoMapExtents::geoMapExtentsWithCoordinates(track);
    EXPECT_TRUE(extents->isValid());
    EXPECT_FALSE(extents->isEmpty());
    expectCorners(*extents, 47.1, 8.1, 47.3, 8.6, "track");
    EXPECT_EQ(extents->southWest()->altitude(), 450);
    EXPECT_EQ(extents->northEast()->altitude(), 600);
    EXPECT_EQ(extents->southWest()->altitudeRaw(), 0); // corner raw altitudes are not tracked

    // Growth skips an ignored point, but an ignored point with a position starts the box.
    extents->takeNoteOfNewCoordinate(ignoredButPlaced);
    expectCorners(*extents, 47.1, 8.1, 47.3, 8.6, "ignored point skipped");
    auto fresh = std::make_shared<GeoMapExtents>();
    EXPECT_FALSE(fresh->isValid());
    EXPECT_TRUE(fresh->isEmpty());
    fresh->takeNoteOfNewCoordinate(ignoredButPlaced);
    expectCorners(*fresh, 46, 7, 46, 7, "started by an ignored point");
    EXPECT_TRUE(fresh->isEmpty()); // a single point has no area

    // The extents keep the corner objects they were given.
    auto sw = at(1, 1), ne = at(2, 2);
    auto kept = GeoMapExtents::geoMapExtentsWithSouthWest(sw, ne);
    kept->takeNoteOfNewCoordinate(GeoCoordinate(3, 3, 0, 0));
    EXPECT_EQ(ne->latitude(), 3);
    // The first argument widens the latitude and the second the longitude, on both sides: the
    // corners become (0.5, 0.75) and (3.5, 3.25).
    kept->expandByLatitude(0.5, 0.25);
    EXPECT_EQ(sw->latitude(), 0.5);
    EXPECT_EQ(sw->longitude(), 0.75);
    // This variant leaves the corners of kept alone and returns new ones: one more degree each way
    // gives (-0.5, -0.25) and (4.5, 4.25).
    auto expanded = kept->extentsByExpandingLatitude(1, 1);
    EXPECT_EQ(sw->latitude(), 0.5);
    expectCorners(*expanded, -0.5, -0.25, 4.5, 4.25, "expanded copy");
    kept->makeEmpty();
    EXPECT_FALSE(kept->isValid());
    EXPECT_EQ(sw->altitude(), 0);
}

TEST(GeoMapExtents, TextForm)
{
    expectCorners(*GeoMapExtents::geoMapExtentsWithText(QStringLiteral("47.1,8.2,47.3,8.6")), 47.1, 8.2, 47.3, 8.6,
                  "four numbers");
    // No normalisation here, unlike the map's extents.
    expectCorners(*GeoMapExtents::geoMapExtentsWithText(QStringLiteral("-95,190,x,1e1")), -95, 190, 0, 10,
                  "raw numbers");
    // With three, five or no numbers the whole text is dropped and an empty box comes back, not a
    // null pointer, so callers need isEmpty to notice. A single unreadable number, like the x
    // above, reads as 0 instead.
    for (const char* text : {"47.1,8.2,47.3", "1,2,3,4,5", ""}) {
        auto extents = GeoMapExtents::geoMapExtentsWithText(QString::fromLatin1(text));
        ASSERT_TRUE(extents) << text;
        EXPECT_TRUE(extents->isEmpty()) << text;
        expectCorners(*extents, 0, 0, 0, 0, text);
    }
}

TEST(GeoMapExtents, OverlapIntersectionAndProximity)
{
    const auto base = box(47, 8, 47.01, 8.01);
    // Reference lengths of the edges (see the distance test): 760.56 m and 1111.709 m.
    EXPECT_DOUBLE_EQ(base->area(), 760.56 * 1111.709);

    // Same latitudes, meeting at one longitude: they share an edge.
    const auto neighbour = box(47, 8.01, 47.01, 8.02);
    // With no area in common there is no intersection box, yet the touching edge still counts as
    // an overlap because the border belongs to the box; compare reports this case as 1.
    EXPECT_EQ(GeoMapExtents::geoMapExtentsByIntersectingExtents(*base, *neighbour), nullptr);
    EXPECT_EQ(base->overlappingAreaPercentWithExtents(*neighbour), 0);
    EXPECT_TRUE(base->overlapsWith(*neighbour));
    EXPECT_EQ(base->compare(*neighbour), 1);

    const auto partly = box(47.005, 8.005, 47.02, 8.02);
    const auto overlap = GeoMapExtents::geoMapExtentsByIntersectingExtents(*base, *partly);
    ASSERT_TRUE(overlap);
    expectCorners(*overlap, 47.005, 8.005, 47.01, 8.01, "intersection");
    // The result is a fraction of this box's area, not a percentage: half the width times half the
    // height gives about 0.25, and full overlap gives 1.
    EXPECT_DOUBLE_EQ(base->overlappingAreaPercentWithExtents(*partly), 380.245 * 555.855 / (760.56 * 1111.709));

    const auto inner = box(47.002, 8.002, 47.003, 8.003);
    EXPECT_FALSE(base->overlapsWith(*inner)); // one-sided: none of the larger box's corners is inside
    EXPECT_TRUE(inner->overlapsWith(*base));
    EXPECT_TRUE(base->containsExtents(*inner));
    EXPECT_FALSE(inner->containsExtents(*base));
    EXPECT_EQ(base->compare(*inner), 0);
    EXPECT_EQ(inner->compare(*base), 0);
    EXPECT_DOUBLE_EQ(base->overlappingAreaPercentWithExtents(*base), 1);

    EXPECT_TRUE(base->isCoordinateInExtents(GeoCoordinate(47, 8.01, 0, 0)));
    EXPECT_FALSE(base->isCoordinateInExtents(GeoCoordinate(47.011, 8.005, 0, 0)));

    // The centres differ by 0.0065 degrees on each axis, roughly 720 m by 490 m, so they lie about
    // 875 m apart.
    EXPECT_EQ(base->compare(*box(47.011, 8.011, 47.012, 8.012)), 2);   // centres closer than 1 km
    EXPECT_EQ(base->compare(*box(47.1, 8.1, 47.11, 8.11)), 3);         // far apart
    EXPECT_EQ(base->compare(*box(-1, -1, 1, 1)), 3);                    // centre (0, 0) is no position
    EXPECT_EQ(GeoMapExtents::geoMapExtentsByIntersectingExtents(*base, GeoMapExtents()), nullptr);
    EXPECT_EQ(box(0, 8, 1, 9)->area(), 0); // the southern edge runs along the equator

    EXPECT_EQ(box(1, 2, 3, 4)->description(),
              "SW: ((lat: 1.000000; lon: 2.000000)); NE: ((lat: 3.000000; lon: 4.000000))");
}

TEST(GeoMapExtents, ConversionsWithTheMapExtents)
{
    auto extents = GeoMapExtents::geoMapExtentsWithSouthWest(std::make_shared<GeoCoordinate>(47, 8, 1, 400),
                                                             std::make_shared<GeoCoordinate>(48, 9, 2, 500));
    const auto map = extents->BRMapExtents();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->southWest()->altitude(), 400);
    EXPECT_EQ(map->northEast()->longitude(), 9);
    const auto back = GeoMapExtents::fromBRMapExtents(*map);
    expectCorners(*back, 47, 8, 48, 9, "round trip");
    // The raw altitudes 1 and 2 do not reach the map, so the corrected 500 comes back as the raw
    // value too.
    EXPECT_EQ(back->northEast()->altitudeRaw(), 500);

    EXPECT_EQ(box(0, 8, 48, 9)->BRMapExtents(), nullptr); // one corner without position
    // An empty map box converts to an object that is not valid, whereas the opposite direction
    // above returns null.
    const auto empty = GeoMapExtents::fromBRMapExtents(BRMapExtents());
    EXPECT_FALSE(empty->isValid());
}

} // namespace

TEST(GeoCoordinate, CoordinateTransformersShowIt)
{
    auto sydney = std::make_shared<GeoCoordinate>(-33.5, 151.25, 0, 0);
    auto paris = std::make_shared<GeoCoordinate>(48.8583701, 2.2944813, 0, 0);
    auto origin = std::make_shared<GeoCoordinate>(0, 0, 0, 0);
    auto west = std::make_shared<GeoCoordinate>(10, -0.5, 0, 0);

    EXPECT_EQ(platform::ValueTransformer::valueClassName(platform::Value(sydney)), QStringLiteral("GeoCoordinate"));

    ClassicCoordinateValueTransformer classic;
    // 33.5 splits into 33 degrees and 0.5 × 60 = 30 minutes, and the minus sign turns into the
    // letter S.
    EXPECT_EQ(classic.transformedValue(platform::Value(sydney)).toString(), QStringLiteral("33°30′0.0″S 151°15′0.0″E"));
    EXPECT_EQ(classic.transformedValue(platform::Value(paris)).toString(), QStringLiteral("48°51′30.1″N 2°17′40.1″E"));

    CoordinateValueTransformer decimal;
    EXPECT_EQ(decimal.transformedValue(platform::Value(sydney)).toString(), QStringLiteral("33.50000°S 151.25000°E"));
    // Zero takes N for latitude but W for longitude: E needs a value above 0.
    EXPECT_EQ(decimal.transformedValue(platform::Value(origin)).toString(), QStringLiteral("0.00000°N 0.00000°W"));
    EXPECT_EQ(decimal.transformedValue(platform::Value(west)).toString(), QStringLiteral("10.00000°N 0.50000°W"));
    decimal.setLatitudeOnly(true);
    EXPECT_EQ(decimal.transformedValue(platform::Value(sydney)).toString(), QStringLiteral("33.50000°S"));
    decimal.setLatitudeOnly(false);
    decimal.setLongitudeOnly(true);
    EXPECT_EQ(decimal.transformedValue(platform::Value(sydney)).toString(), QStringLiteral("151.25000°E"));
    EXPECT_TRUE(decimal.transformedValue(platform::Value()).isNull());
}
