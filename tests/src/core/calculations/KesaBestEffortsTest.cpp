/*
 * Checks the search for an activity's best stretches at three levels: the sliding window over
 * plain points, the flat-stretch and distance helpers, and the full calculation that stores a
 * segment list on an activity. The upper levels build a track with fakeSeriesTrack and take
 * per-step values from the fake series source, which must be installed before a calculation runs
 * and stays shared until its scope ends. The fake does not derive gradient splits from the track,
 * so tests that need a flat stretch preset them first.
 */
#include "src/core/calculations/KesaBestEfforts.h"

#include "src/core/calculations/ActivitySeriesFakes.h"
#include "src/core/model/Activity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace {

// One step of a series: its length on the basis axis (metres or seconds) and what was measured
// over it. An inverted search divides units by value, so 100 m in 20 s comes out as 5 m/s.
struct WindowStep {
    double units, value;
};

// The step's position serves as both its start and its end index, so the indexes a search reports
// can be read directly as rows of the case's table.
std::vector<BRChartPoint> windowPoints(const std::vector<WindowStep>& steps)
{
    std::vector<BRChartPoint> points;
    for (size_t i = 0; i < steps.size(); ++i)
        points.push_back(
            BRChartPoint::chartDataPointWithValue(steps[i].value, QString(), steps[i].units, int64_t(i), int64_t(i)));
    return points;
}

// Takes the steps by value and returns the longer copy, so calls can be chained from an empty list
// or a literal.
std::vector<WindowStep> repeated(std::vector<WindowStep> steps, size_t count, WindowStep step)
{
    steps.insert(steps.end(), count, step);
    return steps;
}

TEST(KesaBestEfforts, WindowSearch)
{
    // 100 m steps at 30 s with two equally fast kilometres (20 s a step) at steps 5-14 and 20-29.
    std::vector<WindowStep> twoFast = repeated({}, 5, {100, 30});
    // Ten of these steps make 1000 m in 200 s, which is 5 m/s. The second fast block has exactly
    // the same speed, so only the rule for ties decides between them.
    twoFast = repeated(twoFast, 10, {100, 20});
    twoFast = repeated(twoFast, 5, {100, 30});
    twoFast = repeated(twoFast, 10, {100, 20});
    // Step 0 has no value. The gap-free windows 1-10, 2-11 and 3-12 all contain step 6 and tie at
    // 9 × 25 + 20 = 245 s, so the earliest is expected.
    std::vector<WindowStep> gapFirst = repeated({{100, NAN}}, 12, {100, 25});
    gapFirst[6].value = 20; // the fastest window (steps 1-10) holds no gap

    // A start and end of -7 mean that the search found nothing and must leave the caller's index
    // variables as they were.
    struct Case {
        const char* what;
        std::vector<WindowStep> steps;
        double width;
        bool average, total, inverted;
        double result;
        int64_t start, end;
    };
    // Traces of the less obvious rows: the three-minute total is 3 + 1 + 5 = 9. The weighted
    // average of steps 1-2 is (30 × 100 + 10 × 300) / 40 = 150, and steps 2-3 tie with it. In the
    // lead-in case, 4 m plus 199 steps is only 999 m, so the width is first covered at step 200
    // with 1004 m; dropping the 4 m step then leaves 1000 m in 200 s. In the last case, steps 0-2
    // give 14 / 3, and dropping step 0 gives 10 / 1.
    const Case cases[] = {
        {"equal fastest kilometres: the earlier wins", twoFast, 1000, false, false, true, 5.0, 5, 14},
        {"too short for the width", repeated({}, 5, {100, 20}), 1000, false, false, true, 0, -7, -7},
        {"highest total over three minutes", {{60, 1}, {60, 2}, {60, 3}, {60, 1}, {60, 5}, {60, 1}}, 180, false,
         true, false, 9, 2, 4},
        {"average weighted by units; the earlier of equal windows wins",
         {{10, 200}, {30, 100}, {10, 300}, {30, 100}}, 40, true, false, false, 150, 1, 2},
        {"kilometres per second over time steps", {{60, 0.2}, {60, 0.3}, {60, 0.25}}, 120, false, false, false,
         0.55 / 120, 1, 2},
        {"a gap keeps its windows out", gapFirst, 1000, false, false, true, 1000.0 / 245, 1, 10},
        {"an all-zero duration does not divide by zero", repeated({}, 10, {100, 0}), 1000, false, false, true, 0, -7,
         -7},
        // Windows that cover the width only after a drop from the front.
        {"1000 m at 5 m/s after a slower 4 m lead-in: exactly 5 m/s", repeated({{4, 1}}, 200, {5, 1}), 1000, false,
         false, true, 5.0, 1, 200},
        {"uneven steps: the true best", {{4, 2}, {5, 0.5}, {5, 0.5}, {5, 5}}, 10, false, false, true, 10.0, 1, 2},
    };
    for (const Case& c : cases) {
        // Set anew for each case to a value that is no valid index, so an untouched output can be
        // told from a real 0.
        int64_t start = -7, end = -7;
        const auto points = windowPoints(c.steps);
        EXPECT_NEAR(KesaBestEfforts::biggestAverageOrTotalValueWithPoints(points, c.width, c.average, c.total,
                                                                         c.inverted, &start, &end),
                    c.result, 1e-9)
            << c.what;
        EXPECT_EQ(std::tuple(start, end), std::tuple(c.start, c.end)) << c.what;
    }
}

