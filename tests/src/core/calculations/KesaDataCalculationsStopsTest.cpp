/*
 * Checks how pauses are found on a track, how summits are picked and how an activity type is
 * guessed from summary values. Stop detection is first tried directly, through
 * findStopsWithThreshold and clearAllStops, and then through the full recalculation, which runs
 * several passes and leaves paused intervals out of distance and duration. A stop flag on a point
 * speaks for the interval that starts there, so the expected flags name interval starts. The peak
 * and type checks call their calculation directly on prepared activities.
 */
#include "support/FakeDocument.h"
#include "support/TrackSamples.h"
#include "src/core/calculations/KesaDataCalculations.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::FakeDocument;

using testsupport::Sample;

namespace {

// Passing {} for east gives a sample without a position. Times are in seconds, east is in metres.
Sample at(double t, std::optional<double> east)
{
    return {.t = t, .east = east};
}

// n + 1 points every `seconds`, `metres` apart.
std::vector<Sample> steady(int intervals, double seconds, double metres)
{
    // The end is included: steady(9, 10, 30) has 10 points and ends at 90 s and 270 m, which the
    // gap cases below extend by one more point.
    std::vector<Sample> samples;
    for (int i = 0; i <= intervals; ++i) samples.push_back(at(seconds * i, metres * i));
    return samples;
}

std::vector<bool> stopFlags(const Activity& activity)
{
    std::vector<bool> flags;
    for (const TrackPoint& p : activity.trackPoints()) flags.push_back(p.isStop());
    return flags;
}

TEST(KesaStopDetection, IntervalRules)
{
    // Nothing moves in the first 10 s; the next interval covers 30 m.
    std::vector<Sample> samePlace = {at(0, 0), at(10, 0), at(20, 30)};
    std::vector<Sample> samePlaceWithSensors = samePlace;
    // The distance channel stands still as well, so only the 2 m/s at the end of the interval
    // speaks for movement.
    samePlaceWithSensors[0].distance = 100;
    samePlaceWithSensors[1].distance = 100;
    samePlaceWithSensors[1].speed = 2.0;
    // The samples at 10 s and 20 s have no position, so the last valid point before the forced
    // stop at 30 s is point 0.
    std::vector<Sample> forcedAfterGap = {at(0, 0), at(10, {}), at(20, {}), at(30, 30), at(40, 60)};
    forcedAfterGap[3].forcedStop = true;
    // 1 m in the 20 s from point 0 to point 2 is 0.18 km/h, a pause that also takes in point 1.
    // The 30 m in the next 10 s are moving again.
    std::vector<Sample> slowAcrossGap = {at(0, 0), at(10, {}), at(20, 1), at(30, 31)};
    // The mean is 650 s over 11 points. At 200 m in 65 s the intervals are not slow either, so
    // neither a stop nor a long gap is expected.
    std::vector<Sample> sparse = steady(10, 65, 200); // mean interval 59 s: gaps up to 413 s are normal
    std::vector<Sample> shortGap = steady(9, 10, 30);
    // 70 m in 70 s is 3.6 km/h: the gap is reported as long but is not slow enough to be a pause.
    shortGap.push_back(at(160, 340)); // mean 14.5 s: the 70 s gap is long
    std::vector<Sample> teleport = steady(9, 10, 30);
    teleport.push_back(at(160, 270 + 2800)); // 40 m/s across a long gap

    // stops holds one flag per point; longIntervals is what the pass must report through its
    // output argument.
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        bool useMetrics;
        std::vector<bool> stops;
        bool longIntervals;
    };
    const std::vector<bool> none11(11, false);
    std::vector<bool> teleportStops(11, false);
    // Point 9, at 90 s, starts the gap that ends at 160 s.
    teleportStops[9] = true;
    const Case cases[] = {
        {"same place without distances is a pause", samePlace, false, {true, false, false}, false},
        {"same place and distance but a speed is moving", samePlaceWithSensors, false, {false, false, false}, false},
        {"a forced stop marks the last valid point and the points without position after it", forcedAfterGap, false,
         {true, true, true, false, false}, false},
        {"a slow interval marks its start and the points between", slowAcrossGap, false,
         {true, true, false, false}, false},
        {"sparse sampling widens the long-gap limit", sparse, false, none11, false},
        {"a gap over a minute is long when sampling is dense", shortGap, false, none11, true},
        {"a long gap covered too fast is a pause with the speed metrics", teleport, true, teleportStops, true},
        {"and moving without them", teleport, false, none11, true},
    };
    for (const Case& c : cases) {
        ActivityPtr activity = testsupport::activityOfSamples(c.samples);
        // Serves as the reference for the speed metrics: the 40 m/s of the gap are eight times
        // this top speed. With the metrics off the same gap counts as moving.
        activity->setMaxSpeed(5.0);
        bool longIntervals = false;
        KesaDataCalculations::shared().findStopsWithThreshold(*activity, KesaDataCalculations::kStopThreshold, c.useMetrics, &longIntervals);
        EXPECT_EQ(stopFlags(*activity), c.stops) << c.what;
        EXPECT_EQ(longIntervals, c.longIntervals) << c.what;
    }
}

