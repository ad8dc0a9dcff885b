/*
 * Checks the energy estimate from heart rate, first for a single span of time and then summed over
 * a range of track points. Both tests walk a table of cases, whose text names the row that failed.
 * The range totals build on the 14.9417 kcal per minute that the first table establishes for the
 * same man at 150 bpm.
 */
#include "src/core/calculations/KesaDataCalculations.h"
#include "support/TrackSamples.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

namespace {

TEST(KesaCalories, EnergyEquations)
{
    struct Case {
        const char* what;
        int32_t gender;
        double seconds, heartrate, weight, age, vo2max;
        double kcal;
    };
    // Energy is proportional to time: 120 s give 29.8834 kcal, twice the 14.9417 of 60 s. A weight
    // or age of 0 gives 0 even with a VO2max set, whereas a VO2max of 0 or below only selects the
    // equation without it.
    const Case cases[] = {
        {"man, no VO2max", 0, 60, 150, 75, 40, 0, 14.9417},
        {"man, no VO2max, twice as long", 0, 120, 150, 75, 40, 0, 29.8834},
        {"woman, no VO2max", 1, 60, 150, 60, 30, 0, 9.8757},
        {"any other gender code is female", 7, 60, 150, 60, 30, 0, 9.8757},
        {"man with VO2max", 0, 60, 150, 75, 40, 50, 14.3204},
        {"woman with VO2max", 1, 60, 150, 60, 30, 45, 9.4657},
        {"negative VO2max means none", 0, 60, 150, 75, 40, -3, 14.9417},
        {"negative energy becomes 0", 0, 60, 30, 50, 20, 0, 0},
        {"no heart rate", 0, 60, 0, 75, 40, 0, 0},
        {"negative heart rate", 0, 60, -150, 75, 40, 0, 0},
        {"no weight", 0, 60, 150, 0, 40, 50, 0},
        {"no age", 1, 60, 150, 60, 0, 45, 0},
        {"negative age", 1, 60, 150, 60, -30, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(KesaCaloriesFromHeartRate(c.gender, c.seconds, c.heartrate, c.weight, c.age, c.vo2max), c.kcal,
                    0.0001)
            << c.what;
        // Compared exactly, without a tolerance: both functions must return equal values, in the
        // zero cases too.
        EXPECT_EQ(KesaHeartRateEnergy(c.gender, c.seconds, c.heartrate, c.weight, c.age, c.vo2max),
                  KesaCaloriesFromHeartRate(c.gender, c.seconds, c.heartrate, c.weight, c.age, c.vo2max));
    }
}

// Points are 60 s apart, so an interval's energy equals its rate per minute.
std::vector<TrackPoint> minuteTrack(std::initializer_list<std::optional<int64_t>> heartrates)
{
    std::vector<testsupport::Sample> samples;
    double t = 0;
    for (const auto& hr : heartrates) {
        samples.push_back({.t = t, .heartrate = hr});
        t += 60;
    }
    return testsupport::trackOfSamples(samples);
}

TEST(KesaCalories, TrackRanges)
{
    // A missing first heart rate averages with 0 (75 bpm: 3.6326 kcal); a rate below 20 takes
    // the last valid one (150 bpm: 14.9417 kcal per minute).
    std::vector<TrackPoint> track = minuteTrack({std::nullopt, 150, 10, 150});
    const KesaCalorieAthleteValues man{0, 75, 40, 0};
    std::vector<TrackPoint> stopped = track;
    stopped[1].setIsStop(true);

    struct Case {
        const char* what;
        const std::vector<TrackPoint>* track;
        KesaCalorieAthleteValues athlete;
        int64_t start, end, kcal;
    };
    // The total is cut to whole kcal only after summing: 3.6326 + 14.9417 + 14.9417 = 33.516 gives
    // 33, where cutting each interval would give 31 and rounding 34. Without the interval that
    // starts at the stop, 18.5743 gives 18. An end past the track is clipped, but a start outside
    // it gives 0.
    const Case cases[] = {
        {"whole track", &track, man, 0, 3, 33},
        {"end clipped to the last point", &track, man, 1, 99, 29},
        {"an interval starting at a stop adds nothing", &stopped, man, 0, 3, 18},
        {"one point", &track, man, 2, 2, 0},
        {"no weight", &track, {0, 0, 40, 0}, 0, 3, 0},
        {"no age", &track, {0, 75, 0, 0}, 0, 3, 0},
        {"negative start", &track, man, -1, 3, 0},
        {"start past the end", &track, man, 4, 9, 0},
        {"start after end", &track, man, 2, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KesaCaloriesForTrackRange(*c.track, c.athlete, c.start, c.end), c.kcal) << c.what;
    EXPECT_EQ(KesaCaloriesForTrackRange({}, man, 0, 0), 0);
}

} // namespace
