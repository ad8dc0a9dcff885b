#include "BRFramework/geo/BRGeodesy.h"
#include "BRFramework/geo/BRMapCoordinate.h"
#include "BRFramework/geo/BRMapExtents.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

TEST(BRMapCoordinate, NormalisesLatitudeAndLongitudeOnCreation)
{
    struct Case {
        double latitude, longitude, expectedLatitude, expectedLongitude;
    };
    const Case cases[] = {
        {47.5, 8.25, 47.5, 8.25},   {91, 180, 90, 180},     {-91, -180, -90, -180}, {0, 181, 0, -179},
        {10, 190, 10, -170},        {10, -190, 10, 170},    {10, 540, 10, -180},    {10, -540, 10, 180},
        {10, 359.5, 10, -0.5},      {10, -179.5, 10, -179.5},
    };
    for (const Case& c : cases) {
        for (bool noWrap : {false, true}) {
            auto coordinate = BRMapCoordinate::mapCoordinateWithLatitude(c.latitude, c.longitude, 12.5, noWrap);
            EXPECT_DOUBLE_EQ(coordinate->latitude(), c.expectedLatitude) << c.latitude << "," << c.longitude;
            EXPECT_DOUBLE_EQ(coordinate->longitude(), c.expectedLongitude) << c.latitude << "," << c.longitude;
            EXPECT_EQ(coordinate->altitude(), 12.5);
            EXPECT_TRUE(coordinate->visible());
            EXPECT_EQ(coordinate->decorationStrength(), 1);
        }
    }
}

TEST(BRMapCoordinate, OffsetsInPlaceWithoutNormalisingButNewCoordinatesAreNormalised)
{
    auto coordinate = BRMapCoordinate::mapCoordinateWithLatitude(89, 179, 100);
    auto moved = coordinate->mapCoordinateWithOffsetLatitude(2, 2, -50);
    EXPECT_EQ(moved->latitude(), 90);
    EXPECT_EQ(moved->longitude(), -179);
    EXPECT_EQ(moved->altitude(), 50);

    coordinate->offsetByLatitude(2, 2, -50);
    EXPECT_EQ(coordinate->latitude(), 91);
    EXPECT_EQ(coordinate->longitude(), 181);
    EXPECT_EQ(coordinate->altitude(), 50);
}

TEST(BRMapCoordinate, CopyKeepsThePositionOnly)
{
    auto coordinate = BRMapCoordinate::mapCoordinateWithLatitude(47.5, 8.25, 400);
    coordinate->setVisible(false);
    coordinate->setDecorationStrength(0.3);
    coordinate->setMapPoint(platform::Point{5, 6});
    coordinate->setRepresentedObject(std::make_shared<platform::Object>());

    auto copy = coordinate->copy();
    EXPECT_NE(copy, coordinate);
    EXPECT_TRUE(copy->isEqualToCoordinate(*coordinate, false));
    EXPECT_TRUE(copy->visible());
    EXPECT_EQ(copy->decorationStrength(), 1);
    EXPECT_EQ(copy->mapPoint(), platform::Point());
    EXPECT_EQ(copy->representedObject(), nullptr);
}

TEST(BRMapCoordinate, ValidityComparisonAndEquality)
{
    EXPECT_FALSE(BRMapCoordinate(0, 0, 100).isValid());
    EXPECT_TRUE(BRMapCoordinate(0, 10, 0).isValid());
    EXPECT_TRUE(BRMapCoordinate(10, 0, 0).isValid());
    EXPECT_TRUE(BRMapCoordinate(NAN, 0, 0).isValid());

    const BRMapCoordinate a(10, 50, 0);
    EXPECT_EQ(a.compare(BRMapCoordinate(9, 170, 0)), 1); // latitude decides, whatever the longitudes
    EXPECT_EQ(a.compare(BRMapCoordinate(11, -170, 0)), -1);
    EXPECT_EQ(a.compare(BRMapCoordinate(10, 60, 0)), -1);
    EXPECT_EQ(a.compare(BRMapCoordinate(10, 40, 0)), 1);
    EXPECT_EQ(a.compare(BRMapCoordinate(10, 50, 999)), 0);

    EXPECT_TRUE(a.isEqualToCoordinate(BRMapCoordinate(10, 50, 1), true));
    EXPECT_FALSE(a.isEqualToCoordinate(BRMapCoordinate(10, 50, 1), false));
    EXPECT_TRUE(a.isSouthOf(BRMapCoordinate(11, 0, 0)));
    EXPECT_FALSE(a.isSouthOf(BRMapCoordinate(10, 0, 0)));
    EXPECT_TRUE(a.isEastOf(BRMapCoordinate(0, 49, 0)));
}

