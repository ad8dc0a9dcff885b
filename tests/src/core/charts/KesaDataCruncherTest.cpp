/*
 * Checks the cruncher's basics: unit conversion, what each factory takes over from its inputs, and
 * how a single point is appended. Conversion is tested twice, first through the free function with
 * explicit options and then through a cruncher, whose own settings decide the result. The expected
 * numbers are spelled out, so a changed conversion factor shows up here.
 */
#include "src/core/charts/KesaDataCruncher.h"

#include "src/core/charts/CruncherTestSupport.h"
#include "src/core/settings/ScopedPreferredUnits.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace crunchertest;

namespace {

constexpr int64_t kImperial = 0;

} // namespace

TEST(KesaDataCruncher, DisplayUnitsOfChartTypes)
{
    struct Case {
        KLChartType type;
        bool nautical;
        int64_t options;
        double value;
        double expected;
    };
    // Inputs are metric: s/km, km/h, km, m and °C. So 300 s/km become 300 * 1.609344 = 482.8032 s
    // per mile, and 36 km/h become 36 / 1.852 = 19.438 knots. The nautical flag outranks the unit
    // options for speed, wind speed and distance, but best speeds, best paces and climbs ignore
    // it.
    const Case cases[] = {
        {KLPaceChartType, false, kImperial, 300, 482.8032},
        {KLSpeedChartType, false, kImperial, 36, 22.369362920544024},
        {KLSpeedChartType, true, kImperial, 36, 19.438444924406046},
        {KLSpeedChartType, true, kUnitOptionsAllMetric, 36, 19.438444924406046},
        {KLNormalizedSpeedChartType, false, kImperial, 36, 22.369362920544024},
        {KLWindSpeedChartType, true, kUnitOptionsAllMetric, 36, 19.438444924406046},
        {KLBestSpeedChartType, true, kImperial, 36, 22.369362920544024},
        {KLBestPaceChartType, true, kImperial, 300, 482.8032},
        {KLDistanceChartType, false, kImperial, 1.609344, 1.0},
        {KLDistanceChartType, true, kUnitOptionsAllMetric, 1.852, 1.0},
        {KLElevationChartType, false, kImperial, 100, 328.08399},
        {KLClimbChartType, true, kImperial, 100, 328.08399},
        {KLTemperatureChartType, false, kImperial, 20, 68},
        {KLApparentTemperatureChartType, false, kImperial, 20, 68},
        {KLRateOfClimbChartType, false, kImperial, 100, 100},
        {KLHeartRateChartType, true, kImperial, 150, 150},
        {KLPaceChartType, true, kUnitOptionsAllMetric, 300, 300},
        {KLElevationChartType, false, kUnitOptionsAllMetric, 100, 100},
    };
    // The tolerance is tight enough to fix the feet factor at 3.2808399: dividing 100 by 0.3048
    // would differ by about 5e-7 and fail.
    for (const auto& c : cases)
        EXPECT_NEAR(KesaChartValueInDisplayUnits(c.type, c.nautical, c.value, c.options), c.expected, 1e-9)
            << "type " << c.type << " nautical " << c.nautical << " options " << c.options;
}

TEST(KesaDataCruncher, ConvertsWithTheCallersUnitChoicesUnlessStrictlyMetric)
{
    auto cruncher = KesaDataCruncher::cruncherForSummaryWithAthlete(nullptr);
    EXPECT_EQ(cruncher->unitOptions(), kUnitOptionsAllMetric);
    EXPECT_EQ(cruncher->convertValue(20, KLTemperatureChartType), 20);
    // The settings below add up, each step keeping the ones before it, so their order is part of
    // the test.
    cruncher->setUnitOptions(kImperial);
    EXPECT_NEAR(cruncher->convertValue(20, KLTemperatureChartType), 68, 1e-12);
    cruncher->setUseNauticalUnits(true);
    EXPECT_NEAR(cruncher->convertValue(36, KLSpeedChartType), 19.438444924406046, 1e-9);
    // The strict flag outranks both the imperial options and the nautical flag, which are still
    // set. Values must come back untouched, hence the exact comparisons.
    cruncher->setStrictlyUseMetricUnits(true);
    EXPECT_EQ(cruncher->convertValue(36, KLSpeedChartType), 36);
    EXPECT_EQ(cruncher->convertValue(300, KLPaceChartType), 300);
}

TEST(KesaDataCruncher, CreationKeepsTheInputs)
{
    auto activity = makeActivity(evenRun(100, 10, 3));
    auto overActivity = KesaDataCruncher::cruncherForActivity(activity, nullptr);
    EXPECT_EQ(overActivity->activity(), activity);
    EXPECT_EQ(overActivity->activityTrack().size(), 11u);
    // Equal data pointers mean that the cruncher shares the activity's points and does not copy
    // them.
    EXPECT_EQ(overActivity->activityTrack().data(), activity->track()->data());
    EXPECT_TRUE(overActivity->useCoordinatesForDistanceCalculation());
    EXPECT_FALSE(overActivity->strictlyUseMetricUnits());

    // A track passed in replaces the activity's own, giving 6 points instead of 11.
    auto ownTrack = KesaDataCruncher::cruncherForActivity(activity, makeTrack(evenRun(50, 10, 3)), nullptr);
    EXPECT_EQ(ownTrack->activityTrack().size(), 6u);

    EXPECT_TRUE(KesaDataCruncher::cruncherForSummaryWithAthlete(nullptr)->activityTrack().empty());
    EXPECT_TRUE(KesaDataCruncher::cruncherForSortedHistory({})->weightHistory().empty());

    // An activity without a track must give an empty one rather than fail.
    auto unloaded = Activity::activity();
    EXPECT_TRUE(KesaDataCruncher::cruncherForActivity(unloaded, nullptr)->activityTrack().empty());
}

TEST(KesaDataCruncher, AppendsPlainPoints)
{
    KesaDataCruncher cruncher;
    KesaChartSeries points;
    const auto& point = cruncher.addToPoints(points, 4.5, QStringLiteral("label"), 1000, KLSpeedChartType, 3, 9);
    ASSERT_EQ(points.size(), 1u);
    // The returned reference is the element inside the series, not a copy, so it is valid only as
    // long as that element stays in place.
    EXPECT_EQ(&point, &points.back());
    // The value is stored as given, although the chart type is a speed.
    EXPECT_EQ(point.valueAtIndex(0), 4.5);
    EXPECT_EQ(point.units(), 1000);
    EXPECT_EQ(point.startIndex(), 3);
    EXPECT_EQ(point.endIndex(), 9);
    EXPECT_FALSE(point.color().has_value());
}