TEST(KesaStopDetection, ClearingKeepsForcedStops)
{
    std::vector<Sample> samples = {at(0, 0), at(10, {}), at(20, 20), at(30, 30)};
    // With all points starting as stops, a false expected below proves that the call cleared the
    // flag. The forced point itself loses its stop flag too, because the pause lies before it.
    for (Sample& s : samples) s.stop = true;
    samples[2].forcedStop = true;
    ActivityPtr activity = testsupport::activityOfSamples(samples);
    // The flag guards the setup: the two halves of this test differ only in whether the track has
    // positions.
    ASSERT_TRUE(activity->hasTrackFlag(TrackFlagCoordinatesAndTiming));
    KesaDataCalculations::shared().clearAllStops(*activity);
    // With positions the reference is the last point with one: point 0, and the one between.
    EXPECT_EQ(stopFlags(*activity), (std::vector<bool>{true, true, false, false}));

    // Only the positions go; the stop and forced flags stay. The pause is then marked on the point
    // directly before the forced one, point 1.
    for (Sample& s : samples) s.east.reset();
    ActivityPtr untracked = testsupport::activityOfSamples(samples);
    KesaDataCalculations::shared().clearAllStops(*untracked);
    EXPECT_EQ(stopFlags(*untracked), (std::vector<bool>{false, true, false, false}));
}