// An activity without a list gives no keys, so a comparison fails with readable output instead of
// dereferencing an empty optional.
std::vector<std::tuple<int32_t, double>> segmentKeys(const Activity& activity)
{
    std::vector<std::tuple<int32_t, double>> keys;
    if (activity.bestSegments())
        for (const auto& segment : *activity.bestSegments()) keys.emplace_back(segment->type(), segment->units());
    return keys;
}

TEST(KesaBestEfforts, ShortActivityGetsOnlyTheDurationItCovers)
{
    ScopedSeriesSource series;
    // 150 m in 3 minutes: no distance reaches 200 m, the 120 s window fits.
    Activity activity(fakeSeriesTrack(std::vector<double>(180, 150.0 / 180)));
    KesaBestEfforts::calculateSegmentsWithAthlete(activity, nullptr);
    ASSERT_EQ(segmentKeys(activity),
              (std::vector<std::tuple<int32_t, double>>{{KesaActivitySegmentTypeDuration, 120}}));
    // The series gives kilometres per step, so this also checks the conversion to metres per
    // second.
    EXPECT_NEAR((*activity.bestSegments())[0]->value(), 150.0 / 180, 1e-9);
}

TEST(KesaBestEfforts, SegmentsInOrderWithNames)
{
    ScopedSeriesSource series;
    // 6.6 km, with 1562.5 m at twice the speed in the middle (steps 601-800). The speeds give
    // kilometres per step that add up exactly.
    std::vector<double> speeds(1500, 3.90625);
    // Entry 600 is the speed of the step that ends at sample 601, which is why the fast part is
    // counted from 601 to 800.
    for (size_t i = 600; i < 800; ++i) speeds[i] = 7.8125;
    Activity activity(fakeSeriesTrack(speeds));
    KesaBestEfforts::calculateSegmentsWithAthlete(activity, nullptr);

    const std::vector<std::tuple<int32_t, double>> expected = {
        {0, 200}, {0, 400}, {0, 800}, {0, 1000}, {0, 5000},
        {1, 200}, {1, 402.336}, {1, 800}, {1, 1609.344}, {1, 4828.032}, {1, 5000},
        {2, 120}, {2, 300}, {2, 900},
    };
    EXPECT_EQ(segmentKeys(activity), expected);
    const auto& segments = *activity.bestSegments();
    // Every window that covers the width is looked at, also one reached by shrinking: the exact
    // kilometre 601-728, the earliest of the fastest, is found.
    EXPECT_DOUBLE_EQ(segments[3]->value(), 7.8125);
    // 128 steps of 7.8125 m are exactly 1000 m, hence 601 to 728. A search that tested the width
    // only while growing the window could settle on a longer one that still holds slower steps.
    EXPECT_EQ(std::tuple(segments[3]->trackStartIndex(), segments[3]->trackEndIndex()), std::tuple(601, 728));
    EXPECT_TRUE(segments[0]->name().isNull());
    // Names depend on the segment type as well as the distance: the first list's 200 m has no
    // name, while the same distance in the second list has one.
    EXPECT_EQ(segments[5]->name(), QStringLiteral("200m"));
    EXPECT_TRUE(segments[6]->name().isNull());
    EXPECT_EQ(segments[10]->name(), QStringLiteral("5k"));
    // Time steps of one second: the earliest two minutes wholly in the fast part.
    EXPECT_DOUBLE_EQ(segments[11]->value(), 7.8125);
    // 601 to 720 are 120 steps of one second; later windows inside the fast part are equally fast
    // and must not replace this one.
    EXPECT_EQ(std::tuple(segments[11]->trackStartIndex(), segments[11]->trackEndIndex()), std::tuple(601, 720));
    // Power and TRIMP need their track flags; the activity has neither. One series object serves
    // every search.
    for (const auto& call : series->calls) EXPECT_NE(call.chartType, KLPowerChartType);
    EXPECT_EQ(series->seriesObjects, 1);
}

