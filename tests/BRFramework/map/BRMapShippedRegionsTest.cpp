/*
 * Looks up known places in the region data the program ships and checks that its countries are
 * known to the country table. Each lookup goes from a coordinate to candidate polygons, from those
 * to the division containing it, and from the division to its nearest city. Both tests share one
 * index and depend on the resource files being found.
 */
#include "BRFramework/map/BRMapCountryIndex.h"

#include <gtest/gtest.h>

namespace {

// The region files shipped in resources/regions answer for well-known places.
TEST(ShippedRegions, NameCountryDivisionAndCityOfWellKnownPlaces)
{
    const auto index = BRMapCountryIndex::sharedIndex();
    ASSERT_TRUE(index) << "resources/regions/world.index";
    // A second call must return the same object instead of loading the index again.
    EXPECT_EQ(BRMapCountryIndex::sharedIndex(), index);

    // Empty names mark places at sea, where no division may be found. City and division names are
    // expected as the data holds them, such as Munich in Bayern.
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
        const BRMapCoordinate point(c.latitude, c.longitude, 0);
        const auto candidates = index->polygonInfoForCountryDivisionPolygonsContainingCoordinate(point);
        // The lookup stores here which candidate contained the point. The starting value is no
        // valid index, so it is read only after a division has been found.
        size_t infoIndex = SIZE_MAX;
        const auto division = index->divisionContainingCoordinate(point, candidates, &infoIndex);
        if (!*c.country) {
            EXPECT_FALSE(division);
            // At sea there is neither a candidate nor a city to look at.
            continue;
        }
        ASSERT_TRUE(division);
        EXPECT_EQ(candidates[infoIndex].countryCode, QString::fromLatin1(c.country));
        EXPECT_EQ(division->name(), QString::fromUtf8(c.division));
        double distance = 0;
        // The city is searched for within the division already found, and the distance limit below
        // rejects a right name at a wrong position.
        const auto city = division->nearestCity(point, &distance);
        ASSERT_TRUE(city);
        EXPECT_EQ(city->name(), QString::fromUtf8(c.city));
        EXPECT_LT(distance, 10000);
    }
}

TEST(ShippedRegions, EveryCountryOfTheIndexIsInTheCountryTable)
{
    const auto index = BRMapCountryIndex::sharedIndex();
    ASSERT_TRUE(index);
    const auto codes = index->countryCodesInIndex();
    // Without a lower limit an empty index would pass, because the loop would have nothing to
    // check.
    EXPECT_GT(codes.size(), 200);
    for (const QString& code : codes) EXPECT_TRUE(BRMapCountryIndex::countryISOIndex().contains(code)) << qPrintable(code);
}

} // namespace