TEST(KesaStopDetection, RecalculationRunsTheStopPasses)
{
    // 30 intervals of 10 s: 3 m (0.3 m/s) each, but every fifth only 1 m (0.1 m/s).
    std::vector<Sample> slow;
    double east = 0;
    // This makes 24 intervals of 3 m and 6 of 1 m.
    for (int i = 0; i <= 30; ++i) {
        slow.push_back(at(10.0 * i, east));
        east += i % 5 == 4 ? 1 : 3;
    }
    ActivityPtr activity = testsupport::activityOfSamples(slow);
    // At 1.5 km/h, or 0.42 m/s, the 0.3 m/s intervals would be pauses too and nothing of the track
    // would be left moving. 0.8 km/h is 0.22 m/s, which lies between the two speeds used here.
    KesaDataCalculations::shared().calculatePropertiesForAthlete(*activity, nullptr, nullptr, false);
    // Below 3 km/h on average: the third pass at 0.8 km/h keeps the 0.3 m/s intervals moving.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(activity->trackPoints()[size_t(i)].isStop(), i % 5 == 4) << i;
    // Only moving intervals count: 24 × 3 m in 24 × 10 s. With the pauses it would be 78 m in 300
    // s.
    EXPECT_NEAR(*activity->distance(), 72.0, 0.01);
    EXPECT_NEAR(*activity->duration(), 240.0, 1e-9);

    // A brisk activity keeps the 1.5 km/h threshold: the one 0.3 m/s interval is a pause.
    std::vector<Sample> brisk;
    east = 0;
    for (int i = 0; i <= 30; ++i) {
        brisk.push_back(at(10.0 * i, east));
        // 30 m in 10 s is 3 m/s, while the 3 m from point 12 to point 13 are 1.08 km/h.
        east += i == 12 ? 3 : 30;
    }
    ActivityPtr fast = testsupport::activityOfSamples(brisk);
    KesaDataCalculations::shared().calculatePropertiesForAthlete(*fast, nullptr, nullptr, false);
    // Point 30 starts no interval, so the loop leaves it out.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(fast->trackPoints()[size_t(i)].isStop(), i == 12) << i;

    // A long gap met in the first pass runs the second, which takes a gap covered faster than three
    // times the first pass's top speed (the recorded 3 m/s) as a pause.
    std::vector<Sample> gap = steady(20, 10, 30);
    for (Sample& s : gap) s.speed = 3.0;
    // Shifting the whole tail by the same amounts keeps its inner intervals at 30 m in 10 s; only
    // the one from point 10 to 11 changes.
    for (size_t i = 11; i < gap.size(); ++i) {
        gap[i].t += 90;     // 100 s from point 10 to 11
        gap[i].east = *gap[i].east + 3970; // 4000 m in it
    }
    ActivityPtr jumped = testsupport::activityOfSamples(gap);
    KesaDataCalculations::shared().calculatePropertiesForAthlete(*jumped, nullptr, nullptr, false);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(jumped->trackPoints()[size_t(i)].isStop(), i == 10) << i;
    // The gap was paused for being too fast, 40 m/s against a limit of 3 × 3 = 9 m/s. That leaves
    // 19 intervals of 10 s.
    EXPECT_NEAR(*jumped->duration(), 190.0, 1e-9);

    // With stop detection off only the forced stop pauses.
    brisk[20].forcedStop = true;
    // Built anew from the changed samples, as the earlier activity already carries the stops found
    // on it.
    ActivityPtr off = testsupport::activityOfSamples(brisk);
    off->setUsesStopDetection(false);
    KesaDataCalculations::shared().calculatePropertiesForAthlete(*off, nullptr, nullptr, false);
    // The stop forced at point 20 pauses the interval leading to it, so point 19 is flagged. The
    // slow interval at 12 now counts as moving, which leaves 29 intervals of 10 s.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(off->trackPoints()[size_t(i)].isStop(), i == 19) << i;
    EXPECT_NEAR(*off->duration(), 290.0, 1e-9);
}

// Points 10 m apart with the given altitudes.
std::vector<Sample> profile(const std::vector<double>& altitudes)
{
    // Points are 1 s apart, so the profile moves at 10 m/s and the altitudes alone decide the
    // outcome, apart from stops set by hand.
    std::vector<Sample> samples;
    for (size_t i = 0; i < altitudes.size(); ++i) {
        samples.push_back({.t = double(i), .east = 10.0 * double(i), .altitude = altitudes[i]});
    }
    return samples;
}

// Rising 1 m per point to the summit, then falling 1 m per point.
std::vector<double> summitAt(size_t summit, size_t count)
{
    // summitAt(20, 40) starts at 180 m, reaches 200 m at index 20 and ends at 181 m.
    std::vector<double> alts;
    for (size_t i = 0; i < count; ++i) alts.push_back(200.0 - std::abs(double(i) - double(summit)));
    return alts;
}

