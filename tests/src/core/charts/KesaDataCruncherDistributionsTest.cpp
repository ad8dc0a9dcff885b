/*
 * Checks how a recorded activity is split into shares per zone or gear combination. Two paths are
 * covered: one returns finished chart points with share, colour, legend and fill pattern for a
 * range of samples, the other adds raw units to counters owned by the caller, which a summary
 * cruncher fills one activity after another. Where exact shares are expected, the track is
 * composed so that they can be worked out by hand. The fixture keeps the preferred units metric,
 * so a test that wants others sets them on the cruncher or opens a nested scope.
 */
#include "src/core/charts/KesaDataCruncher.h"

#include "BRFramework/BRColors.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/KesaDocumentZones.h"

#include "src/core/charts/CruncherTestSupport.h"
#include "src/core/settings/ScopedPreferredUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace crunchertest;

namespace {

class CruncherDistributionsTest : public ::testing::Test {
protected:
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
};

// A zone set of the type with the given upper bounds, zones named "Z1", "Z2"...
std::shared_ptr<KesaDocumentZones> makeZones(KLChartType type, const std::vector<double>& bounds)
{
    // The red part of the colour grows by 0.1 per zone, so the tests can tell by colour which zone
    // a point came from. The zone named Z3 is items()[2].
    auto zones = std::make_shared<KesaDocumentZones>(type);
    KesaDocumentZones::Zones items;
    for (size_t k = 0; k < bounds.size(); ++k)
        items.push_back(std::make_shared<KesaDocumentZone>(QStringLiteral("Z%1").arg(k + 1), bounds[k],
                                                           platform::Color::calibratedRGB(0.1 * double(k), 0.2, 0.3)));
    zones->setItems(items);
    return zones;
}

// Heart rate every minute: `first` minutes at 130 bpm, then `second` minutes at 150 bpm.
std::vector<Sample> heartRateSamples(int first, int second)
{
    // A sample's value counts for the step that ends at it. Sample 0 ends no step, so 10 and 30
    // minutes need 41 samples: 0 to 10 at 130 bpm give ten steps, 11 to 40 at 150 bpm give thirty.
    std::vector<Sample> samples;
    for (int k = 0; k <= first + second; ++k) samples.push_back({.t = k * 60.0, .heartrate = k <= first ? 130 : 150});
    return samples;
}

} // namespace

TEST_F(CruncherDistributionsTest, HeartRateSharesInZoneOrderWithLegends)
{
    // 130 bpm lies between the bounds 120 and 140 and so in Z3, 150 bpm in Z4. Zones that are
    // never reached get no point, which is why two points come from five zones.
    auto zones = makeZones(KLHeartRateChartType, {100, 120, 140, 160, 180});
    auto cruncher = makeCruncher(makeActivity(heartRateSamples(10, 30)));
    struct Case {
        int32_t legend;
        const char* first;
        const char* second;
    };
    // The number picks what the point's name shows: 1 the share, 2 the zone's name, 3 the units
    // counted, 7 nothing and 0 the bounds of the zone. The space before the percent sign is a hair
    // space, so an ordinary one would not compare equal.
    const Case cases[] = {
        {1, "25.0\u200A%", "75.0\u200A%"},
        {2, "Z3", "Z4"},
        {3, "10:00\u00A0min", "30:00\u00A0min"},
        {7, "", ""},
        {0, nullptr, nullptr},  // the zones' bounds
    };
    for (const auto& c : cases) {
        const auto points = cruncher->generateDistributionForBasis(KesaChartBasisTime, KLHeartRateChartType,
                                                                   KesaChartValueTypeAverage, zones.get(), 1, 0,
                                                                   c.legend, 0, 40);
        SCOPED_TRACE(c.legend);
        ASSERT_EQ(points.size(), 2u);
        EXPECT_DOUBLE_EQ(points[0].valueAtIndex(0), 0.25);
        EXPECT_DOUBLE_EQ(points[1].valueAtIndex(0), 0.75);
        EXPECT_EQ(points[0].color(), zones->items()[2]->color());
        EXPECT_EQ(points[1].color(), zones->items()[3]->color());
        EXPECT_EQ(points[0].units(), 1);
        EXPECT_FALSE(points[0].useFillPattern());
        if (c.legend == 0) {
            EXPECT_EQ(points[0].displayName(), zones->items()[2]->valueBoundsDescriptionWithOptions(0, kUnitOptionsAllMetric));
            EXPECT_EQ(points[1].displayName(), zones->items()[3]->valueBoundsDescriptionWithOptions(0, kUnitOptionsAllMetric));
            EXPECT_FALSE(points[0].displayName().isEmpty());
        } else if (c.legend != 3) {
            EXPECT_EQ(points[0].displayName(), QString::fromUtf8(c.first));
            EXPECT_EQ(points[1].displayName(), QString::fromUtf8(c.second));
        } else {
            EXPECT_FALSE(points[0].displayName().isEmpty());
        }
    }
    // The factor and constant map the values onto the zone bounds: (bpm + 110) / 2.
    const auto scaled = cruncher->generateDistributionForBasis(KesaChartBasisTime, KLHeartRateChartType,
                                                               KesaChartValueTypeAverage, zones.get(), 2, -110, 2, 0,
                                                               40);
    ASSERT_EQ(scaled.size(), 2u);
    // (130 + 110) / 2 is 120, exactly the upper bound of Z2, and it still counts for Z2: a bound
    // belongs to the zone it closes.
    EXPECT_EQ(scaled[0].displayName(), "Z2");  // 120
    EXPECT_EQ(scaled[1].displayName(), "Z3");  // 130
    // A range in which nothing falls into a zone counts nothing.
    auto empty = makeZones(KLHeartRateChartType, {});
    EXPECT_TRUE(cruncher
                    ->generateDistributionForBasis(KesaChartBasisTime, KLHeartRateChartType, KesaChartValueTypeAverage,
                                                   empty.get(), 1, 0, 1, 0, 40)
                    .empty());
}