// An hour and forty minutes at 10 m/s with power, heart rate and flat ground: every target of
// every type is reached, in the order of the target lists, with the names of the race distances.
TEST(KesaBestEfforts, LongActivityGetsEveryTargetInOrder)
{
    ScopedSeriesSource series;
    // 6000 steps of 10 m are 60 km, enough for the 50 km targets, and 100 minutes are enough for
    // the one-hour targets.
    Activity activity(fakeSeriesTrack(std::vector<double>(6000, 10.0), 1, 200, 150));
    activity.setTrackFlags(TrackFlagComputed | TrackFlagPowerAndTiming | TrackFlagHeartrate);
    std::vector<BRChartPoint> flat;
    for (int64_t i = 0; i < 100; ++i)
        flat.push_back(BRChartPoint::chartDataPointWithValue(0.0, QString(), 60, i * 60, i * 60 + 60));
    // Without this preset the fake returns no gradient splits, and the type 3 entry could not be
    // found. Split i covers samples 60i to 60i + 60.
    series->presetSplits[KLGradientChartType] = flat;
    KesaBestEfforts::calculateSegmentsWithAthlete(activity, nullptr);

    // Negative units mark the one entry whose length is measured, not a fixed target; the loop
    // skips the units check for it.
    struct Expected {
        int32_t type;
        double units;
        const char* name; // nullptr: no name
    };
    const Expected expected[] = {
        {0, 200, nullptr}, {0, 400, nullptr}, {0, 800, nullptr}, {0, 1000, nullptr}, {0, 5000, nullptr},
        {0, 10000, nullptr}, {0, 15000, nullptr}, {0, 20000, nullptr}, {0, 21098, "Half Marathon"},
        {0, 30000, nullptr}, {0, 42195, "Marathon"}, {0, 50000, nullptr},
        {1, 200, "200m"}, {1, 402.336, nullptr}, {1, 800, "800m"}, {1, 1609.344, nullptr}, {1, 4828.032, nullptr},
        {1, 5000, "5k"}, {1, 8046.72, nullptr}, {1, 10000, "10k"}, {1, 16093.44, nullptr},
        {1, 21098, "Half Marathon"}, {1, 42195, "Marathon"}, {1, 48280.32, nullptr},
        {2, 120, nullptr}, {2, 300, nullptr}, {2, 900, nullptr}, {2, 1800, nullptr}, {2, 3600, nullptr},
        {3, -1, nullptr}, // units: the stretch's length
        {4, 1000, nullptr}, {4, 5000, nullptr}, {4, 10000, nullptr}, {4, 25000, nullptr}, {4, 50000, nullptr},
        {5, 1609.344, nullptr}, {5, 8046.72, nullptr}, {5, 16093.44, nullptr}, {5, 24140.16, nullptr},
        {5, 48280.32, nullptr},
        {6, 120, nullptr}, {6, 300, nullptr}, {6, 1200, nullptr}, {6, 1800, nullptr}, {6, 3600, nullptr},
        {7, 3600, nullptr},
    };
    ASSERT_TRUE(activity.bestSegments());
    const auto& segments = *activity.bestSegments();
    // Has to stop the test on a mismatch, because the loop below indexes the expected table by
    // segment position.
    ASSERT_EQ(segments.size(), std::size(expected));
    for (size_t i = 0; i < segments.size(); ++i) {
        const Expected& e = expected[i];
        const KesaActivitySegment& s = *segments[i];
        EXPECT_EQ(s.type(), e.type) << i;
        if (e.units >= 0) {
            EXPECT_EQ(s.units(), e.units) << i;
        }
        EXPECT_EQ(s.name().isNull(), e.name == nullptr) << i;
        if (e.name) {
            EXPECT_EQ(s.name(), QString::fromUtf8(e.name)) << i;
        }
        // Speeds in m/s, power in W, TRIMP as summed.
        const double value = e.type <= 3 ? 10.0 : e.type <= 6 ? 200.0 : 1.5 * 60;
        // TRIMP is heart rate 150 / 100 per minute over 60 minutes, so 90. The one percent of
        // tolerance leaves room for the flat stretch, whose distance comes from coordinates and
        // not from the distance channel.
        EXPECT_NEAR(s.value(), value, value * 0.01) << i;
    }
    // The flat stretch covers minutes 10 to 70.
    EXPECT_EQ(std::tuple(segments[29]->trackStartIndex(), segments[29]->trackEndIndex()), std::tuple(600, 4260));
    // Splits 10 to 70 are 61 minutes, so the stretch is 3660 s long and covers 36600 m at 10 m/s.
    EXPECT_NEAR(segments[29]->units(), 36600, 100);
}

