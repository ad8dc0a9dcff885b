#include "src/core/calculations/KesaElevationSmoother.h"

#include "src/core/model/GeoCoordinate.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Records = std::vector<KesaElevationSmootherPoint>;

Records records(const std::vector<double>& alts, double spacing)
{
    Records r;
    for (size_t i = 0; i < alts.size(); ++i)
        r.push_back(KesaElevationSmootherPoint::newSmootherPointWithAlt(alts[i], i == 0 ? 0.0 : spacing, nullptr));
    return r;
}

// Points going north from 10°N, `spacing` metres apart (to within millimetres).
std::vector<TrackPoint> trackNorth(const std::vector<double>& rawAltitudes, double spacing)
{
    const double probe = GeoCoordinate(10.0, 8.0, 0, 0).distanceTo(GeoCoordinate(10.001, 8.0, 0, 0));
    const double step = 0.001 * spacing / probe;
    std::vector<TrackPoint> track;
    for (size_t i = 0; i < rawAltitudes.size(); ++i)
        track.push_back(TrackPoint::initWithTimeStamp(platform::Date(double(i)), 0, 10.0 + double(i) * step, 8.0,
                                                      rawAltitudes[i], -1.0, {}, {}, {}, {}, {}, {}));
    return track;
}

TEST(KesaElevationSmoother, WindowWeightsAndMeans)
{
    // Three records 100 m apart: 100, 110, 100 m.
    Records r = records({100, 110, 100}, 100);
    KesaElevationSmoother::smoothenedElevationPoints(r, 150.0);
    EXPECT_NEAR(r[1].smoothenedAlt, 106.67, 0.005);
    EXPECT_NEAR(r[0].smoothenedAlt, 101.99, 0.005);
    EXPECT_NEAR(r[2].smoothenedAlt, 101.99, 0.005);

    // Every 10 m: each side takes 15 records, the last at exactly 150 m.
    Records dense = records(std::vector<double>(41, 5.0), 10);
    double sum = 0;
    EXPECT_EQ(KesaElevationSmoother::findIndexInSmoothingPoints(dense, 20, +1, sum, 150.0), 35u);
    EXPECT_NEAR(dense[35].factor, 0.0439, 0.00005);
    EXPECT_EQ(KesaElevationSmoother::findIndexInSmoothingPoints(dense, 20, -1, sum, 150.0), 5u);
    EXPECT_NEAR(dense[5].factor, 0.0439, 0.00005);
    EXPECT_EQ(KesaElevationSmoother::findIndexInSmoothingPoints(dense, 0, -1, sum, 150.0), 0u);

    // 200 m apart: only the two neighbours, each with weight 0.0039.
    Records sparse = records({0, 0, 0, 0, 0}, 200);
    sum = 0;
    EXPECT_EQ(KesaElevationSmoother::findIndexInSmoothingPoints(sparse, 2, -1, sum, 150.0), 1u);
    EXPECT_EQ(KesaElevationSmoother::findIndexInSmoothingPoints(sparse, 2, +1, sum, 150.0), 3u);
    EXPECT_NEAR(sparse[1].factor, 0.0039, 0.00005);
    EXPECT_NEAR(sum, 2 * 0.003866, 0.000005);
}

TEST(KesaElevationSmoother, SmoothensTrackAndKeepsRecordedAltitudes)
{
    std::vector<TrackPoint> track = trackNorth({100, 110, 100}, 100);
    KesaElevationSmoother().smoothenTrack(track);
    EXPECT_NEAR(track[0].altitude(), 101.99, 0.01);
    EXPECT_NEAR(track[1].altitude(), 106.67, 0.01);
    EXPECT_NEAR(track[2].altitude(), 101.99, 0.01);
    EXPECT_EQ(track[1].altitudeRaw(), 110.0);

    // Constant altitude stays constant.
    std::vector<TrackPoint> flat = trackNorth(std::vector<double>(30, 432.0), 17);
    KesaElevationSmoother().smoothenTrack(flat);
    for (const TrackPoint& p : flat) EXPECT_NEAR(p.altitude(), 432.0, 1e-9);

    // Fewer than three points with a position: nothing changes.
    std::vector<TrackPoint> shortTrack = trackNorth({100, 110, 100}, 100);
    shortTrack[1].setCoordinateIgnored(true);
    KesaElevationSmoother().smoothenTrack(shortTrack);
    for (const TrackPoint& p : shortTrack) EXPECT_EQ(p.altitude(), -1.0);
    std::vector<TrackPoint> empty;
    KesaElevationSmoother().smoothenTrack(empty);
}

