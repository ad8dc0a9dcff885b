/*
 * Checks the summary pass, which walks a range of track points and yields durations, distances,
 * speeds, gradients and sensor averages, and the device lap totals that can replace them. The pass
 * returns a SummaryValues; updateAutomaticPropertiesWithAthlete brings the results to the
 * activity, and overloadPropertiesUsingOriginalLapDataForLap puts device totals over computed
 * ones. Field and fieldValue turn a result into a double, so a table can name the values it
 * expects. The last test compares walks over kept step lengths with walks that measure them.
 */
#include "support/TrackSamples.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/model/ActivityStepLengths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

using testsupport::Sample;

namespace {

// Energy has to stay last, because the step length test loops from 0 up to it. A new entry goes
// before it and needs its own case in fieldValue. The two Found entries ask whether a value is
// present at all.
enum class Field {
    Dur, RawDur, Dist, RawDist, MinSpdFound, MinSpd, MaxSpd, AvgSpd, LastSpd, Asc, Desc, LowElev, AvgGradient,
    MaxGradient, AvgHR, MinHRFound, MinHR, MaxHR, AvgCD, MinCD, MaxCD, AvgPW, Energy
};

// An absent value reads as NaN, which matches no expected number.
template <class T>
double known(const std::optional<T>& v)
{
    return v ? double(*v) : std::numeric_limits<double>::quiet_NaN();
}

double fieldValue(const SummaryValues& s, Field f)
{
    switch (f) {
    case Field::Dur: return known(s.duration);
    case Field::RawDur: return known(s.rawDuration);
    case Field::Dist: return known(s.distance);
    case Field::RawDist: return known(s.rawDistance);
    // Gives 1 or 0, so that a table can expect an absent minimum; a NaN could not be matched
    // there.
    case Field::MinSpdFound: return s.minSpeed.has_value();
    case Field::MinSpd: return known(s.minSpeed);
    case Field::MaxSpd: return known(s.maxSpeed);
    case Field::AvgSpd: return known(s.averageSpeed);
    case Field::LastSpd: return known(s.lastSpeed);
    case Field::Asc: return known(s.ascent);
    case Field::Desc: return known(s.descent);
    case Field::LowElev: return known(s.lowestElevation);
    case Field::AvgGradient: return known(s.averageGradient);
    case Field::MaxGradient: return known(s.maxGradient);
    case Field::AvgHR: return known(s.averageHeartrate);
    case Field::MinHRFound: return s.minHeartrate.has_value();
    case Field::MinHR: return known(s.minHeartrate);
    case Field::MaxHR: return known(s.maxHeartrate);
    case Field::AvgCD: return known(s.averageCadence);
    case Field::MinCD: return known(s.minCadence);
    case Field::MaxCD: return known(s.maxCadence);
    case Field::AvgPW: return known(s.averagePower);
    case Field::Energy: return known(s.totalEnergy);
    }
    // Reached only by a Field without a case above. It would read as 0 on both sides of a
    // comparison and so hide the omission.
    return 0;
}

// Samples every 10 s, 30 m apart by the distance channel (no positions), with heart rates.
std::vector<Sample> distanceSamples(const std::vector<std::optional<int64_t>>& heartrates)
{
    // The speed is 3 m/s throughout. A nullopt leaves that sample without a heart rate.
    std::vector<Sample> samples;
    for (size_t i = 0; i < heartrates.size(); ++i)
        samples.push_back({.t = 10.0 * double(i), .distance = 30.0 * double(i), .heartrate = heartrates[i]});
    return samples;
}

std::vector<Sample> withAltitudes(std::vector<Sample> samples, const std::vector<double>& altitudes)
{
    // Needs at least one altitude per sample, since the index runs over the samples. The list is a
    // copy, so the caller's samples stay as they were.
    for (size_t i = 0; i < samples.size(); ++i) samples[i].altitude = altitudes[i];
    return samples;
}

// n intervals of 10 m, 10 s each, altitude rising 1 m per point from 100 m.
std::vector<Sample> climbSamples(int intervals)
{
    // The gradient is 0.1 everywhere, so a steepest gradient over a window must equal the average
    // one.
    std::vector<Sample> samples;
    for (int i = 0; i <= intervals; ++i)
        samples.push_back({.t = 10.0 * i, .altitude = 100.0 + i, .distance = 10.0 * i});
    return samples;
}

// An interval takes its sensor values from the point that ends it, and its stop state from the
// point that starts it. Ranges are given as point indexes with both ends included.
TEST(KesaSummaryPass, RangesOfATrack)
{
    std::vector<Sample> stopped = distanceSamples({100, 100, 200, 100});
    // Pauses the interval from 10 s to 20 s, and with it the 200 bpm recorded at its end, so the
    // maximum stays at 100. Two moving intervals of 10 s and 30 m remain.
    stopped[1].stop = true;
    for (Sample& s : stopped) s.power = 200;

    // In the range from 1 to 3 the first interval still runs at the 150 of point 0 and the second
    // at 130. The maximum is therefore 150, although no point in the range holds it.
    std::vector<Sample> carried = distanceSamples({150, std::nullopt, std::nullopt, 130});

    std::vector<Sample> weighted = distanceSamples({std::nullopt, 100, 200});
    // The heart rate averages to (100 × 10 + 200 × 30) / 40 = 175. The cadence of 0 counts as the
    // minimum, but with it the average would be 67.5 instead of 90.
    weighted[2].t = 40; // intervals of 10 s and 30 s
    weighted[0].cadence = 80;
    weighted[1].cadence = 0;
    weighted[2].cadence = 90;

    std::vector<Sample> sameTime = distanceSamples({140, 140, 140});
    // Points 1 and 2 now share the time 10 s, so the range between them has a distance but no time
    // to divide by.
    sameTime[2].t = sameTime[1].t;

    std::vector<Sample> speeds = distanceSamples({120, 120, 120, 120});
    // The zeros at the ends must not become the lowest speed, which is 2, but the last speed is
    // still the recorded 0.
    const double pointSpeeds[] = {0, 2, 3, 0};
    for (size_t i = 0; i < speeds.size(); ++i) speeds[i].speed = pointSpeeds[i];

    // Ten intervals at 3 m/s, then two at 5 m/s.
    std::vector<Sample> window;
    double d = 0;
    // d grows after the push, so the step chosen at i belongs to the interval from i to i + 1. The
    // 10 newest intervals at the end cover 8 × 30 + 2 × 50 = 340 m in 100 s, the expected maximum
    // of 3.4 m/s; the last speed is that of the final interval alone.
    for (int i = 0; i <= 12; ++i) {
        window.push_back({.t = 10.0 * i, .distance = d});
        d += i < 10 ? 30 : 50;
    }

    // expected lists just the fields a case is about; the others go unchecked.
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        int64_t start, end;
        std::vector<std::pair<Field, double>> expected;
    };
    // In the case with a missing altitude the climb goes from 100 m straight to 110 m, 10 m over
    // the 60 m of both intervals. The steepest gradient of the climb is 9 m over the 90 m of 9
    // intervals, and it needs a tenth interval before it is given at all.
    const Case cases[] = {
        {"a heart rate below 20 is ignored and the interval carries 140",
         distanceSamples({140, 140, 15, 140}), 0, 3,
         {{Field::AvgHR, 140}, {Field::MinHR, 140}, {Field::MaxHR, 140}, {Field::Dur, 30}, {Field::Dist, 90},
          {Field::AvgSpd, 3}}},
        {"an interval starting at a stop is not moving; the one ending there is", stopped, 0, 3,
         {{Field::Dur, 20}, {Field::RawDur, 30}, {Field::Dist, 60}, {Field::RawDist, 90}, {Field::AvgHR, 100},
          {Field::MaxHR, 100}, {Field::Energy, 2000}}},
        {"a range of one point has no duration", stopped, 2, 2,
         {{Field::Dur, 0}, {Field::RawDur, 0}, {Field::Dist, 0}, {Field::AvgHR, 0}, {Field::MinHRFound, 0}}},
        {"a range without elapsed time has no duration", sameTime, 1, 2, {{Field::Dur, 0}, {Field::RawDur, 0}}},
        {"the end is clipped to the last point", distanceSamples({140, 140, 140}), 1, 99,
         {{Field::Dur, 10}, {Field::RawDur, 10}, {Field::Dist, 30}}},
        {"an empty range", distanceSamples({140, 140}), 5, 9, {{Field::Dur, 0}, {Field::Dist, 0}, {Field::MaxHR, 0}}},
        {"a range inside the track carries the heart rate in force at its start", carried, 1, 3,
         {{Field::AvgHR, 140}, {Field::MinHR, 130}, {Field::MaxHR, 150}}},
        {"averages are weighted by time; cadence 0 is left out of its average", weighted, 0, 2,
         {{Field::AvgHR, 175}, {Field::AvgCD, 90}, {Field::MinCD, 0}, {Field::MaxCD, 90}}},
        {"descent is negative", withAltitudes(distanceSamples({{}, {}, {}}), {100, 120, 85}), 0, 2,
         {{Field::Asc, 20}, {Field::Desc, -35}, {Field::LowElev, 85}}},
        {"an altitude of exactly 0 is missing", withAltitudes(distanceSamples({{}, {}, {}}), {100, 0, 110}), 0, 2,
         {{Field::Asc, 10}, {Field::Desc, 0}, {Field::LowElev, 100}, {Field::AvgGradient, 10.0 / 60.0}}},
        {"point speeds give the speeds; zero is never the lowest", speeds, 0, 3,
         {{Field::MinSpd, 2}, {Field::MaxSpd, 3}, {Field::LastSpd, 0}}},
        {"without a speed channel and fewer than 10 intervals no window speed",
         distanceSamples({{}, {}, {}, {}}), 0, 3,
         {{Field::MinSpdFound, 0}, {Field::MaxSpd, 0}, {Field::LastSpd, 3}}},
        {"window speeds over the 10 newest intervals", window, 0, 12,
         {{Field::MinSpd, 3}, {Field::MaxSpd, 3.4}, {Field::LastSpd, 5}}},
        {"steepest gradient over 9 intervals from the 10th on", climbSamples(10), 0, 10,
         {{Field::MaxGradient, 0.1}, {Field::AvgGradient, 0.1}, {Field::Asc, 10}}},
        {"no steepest gradient before the 10th interval", climbSamples(9), 0, 9, {{Field::MaxGradient, 0}}},
    };
    for (const Case& c : cases) {
        ActivityPtr activity = testsupport::activityOfSamples(c.samples);
        activity->setDuration(999.0); // never taken for a part of the track
        const SummaryValues s = KesaDataCalculations::shared().calculateAutomaticPropertiesInTrack(
            *activity, activity->trackPoints(), c.start, c.end, nullptr);
        // An absent value arrives as NaN and fails the comparison, so an expected 0 means a value
        // that is present and 0.
        for (const auto& [field, value] : c.expected)
            EXPECT_NEAR(fieldValue(s, field), value, 1e-9) << c.what << " (field " << int(field) << ")";
    }
}