// Reference distances: Vincenty's inverse formula with the same constants, evaluated with 50
// significant digits (Python mpmath), then rounded to the millimetre:
//
//   from mpmath import mp, mpf, atan, tan, sin, cos, sqrt, atan2, pi
//   mp.dps = 50; b = mpf('6356752.3142'); f = 1 / mpf('298.257223563'); a = mpf(6378137)
//   def vincenty(lat1, lon1, lat2, lon2):
//       L = (mpf(lon2) - lon1) * pi / 180
//       U1 = atan((1 - f) * tan(mpf(lat1) * pi / 180)); U2 = atan((1 - f) * tan(mpf(lat2) * pi / 180))
//       lam = L
//       for _ in range(19):
//           ss = sqrt((cos(U2) * sin(lam))**2 + (cos(U1) * sin(U2) - sin(U1) * cos(U2) * cos(lam))**2)
//           if ss == 0: return 0
//           cs = sin(U1) * sin(U2) + cos(U1) * cos(U2) * cos(lam); sg = atan2(ss, cs)
//           sa = cos(U1) * cos(U2) * sin(lam) / ss; c2a = 1 - sa**2
//           c2m = cs - 2 * sin(U1) * sin(U2) / c2a if c2a else 0
//           C = f / 16 * c2a * (4 + f * (4 - 3 * c2a))
//           nxt = L + (1 - C) * f * sa * (sg + C * ss * (c2m + C * cs * (-1 + 2 * c2m**2)))
//           if abs(nxt - lam) <= 1e-12: break
//           lam = nxt
//       else: return None  # not settled
//       u2 = c2a * (a*a - b*b) / (b*b)
//       A = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)))
//       B = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)))
//       ds = B * ss * (c2m + B / 4 * (cs * (-1 + 2 * c2m**2) - B / 6 * c2m * (-3 + 4 * ss**2) * (-3 + 4 * c2m**2)))
//       return b * A * (sg - ds)
//
// The two equator values agree with published geodesic figures: one degree of latitude from the
// equator is 110574.3886 m, one degree of longitude along it a × π/180 = 111319.4908 m.
struct DistanceCase {
    const char* what;
    double latitude1, longitude1, latitude2, longitude2;
    double metres;
};
const DistanceCase kDistances[] = {
    {"1 degree of latitude north from the equator", 0, 10, 1, 10, 110574.389},
    {"1 degree of longitude along the equator", 0, 10, 0, 11, 111319.491},
    {"short hop", 47, 8, 47, 8.001, 76.056},
    {"a few kilometres", 47.5, 8.25, 47.6, 8.35, 13426.544},
    {"half the globe", -33.9, 151.2, 51.5, -0.12, 16991292.115},
    {"meridian written as -180 and 180", 10, -180, 20, 180, 1106511.421},
    {"nearly antipodal but settling", 0.5, 0.5, -0.5, 179.5, 19926190.521},
    {"coincident points", 47.5, 8.25, 47.5, 8.25, 0},
    {"from the invalid (0, 0)", 0, 0, 1, 0, 0},
    {"to the invalid (0, 0)", 1, 0, 0, 0, 0},
    {"nearly antipodal, never settling", 0.5, 0.5, 0.5, 179.7, DBL_MAX},
};

