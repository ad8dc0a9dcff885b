/*
 * Checks how laps, calories and quick statistics are derived from a track or from a device's lap
 * data. Small sample tables become activities, prepareLapsWithAthlete builds their laps through a
 * calculations object passed in, and the quick statistics are queried for index ranges of the same
 * tracks. Neighbouring laps share their boundary sample, and a result that cannot be worked out is
 * absent or leaves the old value in place. Evenly spaced samples keep the expected numbers easy to
 * derive by hand.
 */
#include "support/FakeDocument.h"
#include "support/FakeCalculations.h"
#include "support/TrackSamples.h"
#include "src/core/calculations/CalculationsTestSupport.h"
#include "src/core/calculations/KesaDataCalculations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::FakeCalculations;

using testsupport::Sample;
using platform::Value;
using platform::ValueDictionary;

namespace {

// Points every 10 s, 30 m apart by the distance channel, with heart rate 150 and power 200.
std::vector<Sample> lapSamples(int count)
{
    std::vector<Sample> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back({.t = 10.0 * i, .distance = 30.0 * i, .heartrate = 150, .power = 200});
    return samples;
}

// The heart rate of 140 differs from the 150 of the track samples, so a test can tell whether a
// lap's value came from the device or from the points.
Value deviceLap(double seconds, double metres, int64_t calories)
{
    return Value(ValueDictionary{{QStringLiteral("totalTime"), Value(seconds)},
                                 {QStringLiteral("distance"), Value(metres)},
                                 {QStringLiteral("avgHeartrate"), Value(int64_t(140))},
                                 {QStringLiteral("calories"), Value(calories)}});
}

TEST(KesaActivityCalories, EnergyEquationsAtActivityLevel)
{
    // 20 minutes at 150 bpm.
    std::vector<Sample> samples = lapSamples(3);
    // Stretches the three samples to 0, 600 and 1200 s; the heart rate stays at 150 throughout.
    samples[1].t = 600;
    samples[2].t = 1200;
    struct Case {
        const char* what;
        int32_t gender;
        double age;
        std::optional<double> weight, vo2max;
        std::optional<int64_t> calories; // nullopt: the stored value stays
    };
    const Case cases[] = {
        {"man without VO2max", 0, 40, 75, std::nullopt, 298},
        {"woman without VO2max", 1, 30, 60, std::nullopt, 197},
        {"man with VO2max", 0, 40, 75, 50, 286},
        {"woman with VO2max", 1, 30, 60, 45, 189},
        {"a VO2max of 0 selects the equations without it", 0, 40, 75, 0, 298},
        {"no age", 0, 0, 75, std::nullopt, std::nullopt},
        {"no weight", 0, 40, std::nullopt, 50, std::nullopt},
    };
    for (const Case& c : cases) {
        ActivityPtr activity = testsupport::activityOfSamples(samples);
        // A value none of the equations yields here, so the cases without age or weight show that
        // the stored calories were not overwritten, not even with 0.
        activity->setCalories(12);
        auto athlete = calctest::makeAthlete(c.gender, c.age, c.weight, c.vo2max);
        KesaDataCalculations::shared().calculateCaloriesForAthlete(*activity, athlete.get());
        EXPECT_EQ(activity->calories(), c.calories.value_or(12)) << c.what;
    }
}

TEST(KesaLaps, FromSplitPointsAndDeviceLaps)
{
    // Split points at 0, 4 and 9 of 10 points: laps [0, 4] and [4, 9].
    std::vector<Sample> samples = lapSamples(10);
    samples[0].split = samples[4].split = samples[9].split = true;
    // Makes the step from 5 to 6 last 10.5 s and the next one 9.5 s. Both lie inside the second
    // lap, so its duration of 50 s does not change.
    samples[6].t = 60.5;
    samples[5].power = 201; // 201 W over 10.5 s: a fraction of a joule in the second lap
    ActivityPtr activity = testsupport::activityOfSamples(samples);
    auto athlete = calctest::makeAthlete(0, 40, 75, std::nullopt);
    activity->prepareLapsWithAthlete(athlete.get(), &KesaDataCalculations::shared());
    ASSERT_TRUE(activity->laps());
    const auto& laps = *activity->laps();
    ASSERT_EQ(laps.size(), 2u);
    struct Expect {
        int64_t start, end, number;
        double duration, distance;
        int64_t calories;
    };
    // The first lap has 4 steps of 10 s and 30 m, the second has 5. The same athlete burns 298 in
    // 20 minutes at this heart rate, about 14.9 a minute: 40 s give 9.9 and 50 s give 12.4, both
    // cut to whole numbers.
    const Expect expected[] = {{0, 4, 1, 40, 120, 9}, {4, 9, 2, 50, 150, 12}};
    for (size_t i = 0; i < laps.size(); ++i) {
        const LapMetrics& lap = *laps[i];
        const Expect& e = expected[i];
        EXPECT_EQ(lap.trackStartIndex(), e.start);
        EXPECT_EQ(lap.trackEndIndex(), e.end);
        EXPECT_EQ(lap.lapNumber(), e.number);
        EXPECT_EQ(lap.duration(), e.duration);
        EXPECT_EQ(lap.distance(), e.distance);
        EXPECT_EQ(lap.averageHeartrate(), 150);
        // In the second lap the single 201 W sample lifts the mean by only a fraction of a watt,
        // which does not show in the result.
        EXPECT_EQ(lap.averagePower(), 200);
        EXPECT_EQ(lap.calories(), e.calories) << i;
        EXPECT_EQ(lap.effectivePower(), 0);
    }
    // Energy: a lap keeps whole joules, the activity the fraction.
    EXPECT_EQ(laps[1]->totalEnergy(), 8010.0);
    // Computes the activity's own totals from the track. The second lap's 8010.5 J are 201 × 10.5
    // = 2110.5, 200 × 9.5 = 1900 and twice 2000, stored as 8010; the activity's sum has four more
    // steps of 2000 J and keeps the half joule.
    KesaDataCalculations::shared().updateAutomaticPropertiesWithAthlete(*activity, nullptr);
    EXPECT_EQ(activity->totalEnergy(), 16010.5);

    // A one-point lap has no duration of its own.
    LapMetrics single(activity.get(), 3, 3, 7);
    KesaDataCalculations::shared().updatePropertiesForLap(*activity, single, nullptr);
    EXPECT_EQ(single.duration(), 0.0);
    EXPECT_EQ(single.rawDuration(), 0.0);
    EXPECT_FALSE(single.minHeartrate());

    // Device laps: used by the activity, they replace the values of the lap with the same number;
    // a device lap without calories gets heart-rate calories.
    activity->setOriginalLapData(platform::ValueArray{deviceLap(45, 130, 55), deviceLap(55, 160, 0)});
    // Storing device laps is separate from using them. Both must be set before the laps are
    // prepared again, since that call is what rebuilds the list.
    activity->setUsesOriginalLapData(true);
    activity->prepareLapsWithAthlete(athlete.get(), &KesaDataCalculations::shared());
    // 45 s from the device replaces the 40 s that the points of lap 1 give.
    EXPECT_EQ((*activity->laps())[0]->duration(), 45.0);
    EXPECT_EQ((*activity->laps())[0]->calories(), 55);
    EXPECT_EQ((*activity->laps())[0]->averageHeartrate(), 140);
    EXPECT_EQ((*activity->laps())[1]->distance(), 160.0);
    // The device's 0 counts as no value, so it is filled in and does not overwrite the lap's
    // calories.
    EXPECT_EQ((*activity->laps())[1]->calories(), 12);

    // Without points, one lap per device lap with the device's values.
    Activity trackLess;
    trackLess.setOriginalLapData(platform::ValueArray{deviceLap(300, 1000, 40), deviceLap(200, 800, 30)});
    trackLess.setUsesOriginalLapData(true);
    trackLess.prepareLapsWithAthlete(nullptr, &KesaDataCalculations::shared());
    ASSERT_TRUE(trackLess.laps());
    ASSERT_EQ(trackLess.laps()->size(), 2u);
    const LapMetrics& second_lap = *(*trackLess.laps())[1];
    // -1 marks a lap that has no place in a track, so code that indexes points by it must check
    // first.
    EXPECT_EQ(second_lap.trackStartIndex(), -1);
    EXPECT_EQ(second_lap.lapNumber(), 2);
    EXPECT_EQ(second_lap.duration(), 200.0);
    EXPECT_EQ(second_lap.distance(), 800.0);
    // The device data has no speed; it is derived as 800 m / 200 s.
    EXPECT_EQ(second_lap.averageSpeed(), 4.0);
    EXPECT_EQ(second_lap.calories(), 30);

    Activity empty;
    empty.prepareLapsWithAthlete(nullptr, &KesaDataCalculations::shared());
    // Without points and device laps the list stays absent, not empty.
    EXPECT_FALSE(empty.laps());
}

TEST(KesaLaps, EachLapGoesThroughTheActivitysCalculations)
{
    std::vector<Sample> samples = lapSamples(10);
    // The first and last samples are not split points, yet the track's ends still close the outer
    // laps: 0-3, 3-6 and 6-9, which makes the three calls expected below.
    samples[3].split = samples[6].split = true;
    ActivityPtr activity = testsupport::activityOfSamples(samples);
    FakeCalculations fake;
    activity->prepareLapsWithAthlete(nullptr, &fake);
    EXPECT_EQ(fake.calls.size(), 3);
    EXPECT_EQ(fake.calls.front(), QStringLiteral("lap:") + activity->uniqueId());
}

TEST(KesaQuickStats, RangesAndLapsAtAnIndex)
{
    std::vector<Sample> samples = lapSamples(8);
    samples[4].split = true;
    const double speeds[] = {1, 2, 3, 4, 5, 6, 7, 2.5};
    for (size_t i = 0; i < samples.size(); ++i) samples[i].speed = speeds[i];
    ActivityPtr activity = testsupport::activityOfSamples(samples);
    const KesaDataCalculations& calc = KesaDataCalculations::shared();
    auto athlete = calctest::makeAthlete(0, 40, 75, std::nullopt);

    const SummaryValues mean = calc.quickStatsInTrack(*activity, activity->trackPoints(), 0, 7, false, nullptr);
    // The average is distance over time, 210 m in 70 s, not the mean of the speed samples, which
    // would be about 3.8. The maximum does come from the samples.
    EXPECT_EQ(mean.averageSpeed, 3.0);
    EXPECT_EQ(mean.maxSpeed, 7.0);
    EXPECT_FALSE(mean.calories);
    const SummaryValues end = calc.quickStatsInTrack(*activity, activity->trackPoints(), 0, 7, true, athlete.get());
    // With the flag set, the speed is that of the range's last sample.
    EXPECT_EQ(end.averageSpeed, 2.5);
    EXPECT_EQ(end.calories, calc.calculateCaloriesForAthlete(*activity, athlete.get(), 0, 7));
    EXPECT_GT(*end.calories, 0);
    EXPECT_EQ(calc.quickStatsAverageHRFromTrackIndex(*activity, 2, 5), 150);

    struct Case {
        int64_t index;
        bool found;
        int64_t start, end;
    };
    // The shared boundary sample 4 belongs to the lap it starts, but the track's last sample, 7,
    // still belongs to the lap it ends. Indexes outside the track have no lap.
    const Case cases[] = {{0, true, 0, 4}, {3, true, 0, 4}, {4, true, 4, 7}, {7, true, 4, 7}, {8, false, 0, 0},
                          {-1, false, 0, 0}};
    for (const Case& c : cases) {
        int64_t start = 0, end = 0;
        EXPECT_EQ(KesaDataCalculations::findLapBoundariesForIndex(*activity, c.index, start, end), c.found) << c.index;
        if (!c.found) continue;
        EXPECT_EQ(start, c.start) << c.index;
        EXPECT_EQ(end, c.end) << c.index;
        const auto lap = calc.quickStatsForLapAtTrackIndex(*activity, c.index, nullptr);
        ASSERT_TRUE(lap);
        EXPECT_EQ(lap->duration, 10.0 * double(c.end - c.start)) << c.index;
    }
    EXPECT_FALSE(calc.quickStatsForLapAtTrackIndex(*activity, 8, nullptr));
}

TEST(KesaQuickStats, DistancesAloneMatchTheWholeSummaryOnEveryRange)
{
    // Uneven steps, stops, a point without a position; measured by positions or by the distance
    // channel, on the loaded track and on a copy of it.
    std::vector<Sample> byPosition, byDistance;
    const double east[] = {0, 25, 61, 90, 90, 130, 171, 199, 240, 262};
    for (int i = 0; i < 10; ++i) {
        // The added i² % 7 makes the steps uneven, between 6 and 12 s. The distance channel is 1.1
        // times the positions, so a result that used the wrong source would differ by a tenth.
        Sample s{.t = 9.0 * i + (i * i % 7), .east = east[i], .distance = east[i] * 1.1, .power = 200};
        s.stop = i == 4 || i == 5;
        byPosition.push_back(s);
        // Dropping the position after the first copy was stored leaves the second series with the
        // distance channel alone.
        s.east.reset();
        byDistance.push_back(s);
    }
    byPosition[6].east.reset();
    const KesaDataCalculations& calc = KesaDataCalculations::shared();
    for (const auto* samples : {&byPosition, &byDistance}) {
        ActivityPtr activity = testsupport::activityOfSamples(*samples);
        // Equal points in another container: the results must not depend on being given the
        // activity's own track.
        const TrackPointVector copy = activity->trackPoints();
        for (const TrackPointVector* track : {&activity->trackPoints(), &copy})
            for (int64_t from = 0; from < 10; ++from)
                for (int64_t to = from + 1; to < 11; ++to) {
                    // The ranges include an end of 10, one past the last sample. The comparisons
                    // are exact, so both methods have to treat stops, gaps and that end
                    // identically, down to rounding.
                    const SummaryValues all = calc.quickStatsInTrack(*activity, *track, from, to, false, nullptr);
                    const SummaryValues some = calc.quickDistancesInTrack(*activity, *track, from, to);
                    EXPECT_EQ(some.duration, all.duration) << from << ".." << to;
                    EXPECT_EQ(some.rawDuration, all.rawDuration) << from << ".." << to;
                    EXPECT_EQ(some.distance, all.distance) << from << ".." << to;
                    EXPECT_EQ(some.rawDistance, all.rawDistance) << from << ".." << to;
                    EXPECT_EQ(some.averageSpeed, all.averageSpeed) << from << ".." << to;
                    // The samples carry power, so an absent average shows that the shorter
                    // calculation does not fill it in.
                    EXPECT_FALSE(some.averagePower || some.ascent || some.maxSpeed) << "left absent";
                }
    }
}

TEST(KesaQuickStats, GradientAtIndex)
{
    std::vector<Sample> samples;
    const double alts[] = {100, 110, 105};
    for (int i = 0; i < 3; ++i) samples.push_back({.t = double(i), .east = 100.0 * i, .altitude = alts[i]});
    ActivityPtr activity = testsupport::activityOfSamples(samples);
    // The gradient is that of the step leading to the point. The first point has none, so it takes
    // the step after it: 10 m up over 100 m is 0.1 for both 0 and 1, and 5 m down gives -0.05 at
    // 2.
    EXPECT_NEAR(KesaDataCalculations::gradientAtTrackIndex(*activity, 0), 0.1, 1e-5);
    EXPECT_NEAR(KesaDataCalculations::gradientAtTrackIndex(*activity, 1), 0.1, 1e-5);
    EXPECT_NEAR(KesaDataCalculations::gradientAtTrackIndex(*activity, 2), -0.05, 1e-5);
    ActivityPtr single = testsupport::activityOfSamples({samples[0]});
    // A single point has no step on either side, so the result is 0 and not a division by zero.
    EXPECT_EQ(KesaDataCalculations::gradientAtTrackIndex(*single, 0), 0.0);
}

} // namespace