TEST(KesaSummaryPass, PositionsGiveDistances)
{
    // Positions 100 m apart every 20 s; an altitude without a valid position does not count.
    std::vector<Sample> samples;
    for (int i = 0; i < 4; ++i) samples.push_back({.t = 20.0 * i, .east = 100.0 * i, .altitude = 200.0 + 10 * i});
    // The step from point 1 now goes straight to point 3. As the points lie on one line, 100 m +
    // 200 m still make the full 300 m.
    samples[2].east.reset();
    ActivityPtr activity = testsupport::activityOfSamples(samples);
    // Makes sure that one missing position does not cost the track its coordinates, or the
    // distances would not come from positions here.
    ASSERT_TRUE(activity->hasTrackFlag(TrackFlagCoordinatesAndTiming));
    const SummaryValues s = KesaDataCalculations::shared().calculateAutomaticPropertiesInTrack(
        *activity, activity->trackPoints(), 0, 3, nullptr);
    EXPECT_NEAR(known(s.rawDistance), 300.0, 0.01);
    EXPECT_NEAR(known(s.duration), 60.0, 1e-9);
    EXPECT_NEAR(known(s.ascent), 30.0, 1e-9); // 200 -> 210 -> 230, the 220 without position skipped
}

TEST(KesaSummaryPass, WholeActivityAndDeviceLaps)
{
    std::vector<Sample> samples = distanceSamples({140, 140, 160, 150});
    for (Sample& s : samples) s.power = 250;
    ActivityPtr activity = testsupport::activityOfSamples(samples);
    activity->setCalories(77);

    // Limits the update to the named properties. The others stay absent, as the checks on duration
    // and average heart rate show.
    const QSet<QString> only{QStringLiteral("distance"), QStringLiteral("maxHeartrate")};
    KesaDataCalculations::shared().updateAutomaticPropertiesWithAthlete(*activity, nullptr, &only);
    EXPECT_EQ(activity->distance(), 90.0);
    EXPECT_EQ(activity->maxHeartrate(), 160);
    EXPECT_FALSE(activity->duration());
    EXPECT_FALSE(activity->averageHeartrate());

    KesaDataCalculations::shared().updateAutomaticPropertiesWithAthlete(*activity, nullptr);
    EXPECT_EQ(activity->duration(), 30.0);
    // Each interval counts with the heart rate at its end: (140 + 160 + 150) / 3.
    EXPECT_EQ(activity->averageHeartrate(), 150);
    EXPECT_EQ(activity->minHeartrate(), 140);
    EXPECT_EQ(activity->totalEnergy(), 5000.0);
    EXPECT_FALSE(activity->minSpeed()); // no window speed in 3 intervals
    EXPECT_EQ(activity->calories(), 77); // computed calories are not the pass's business

    using platform::Value;
    using platform::ValueDictionary;
    const auto lap = [](std::initializer_list<ValueDictionary::Entry> entries) { return Value(ValueDictionary(entries)); };
    // The laps differ on purpose: the descent is positive in the first and negative in the second,
    // only the second describes an exercise, and the third has a heart rate but no time.
    activity->setOriginalLapData(platform::ValueArray{
        lap({{QStringLiteral("totalTime"), Value(600.0)}, {QStringLiteral("distance"), Value(2000.0)},
             {QStringLiteral("avgHeartrate"), Value(int64_t(150))}, {QStringLiteral("maxHeartrate"), Value(int64_t(170))},
             {QStringLiteral("avgPower"), Value(int64_t(200))}, {QStringLiteral("totalAscent"), Value(30.0)},
             {QStringLiteral("totalDescent"), Value(35.0)}, {QStringLiteral("calories"), Value(int64_t(100))}}),
        lap({{QStringLiteral("totalTime"), Value(300.0)}, {QStringLiteral("distance"), Value(1000.0)},
             {QStringLiteral("avgHeartrate"), Value(int64_t(120))}, {QStringLiteral("maxHeartrate"), Value(int64_t(160))},
             {QStringLiteral("avgPower"), Value(int64_t(260))}, {QStringLiteral("totalDescent"), Value(-5.0)},
             {QStringLiteral("calories"), Value(int64_t(50))}, {QStringLiteral("exerciseGroup"), Value(int64_t(3))},
             {QStringLiteral("exerciseDescription"), Value(QStringLiteral("Squats"))}}),
        lap({{QStringLiteral("totalTime"), Value(0.0)}, {QStringLiteral("avgHeartrate"), Value(int64_t(99))}}),
    });

    // lap counts from 1, and -1 stands for the device laps taken together.
    struct Case {
        int64_t lap;
        double dur, dist, desc;
        int64_t avgHR, avgPW, maxHR, calories;
        bool exercise;
    };
    // Averages over the laps are weighted by time: (150 × 600 + 120 × 300) / 900 = 140 bpm and
    // (200 × 600 + 260 × 300) / 900 = 220 W. The descents are added as recorded, 35 - 5 = 30, and
    // only the sum is made negative; turning each one negative first would give -40.
    const Case cases[] = {
        {-1, 900, 3000, -30, 140, 220, 170, 150, false}, // the last device lap decides on exercise data
        {1, 600, 2000, -35, 150, 200, 170, 100, false},
        {2, 300, 1000, -5, 120, 260, 160, 50, true},
        // A device lap without time leaves the computed averages.
        {3, 30, 90, 0, 150, 250, 160, 0, false},
    };
    for (const Case& c : cases) {
        // Computed afresh for each lap, because the overload writes into s and lap 3 has to show
        // the plain track values.
        SummaryValues s = KesaDataCalculations::shared().calculateAutomaticPropertiesInTrack(
            *activity, activity->trackPoints(), 0, 3, nullptr);
        std::optional<LapExercise> exercise;
        KesaDataCalculations::shared().overloadPropertiesUsingOriginalLapDataForLap(*activity, c.lap, s, &exercise);
        EXPECT_EQ(s.duration, c.dur) << c.lap;
        // Device totals do not tell moving from elapsed time, so the raw values take the same
        // numbers.
        EXPECT_EQ(s.rawDuration, c.dur) << c.lap;
        EXPECT_EQ(s.distance, c.dist) << c.lap;
        EXPECT_EQ(s.rawDistance, c.dist) << c.lap;
        EXPECT_EQ(s.descent, c.desc) << c.lap;
        EXPECT_EQ(s.averageHeartrate, c.avgHR) << c.lap;
        EXPECT_EQ(s.averagePower, c.avgPW) << c.lap;
        EXPECT_EQ(s.maxHeartrate, c.maxHR) << c.lap;
        EXPECT_EQ(s.calories.value_or(0), c.calories) << c.lap;
        EXPECT_EQ(exercise.has_value(), c.exercise) << c.lap;
        // The average speed has to follow the replaced totals: 3000 m in 900 s for the laps
        // together, but 90 m in 30 s for lap 3, where the track values stay.
        EXPECT_NEAR(known(s.averageSpeed), c.dist / c.dur, 1e-12) << c.lap;
    }
    // Asks for the device lap alone, with no computed values underneath, so whatever the lap does
    // not name stays absent.
    std::optional<LapExercise> second;
    const SummaryValues secondTotals =
        KesaDataCalculations::shared().calculateOriginalLapDataPropertiesForLap(*activity, 2, &second);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->group, 3);
    EXPECT_EQ(second->description, QStringLiteral("Squats"));
    EXPECT_EQ(secondTotals.descent, -5.0);
    EXPECT_FALSE(secondTotals.ascent); // only totals above 0 are given
    // A device lap without time has no averages, whatever it names.
    EXPECT_FALSE(KesaDataCalculations::shared().calculateOriginalLapDataPropertiesForLap(*activity, 3).averageHeartrate);

    // The whole activity takes the device totals when it uses them, device calories included.
    activity->setUsesOriginalLapData(true);
    // The 77 calories set at the start give way to the 100 + 50 of the device laps.
    KesaDataCalculations::shared().updateAutomaticPropertiesWithAthlete(*activity, nullptr);
    EXPECT_EQ(activity->duration(), 900.0);
    EXPECT_EQ(activity->descent(), -30.0);
    EXPECT_EQ(activity->calories(), 150);
}

} // namespace