// The counter legends are written in the units the cruncher was given (it may run on a worker),
// not in the current choices of the settings, which stay metric here.
TEST_F(CruncherDistributionsTest, CounterLegendsUseTheCrunchersUnitOptions)
{
    auto zones = makeZones(KLHeartRateChartType, {100, 120, 140, 160, 180});
    std::vector<Sample> samples;
    // 160.9344 m per step is a tenth of a mile: ten steps at 130 bpm make 1 mile and thirty at 150
    // bpm make 3. In kilometres the legends would read 1.61 and 4.83.
    for (int k = 0; k <= 40; ++k)
        samples.push_back({.t = k * 60.0, .distance = k * 160.9344, .heartrate = k <= 10 ? 130 : 150});
    auto cruncher = makeCruncher(makeActivity(samples));
    // Only the distance bit is cleared; the other units stay metric, so a legend in miles can come
    // from nowhere but these options.
    cruncher->setUnitOptions(kUnitOptionsAllMetric & ~int64_t(kUnitOptionMetricDistance));
    const auto points = cruncher->generateDistributionForBasis(KesaChartBasisDistance, KLHeartRateChartType,
                                                               KesaChartValueTypeAverage, zones.get(), 1, 0, 3, 0, 40);
    ASSERT_EQ(points.size(), 2u);
    const QString miles = units::unitName(UnitName::Distance, 0);
    // If both names were equal, the comparisons below would pass whichever options were used.
    ASSERT_NE(miles, units::unitName(UnitName::Distance, kUnitOptionsAllMetric));
    EXPECT_EQ(points[0].displayName(), QStringLiteral("1.00\u200A") + miles);
    EXPECT_EQ(points[1].displayName(), QStringLiteral("3.00\u200A") + miles);
}

// The zone legends too: a speed set's bounds are written in the cruncher's speed unit.
TEST_F(CruncherDistributionsTest, ZoneLegendsUseTheCrunchersUnitOptions)
{
    const int64_t imperial = kUnitOptionsAllMetric & ~int64_t(kUnitOptionMetricSpeed);
    auto zones = KesaDocumentZones::zonesForChartType(KLSpeedChartType);
    auto cruncher = makeCruncher(makeActivity(evenRun(3000, 10, 3))); // 12 km/h
    cruncher->setUnitOptions(imperial);
    // The factor 3.6 brings the speeds in km/h down to the zones' metres per second: 12 / 3.6 is
    // 3.33. The run has 300 steps of 10 m, hence the range from 0 to 300.
    const auto points = cruncher->generateDistributionForBasis(KesaChartBasisTime, KLSpeedChartType,
                                                               KesaChartValueTypeAverage, zones.get(), 3.6, 0, 0, 0,
                                                               300);
    ASSERT_FALSE(points.empty());
    const QString mph = units::unitName(UnitName::Speed, imperial);
    ASSERT_NE(mph, units::unitName(UnitName::Speed, kUnitOptionsAllMetric));
    for (const auto& point : points) {
        const auto zone = std::find_if(zones->items().begin(), zones->items().end(),
                                       [&](const auto& z) { return z->color() == point.color(); });
        ASSERT_NE(zone, zones->items().end());
        EXPECT_EQ(point.displayName(), (*zone)->valueBoundsDescriptionWithOptions(0, imperial));
        EXPECT_TRUE(point.displayName().contains(mph)) << qPrintable(point.displayName());
    }
}

