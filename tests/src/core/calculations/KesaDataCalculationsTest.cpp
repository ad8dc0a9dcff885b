#include "src/core/calculations/KesaDataCalculations.h"

#include "platform/foundation/Compression.h"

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
        EXPECT_EQ(KesaHeartRateEnergy(c.gender, c.seconds, c.heartrate, c.weight, c.age, c.vo2max),
                  KesaCaloriesFromHeartRate(c.gender, c.seconds, c.heartrate, c.weight, c.age, c.vo2max));
    }
}

std::vector<TrackPoint> minuteTrack(std::initializer_list<std::optional<int64_t>> heartrates)
{
    std::vector<TrackPoint> track;
    double t = 0;
    for (const auto& hr : heartrates) {
        track.push_back(TrackPoint::initWithTimeStamp(platform::Date(t), 0, 0, 0, 0, 0, {}, {}, {}, hr, {}, {}));
        t += 60;
    }
    return track;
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

QByteArray rr(std::initializer_list<int64_t> intervals)
{
    QByteArray data;
    for (int64_t v : intervals) KesaAppendRRValue(v, data);
    return data;
}

TEST(KesaRRData, ParsingAndAppending)
{
    EXPECT_EQ(rr({800, 600}), QByteArray::fromHex("20035802"));
    EXPECT_EQ(rr({70000}), QByteArray::fromHex("7011")); // low 16 bits

    struct Case {
        const char* source;
        QByteArray data;
    };
    const Case cases[] = {
        {"800 600", rr({800, 600})},
        {"800", {}},
        {"", {}},
        {"1000 abc 12x", rr({1000, 0, 12})},
        {"800  600", rr({800, 0, 600})}, // split at single spaces
    };
    for (const Case& c : cases) EXPECT_EQ(KesaRRDataFromNumbersInSource(QString::fromUtf8(c.source)), c.data) << c.source;
}

TEST(KesaRRData, HeartRateTrack)
{
    struct Case {
        const char* what;
        QByteArray data;
        std::vector<int64_t> track;
    };
    const Case cases[] = {
        {"one beat a second", rr({1000, 1000}), {60, 60}},
        {"two beats a second", rr({500, 500, 500, 500}), {120, 120}},
        {"a long beat fills the seconds it spans", rr({2500, 1000}), {24, 60, 60}},
        {"240 bpm is out of range", rr({250, 250, 250, 250, 1000}), {-1, 60}},
        {"0 ms is out of range", rr({0, 1000}), {-1}},
    };
    for (const Case& c : cases) {
        const auto track = KesaHeartRateTrackWithRRData(c.data);
        ASSERT_TRUE(track) << c.what;
        EXPECT_EQ(*track, c.track) << c.what;
    }
    EXPECT_FALSE(KesaHeartRateTrackWithRRData({}));
    EXPECT_FALSE(KesaHeartRateTrackWithRRData(QByteArray(1, '\x10')));
}

TEST(KesaRRData, HeartrateVariability)
{
    struct Case {
        const char* what;
        QByteArray data;
        std::optional<double> deviation;
    };
    const Case cases[] = {
        // Intervals over 1000 ms are left out of the sums and of the count.
        {"800, 600 and a long beat", rr({800, 600, 1200}), 12.5},
        {"long beat does not make equal beats vary", rr({800, 800, 1200}), std::nullopt},
        {"equal intervals", rr({500, 500, 500}), std::nullopt},
        {"only long intervals", rr({1200, 1500}), std::nullopt},
        {"an interval of 0 ms", rr({0, 800, 600}), std::nullopt},
        {"no data", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto deviation = KesaHeartrateVariabilityFromRRData(c.data);
        ASSERT_EQ(deviation.has_value(), c.deviation.has_value()) << c.what;
        if (deviation) {
            EXPECT_NEAR(*deviation, *c.deviation, 1e-9) << c.what;
        }
    }

    const auto compressed = platform::gzipDeflate(rr({800, 600, 1200}));
    ASSERT_TRUE(compressed);
    const auto fromCompressed = KesaHeartrateVariabilityFromCompressedRRData(*compressed);
    ASSERT_TRUE(fromCompressed);
    EXPECT_NEAR(*fromCompressed, 12.5, 1e-9);
    EXPECT_FALSE(KesaHeartrateVariabilityFromCompressedRRData({}));
    EXPECT_FALSE(KesaHeartrateVariabilityFromCompressedRRData(rr({800, 600})));   // not gzip
    EXPECT_FALSE(KesaHeartrateVariabilityFromCompressedRRData(*platform::gzipDeflate({})));
}

} // namespace