// Keeping step lengths must not change a result, not even in its last bit, and that has to hold
// after an edit to the track as well.
TEST(KesaSummaryPass, StepLengthsKeptWithTheTrackGiveTheMeasuredValues)
{
    // A winding route with holes in its positions and a stop; the walk over the loaded track reads
    // the kept step lengths, the walk over a copy measures every step: every value bit for bit.
    std::vector<Sample> samples;
    for (int i = 0; i < 400; ++i)
        samples.push_back({.t = 2.0 * i, .east = 7.3 * i, .north = 40.0 * std::sin(i * 0.05),
                           .altitude = 300.0 + 20.0 * std::cos(i * 0.03), .heartrate = 120 + i % 30});
    // Covers a hole at the very start, one two points wide and a single one, so steps reach over
    // two or three sample spacings as well as one.
    for (int hole : {0, 57, 58, 200}) samples[size_t(hole)].east.reset();
    samples[120].stop = true;
    ActivityPtr activity = testsupport::activityOfSamples(samples);
    ASSERT_TRUE(activity->hasTrackFlag(TrackFlagCoordinatesAndTiming));
    // Called for its effect on the activity: the step lengths have to be in place before the first
    // comparison.
    ActivityStepLengths::of(*activity);

    const auto expectSameAsMeasured = [&](const char* when) {
        // Copied anew on each call, so that the second comparison measures the moved point and not
        // its old position.
        const TrackPointVector copy = activity->trackPoints();
        // The whole track, a stretch from 17 to 211 that holds the stop and the inner holes, a
        // short one around the double hole, and a single point without any step.
        for (const auto& [from, to] : {std::pair{0, 399}, {17, 211}, {56, 60}, {3, 3}}) {
            const auto& calculations = KesaDataCalculations::shared();
            const SummaryValues read = calculations.calculateAutomaticPropertiesInTrack(
                *activity, activity->trackPoints(), from, to, nullptr);
            const SummaryValues measured =
                calculations.calculateAutomaticPropertiesInTrack(*activity, copy, from, to, nullptr);
            for (int f = 0; f <= int(Field::Energy); ++f) {
                const double a = fieldValue(read, Field(f)), b = fieldValue(measured, Field(f));
                // Compares the bits instead of the values: two absent results are both NaN, which
                // == would call different, while 0.0 and -0.0 would pass as equal.
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                    << when << ": range " << from << "-" << to << " field " << f << ": " << a << " vs " << b;
            }
        }
    };
    expectSameAsMeasured("as loaded");
    (*activity->mutableTrack())[150].setLatitude(47.01);
    // Has to follow the edit and name the moved point, since the steps into and out of point 150
    // have new lengths. The call after it brings the kept lengths up to date before they are
    // compared again.
    activity->trackDidChange({{150}});
    ActivityStepLengths::of(*activity);
    expectSameAsMeasured("after a point moved");
}