// The result lists point indexes with the highest point first. It stays empty when no summit
// qualifies, even though the profile has a highest point: summitAt(10, 40) gives nothing, while
// the early top is added because there is a real summit at 20.
TEST(KesaPeaks, Summits)
{
    // Twin summits at 20 and 28 (the points between them paused), and the top at 70.
    std::vector<double> twins(100);
    for (size_t i = 0; i <= 20; ++i) twins[i] = 100.0 + double(i);
    // Falls to 114 m at point 26, then returns through 117 m to a second 120 m at point 28.
    for (size_t i = 21; i <= 26; ++i) twins[i] = 120.0 - double(i - 20);
    twins[27] = 117;
    twins[28] = 120;
    for (size_t i = 29; i <= 49; ++i) twins[i] = 120.0 - double(i - 28);
    // Climbs from 99 m at point 49 to 200 m at point 70 in 21 equal steps, so the top stands clear
    // of the twins and leads the result.
    for (size_t i = 50; i <= 70; ++i) twins[i] = 99.0 + double(i - 49) * 101.0 / 21.0;
    for (size_t i = 71; i < 100; ++i) twins[i] = 200.0 - double(i - 70);
    std::vector<Sample> twinSamples = profile(twins);
    for (size_t i = 21; i <= 26; ++i) twinSamples[i].stop = true;

    // The highest point near the start is no summit of its own but still comes first.
    std::vector<double> earlyTop(40);
    // Level at 100 m up to point 5, up to 200 m at point 20, then down 1 m per point: a plain
    // summit until the spike is added.
    for (size_t i = 0; i < earlyTop.size(); ++i)
        earlyTop[i] = i < 5 ? 100.0 : i <= 20 ? 100.0 + double(i - 5) * 100.0 / 15.0 : 200.0 - double(i - 20);
    // Only two points come before this spike, too few for a summit, but at 300 m it is the highest
    // of the track.
    earlyTop[2] = 300;
    // Level intervals after a summit do not fall away: the third of them ends it.
    std::vector<double> twoLevel = summitAt(20, 40), threeLevel = summitAt(20, 40);
    // Point 21 is at 199 m already, so setting 22 and 23 gives two level intervals, and setting 24
    // as well gives three. In the first profile point 24 stays at 196 m and the fall resumes in
    // time.
    twoLevel[22] = twoLevel[23] = 199;
    threeLevel[22] = threeLevel[23] = threeLevel[24] = 199;

    struct Case {
        const char* what;
        std::vector<Sample> samples;
        std::vector<int64_t> peaks;
    };
    const Case cases[] = {
        {"the highest point is put first", profile(earlyTop), {2, 20}},
        {"two level intervals after the summit", profile(twoLevel), {20}},
        {"three level intervals after the summit", profile(threeLevel), {}},
        {"one summit", profile(summitAt(20, 40)), {20}},
        {"fewer than 15 points before a summit: none", profile(summitAt(10, 40)), {}},
        {"fewer than 15 after it: still a summit", profile(summitAt(30, 36)), {30}},
        {"of two summits 8 points apart only the later stays", twinSamples, {70, 28}},
        {"flat", profile(std::vector<double>(40, 0.0)), {}},
    };
    for (const Case& c : cases) {
        ActivityPtr activity = testsupport::activityOfSamples(c.samples);
        KesaDataCalculations::shared().calculatePeaks(*activity);
        EXPECT_EQ(activity->trackPeakIndexes(), c.peaks) << c.what;
    }
}