TEST(KesaBestEfforts, RecalculationWithoutResultClearsOldSegments)
{
    ScopedSeriesSource series;
    // 30 steps of 3 m give 90 m in 30 s, below the shortest distance (200 m) and the shortest
    // duration (120 s), so the calculation has no result.
    Activity activity(fakeSeriesTrack(std::vector<double>(30, 3.0)));
    activity.setBestSegments(std::vector<KesaActivitySegmentPtr>{
        KesaActivitySegment::activitySegmentWithOfType(KesaActivitySegmentTypeMetricDistance, 1000, 4, 0, 900)});
    KesaBestEfforts::calculateSegmentsWithAthlete(activity, nullptr);
    // No result means an absent list, not an empty one.
    EXPECT_FALSE(activity.bestSegments().has_value());

    // Points that are not loaded are not a result: nothing changes.
    Activity unloaded;
    // The activity claims 3600 points but holds none in memory. Clearing its segments here would
    // lose stored results that cannot be recomputed until the track is loaded.
    unloaded.setNumberOfTrackPoints(3600);
    const std::vector<KesaActivitySegmentPtr> stored{
        KesaActivitySegment::activitySegmentWithOfType(KesaActivitySegmentTypeMetricDistance, 1000, 4, 0, 900)};
    unloaded.setBestSegments(stored);
    KesaBestEfforts::calculateSegmentsWithAthlete(unloaded, nullptr);
    EXPECT_EQ(unloaded.bestSegments(), stored);
}