TEST_F(CruncherDistributionsTest, MirroredGradientZonesListDownhillFirst)
{
    auto zones = makeZones(KLGradientChartType, {0.02, 0.05, 0.1});
    // Climb at 4 %, descend at 8 % and 1 %, climb at 1 %, 100 m each.
    std::vector<Sample> samples{{.t = 0, .altitude = 100, .distance = 0}};
    // 4 % falls into Z2, which ends at 5 %, 8 % into Z3 and 1 % into Z1. Downhill stretches are
    // sorted into zones by the size of the gradient and counted apart from climbs, so the two
    // stretches at 1 % give two points with the name Z1.
    const double grades[] = {0.04, -0.08, -0.01, 0.01};
    double altitude = 100;
    for (int k = 0; k < 4; ++k) {
        for (int j = 1; j <= 10; ++j) {
            altitude += grades[k] * 10;
            samples.push_back({.t = samples.size() * 3.0, .altitude = altitude, .distance = samples.size() * 10.0});
        }
    }
    auto cruncher = makeCruncher(makeActivity(samples));
    const auto points = cruncher->generateDistributionForBasis(KesaChartBasisDistance, KLGradientChartType,
                                                               KesaChartValueTypeAverage, zones.get(), 1, 0, 2, 0,
                                                               int64_t(samples.size()) - 1);
    std::vector<std::pair<QString, bool>> order;
    for (const auto& p : points) order.emplace_back(p.displayName(), p.useFillPattern());
    // Runs from the steepest descent to the steepest climb. The fill pattern is what tells the
    // downhill Z1 from the uphill one, as their names are equal.
    const std::vector<std::pair<QString, bool>> expected = {
        {"Z3", true}, {"Z1", true}, {"Z1", false}, {"Z2", false}};
    EXPECT_EQ(order, expected);
    double sum = 0;
    for (const auto& p : points) sum += p.valueAtIndex(0);
    EXPECT_NEAR(sum, 1, 1e-12);
}

TEST_F(CruncherDistributionsTest, GearCombinationsByTeethWithColoursByRank)
{
    std::vector<Sample> samples;
    // Three samples without gear data, then 53x11 for 10 minutes and 39x21 for 30 minutes.
    for (int k = 0; k <= 42; ++k) {
        Sample s{.t = k * 60.0, .heartrate = 120};
        if (k >= 3 && k <= 12) s.frontTeeth = 53, s.rearTeeth = 11;
        if (k > 12) s.frontTeeth = 39, s.rearTeeth = 21;
        samples.push_back(s);
    }
    auto cruncher = makeCruncher(makeActivity(samples));
    const auto points = cruncher->generateDistributionForBasis(KesaChartBasisTime, KLGearsChartType,
                                                               KesaChartValueTypeAverage, nullptr, 1, 0, 1, 0, 42);
    // The stretch without gear data is left out of the total as well: 30 of 40 minutes make 75 %,
    // not 30 of 42. The points go by teeth, 39 before 53, though 53x11 was ridden first.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].displayName(), QStringLiteral("39x21 75.0\u200A%"));
    EXPECT_EQ(points[1].displayName(), QStringLiteral("53x11 25.0\u200A%"));
    EXPECT_DOUBLE_EQ(points[0].valueAtIndex(0), 0.75);
    EXPECT_DOUBLE_EQ(points[1].valueAtIndex(0), 0.25);
    // 39 is the smaller chainring (colour 0), its 21 the larger of two sprockets (darkened by
    // 1/2/1.25); 53 takes colour 1 with the smallest sprocket, not darkened.
    EXPECT_EQ(points[0].color(), BRColors::colorForMultiSeriesChartSeriesWithIndex(0).shadow(0.5 / 1.25));
    EXPECT_EQ(points[1].color(), BRColors::colorForMultiSeriesChartSeriesWithIndex(1).shadow(0));

    const auto plain = cruncher->generateDistributionForBasis(KesaChartBasisTime, KLGearsChartType,
                                                              KesaChartValueTypeAverage, nullptr, 1, 0, 2, 0, 42);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].displayName(), "39x21");
}

