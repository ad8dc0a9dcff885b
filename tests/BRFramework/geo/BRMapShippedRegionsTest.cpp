/*
 * Checks the shared region index against known places, its country codes against the ISO table,
 * and nearestCity() against a plain measurement of every city. Each test asserts the index first,
 * because the calls after it dereference it. A lookup goes from the point to candidate polygons,
 * then to the first matching division, then to that division's nearest city.
 */
#include "BRFramework/geo/BRMapCountryIndex.h"
#include "BRFramework/geo/RegionTestData.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// The region files shipped in resources/regions answer for well-known places.
TEST(ShippedRegions, NameCountryDivisionAndCityOfWellKnownPlaces)
{
    const auto index = BRMapCountryIndex::sharedIndex();
    ASSERT_TRUE(index) << "resources/regions/world.index";
    EXPECT_EQ(BRMapCountryIndex::sharedIndex(), index);

    struct Case {
        const char* what;
        double latitude, longitude;
        const char* country;
        const char* division;
        const char* city;
    };
    const Case cases[] = {
        {"Munich, Marienplatz", 48.1374, 11.5755, "DE", "Bayern", "Munich"},
        {"Denver, Colorado", 39.7392, -104.9903, "US", "Colorado", "Denver"},
        {"Boulder, Colorado", 40.0150, -105.2705, "US", "Colorado", "Boulder"},
        {"Zurich", 47.3769, 8.5417, "CH", "Z\xc3\xbcrich", "Z\xc3\xbcrich"},
        {"Paris", 48.8566, 2.3522, "FR", "Paris", "Paris"},
        {"Mid-Atlantic", 45.0, -30.0, "", "", ""},
        {"North Sea", 55.5, 3.0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const regiontest::RegionAnswer answer = regiontest::lookUp(*index, c.latitude, c.longitude);
        EXPECT_EQ(answer.countryCode, QString::fromLatin1(c.country));
        // The division and city literals hold UTF-8 bytes: \xc3\xbc is one letter, but read as
        // Latin-1 it would become two characters and the Zurich row would fail.
        EXPECT_EQ(answer.division, QString::fromUtf8(c.division));
        EXPECT_EQ(answer.city, QString::fromUtf8(c.city));
        if (*c.city) { EXPECT_LT(answer.cityDistance, 10000); }
    }
}

TEST(ShippedRegions, EveryCountryOfTheIndexIsInTheCountryTable)
{
    const auto index = BRMapCountryIndex::sharedIndex();
    ASSERT_TRUE(index);
    const auto codes = index->countryCodesInIndex();
    EXPECT_GT(codes.size(), 200);
    for (const QString& code : codes) EXPECT_TRUE(BRMapCountryIndex::countryISOIndex().contains(code)) << qPrintable(code);
}

} // namespace

namespace {

// The nearest city is the one with the shortest ellipsoidal distance, found by measuring every
// city, however the division narrows the cities it measures.
TEST(ShippedRegions, NearestCityIsTheNearestOfAllCities)
{
    const auto index = BRMapCountryIndex::sharedIndex();
    ASSERT_TRUE(index);
    int compared = 0;
    for (int i = 0; i < 400; ++i) {
        // The remainders spread the points over latitudes 36 to 69.99 and longitudes -9 to 43.99,
        // the same on every run: i = 1 leaves 1119 and 4029, which gives (47.19, 31.29).
        const BRMapCoordinate point(36 + (i * 7919 % 3400) / 100.0, -9 + (i * 104729 % 5300) / 100.0, 0);
        const auto candidates = index->polygonInfoForCountryDivisionPolygonsContainingCoordinate(point);
        size_t infoIndex = 0;
        const auto division = index->divisionContainingCoordinate(point, candidates, &infoIndex);
        if (!division || division->cities().empty()) continue;
        double expected = DBL_MAX;
        for (const auto& city : division->cities()) expected = std::min(expected, city->coordinate()->distanceTo(point));
        double distance = -1;
        ASSERT_TRUE(division->nearestCity(point, &distance));
        // Comparing distances instead of names lets either of two equally near cities pass.
        EXPECT_EQ(distance, expected) << point.latitude() << "," << point.longitude();
        ++compared;
    }
    // Points without a division or without cities are skipped above, so this keeps the test from
    // passing with hardly anything compared.
    EXPECT_GT(compared, 100);
}

} // namespace