TEST(KesaBestEfforts, PowerAndTrimpSegmentsFollowTheTrackFlags)
{
    ScopedSeriesSource series;
    // 1300 steps of 8 m are 10.4 km in 1300 s, just enough for the 10 km and 1200 s power targets.
    std::vector<double> speeds(1300, 8.0);
    Activity activity(fakeSeriesTrack(speeds, 1, 200, 150));
    activity.setTrackFlags(TrackFlagComputed | TrackFlagPowerAndTiming | TrackFlagHeartrate);
    KesaBestEfforts::calculateSegmentsWithAthlete(activity, nullptr);
    const auto power = activity.segmentOfType(KesaActivitySegmentTypePowerDuration, 1200);
    ASSERT_TRUE(power);
    EXPECT_DOUBLE_EQ(power->value(), 200);
    EXPECT_TRUE(activity.segmentOfType(KesaActivitySegmentTypePowerMetricDistance, 10000));
    EXPECT_TRUE(activity.segmentOfType(KesaActivitySegmentTypePowerMileDistance, 8046.72));
    // 1300 s is short of the TRIMP hour.
    EXPECT_FALSE(activity.segmentOfType(KesaActivitySegmentTypeTotalDuration, 0));

    // Switched off, the power segments go and the others stay; switched on, they come back after them.
    const size_t all = activity.bestSegments()->size();
    KesaBestEfforts::removePowerSegments(activity);
    EXPECT_FALSE(activity.segmentOfType(KesaActivitySegmentTypePowerDuration, 0));
    // The eight are the power targets this track reaches: 1, 5 and 10 km, one and five miles, and
    // 120, 300 and 1200 s.
    EXPECT_EQ(activity.bestSegments()->size(), all - 8);
    KesaBestEfforts::addPowerSegments(activity);
    EXPECT_EQ(activity.bestSegments()->size(), all);
    EXPECT_EQ(activity.bestSegments()->back()->type(), KesaActivitySegmentTypePowerDuration);
    // addPowerSegments is given no athlete, so the series it requests has none either.
    EXPECT_EQ(series->calls.back().athlete, nullptr);
}

TEST(KesaBestEfforts, RemovingThePowerSegmentsOfAPowerOnlyListLeavesNone)
{
    ScopedSeriesSource series;
    Activity activity(fakeSeriesTrack(std::vector<double>(10, 8.0)));
    activity.setBestSegments(std::vector<KesaActivitySegmentPtr>{
        KesaActivitySegment::activitySegmentWithOfType(KesaActivitySegmentTypePowerDuration, 120, 250, 0, 9)});
    KesaBestEfforts::removePowerSegments(activity);
    // Removing the last segment turns the list into an absent one, the same state a calculation
    // without result leaves.
    EXPECT_FALSE(activity.bestSegments().has_value());
    // Without power in the track nothing is added.
    KesaBestEfforts::addPowerSegments(activity);
    EXPECT_FALSE(activity.bestSegments().has_value());
}

// One point a minute moving north at 10 m/s; one gradient split per minute.
struct FlatFixture {
    // N gradients give N steps of 60 s and therefore N + 1 samples. Split i runs from sample i to
    // i + 1, so a flat run over splits 10-19 is reported as start 10, end 20.
    explicit FlatFixture(const std::vector<double>& gradients)
        : activity(fakeSeriesTrack(std::vector<double>(gradients.size(), 10.0), 60))
    {
        std::vector<BRChartPoint> splits;
        for (size_t i = 0; i < gradients.size(); ++i)
            splits.push_back(BRChartPoint::chartDataPointWithValue(gradients[i], QString(), 60, int64_t(i),
                                                                   int64_t(i + 1)));
        series->presetSplits[KLGradientChartType] = splits;
    }
    // Declared before the activity, so the source is installed first and removed last.
    ScopedSeriesSource series;
    Activity activity;
};