TEST_F(CruncherDistributionsTest, ZoneIndexCountersInMetricUnits)
{
    // Nested in the fixture's metric scope, this turns the settings to imperial, so that a count
    // that went by them instead of by metric units would miss the 1000 m below.
    ScopedPreferredUnits imperial(0);
    // Speed zones are stored in m/s and compared with km/h through the zone set's factor 3.6.
    auto zones = makeZones(KLSpeedChartType, {2, 4, 6});
    auto activity = makeActivity(evenRun(1000, 10, 3));  // 12 km/h = 3.33 m/s
    auto cruncher = KesaDataCruncher::cruncherForSummaryWithAthlete(nullptr);
    cruncher->setUseCoordinatesForDistanceCalculation(false);
    KesaDocumentZonesCounter counter(KesaChartBasisDistance, KLSpeedChartType);
    cruncher->updateDistributionCountersForActivity(activity, *activity->track(), KesaChartBasisDistance,
                                                    KLSpeedChartType, zones, counter);
    EXPECT_TRUE(cruncher->strictlyUseMetricUnits());
    ASSERT_EQ(counter.allCounters().size(), 1u);
    // 3.33 m/s lies between 2 and 4, the second zone, which has index 1. The flag is true only for
    // the mirrored downhill zones of a gradient count.
    EXPECT_NEAR(counter.unitsInZoneWithIndex(1, false), 1000, 1e-9);
    // The track and the activity are let go when the call ends, so the same cruncher can take the
    // next activity.
    EXPECT_TRUE(cruncher->activityTrack().empty());
    EXPECT_EQ(cruncher->activity(), nullptr);

    // Counting again adds to the caller's counter.
    cruncher->updateDistributionCountersForActivity(activity, *activity->track(), KesaChartBasisDistance,
                                                    KLSpeedChartType, zones, counter);
    EXPECT_NEAR(counter.sumOfUnits(), 2000, 1e-9);

    // An activity without heart rates leaves a heart-rate counter untouched (no zone 0 of "0 bpm").
    auto heartZones = makeZones(KLHeartRateChartType, {100, 120, 140, 160, 180});
    KesaDocumentZonesCounter heart(KesaChartBasisDistance, KLHeartRateChartType);
    cruncher->updateDistributionCountersForActivity(activity, *activity->track(), KesaChartBasisDistance,
                                                    KLHeartRateChartType, heartZones, heart);
    EXPECT_TRUE(heart.allCounters().empty());
}

TEST_F(CruncherDistributionsTest, ZoneIndexCountingStartsEachActivityWithoutAGear)
{
    // The first activity ends in 53x11; the next one has no gear data for its first ten minutes.
    std::vector<Sample> first, second;
    for (int k = 0; k <= 10; ++k) first.push_back({.t = k * 60.0, .heartrate = 120, .frontTeeth = 53, .rearTeeth = 11});
    for (int k = 0; k <= 20; ++k) {
        Sample s{.t = k * 60.0, .heartrate = 120};
        if (k > 10) s.frontTeeth = 39, s.rearTeeth = 21;
        second.push_back(s);
    }
    auto cruncher = KesaDataCruncher::cruncherForSummaryWithAthlete(nullptr);
    const auto a = makeActivity(first);
    const auto b = makeActivity(second);
    // Two counters, so that a gear carried over from the first activity would show up in the
    // second one's count.
    KesaDocumentZonesCounter countedA(KesaChartBasisTime, KLGearsChartType);
    KesaDocumentZonesCounter countedB(KesaChartBasisTime, KLGearsChartType);
    cruncher->updateDistributionCountersForActivity(a, *a->track(), KesaChartBasisTime, KLGearsChartType, nullptr,
                                                    countedA);
    cruncher->updateDistributionCountersForActivity(b, *b->track(), KesaChartBasisTime, KLGearsChartType, nullptr,
                                                    countedB);
    // A gear's index is front teeth times 1000 plus rear teeth: 53 * 1000 + 11 is 53011.
    EXPECT_GT(countedA.unitsInZoneWithIndex(53011, false), 0);
    // NaN means that no counter exists for this gear at all. A cruncher that kept the last gear of
    // the first activity would give ten minutes here.
    EXPECT_TRUE(std::isnan(countedB.unitsInZoneWithIndex(53011, false)));
    EXPECT_GT(countedB.unitsInZoneWithIndex(39021, false), 0);
}