// Climb and fall count together for steepness: 200 m up and 200 m down over 10 km are the 40 m per
// km of the bike case. The best kilometre sets the speed where there is one; otherwise the average
// speed does.
TEST(KesaActivityTypeGuess, FromSummaryValues)
{
    struct Case {
        const char* what;
        // Distances, climbs and spread are in metres, durations in seconds and both speeds in m/s;
        // descents are negative.
        std::optional<double> bestKm; // m/s
        double distance, duration, ascent, descent, averageSpeed, spread;
        const char* type;
    };
    // Speeds in the names are the m/s values times 3.6, so 5.0 is 18 km/h. At that speed the
    // distance decides: up to and including 44 km it is running, above that biking.
    const Case cases[] = {
        {"18 km/h over 50 km", 5.0, 50000, 10000, 50, -50, 5.0, 20000, "Biking"},
        {"18 km/h over 30 km", 5.0, 30000, 6000, 50, -50, 5.0, 20000, "Running"},
        {"fast and hilly", 6.0, 20000, 3300, 500, -500, 6.0, 8000, "Mountain Biking"},
        {"very fast and hilly", 12.0, 20000, 1700, 500, -500, 12.0, 8000, "Biking"},
        {"running in a small area", 3.0, 10000, 3300, 10, -10, 3.0, 400, "Track Running"},
        {"steep running", 3.0, 10000, 3300, 450, -450, 3.0, 5000, "Mountain Running"},
        {"trail running", 3.0, 10000, 3300, 120, -120, 3.0, 5000, "Trail Running"},
        {"steep walking", 1.5, 5000, 3300, 300, -300, 1.5, 3000, "Mountaineering"},
        {"long walking", 1.5, 12000, 8000, 10, -10, 1.5, 3000, "Hiking"},
        {"walking", 1.5, 4000, 2700, 10, -10, 1.5, 3000, "Walking"},
        {"no best kilometre, slow and long", std::nullopt, 8000, 8000, 0, 0, 1.0, 3000, "Hiking"},
        {"no best kilometre, slow", std::nullopt, 1000, 1000, 0, 0, 1.0, 3000, "Walking"},
        {"no best kilometre, running pace", std::nullopt, 1000, 1000, 0, 0, 3.0, 3000, "Running"},
        {"no best kilometre, fast", std::nullopt, 1000, 1000, 0, 0, 6.0, 3000, "Biking"},
        // Bounds: which side of each threshold a value exactly on it falls.
        {"exactly 20 km/h", 5.55555555555556, 10000, 1800, 0, 0, 5.5, 8000, "Biking"},
        {"15 km/h over exactly 44 km", 4.16666666666667, 44000, 10560, 0, 0, 4.1, 8000, "Running"},
        {"15 km/h over just more than 44 km", 4.16666666666667, 44001, 10560, 0, 0, 4.1, 8000, "Biking"},
        {"exactly 6.8 km/h", 1.88888888888889, 5000, 2700, 0, 0, 1.8, 3000, "Walking"},
        {"exactly 40 m per km on a bike", 8.0, 10000, 1250, 200, -200, 8.0, 5000, "Mountain Biking"},
        {"hilly at exactly 40 km/h", 11.1111111111111, 10000, 900, 200, -200, 11.0, 5000, "Biking"},
        {"running with exactly 80 m per km", 3.0, 10000, 3300, 400, -400, 3.0, 5000, "Mountain Running"},
        {"running with exactly 200 m of climb", 3.0, 10000, 3300, 100, -100, 3.0, 5000, "Trail Running"},
        {"walking with exactly 100 m per km", 1.5, 5000, 3300, 250, -250, 1.5, 3000, "Mountaineering"},
        {"walking with exactly 40 m per km", 1.5, 5000, 3300, 100, -100, 1.5, 3000, "Hiking"},
        {"walking exactly two hours", 1.5, 10000, 7200, 10, -10, 1.5, 3000, "Walking"},
        {"no best kilometre, exactly 5 km/h", std::nullopt, 1000, 720, 0, 0, 1.38888888888889, 3000, "Running"},
        {"no best kilometre, exactly 15 km/h", std::nullopt, 1000, 240, 0, 0, 4.16666666666667, 3000, "Biking"},
    };
    for (const Case& c : cases) {
        Activity activity;
        activity.setDistance(c.distance);
        activity.setDuration(c.duration);
        activity.setAscent(c.ascent);
        activity.setDescent(c.descent);
        activity.setAverageSpeed(c.averageSpeed);
        // A box without height, spread metres wide. A width of 400 m makes the difference between
        // track running and the other running types.
        activity.setExtents(GeoMapExtents::geoMapExtentsWithSouthWest(
            GeoCoordinate::geoCoordinateWithLatitude(testsupport::kOriginLatitude, testsupport::kOriginLongitude, 0),
            GeoCoordinate::geoCoordinateWithLatitude(testsupport::kOriginLatitude,
                                                     testsupport::longitudeOfMetresEast(c.spread), 0)));
        // Cases without a best kilometre leave the segments unset, which sends the guess to the
        // average speed.
        if (c.bestKm)
            activity.setBestSegments(std::vector<KesaActivitySegmentPtr>{
                KesaActivitySegment::activitySegmentWithOfType(KesaActivitySegmentTypeMetricDistance, 1000, *c.bestKm, 0, 1)});
        EXPECT_EQ(KesaDataCalculations::detectActivityTypeName(activity), QString::fromLatin1(c.type)) << c.what;
    }

    // The preset looks the name up in the document and keeps a type already set.
    FakeDocument document;
    Activity guessed;
    guessed.setKesaData(&document);
    // 6 m/s is 21.6 km/h, above the 15 km/h from which an activity without a best kilometre is
    // biking.
    guessed.setAverageSpeed(6.0);
    KesaDataCalculations::shared().presetActivityType(guessed);
    EXPECT_EQ(guessed.activityTypeId(), QStringLiteral("Biking"));
    Activity typed;
    typed.setKesaData(&document);
    typed.setActivityTypeId(QStringLiteral("Rowing"));
    KesaDataCalculations::shared().presetActivityType(typed);
    EXPECT_EQ(typed.activityTypeId(), QStringLiteral("Rowing"));
}

} // namespace