TEST(KesaElevationSmoother, ZeroAltitudesAndPointsWithoutPosition)
{
    // Leading zeros take the first non-zero value, a zero inside takes the one before it; the
    // result equals a track recorded with those values.
    std::vector<TrackPoint> zeros = trackNorth({0, 0, 200, 210, 0, 230}, 50);
    std::vector<TrackPoint> filled = trackNorth({200, 200, 200, 210, 210, 230}, 50);
    KesaElevationSmoother().smoothenTrack(zeros);
    KesaElevationSmoother().smoothenTrack(filled);
    for (size_t i = 0; i < zeros.size(); ++i) EXPECT_DOUBLE_EQ(zeros[i].altitude(), filled[i].altitude()) << i;
    EXPECT_EQ(zeros[4].altitudeRaw(), 0.0);
    EXPECT_EQ(KesaElevationSmoother::firstNonZeroAltitudeRawInTrack(trackNorth({0, 0}, 10)), 0.0);

    // A point without a valid position keeps its altitude and is skipped in the distances: the
    // others smooth as if it were not there.
    std::vector<TrackPoint> withGap = trackNorth({100, 110, 999, 100}, 50);
    withGap[2].setLatitude(0);
    withGap[3].setLatitude(withGap[1].latitude() + (withGap[1].latitude() - withGap[0].latitude()));
    std::vector<TrackPoint> without = trackNorth({100, 110, 100}, 50);
    KesaElevationSmoother().smoothenTrack(withGap);
    KesaElevationSmoother().smoothenTrack(without);
    EXPECT_EQ(withGap[2].altitude(), -1.0);
    EXPECT_NEAR(withGap[0].altitude(), without[0].altitude(), 1e-6);
    EXPECT_NEAR(withGap[1].altitude(), without[1].altitude(), 1e-6);
    EXPECT_NEAR(withGap[3].altitude(), without[2].altitude(), 1e-6);
}

// Every record's smoothed altitude as one point at a time would have it, by the public walk and mean.
Records onePointAtATime(Records one)
{
    for (size_t i = 0; i < one.size(); ++i) {
        double sum = 0;
        const size_t left = KesaElevationSmoother::findIndexInSmoothingPoints(one, i, -1, sum, 150.0);
        const size_t right = KesaElevationSmoother::findIndexInSmoothingPoints(one, i, +1, sum, 150.0);
        one[i].smoothenedAlt = KesaElevationSmoother::smoothedValueWithPoints(one, i, left, right, 150.0, sum);
    }
    return one;
}

size_t differingBits(const Records& a, const Records& b)
{
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += std::bit_cast<uint64_t>(a[i].smoothenedAlt) != std::bit_cast<uint64_t>(b[i].smoothenedAlt);
    return differing;
}

TEST(KesaElevationSmoother, LongRunsGiveTheSameBitsAsOnePointAtATime)
{
    // Long enough to be shared out among threads, whose walks look their weights up by distance
    // (or work each out, in blocks where the look-ups mostly miss, as most of the uneven steps'
    // blocks do) and whose neighbouring points are smoothed side by side: uneven steps (some 0, as
    // in a pause) and a wavy profile, so that neighbours' windows end at different offsets; evenly
    // spaced points, whose walks all meet the same sums; runs of points recorded at one place
    // between even steps; and steps of 60 to 200 m, so that windows hold a point or two and
    // neighbours' windows differ on both sides. An odd count leaves one point of a block alone.
    const auto unevenStep = [](size_t i) { return i % 97 < 5 ? 0.0 : 0.3 + 4.0 * std::fabs(std::sin(double(i) * 0.37)); };
    const auto evenStep = [](size_t) { return 0.44; };
    const auto pausedStep = [](size_t i) { return i % 500 < 200 ? 0.0 : 2.5; };
    const auto sparseStep = [](size_t i) { return 60.0 + 140.0 * std::fabs(std::sin(double(i) * 1.3)); };
    const struct {
        const char* name;
        double (*step)(size_t);
    } cases[] = {{"uneven", unevenStep}, {"even", evenStep}, {"paused", pausedStep}, {"sparse", sparseStep}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Records r;
        for (size_t i = 0; i < 9001; ++i) {
            r.push_back(KesaElevationSmootherPoint::newSmootherPointWithAlt(400.0 + 30.0 * std::sin(double(i) / 700.0) +
                                                                                double(i % 13) * 0.17,
                                                                            i == 0 ? 0.0 : c.step(i), nullptr));
        }
        const Records one = onePointAtATime(r);
        KesaElevationSmoother::smoothenedElevationPoints(r, 150.0);
        EXPECT_EQ(differingBits(r, one), 0u);
    }
}

TEST(KesaElevationSmoother, ShortRunsGiveTheSameBitsAsOnePointAtATime)
{
    // Windows that reach both ends of the run, of every length from 1 to 12 records; an infinite
    // altitude in the middle turns every mean whose window holds it into infinity or NaN and must
    // leave the others alone.
    for (size_t count = 1; count <= 12; ++count) {
        for (const bool withInfinity : {false, true}) {
            SCOPED_TRACE(testing::Message() << count << " records" << (withInfinity ? ", one infinite" : ""));
            Records r;
            for (size_t i = 0; i < count; ++i) {
                const double alt = withInfinity && i == count / 2 ? HUGE_VAL : 100.0 + double(i * i % 7);
                r.push_back(KesaElevationSmootherPoint::newSmootherPointWithAlt(alt, i == 0 ? 0.0 : 40.0 + double(i % 3) * 35.0,
                                                                                nullptr));
            }
            const Records one = onePointAtATime(r);
            KesaElevationSmoother::smoothenedElevationPoints(r, 150.0);
            EXPECT_EQ(differingBits(r, one), 0u);
        }
    }
}

} // namespace