TEST_F(CruncherDistributionsTest, ZoneCounter)
{
    KesaDocumentZonesCounter counter(KesaChartBasisTime, KLGradientChartType);
    // An empty counter sums to 0, but asking it for a zone never counted gives NaN, which keeps
    // "not reached" apart from zero units.
    EXPECT_EQ(counter.sumOfUnits(), 0);
    EXPECT_TRUE(std::isnan(counter.unitsInZoneWithIndex(2, false)));
    counter.addUnits(10, 2, false);
    counter.addUnits(5, 2, true);
    counter.addUnits(7, 2, false);
    // The NaN makes a counter for zone 4 but adds nothing to the sum: 10 + 7 + 5 is 22, while the
    // counters number three, zone 2 up, zone 2 down and zone 4.
    counter.addUnits(NAN, 4, false);
    EXPECT_EQ(counter.unitsInZoneWithIndex(2, false), 17);
    EXPECT_EQ(counter.unitsInZoneWithIndex(2, true), 5);
    EXPECT_EQ(counter.sumOfUnits(), 22);
    EXPECT_EQ(counter.allCounters().size(), 3u);
}

TEST_F(CruncherDistributionsTest, SeveralCountsInOneVisitEqualOneCallEach)
{
    // A long winding ride with positions, heart rate and altitude: the step distances are shared
    // out among threads and reused by every count that needs them.
    std::vector<Sample> samples;
    for (int k = 0; k < 5000; ++k)
        samples.push_back({.t = double(k),
                           .east = 3.0 * k + 40.0 * std::sin(k * 0.01),
                           .north = 60.0 * std::cos(k * 0.007),
                           .altitude = 300.0 + 25.0 * std::sin(k * 0.003),
                           .heartrate = 110 + k % 60});
    const auto activity = makeActivity(samples);
    // Speed appears twice, by distance and by time, so one visit has to keep two counts of the
    // same type apart. The counter of each entry is still null and is filled in below, on a copy.
    const std::vector<KesaDataCruncher::DistributionCount> kinds = {
        {KesaChartBasisDistance, KLSpeedChartType, makeZones(KLSpeedChartType, {8, 10, 12, 14, 16}), nullptr},
        {KesaChartBasisTime, KLHeartRateChartType, makeZones(KLHeartRateChartType, {120, 140, 150, 160}), nullptr},
        {KesaChartBasisTime, KLGradientChartType, makeZones(KLGradientChartType, {0.001, 0.003, 0.01}), nullptr},
        {KesaChartBasisDistance, KLPowerChartType, makeZones(KLPowerChartType, {100, 200}), nullptr},  // no data
        {KesaChartBasisTime, KLSpeedChartType, makeZones(KLSpeedChartType, {8, 10, 12, 14, 16}), nullptr},
    };
    std::vector<KesaDocumentZonesCounterPtr> together, alone;
    std::vector<KesaDataCruncher::DistributionCount> counts = kinds;
    for (size_t k = 0; k < kinds.size(); ++k) {
        together.push_back(KesaDocumentZonesCounter::initWithBasis(kinds[k].basis, kinds[k].type));
        alone.push_back(KesaDocumentZonesCounter::initWithBasis(kinds[k].basis, kinds[k].type));
        counts[k].counter = together[k].get();
        // A new cruncher for every kind, so nothing computed for one count can be reused by the
        // next.
        KesaDataCruncher::cruncherForSummaryWithAthlete(nullptr)->updateDistributionCountersForActivity(
            activity, *activity->track(), kinds[k].basis, kinds[k].type, kinds[k].zones, *alone[k]);
    }
    const auto cruncher = KesaDataCruncher::cruncherForSummaryWithAthlete(nullptr);
    cruncher->updateDistributionCountersForActivity(activity, *activity->track(), counts);
    EXPECT_TRUE(cruncher->activityTrack().empty());
    EXPECT_EQ(cruncher->activity(), nullptr);
    for (size_t k = 0; k < kinds.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(together[k]->isEmpty(), kinds[k].type == KLPowerChartType);
        ASSERT_EQ(together[k]->counters().size(), alone[k]->counters().size());
        for (const auto& [key, counter] : alone[k]->counters()) {
            const auto found = together[k]->counters().find(key);
            ASSERT_NE(found, together[k]->counters().end()) << key;
            // Compared exactly, without a tolerance: sharing the step distances among counts and
            // threads must not change even the last bit of a sum.
            EXPECT_EQ(found->second->units(), counter->units()) << key;
        }
    }
}