TEST(KesaBestEfforts, LongestFlatStretch)
{
    std::vector<double> interrupted(40, 0.01);
    interrupted[20] = 0.025; // runs 10-19 and 21-39
    std::vector<double> equalRuns(42, 0.0);
    equalRuns[25] = -0.03; // runs 10-24 and 26-40 (15 each): the first stays
    equalRuns[41] = 0.05;
    std::vector<double> atTheLimit(30, 0.02);
    // Alternating signs show that the limit applies to the size of each split's gradient, uphill
    // and downhill alike.
    for (size_t i = 1; i < atTheLimit.size(); i += 2) atTheLimit[i] = -0.02;
    std::vector<double> gapSplit(30, 0.0);
    // Every ordered comparison with NaN is false, so a test for "steeper than 2 %" alone would let
    // this split pass as flat.
    gapSplit[15] = NAN;

    struct Case {
        const char* what;
        std::vector<double> gradients;
        int64_t start, end; // -1: no flat stretch
    };
    // The first ten splits never count, so a run can start at 10 at the earliest. Long runs are
    // cut: 120 flat minutes yield splits 10 to 70, end index 71. With the gap at 15, splits 10-14
    // lose to 16-29.
    const Case cases[] = {
        {"ten minutes are too few", std::vector<double>(10, 0.0), -1, -1},
        {"eleven minutes: the eleventh alone", std::vector<double>(11, 0.0), 10, 11},
        {"two flat hours: minutes 10 to 70", std::vector<double>(120, 0.0), 10, 71},
        {"one split at 2.5 % ends the run; the longer later run wins", interrupted, 21, 40},
        {"an equally long later run does not replace the first", equalRuns, 10, 25},
        {"a gap is not flat", gapSplit, 16, 30},
        {"steep everywhere", std::vector<double>(30, 0.021), -1, -1},
        {"exactly 2 % either way is flat", atTheLimit, 10, 30},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case installs its own source with that case's splits; the previous
        // one is gone by then.
        FlatFixture fixture(c.gradients);
        int64_t start = -1, end = -1;
        double distance = 0;
        const double speed =
            KesaBestEfforts::longestFlatAverageSpeedWithStartIndex(fixture.activity, &start, &end, &distance);
        EXPECT_EQ(std::tuple(start, end), std::tuple(c.start, c.end)) << c.what;
        if (c.start < 0) {
            EXPECT_EQ(speed, 0) << c.what;
            continue;
        }
        // 600 m a minute.
        EXPECT_NEAR(distance, 600.0 * double(c.end - c.start), 2.0 * double(c.end - c.start)) << c.what;
        EXPECT_NEAR(speed, 10.0, 0.05) << c.what;
        // Refers into the list of recorded calls, which may move when another call is added, so it
        // is read before the next search below.
        const auto& call = fixture.series->calls.back();
        EXPECT_EQ(std::tuple(call.basis, call.splitDistance, call.athlete), std::tuple(1, 60.0, nullptr)) << c.what;

        std::vector<KesaActivitySegmentPtr> segments;
        KesaBestEfforts::addLongestFlatAverageSpeed(fixture.activity, segments);
        ASSERT_EQ(segments.size(), 1u) << c.what;
        EXPECT_EQ(segments[0]->type(), KesaActivitySegmentTypeLongestFlat);
        EXPECT_DOUBLE_EQ(segments[0]->units(), distance);
    }
}

TEST(KesaBestEfforts, DistanceBetweenIndexesSkipsInvalidPointsAndStops)
{
    TrackPointVector track = fakeSeriesTrack(std::vector<double>(6, 100.0));
    // Measured from the points instead of assumed to be 100 m, since the track's
    // metres-to-latitude factor is only approximate.
    const double step = track[0].distanceTo(track[1], true);
    track[2].setCoordinateIgnored(true); // 1 -> 3 is two steps
    track[4].setIsStop(true);            // 4 -> 5 is left out
    struct Case {
        int64_t from, to;
        double steps;
    };
    // From 0 to 6 the sum is 1 (0-1), 2 (1-3 across the ignored point), 1 (3-4) and 1 (5-6), so 5
    // steps. An ignored start point contributes nothing, a reversed range gives 0, and an end
    // beyond the track is cut to its last point.
    const Case cases[] = {{0, 6, 5}, {0, 1, 1}, {1, 3, 2}, {2, 3, 0}, {4, 5, 0}, {3, 3, 0}, {5, 2, 0}, {0, 60, 5}};
    for (const Case& c : cases)
        EXPECT_NEAR(KesaBestEfforts::distanceFromTrackIndex(track, c.from, c.to), c.steps * step, 0.01)
            << c.from << "-" << c.to;
}

} // namespace