TEST(BRMapCoordinate, VincentyDistanceToTheMillimetre)
{
    for (const DistanceCase& c : kDistances) {
        const BRMapCoordinate from(c.latitude1, c.longitude1, 0);
        const BRMapCoordinate to(c.latitude2, c.longitude2, 500);
        EXPECT_EQ(from.distanceTo(to), c.metres) << c.what;
        if (c.metres != DBL_MAX) {
            EXPECT_EQ(to.distanceTo(from), c.metres) << c.what << " (reversed)";
        }
    }
}

TEST(BRMapCoordinate, MercatorProjectionAndPointExtents)
{
    const platform::Rect bounds(0, 0, 256, 256);
    struct Case {
        double latitude, longitude, x, y;
    };
    const Case cases[] = {
        {0, 0, 128, 128}, {0, 180, 256, 128}, {0, -90, 64, 128}, {85.0511287798, 0, 128, 256}, {89, 0, 128, 256},
        {-89, 0, 128, 0},
    };
    for (const Case& c : cases) {
        BRMapCoordinate coordinate(c.latitude, c.longitude, 0);
        platform::Point mapped;
        coordinate.fastSphericalMercatorProjectionWithScale(256, bounds, &mapped);
        EXPECT_NEAR(mapped.x, c.x, 1e-6) << c.latitude << "," << c.longitude;
        EXPECT_NEAR(mapped.y, c.y, 1e-6) << c.latitude << "," << c.longitude;
        EXPECT_EQ(coordinate.mapPoint(), mapped);
    }
    // The bounds' origin shifts the result.
    BRMapCoordinate coordinate(0, 0, 0);
    const platform::Point shifted = coordinate.fastSphericalMercatorProjectionWithScale(256, platform::Rect(10, 20, 256, 256));
    EXPECT_NEAR(shifted.x, 118, 1e-9);
    EXPECT_NEAR(shifted.y, 148, 1e-9);

    auto extents = BRMapExtents::fiveHundretMeterPointExtents(BRMapCoordinate(47.5, 179.999, 300));
    EXPECT_DOUBLE_EQ(extents->southWest()->latitude(), 47.5 - 0.00225);
    EXPECT_DOUBLE_EQ(extents->northEast()->latitude(), 47.5 + 0.00225);
    EXPECT_DOUBLE_EQ(extents->southWest()->longitude(), 179.999 - 0.00225);
    EXPECT_NEAR(extents->northEast()->longitude(), -179.99875, 1e-9); // normalised by the constructor
    EXPECT_EQ(extents->northEast()->altitude(), 300);
}

TEST(BRMapCoordinate, MercatorOrdinateOfALatitude)
{
    struct Case {
        double latitude, ordinate;
    };
    // At the projection's latitude limit the ordinate reaches 180 degrees, as far as the longitude.
    const Case cases[] = {{0, 0}, {45, 50.498986711}, {-45, -50.498986711}, {60, 75.456129290}, {85.0511287798, 180}};
    for (const Case& c : cases) EXPECT_NEAR(BRMercatorOrdinateFromLatitude(c.latitude), c.ordinate, 1e-8) << c.latitude;
}

TEST(BRMapCoordinate, Descriptions)
{
    EXPECT_EQ(BRMapCoordinate(47.5, -8.25, 0).shortDescription(), "{ lat 47.500000, lng -8.250000 }");
    EXPECT_EQ(BRMapCoordinate(47.5, -8.25, 412.34).shortDescription(),
              "{ lat 47.500000, lng -8.250000, alt 412.3 }");
    EXPECT_TRUE(BRMapCoordinate(1, 2, 0).description().endsWith(" { lat 1.000000, lng 2.000000 }"));
    EXPECT_TRUE(BRMapCoordinate(1, 2, 0).description().startsWith("<BRMapCoordinate: "));
}

} // namespace
