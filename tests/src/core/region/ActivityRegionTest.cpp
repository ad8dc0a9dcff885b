/*
 * Checks how an activity's country, division and city are found from its coordinates, and how
 * coordinates are found from those names. The fixture's tests search a small index with round
 * numbers that can be checked by hand, while the Munich test passes no index and reads the shipped
 * data. The remaining tests do no lookup: they cover the stored start and end, the dictionary that
 * carries region values between activities, and the paths built from the parts.
 */
#include "BRFramework/geo/RegionTestData.h"
#include "src/core/region/ActivityRegion.h"
#include "support/TestSupport.h"
#include "support/FakeDocument.h"

#include <gtest/gtest.h>

using testsupport::FakeDocument;

namespace {

GeoCoordinatePtr coordinate(double latitude, double longitude)
{
    return GeoCoordinate::geoCoordinateWithLatitude(latitude, longitude, 0);
}

TrackPoint pointAt(double latitude, double longitude)
{
    return TrackPoint::initWithTimeStamp(platform::Date(1000), 0, latitude, longitude, 0, 0, std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

class ActivityRegionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The synthetic set: XA "Small" (lat 1..3, lon 1..3, city Alpha), "Big" (lat 0..10,
        // lon 0.5..10 with a hole lat 4..6, lon 4..6; cities Beta at (8, 8), Gamma at (9, 1)).
        m_index = regiontest::writeDataSet(testsupport::temporaryFolder());
        // A fatal failure here keeps the test body from running, so the tests can pass
        // m_index.get() on without checking for null.
        ASSERT_TRUE(m_index);
    }
    BRMapCountryIndexPtr m_index;
};

// The start is tried first, then the end, then the track points in order. (2, 2.5) lies in Small
// and also within Big's outline, and the enclosed division wins. In the track case (0, 0) does not
// count as valid, (5.1, 5.1) is in the hole and (7, 7) gives Big; (2, 2) after it would give
// Small, so the search must stop at the first hit.
TEST_F(ActivityRegionTest, RegionFromTheStartElseTheEndElseTheTrack)
{
    struct Case {
        const char* what;
        GeoCoordinatePtr start, end;
        std::vector<TrackPoint> track;
        const char* division;
        const char* city; // nearest to the start
    };
    const Case cases[] = {
        {"start inside the enclosed division", coordinate(2, 2.5), coordinate(8, 8), {}, "Small", "Alpha"},
        {"start in the hole, end inside", coordinate(5, 5), coordinate(8, 8.5), {}, "Big", "Beta"},
        {"start and end in the hole, the second valid track point inside",
         coordinate(5, 5), coordinate(5.5, 5.5), {pointAt(0, 0), pointAt(5.1, 5.1), pointAt(7, 7), pointAt(2, 2)}, "Big", "Beta"},
        {"nothing inside", coordinate(5, 5), coordinate(5.5, 5.5), {pointAt(5.1, 5.1)}, "", ""},
        {"start outside every rectangle: end and track are not asked", coordinate(30, 30), coordinate(8, 8), {pointAt(8, 8)}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto activity = Activity::activity();
        activity->setStartLocation(c.start);
        activity->setEndLocation(c.end);
        ActivityRegion::updateRegionInformation(*activity, false, c.track, m_index.get());
        EXPECT_EQ(activity->regionInfoDivision(), QString::fromLatin1(c.division));
        EXPECT_EQ(activity->regionInfoCity(), QString::fromLatin1(c.city));
        EXPECT_EQ(activity->regionInfoCountryCode(), *c.division ? QStringLiteral("XA") : QString());
    }
}

// Two separate conditions: without a stored start even a forced update does nothing, though the
// track point (8, 8) lies in Big; with one, an existing country code blocks the update unless it
// is forced.
TEST_F(ActivityRegionTest, RegionIsLeftAloneWithoutStartOrWhenSetUnlessForced)
{
    auto activity = Activity::activity();
    const TrackPoint track[] = {pointAt(8, 8)};
    ActivityRegion::updateRegionInformation(*activity, true, track, m_index.get());
    EXPECT_FALSE(ActivityRegion::hasRegionInformation(*activity)) << "no stored start location";

    activity->setStartLocation(coordinate(2, 2));
    activity->setRegionInfoCountryCode("XB");
    ActivityRegion::updateRegionInformation(*activity, false, {}, m_index.get());
    EXPECT_EQ(activity->regionInfoCountryCode(), "XB");
    EXPECT_FALSE(ActivityRegion::hasCountryDivisionRegionInformation(*activity));
    // Forcing replaces XB, and (2, 2) supplies division and city as well, which makes the
    // information full.
    ActivityRegion::updateRegionInformation(*activity, true, {}, m_index.get());
    EXPECT_EQ(activity->regionInfoCountryCode(), "XA");
    EXPECT_TRUE(ActivityRegion::hasFullRegionInformation(*activity));
}

TEST_F(ActivityRegionTest, StartAndEndFromTheCityOrTheDivision)
{
    auto activity = Activity::activity();
    activity->setRegionInfoCountryCode("XA");
    activity->setRegionInfoDivision("Big");
    // The index spells it Gamma, so the match has to ignore case; its place (9, 1) becomes both
    // start and end.
    activity->setRegionInfoCity("gamma");
    ActivityRegion::autoSetStartEndLocationToCityCoordinate(*activity, m_index.get());
    ASSERT_TRUE(activity->hasStartEndLocation());
    EXPECT_EQ(activity->startLocation()->latitude(), 9);
    EXPECT_EQ(activity->endLocation()->longitude(), 1);

    // Without a city of that name: the centre of the division's first polygon.
    activity->setRegionInfoDivision("Small");
    // The city is still gamma, which belongs to Big and not to Small. Small spans latitudes 1 to
    // 3, so its centre is at 2, and the earlier start at 9 is overwritten.
    ActivityRegion::autoSetStartEndLocationToCityCoordinate(*activity, m_index.get());
    EXPECT_EQ(activity->startLocation()->latitude(), 2);

    // A code the index does not hold changes nothing.
    activity->setRegionInfoCountryCode("../XA");
    activity->setRegionInfoDivision("Big");
    // Big with gamma would move the start back to 9 if the code were resolved to XA; latitude 2
    // shows that it was not.
    ActivityRegion::autoSetStartEndLocationToCityCoordinate(*activity, m_index.get());
    EXPECT_EQ(activity->startLocation()->latitude(), 2);
}

TEST(ActivityRegion, ShippedRegionDataNamesMunich)
{
    auto activity = Activity::activity();
    activity->setStartLocation(coordinate(48.1374, 11.5755));
    ActivityRegion::updateRegionInformation(*activity, false);
    EXPECT_EQ(activity->regionInfoCountryCodeDivisionCityPath(), "DE.Bayern.Munich");
    // The first flag puts the smallest place first, the last one gives the country's name instead
    // of its code.
    EXPECT_EQ(ActivityRegion::regionPathWithSeparator(*activity, " / ", true, false, false, true, true), "Munich / Bayern / Germany");
}

TEST(ActivityRegion, StartAndEndLocations)
{
    auto activity = Activity::activity();
    EXPECT_FALSE(activity->startLocation());
    // With no start or end stored, both getters fall back to the centre of the box: (47 + 48) / 2
    // and (8 + 9) / 2. The fallback does not count as stored, so hasStartEndLocation() stays
    // false.
    activity->setExtents(GeoMapExtents::geoMapExtentsWithSouthWest(coordinate(47, 8), coordinate(48, 9)));
    ASSERT_TRUE(activity->startLocation());
    EXPECT_EQ(activity->startLocation()->latitude(), 47.5) << "centre of the extents";
    EXPECT_EQ(activity->endLocation()->longitude(), 8.5);
    EXPECT_FALSE(activity->hasStartEndLocation());

    ActivityRegion::updateStartEndLocationForTrackLessActivity(*activity, coordinate(46, 7));
    EXPECT_TRUE(activity->hasStartEndLocation());
    // Both were (46, 7) after the first call; an equal pair moves together, a differing one is
    // left as it is.
    ActivityRegion::updateStartEndLocationForTrackLessActivity(*activity, coordinate(45, 6));
    EXPECT_EQ(activity->startLocation()->latitude(), 45) << "start and end were equal";
    activity->setEndLocation(coordinate(44, 5));
    ActivityRegion::updateStartEndLocationForTrackLessActivity(*activity, coordinate(43, 4));
    EXPECT_EQ(activity->startLocation()->latitude(), 45) << "start and end differ";
    EXPECT_EQ(activity->endLocation()->latitude(), 44);

    // Stored as copies; the dictionary carries what is stored and copies back key by key.
    const auto info = ActivityRegion::regionInfoDictionary(*activity);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->size(), 2);
    auto other = Activity::activity();
    EXPECT_FALSE(ActivityRegion::regionInfoDictionary(*other));
    // The dictionary has no city key, so this value has to survive the copy.
    other->setRegionInfoCity("Keep");
    platform::ValueDictionary copy = *info;
    copy.insert(ActivityRegion::kRegionInfoCountryCodeKey, "DE");
    ActivityRegion::copyRegionInformationFromInfoDictionary(*other, copy);
    EXPECT_EQ(other->regionInfoCountryCode(), "DE");
    EXPECT_EQ(other->regionInfoCity(), "Keep");
    EXPECT_EQ(other->endLocation()->latitude(), 44);
}

TEST(ActivityRegion, RegionPaths)
{
    auto activity = Activity::activity();
    activity->setRegionInfoCountryCode("DE");
    EXPECT_EQ(activity->regionInfoCountryCodeDivisionCityLocationRoutePath(), "DE") << "no division";
    activity->setRegionInfoDivision(" Bayern\n");
    activity->setLocation("Olympiapark");
    EXPECT_EQ(activity->regionInfoCountryCodeDivisionCityLocationPath(), "DE.Bayern") << "a location needs a city";
    activity->setRegionInfoCity(QString::fromUtf8("München"));
    EXPECT_EQ(activity->regionInfoCountryCodeDivisionPath(), "DE.Bayern");
    EXPECT_EQ(activity->regionInfoCountryCodeDivisionCityPath(), QString::fromUtf8("DE.Bayern.München"));
    EXPECT_EQ(activity->regionInfoCountryCodeDivisionCityLocationRoutePath(),
              QString::fromUtf8("DE.Bayern.München.Olympiapark"));
    EXPECT_EQ(ActivityRegion::regionPathWithSeparator(*activity, "/", true, true, true, true, false),
              QString::fromUtf8("Olympiapark/München/Bayern/DE"));
    EXPECT_EQ(ActivityRegion::regionPathWithSeparator(*activity, "/", false, false, false, false, true), "Germany/Bayern");

    // Paths are announced when a part changes.
    int notices = 0;
    // The city is part of the observed path and the location is not, so two changes give one
    // notice. The callback refers to the local counter, hence the removal before the test ends.
    auto observer = activity->addObserver([&](const auto&...) { ++notices; }, "regionInfoCountryCodeDivisionCityPath");
    activity->setRegionInfoCity("Freising");
    activity->setLocation("Elsewhere");
    EXPECT_EQ(notices, 1);
    activity->removeObserver(observer.get());
}

} // namespace
