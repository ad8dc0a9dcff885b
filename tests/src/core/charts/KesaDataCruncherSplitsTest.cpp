#include "src/core/charts/KesaDataCruncher.h"

#include "src/core/calculations/KesaActivitySeriesSource.h"

#include "src/core/model/ActivityStepLengths.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/calculations/KesaDataCalculations.h"

#include "src/core/charts/CruncherTestSupport.h"
#include "src/core/settings/ScopedPreferredUnits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cmath>

using namespace crunchertest;

namespace {

class CruncherSplitsTest : public ::testing::Test {
protected:
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
};

struct Range {
    double units;
    int64_t start, end;
};

void expectPoints(const KesaChartSeries& series, const std::vector<double>& expectedValues,
                  const std::vector<Range>& ranges, double tolerance = 1e-9)
{
    ASSERT_EQ(series.size(), expectedValues.size());
    for (size_t k = 0; k < series.size(); ++k) {
        const double v = series[k].valueAtIndex(0);
        if (std::isnan(expectedValues[k]))
            EXPECT_TRUE(std::isnan(v)) << "point " << k << " is " << v;
        else
            EXPECT_NEAR(v, expectedValues[k], tolerance) << "point " << k;
        if (k < ranges.size()) {
            EXPECT_NEAR(series[k].units(), ranges[k].units, 1e-6) << "point " << k;
            EXPECT_EQ(series[k].startIndex(), ranges[k].start) << "point " << k;
            EXPECT_EQ(series[k].endIndex(), ranges[k].end) << "point " << k;
        }
    }
}

} // namespace

TEST_F(CruncherSplitsTest, KilometreSplitsOfARunEndWithTheRemainder)
{
    // 4.5 km at 12 km/h: a sample every 10 m and 3 s.
    auto cruncher = makeCruncher(makeActivity(evenRun(4500, 10, 3)));
    const std::vector<Range> ranges = {{1000, 0, 100}, {1000, 100, 200}, {1000, 200, 300}, {1000, 300, 400},
                                       {500, 400, 450}};
    expectPoints(cruncher->generateSplitsForBasis(KesaChartBasisDistance, 1000, KLSpeedChartType,
                                                  KesaChartValueTypeAverage),
                 {12, 12, 12, 12, 12}, ranges);
    expectPoints(cruncher->generateSplitsForBasis(KesaChartBasisDistance, 1000, KLPaceChartType,
                                                  KesaChartValueTypeAverage),
                 {300, 300, 300, 300, 300}, ranges);
    expectPoints(cruncher->generateSplitsForBasis(KesaChartBasisDistance, 1000, KLDurationChartType,
                                                  KesaChartValueTypeAverage),
                 {300, 300, 300, 300, 150}, ranges);
    // Minute splits in the time basis: 200 m each.
    const auto minutes = cruncher->generateSplitsForBasis(KesaChartBasisTime, 60, KLSpeedChartType,
                                                          KesaChartValueTypeAverage);
    ASSERT_EQ(minutes.size(), 23u);
    EXPECT_NEAR(minutes[0].valueAtIndex(0), 12, 1e-9);
    EXPECT_EQ(minutes[0].units(), 60);
    EXPECT_NEAR(minutes.back().units(), 30, 1e-9);

    cruncher->setUnitOptions(0);
    EXPECT_NEAR(cruncher->generateSplitsForBasis(KesaChartBasisDistance, 1000, KLSpeedChartType,
                                                 KesaChartValueTypeAverage)[0]
                    .valueAtIndex(0),
                12 / 1.609344, 1e-9);
    EXPECT_NEAR(cruncher->generateSplitsForBasis(KesaChartBasisDistance, 1000, KLDistanceChartType,
                                                 KesaChartValueTypeAverage)[0]
                    .valueAtIndex(0),
                1 / 1.609344, 1e-9);
    cruncher->setUseNauticalUnits(true);
    EXPECT_NEAR(cruncher->generateSplitsForBasis(KesaChartBasisDistance, 1000, KLSpeedChartType,
                                                 KesaChartValueTypeAverage)[0]
                    .valueAtIndex(0),
                12 / 1.852, 1e-9);
    cruncher->setStrictlyUseMetricUnits(true);
    EXPECT_NEAR(cruncher->generateSplitsForBasis(KesaChartBasisDistance, 1000, KLPaceChartType,
                                                 KesaChartValueTypeAverage)[0]
                    .valueAtIndex(0),
                300, 1e-9);
}

TEST_F(CruncherSplitsTest, ASeriesWrittenIntoRecycledStorageIsTheSame)
{
    auto cruncher = makeCruncher(makeActivity(evenRun(4500, 10, 3)));
    const auto fresh = cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLSpeedChartType, KesaChartValueTypeAverage);
    // Storage with stale points and more room than needed: the points go, the room stays.
    std::vector<BRChartPoint> storage(fresh.size() + 50, BRChartPoint::chartDataPointWithValue(99, QString(), 1.0, 7, 8));
    const BRChartPoint* array = storage.data();
    cruncher->setRecycledPoints(std::move(storage));
    const auto recycled =
        cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLSpeedChartType, KesaChartValueTypeAverage);
    EXPECT_EQ(recycled.data(), array);
    ASSERT_EQ(recycled.size(), fresh.size());
    for (size_t k = 0; k < fresh.size(); ++k) {
        EXPECT_EQ(recycled[k].valueAtIndex(0), fresh[k].valueAtIndex(0)) << k;
        EXPECT_EQ(recycled[k].startIndex(), fresh[k].startIndex()) << k;
        EXPECT_EQ(recycled[k].endIndex(), fresh[k].endIndex()) << k;
    }
    // Used once: the next series gets an array of its own.
    const auto next = cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLSpeedChartType, KesaChartValueTypeAverage);
    EXPECT_NE(next.data(), array);
}

TEST_F(CruncherSplitsTest, ASplitBoundaryInsideAStepIsPlacedByInterpolation)
{
    // 990 m to 1010 m in 2 s: the first kilometre ends halfway, at 100 s.
    auto cruncher = makeCruncher(makeActivity({{.t = 0, .distance = 0},
                                               {.t = 99, .distance = 990},
                                               {.t = 101, .distance = 1010},
                                               {.t = 200, .distance = 2000}}));
    expectPoints(cruncher->generateSplitsForBasis(KesaChartBasisDistance, 1000, KLDurationChartType,
                                                  KesaChartValueTypeAverage),
                 {100, 100}, {{1000, 0, 2}, {1000, 2, 3}});
    // A split shorter than a step is cut several times from the same step.
    expectPoints(cruncher->generateSplitsForBasis(KesaChartBasisDistance, 400, KLDurationChartType,
                                                  KesaChartValueTypeAverage),
                 {40, 40, 40, 40, 40}, {{400, 0, 1}, {400, 1, 1}, {400, 1, 3}, {400, 3, 3}, {400, 3, 3}});
}

TEST_F(CruncherSplitsTest, LapSplitsCloseAtSplitSamples)
{
    struct Case {
        const char* name;
        bool boundaryIsSkipped;
        std::vector<Range> ranges;
    };
    const Case cases[] = {
        {"boundary accepted", false, {{30, 0, 3}, {20, 3, 5}}},
        // Sample 3 has no distance, so the distance basis skips it; the lap still ends at the
        // next accepted sample.
        {"boundary skipped", true, {{40, 0, 4}, {10, 4, 5}}},
    };
    for (const auto& c : cases) {
        auto samples = evenRun(50, 10, 3);
        samples[3].split = true;
        if (c.boundaryIsSkipped) samples[3].distance.reset();
        auto cruncher = makeCruncher(makeActivity(samples));
        const auto laps =
            cruncher->generateSplitsForBasis(KesaChartBasisDistance, 0, KLSpeedChartType, KesaChartValueTypeAverage);
        SCOPED_TRACE(c.name);
        expectPoints(laps, {12, 12}, c.ranges);
    }
}

TEST_F(CruncherSplitsTest, ValueTypesOfSplits)
{
    // Three 10 m steps in 3, 2 and 4 s: paces 300, 200 and 400 s/km, two-point averaged 300, 250, 300.
    auto cruncher = makeCruncher(makeActivity({{.t = 0, .distance = 0},
                                               {.t = 3, .distance = 10},
                                               {.t = 5, .distance = 20},
                                               {.t = 9, .distance = 30},
                                               {.t = 12, .distance = 40}}));
    struct Case {
        KLChartType type;
        KesaChartValueType valueType;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {KLPaceChartType, KesaChartValueTypeAverage, {300, 300}},
        // Averaging goes on across splits: the last step (300 s/km) is averaged with 400 s/km.
        {KLPaceChartType, KesaChartValueTypeMaximum, {250, 350}},  // the fastest pace
        {KLPaceChartType, KesaChartValueTypeMinimum, {300, 350}},
        {KLSpeedChartType, KesaChartValueTypeMaximum, {15, 10.5}},
        {KLSpeedChartType, KesaChartValueTypeDelta, {0, 0}},
        {KLDurationChartType, KesaChartValueTypeMaximum, {9, 3}},  // duration has no value types
    };
    for (const auto& c : cases) {
        const auto splits = cruncher->generateSplitsForBasis(KesaChartBasisDistance, 30, c.type, c.valueType);
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value type " << c.valueType);
        expectPoints(splits, c.expected, {});
    }
    const auto deltas = cruncher->generateSplitsForBasis(KesaChartBasisDistance, 20, KLPaceChartType,
                                                         KesaChartValueTypeDelta);
    expectPoints(deltas, {0, 100}, {});  // 250 s/km, then 350 s/km
}

TEST_F(CruncherSplitsTest, ChannelSplitsWithoutReadingsAreGaps)
{
    auto samples = evenRun(60, 10, 10);
    for (size_t k = 0; k < samples.size(); ++k)
        if (k <= 2) samples[k].heartrate = 120 + int64_t(k) * 10;  // 120, 130, 140; then none
    samples[5].heartrate = 19;                                     // not a valid heart rate
    auto cruncher = makeCruncher(makeActivity(samples));
    expectPoints(cruncher->generateSplitsForBasis(KesaChartBasisDistance, 20, KLHeartRateChartType,
                                                  KesaChartValueTypeAverage),
                 {135, NAN, NAN}, {{20, 0, 2}, {20, 2, 4}, {20, 4, 6}});
    // Whatever the value type: the carried reading is no minimum or maximum of a split without one.
    struct Case {
        KesaChartValueType valueType;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {KesaChartValueTypeMaximum, {140, NAN, NAN}},
        {KesaChartValueTypeMinimum, {130, NAN, NAN}},
        {KesaChartValueTypeDelta, {0, NAN, NAN}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value type " << c.valueType);
        expectPoints(cruncher->generateSplitsForBasis(KesaChartBasisDistance, 20, KLHeartRateChartType, c.valueType),
                     c.expected, {});
    }
    EXPECT_TRUE(std::isnan(
        cruncher->splitValueForBasis(KesaChartBasisDistance, KLHeartRateChartType, KesaChartValueTypeAverage, 3, 6)));
    EXPECT_TRUE(std::isnan(
        cruncher->splitValueForBasis(KesaChartBasisDistance, KLHeartRateChartType, KesaChartValueTypeMaximum, 3, 6)));
    EXPECT_EQ(cruncher->splitValueForBasis(KesaChartBasisDistance, KLHeartRateChartType, KesaChartValueTypeAverage,
                                           0, 3),
              137);  // (130 + 140 + 140) / 3, rounded
    // The sequence carries the last reading over samples without one.
    expectPoints(cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLHeartRateChartType,
                                                    KesaChartValueTypeAverage),
                 {130, 140, 140, 140, 140, 140}, {{10, 1, 1}, {10, 2, 2}});
}

TEST_F(CruncherSplitsTest, SamplesBeforeTheFirstReadingCountInNoAverage)
{
    // A kilometre in 4 m steps: 49 samples without heart rate, then 201 at 150 bpm.
    auto samples = evenRun(1000, 4, 1);
    for (size_t k = 50; k < samples.size(); ++k) samples[k].heartrate = 150;
    auto cruncher = makeCruncher(makeActivity(samples));
    struct Case {
        KesaChartValueType valueType;
        double expected;
    };
    const Case cases[] = {{KesaChartValueTypeAverage, 150}, {KesaChartValueTypeMinimum, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value type " << c.valueType);
        expectPoints(cruncher->generateSplitsForBasis(KesaChartBasisDistance, 1000, KLHeartRateChartType, c.valueType),
                     {c.expected}, {});
    }
}

TEST_F(CruncherSplitsTest, SequenceStartsFromTheLastReadingBeforeTheRange)
{
    auto samples = evenRun(50, 10, 10);
    samples[1].heartrate = 150;
    samples[4].heartrate = 160;
    auto cruncher = makeCruncher(makeActivity(samples));
    expectPoints(cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLHeartRateChartType,
                                                    KesaChartValueTypeAverage),
                 {150, 150, 150, 160, 160}, {});
    // A range starting after the first reading begins with it (preset), not with 0.
    expectPoints(cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLHeartRateChartType,
                                                    KesaChartValueTypeAverage, 2, 5),
                 {150, 160, 160}, {{10, 3, 3}, {10, 4, 4}, {10, 5, 5}});
    // Without any reading before, the sequence shows 0 until the first.
    samples[1].heartrate.reset();
    auto late = makeCruncher(makeActivity(samples));
    expectPoints(late->generateSequenceForBasis(KesaChartBasisDistance, KLHeartRateChartType,
                                                KesaChartValueTypeAverage),
                 {0, 0, 0, 160, 160}, {});
}

TEST_F(CruncherSplitsTest, GradientIsAGapWhereTheDistanceDoesNotAdvance)
{
    // Recorded speed and distance: the step from 10 m to 10 m has no length.
    auto activity = makeActivity({{.t = 0, .altitude = 100, .distance = 0, .speed = 1},
                                  {.t = 10, .altitude = 101, .distance = 10, .speed = 1},
                                  {.t = 20, .altitude = 101, .distance = 10, .speed = 1},
                                  {.t = 30, .altitude = 103, .distance = 20, .speed = 1}});
    auto cruncher = makeCruncher(activity);
    cruncher->setUseSpeedDataIfAvailable(true);
    expectPoints(cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLGradientChartType,
                                                    KesaChartValueTypeAverage),
                 {0.1, NAN, 0.2}, {{10, 1, 1}, {10, 2, 2}, {10, 3, 3}});
    // Nor is there a largest or smallest gradient of that step; the next starts afresh.
    expectPoints(cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLGradientChartType,
                                                    KesaChartValueTypeMaximum),
                 {0.1, NAN, 0.2}, {});
}

TEST_F(CruncherSplitsTest, RepeatedPositionsAreSkippedForMovingTypesOnly)
{
    auto activity = makeActivity({{.t = 0, .distance = 0, .heartrate = 100},
                                  {.t = 10, .distance = 10, .heartrate = 110},
                                  {.t = 20, .distance = 10, .heartrate = 120},
                                  {.t = 30, .distance = 20, .heartrate = 130}});
    auto cruncher = makeCruncher(activity);
    EXPECT_EQ(cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLSpeedChartType, KesaChartValueTypeAverage)
                  .size(),
              2u);
    EXPECT_EQ(values(cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLHeartRateChartType,
                                                        KesaChartValueTypeAverage)),
              (std::vector<double>{110, 120, 130}));
}

TEST_F(CruncherSplitsTest, TimeGapsAndOrder)
{
    struct Case {
        double secondStep;
        size_t points;
    };
    for (const Case& c : {Case{86400, 2}, Case{86401, 1}, Case{-5, 1}}) {
        auto cruncher = makeCruncher(makeActivity({{.t = 100, .heartrate = 100},
                                                   {.t = 110, .heartrate = 110},
                                                   {.t = 110 + c.secondStep, .heartrate = 120}}));
        EXPECT_EQ(cruncher->generateSequenceForBasis(KesaChartBasisTime, KLHeartRateChartType,
                                                     KesaChartValueTypeAverage)
                      .size(),
                  c.points)
            << c.secondStep;
    }
}

TEST_F(CruncherSplitsTest, StopsAddNothingUntilTheFirstMovingSample)
{
    // The step into sample 2 counts; samples 3 and 4 are stops; sample 5 is the next reference.
    auto samples = evenRun(70, 10, 10);
    samples[2].stop = true;
    samples[3].stop = true;
    samples[4].stop = true;
    auto cruncher = makeCruncher(makeActivity(samples));
    const auto sequence =
        cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLDurationChartType, KesaChartValueTypeAverage);
    EXPECT_EQ(values(sequence), (std::vector<double>{10, 10, 10, 10}));
    std::vector<int64_t> ends;
    for (const auto& p : sequence) ends.push_back(p.endIndex());
    EXPECT_EQ(ends, (std::vector<int64_t>{1, 2, 6, 7}));
}

TEST_F(CruncherSplitsTest, ElevationHolesAreInterpolatedAlongTheTrack)
{
    // 100 m, then 0 (no altitude) 200 m further, then 110 m another 300 m on.
    auto cruncher = makeCruncher(makeActivity({{.t = 0, .altitude = 100, .distance = 0},
                                               {.t = 60, .altitude = 0, .distance = 200},
                                               {.t = 150, .altitude = 110, .distance = 500}}));
    expectPoints(cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLElevationChartType,
                                                    KesaChartValueTypeAverage),
                 {104, 110}, {});
    cruncher->setUnitOptions(0);
    expectPoints(cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLElevationChartType,
                                                    KesaChartValueTypeAverage),
                 {104 * 3.2808399, 110 * 3.2808399}, {});

    auto flat = makeCruncher(makeActivity({{.t = 0, .distance = 0}, {.t = 10, .distance = 10},
                                           {.t = 20, .distance = 20}}));
    expectPoints(flat->generateSequenceForBasis(KesaChartBasisDistance, KLElevationChartType,
                                                KesaChartValueTypeAverage),
                 {NAN, NAN}, {});
}

TEST_F(CruncherSplitsTest, TracksTooShortOrRangesOutside)
{
    auto single = makeCruncher(makeActivity({{.t = 0, .distance = 0, .heartrate = 100}}));
    EXPECT_TRUE(single->generateSequenceForBasis(KesaChartBasisTime, KLHeartRateChartType, KesaChartValueTypeAverage)
                    .empty());
    EXPECT_TRUE(single->generateSplitsForBasis(KesaChartBasisTime, 60, KLHeartRateChartType, KesaChartValueTypeAverage)
                    .empty());
    EXPECT_TRUE(std::isnan(
        single->splitValueForBasis(KesaChartBasisTime, KLHeartRateChartType, KesaChartValueTypeAverage, 0, 0)));

    auto run = makeCruncher(makeActivity(evenRun(50, 10, 3)));
    EXPECT_TRUE(run->generateSequenceForBasis(KesaChartBasisDistance, KLSpeedChartType, KesaChartValueTypeAverage, 9, 12)
                    .empty());
    // Every sample skipped (no distance, no position): no value.
    auto unplaced = makeCruncher(makeActivity({{.t = 0}, {.t = 10}, {.t = 20}}));
    EXPECT_TRUE(std::isnan(
        unplaced->splitValueForBasis(KesaChartBasisDistance, KLSpeedChartType, KesaChartValueTypeAverage, 0, 2)));
}

TEST_F(CruncherSplitsTest, NormalisedSpeed)
{
    struct Case {
        double speed, gradient, expected;
    };
    const Case cases[] = {
        {10, 0, 10},
        {10, 0.05, 10 * (2 - std::exp(-0.05 * std::pow(10, 1.05)))},
        {10, -0.05, 10 * std::exp(-0.075)},
        {10, 0.35, 10 * (2 - std::exp(-0.2 * std::pow(10, 1.2)))},
        {10, -0.3, 10 * std::exp(-1.5 * 0.12)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(KesaDataCruncher::normalizeSpeed(c.speed, c.gradient), c.expected, 1e-12) << c.gradient;
    EXPECT_NEAR(KesaDataCruncher::normalizeSpeed(10, 0.05), 14.29, 0.01);
    EXPECT_NEAR(KesaDataCruncher::normalizeSpeed(10, -0.05), 9.277, 0.001);

    // Splits of a 5 % climb at 12 km/h; the splits are worth 12 × (2 − e^(−0.05 × 10^1.05)).
    std::vector<Sample> climb;
    for (int k = 0; k <= 40; ++k) climb.push_back({.t = k * 3.0, .altitude = 100 + k * 0.5, .distance = k * 10.0});
    auto cruncher = makeCruncher(makeActivity(climb));
    const double worth = KesaDataCruncher::normalizeSpeed(12, 0.05);
    // The first step has no gradient yet (no earlier altitude), so the first split is a little flatter.
    const auto splits = cruncher->generateSplitsForBasis(KesaChartBasisDistance, 200, KLNormalizedSpeedChartType,
                                                         KesaChartValueTypeAverage);
    ASSERT_EQ(splits.size(), 2u);
    EXPECT_NEAR(splits[0].valueAtIndex(0), KesaDataCruncher::normalizeSpeed(12, 0.05 * 19 / 20), 1e-9);
    EXPECT_NEAR(splits[1].valueAtIndex(0), worth, 1e-9);
    const auto deltas = cruncher->generateSplitsForBasis(KesaChartBasisDistance, 200, KLNormalizedSpeedChartType,
                                                         KesaChartValueTypeDelta);
    EXPECT_NEAR(deltas[1].valueAtIndex(0), worth - 12, 1e-9);
}

TEST_F(CruncherSplitsTest, SegmentSectionsAlternateWithGaps)
{
    class Names : public KesaDataCruncherSegmentNames {
    public:
        std::optional<QString> nameOfSegmentWithId(const QString& id) const override
        {
            if (id == QLatin1String("a")) return QStringLiteral("Hill");
            if (id == QLatin1String("b")) return QStringLiteral("Bridge");
            return std::nullopt;
        }
    };
    auto cruncher = makeCruncher(makeActivity(evenRun(4990, 10, 3)));
    cruncher->setGenerateSegmentSections(true);
    cruncher->setSegments(std::make_shared<Names>());
    cruncher->setOrderedSegmentMatchInfos({{QStringLiteral("a"), 100, 200}, {QStringLiteral("b"), 300, 400}});
    cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLSpeedChartType, KesaChartValueTypeAverage);
    struct Expected {
        double units;
        const char* name;
        const char* shortName;
    };
    const Expected expected[] = {{1000, "", ""}, {1000, "Hill", "1"}, {1000, "", ""}, {1000, "Bridge", "2"},
                                 {990, "", ""}};
    const auto& sections = cruncher->chartSections();
    ASSERT_EQ(sections.size(), std::size(expected));
    for (size_t k = 0; k < sections.size(); ++k) {
        EXPECT_NEAR(sections[k].units, expected[k].units, 1e-9) << k;
        EXPECT_EQ(sections[k].name, QString::fromUtf8(expected[k].name)) << k;
        EXPECT_EQ(sections[k].shortName, QString::fromUtf8(expected[k].shortName)) << k;
    }
}

TEST_F(CruncherSplitsTest, ActivitySectionsAtLaps)
{
    auto samples = evenRun(60, 10, 3);
    samples[2].split = true;
    samples[5].split = true;
    auto cruncher = makeCruncher(makeActivity(samples));
    cruncher->setGenerateActivitySections(true);
    cruncher->setActivitySectionFormatString(QStringLiteral("Lap %ld"));
    cruncher->generateSplitsForBasis(KesaChartBasisDistance, 1000, KLSpeedChartType, KesaChartValueTypeAverage);
    const auto& sections = cruncher->chartSections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].units, 20);
    EXPECT_EQ(sections[1].units, 30);
    EXPECT_EQ(sections[2].units, 10);
    EXPECT_EQ(sections[1].name, "Lap 2");
    EXPECT_EQ(sections[2].shortName, "3");
}

TEST_F(CruncherSplitsTest, GearChangesAnnotateThePoints)
{
    auto samples = evenRun(50, 10, 3);
    samples[1].frontTeeth = 53, samples[1].rearTeeth = 11;
    samples[2].frontTeeth = 53, samples[2].rearTeeth = 13;
    samples[4].frontTeeth = 39, samples[4].rearTeeth = 21;
    auto cruncher = makeCruncher(makeActivity(samples));
    cruncher->setAddGearChangeAnnotations(true);
    const auto points =
        cruncher->generateSequenceForBasis(KesaChartBasisDistance, KLSpeedChartType, KesaChartValueTypeAverage);
    ASSERT_EQ(points.size(), 5u);
    const std::pair<const char*, int32_t> expected[] = {{"53x11", 1}, {"x13", 2}, {nullptr, 0}, {"39x21", 1},
                                                        {nullptr, 0}};
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(points[k].annotation(), expected[k].first ? QString::fromUtf8(expected[k].first) : QString()) << k;
        EXPECT_EQ(points[k].annotationStyle(), expected[k].second) << k;
    }
}

// The steps of a sequence are its points' units, values and ranges, bit for bit, for every series
// the calculations read as steps and a few more, over a track with stops, a repeated position, a
// gap in the heart rate, an elevation hole, gear changes and a lap, whole and over a range.
TEST_F(CruncherSplitsTest, SequenceStepsAreTheSequencesPoints)
{
    std::vector<Sample> samples;
    for (int k = 0; k < 40; ++k)
        samples.push_back({.t = k * 4.0 + (k > 20 ? 30 : 0),
                           .east = k * 11.0 + (k % 7),
                           .north = k % 5 * 3.0,
                           .altitude = k == 12 ? 0.0 : 200.0 + k % 9,
                           .distance = k * 11.0 + (k % 7),
                           .heartrate = k >= 15 && k < 18 ? std::nullopt : std::optional<int64_t>(120 + k % 13),
                           .power = 150 + k * 3 % 40,
                           .split = k == 25,
                           .stop = k == 8 || k == 9,
                           .frontTeeth = k % 10 == 3 ? 50 : 0,
                           .rearTeeth = 13 + k % 3});
    samples[31].east = samples[30].east;
    samples[31].north = samples[30].north;
    samples[31].distance = samples[30].distance;
    auto cruncher = makeCruncher(makeActivity(samples), false);
    cruncher->setAddGearChangeAnnotations(true);
    const auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
    const std::pair<KesaChartBasis, KLChartType> series[] = {
        {KesaChartBasisDistance, KLDurationChartType}, {KesaChartBasisTime, KLDistanceChartType},
        {KesaChartBasisDistance, KLPowerChartType},    {KesaChartBasisTime, KLPowerChartType},
        {KesaChartBasisTime, KLTrimpChartType},        {KesaChartBasisDistance, KLHeartRateChartType},
        {KesaChartBasisDistance, KLSpeedChartType},    {KesaChartBasisDistance, KLGradientChartType},
        {KesaChartBasisTime, KLElevationChartType}};
    const std::pair<int64_t, int64_t> ranges[] = {{0, 39}, {5, 27}};
    for (const auto& [basis, type] : series) {
        for (const auto& [first, last] : ranges) {
            const auto steps = cruncher->generateSequenceStepsForBasis(basis, type, first, last);
            const auto points = KesaActivitySeries::stepsOfPoints(
                cruncher->generateSequenceForBasis(basis, type, KesaChartValueTypeAverage, first, last));
            ASSERT_EQ(steps.size(), points.size()) << basis << " " << type << " from " << first;
            EXPECT_GT(steps.size(), 10u) << basis << " " << type << " from " << first;
            for (size_t k = 0; k < steps.size(); ++k) {
                EXPECT_TRUE(same(steps[k].value, points[k].value) && same(steps[k].units, points[k].units) &&
                            steps[k].startIndex == points[k].startIndex && steps[k].endIndex == points[k].endIndex)
                    << basis << " " << type << " from " << first << ", step " << k << ": " << steps[k].value
                    << " against " << points[k].value;
            }
        }
    }
}

TEST_F(CruncherSplitsTest, AthleteValuesOfTheActivityDate)
{
    auto athlete = std::make_shared<KesaAthlete>();
    athlete->setGender(0);
    athlete->setBirthDay(platform::Date(kStart - 40 * 31557600.0));
    athlete->addNewItem(std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(kStart - 86400), 70.0, 50.0,
                                                                      190.0, 50.0));
    std::vector<Sample> samples;
    for (int k = 0; k <= 4; ++k) samples.push_back({.t = k * 60.0, .distance = k * 200.0, .heartrate = 145});
    auto activity = makeActivity(samples);
    activity->setDate(platform::Date(kStart));
    auto cruncher = KesaDataCruncher::cruncherForActivity(activity, athlete);
    cruncher->setUseCoordinatesForDistanceCalculation(false);

    // Heart rate in % of the maximum, TRIMP and calories of the four minutes.
    const double x = (145.0 - 50) / (190 - 50);
    const double trimp = 0.64 * x * std::exp(1.92 * x) * 4;
    EXPECT_NEAR(cruncher->splitValueForBasis(KesaChartBasisTime, KLHeartRatePercentHRmaxChartType,
                                             KesaChartValueTypeAverage, 0, 4),
                145.0 / 190, 1e-12);
    EXPECT_NEAR(cruncher->splitValueForBasis(KesaChartBasisTime, KLTrimpChartType, KesaChartValueTypeAverage, 0, 4),
                trimp / 4, 1e-9);  // averaged over the four steps
    // The first step's heart rate is the mean of the new reading and none (0).
    const double calories = KesaHeartRateEnergy(0, 60, 72.5, 70, 40, 50) + 3 * KesaHeartRateEnergy(0, 60, 145, 70, 40, 50);
    EXPECT_NEAR(cruncher->splitValueForBasis(KesaChartBasisTime, KLCaloriesChartType, KesaChartValueTypeAverage, 0, 4),
                calories, 1e-9);

    auto anonymous = makeCruncher(activity);
    EXPECT_EQ(anonymous->splitValueForBasis(KesaChartBasisTime, KLCaloriesChartType, KesaChartValueTypeAverage, 0, 4),
              0);
    EXPECT_EQ(anonymous->splitValueForBasis(KesaChartBasisTime, KLTrimpChartType, KesaChartValueTypeAverage, 0, 4), 0);
}

TEST_F(CruncherSplitsTest, SingleValuesOfSummedAndAveragedTypes)
{
    std::vector<Sample> samples;
    const double altitudes[] = {100, 105, 103, 110, 110};
    for (int k = 0; k < 5; ++k)
        samples.push_back({.t = k * 10.0, .altitude = altitudes[k], .distance = k * 100.0, .power = 200 + k * 10});
    auto cruncher = makeCruncher(makeActivity(samples));
    struct Case {
        KLChartType type;
        double expected;
    };
    // Ascent, climb and energy have no reading before the range: their first step adds nothing.
    const Case cases[] = {
        {KLDistanceChartType, 0.4},          // km
        {KLDurationChartType, 40},
        {KLAscentChartType, 5},              // -2 + 7
        {KLClimbChartType, 7},
        {KLRateOfClimbChartType, 7 * 3600.0 / 40},
        {KLEnergyChartType, 6.6},            // kJ from the power of the sample before each step
        {KLSamplesChartType, 4},
        {KLPowerChartType, 225},
        {KLElevationChartType, 107},         // (105 + 103 + 110 + 110) / 4
    };
    for (const auto& c : cases)
        EXPECT_NEAR(cruncher->splitValueForBasis(KesaChartBasisTime, c.type, KesaChartValueTypeAverage, 0, 4),
                    c.expected, 1e-9)
            << "type " << c.type;
    // Per sample, the rate of climb is that of the step into the sample (10 s each).
    expectPoints(cruncher->generateSequenceForBasis(KesaChartBasisTime, KLRateOfClimbChartType,
                                                    KesaChartValueTypeAverage),
                 {0, 0, 7 * 360.0, 0}, {{10, 1, 1}, {10, 2, 2}, {10, 3, 3}, {10, 4, 4}});

    // Splits of a list of lengths; the closed lengths are reported while asked for.
    std::vector<double> lengths;
    cruncher->setRecordedSplitDistances(&lengths);
    const auto splits = cruncher->generateSplitsForBasis(KesaChartBasisDistance, std::vector<double>{100, 250},
                                                         KLDurationChartType, KesaChartValueTypeAverage);
    EXPECT_EQ(values(splits), (std::vector<double>{10, 25, 5}));
    EXPECT_EQ(lengths, (std::vector<double>{100, 250, 50}));
}

// A later cruncher of the same points takes over the step lengths an earlier one measured, as they
// are; a list of another length than the track is not taken.
TEST_F(CruncherSplitsTest, StepLengthsHandedToALaterCruncher)
{
    std::vector<Sample> samples;
    for (int k = 0; k <= 6; ++k) samples.push_back({.t = k * 2.0, .east = k * 10.0});
    const ActivityPtr activity = makeActivity(samples);
    const auto speed = [](KesaDataCruncher& cruncher) {
        return cruncher.splitValueForBasis(KesaChartBasisDistance, KLSpeedChartType, KesaChartValueTypeAverage, 0, 6);
    };
    auto first = makeCruncher(activity, false);
    const double measured = speed(*first);
    EXPECT_NEAR(measured, 18.0, 0.2); // 10 m every 2 s in km/h
    std::vector<double> steps = first->takeStepDistances();
    ASSERT_EQ(steps.size(), samples.size());

    for (double& step : steps)
        if (!std::isnan(step)) step *= 2;
    auto second = makeCruncher(activity, false);
    second->adoptStepDistances(steps);
    EXPECT_NEAR(speed(*second), 2 * measured, 0.01);

    auto third = makeCruncher(activity, false);
    third->adoptStepDistances(std::vector<double>(samples.size() + 1, 1.0));
    EXPECT_DOUBLE_EQ(speed(*third), measured);
}

// The values of neighbouring ranges in one call are those of one run per range, to the bit: over a
// track with positions, a stop, a sample without heart rate and a gap in time, for types carried,
// averaged and measured by steps, and index lists with a missing index (-1).
TEST_F(CruncherSplitsTest, ValuesBetweenIndexesAreThoseOfOneRunPerRange)
{
    std::vector<Sample> samples;
    for (int k = 0; k < 40; ++k) {
        Sample s{.t = k * 4.0, .east = k * 11.0 + (k % 3), .altitude = 400 + (k % 7) * 1.5, .distance = k * 11.0};
        if (k != 9) s.heartrate = 120 + k % 11;
        s.power = 180 + (k * 13) % 40;
        s.stop = k == 17;
        if (k >= 30) s.t += 100000; // a day and more after the samples before
        samples.push_back(s);
    }
    auto cruncher = makeCruncher(makeActivity(samples), false);
    const std::vector<std::vector<int64_t>> indexLists = {
        {0, 1, 2, 3, 5, 8, 9, 10, 16, 17, 18, 19, 29, 30, 31, 39}, {4, -1, 6, 7, 7, 12, -1, -1, 20, 39}, {0, 39}};
    for (const KLChartType type : {KLHeartRateChartType, KLSpeedChartType, KLPaceChartType, KLElevationChartType,
                                   KLPowerChartType, KLGradientChartType}) {
        for (const auto& indexes : indexLists) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << indexes.size() << " indexes");
            const std::vector<double> values =
                cruncher->splitValuesBetweenIndexes(KesaChartBasisDistance, type, KesaChartValueTypeAverage, indexes);
            ASSERT_EQ(values.size(), indexes.size());
            EXPECT_TRUE(std::isnan(values[0]));
            for (size_t k = 1; k < indexes.size(); ++k) {
                const double one = cruncher->splitValueForBasis(KesaChartBasisDistance, type, KesaChartValueTypeAverage,
                                                                indexes[k - 1], indexes[k]);
                EXPECT_EQ(std::bit_cast<uint64_t>(values[k]), std::bit_cast<uint64_t>(one))
                    << k << ": " << values[k] << " " << one;
            }
        }
    }
}

// The same over a long ride with all a decoration meets at once, along the kind of index list a
// thinned track gives (rising, mostly a few samples apart, some steps of one sample or none): laps,
// stops alone and in runs, equal time stamps, samples without a position, an altitude, a heart
// rate, a cadence or a power, and a stretch with no heart rate at all, for each type a zone set
// can colour by.
TEST_F(CruncherSplitsTest, ValuesBetweenIndexesOverALongRideAreThoseOfOneRunPerRange)
{
    std::vector<Sample> samples;
    double t = 0;
    for (int k = 0; k < 900; ++k) {
        t += (k % 37 == 5 || k % 53 == 0) ? 0.0 : 1.0 + (k % 4) * 0.5; // some samples share a time
        Sample s{.t = t, .east = k * 6.0 + (k % 5) * 0.7, .north = (k % 11) * 0.9, .altitude = 200 + (k % 23) * 0.8};
        if (k % 41 != 3 && !(k >= 300 && k < 340)) s.heartrate = 100 + (k * 7) % 61;
        if (k % 29 != 2) s.cadence = 70 + k % 19;
        if (k % 31 != 4) s.power = 150 + (k * 13) % 90;
        if (k % 47 == 9) s.east.reset();
        if (k % 43 == 8) s.altitude = 0;
        s.split = k % 150 == 149;
        s.stop = k % 97 == 10 || (k >= 500 && k < 504);
        samples.push_back(s);
    }
    auto cruncher = makeCruncher(makeActivity(samples), false);
    std::vector<int64_t> indexes;
    for (int64_t i = 0; i < int64_t(samples.size()); i += 1 + (i * 5) % 7) {
        indexes.push_back(i);
        if (i % 61 == 0) indexes.push_back(i); // a step of no sample
    }
    indexes.push_back(int64_t(samples.size()) - 1);
    for (const KLChartType type :
         {KLHeartRateChartType, KLHeartRatePercentHRmaxChartType, KLCadenceChartType, KLPowerChartType,
          KLSpeedChartType, KLPaceChartType, KLElevationChartType, KLGradientChartType}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        const std::vector<double> values =
            cruncher->splitValuesBetweenIndexes(KesaChartBasisDistance, type, KesaChartValueTypeAverage, indexes);
        ASSERT_EQ(values.size(), indexes.size());
        size_t numbers = 0;
        for (size_t k = 1; k < indexes.size(); ++k) {
            const double one = cruncher->splitValueForBasis(KesaChartBasisDistance, type, KesaChartValueTypeAverage,
                                                            indexes[k - 1], indexes[k]);
            numbers += !std::isnan(one);
            EXPECT_EQ(std::bit_cast<uint64_t>(values[k]), std::bit_cast<uint64_t>(one))
                << k << ": " << values[k] << " " << one;
        }
        if (type != KLHeartRatePercentHRmaxChartType) { // (which needs an athlete)
            EXPECT_GT(numbers, indexes.size() / 2);
        }
    }
}

namespace {

// A short ride with what a decoration meets: heart rate missing at the start and in a pause of two
// stop samples, laps, a sample without a position and one without an altitude.
std::vector<Sample> rideWithPausesAndLaps()
{
    std::vector<Sample> samples;
    for (int k = 0; k < 12; ++k) {
        Sample s{.t = k * 5.0, .east = k * 8.0 + (k % 2) * 1.5, .altitude = 300.0 + (k % 4) * 2.5};
        if (k >= 2 && k != 6) s.heartrate = 110 + (k * 7) % 13;
        s.split = k == 4 || k == 8;
        s.stop = k == 5 || k == 6;
        if (k == 10) s.east.reset();
        if (k == 7) s.altitude = 0;
        samples.push_back(s);
    }
    return samples;
}

} // namespace

// The values between neighbouring indexes as they are, to the bit: over the ride above for a type
// carried, one measured by steps and one read from altitudes, along the drawn points and along a
// list with a missing index and one that goes back; a track of one point has none.
TEST_F(CruncherSplitsTest, ValuesBetweenIndexesStayAsTheyWere)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<int64_t> along = {0, 1, 2, 3, 4, 5, 7, 8, 9, 11};
    const std::vector<int64_t> jumping = {-1, 3, 9, 2, 11};
    const struct {
        KLChartType type;
        const std::vector<int64_t>& indexes;
        std::vector<double> values;
    } cases[] = {
        {KLHeartRateChartType, along, {nan, nan, 111, 118, 112, 119, nan, 114, 121, 122}},
        {KLHeartRateChartType, jumping, {nan, 115, 117, nan, 118}},
        {KLSpeedChartType,
         along,
         {nan, 6.8399999999999999, 4.6799999999999997, 6.8399999999999999, 4.6799999999999997, 6.8399999999999999,
          4.6799999999999997, 4.6799999999999997, 6.8399999999999999, 5.7599999999999998}},
        {KLSpeedChartType, jumping, {nan, 6.1200000000000001, 5.7599999999999998, nan, 5.9142857142857146}},
        {KLElevationChartType, along, {nan, 302.5, 305, 307.5, 300, 302.5, 305, 300, 302.5, 307.5}},
        {KLElevationChartType, jumping, {nan, 305, 301.25, nan, 303.33333333333331}},
        {KLGradientChartType,
         along,
         {nan, 0.26315789473684209, 0.38461538461538464, 0.26315789473684209, -1.1538461538461537, 0.26315789473684209,
          0.38461538461538464, nan, 0.26315789473684209, 0.15625}},
        {KLGradientChartType, jumping, {nan, 0.19607843137254902, -0.098039215686274481, nan, 0.049019607843137275}},
    };
    auto cruncher = makeCruncher(makeActivity(rideWithPausesAndLaps()), false);
    for (const auto& c : cases) {
        const std::vector<double> values =
            cruncher->splitValuesBetweenIndexes(KesaChartBasisDistance, c.type, KesaChartValueTypeAverage, c.indexes);
        EXPECT_EQ(values.size(), c.values.size()) << "type " << c.type;
        for (size_t k = 0; k < values.size() && k < c.values.size(); ++k)
            EXPECT_TRUE(std::isnan(c.values[k])
                            ? std::isnan(values[k])
                            : std::bit_cast<uint64_t>(values[k]) == std::bit_cast<uint64_t>(c.values[k]))
                << "type " << c.type << ", value " << k << ": " << values[k];
    }
    auto single = makeCruncher(makeActivity({{.t = 0, .east = 0.0, .heartrate = 120}}), false);
    const std::vector<int64_t> both = {0, 0};
    const auto none = single->splitValuesBetweenIndexes(KesaChartBasisDistance, KLHeartRateChartType,
                                                        KesaChartValueTypeAverage, both);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_TRUE(std::isnan(none[0]) && std::isnan(none[1]));
}

// A point per step as it is, to the bit, with the steps read from the lengths kept for the loaded
// track (as the chart reads them): over the ride above, in both bases, for a type measured by
// steps and its inverse, a carried one and two read from altitudes.
TEST_F(CruncherSplitsTest, SequencesOverTheSharedStepLengthsStayAsTheyWere)
{
    const struct {
        KesaChartBasis basis;
        KLChartType type;
        std::vector<double> values, units;
    } cases[] = {
        {KesaChartBasisDistance,
         KLSpeedChartType,
         {6.8399999999999999, 4.6799999999999997, 6.8399999999999999, 4.6799999999999997, 6.8399999999999999,
          4.6799999999999997, 6.8399999999999999, 5.7599999999999998},
         {9.5, 6.5, 9.5, 6.5, 9.5, 6.5, 9.5, 16}},
        {KesaChartBasisDistance,
         KLPaceChartType,
         {526.31578947368416, 769.23076923076917, 526.31578947368416, 769.23076923076917, 526.31578947368416,
          769.23076923076917, 526.31578947368416, 625},
         {9.5, 6.5, 9.5, 6.5, 9.5, 6.5, 9.5, 16}},
        {KesaChartBasisDistance,
         KLHeartRateChartType,
         {0, 111, 118, 112, 119, 114, 121, 122},
         {9.5, 6.5, 9.5, 6.5, 9.5, 6.5, 9.5, 16}},
        {KesaChartBasisDistance,
         KLGradientChartType,
         {0.26315789473684209, 0.38461538461538464, 0.26315789473684209, -1.1538461538461537, 0.26315789473684209,
          0.26315789473684209, 0.15625},
         {9.5, 6.5, 9.5, 6.5, 9.5, 9.5, 16}},
        {KesaChartBasisTime,
         KLSpeedChartType,
         {6.8399999999999999, 4.6799999999999997, 6.8399999999999999, 4.6799999999999997, 6.8399999999999999,
          4.6799999999999997, 6.8399999999999999, 5.7599999999999998},
         {5, 5, 5, 5, 5, 5, 5, 10}},
        {KesaChartBasisTime,
         KLPaceChartType,
         {526.31578947368416, 769.23076923076917, 526.31578947368416, 769.23076923076917, 526.31578947368416,
          769.23076923076917, 526.31578947368416, 625},
         {5, 5, 5, 5, 5, 5, 5, 10}},
        {KesaChartBasisTime,
         KLElevationChartType,
         {302.5, 305, 307.5, 300, 302.5, 300, 302.5, 305, 307.5},
         {5, 5, 5, 5, 5, 5, 5, 5, 5}},
    };
    const ActivityPtr ride = makeActivity(rideWithPausesAndLaps());
    ASSERT_TRUE(ride->isTrackLoaded());
    for (const auto& c : cases) {
        auto cruncher = makeCruncher(ride, false);
        cruncher->shareTrackStepLengths();
        const KesaChartSeries series = cruncher->generateSequenceForBasis(c.basis, c.type, KesaChartValueTypeAverage);
        EXPECT_EQ(series.size(), c.values.size()) << "type " << c.type;
        for (size_t k = 0; k < series.size() && k < c.values.size() && k < c.units.size(); ++k) {
            const double v = series[k].valueAtIndex(0);
            EXPECT_TRUE(std::isnan(c.values[k]) ? std::isnan(v)
                                                : std::bit_cast<uint64_t>(v) == std::bit_cast<uint64_t>(c.values[k]))
                << "type " << c.type << ", point " << k << ": " << v;
            EXPECT_EQ(std::bit_cast<uint64_t>(series[k].units()), std::bit_cast<uint64_t>(c.units[k]))
                << "type " << c.type << ", point " << k << ": " << series[k].units();
        }
    }
}

namespace {

// A winding ride of a sample a second near 47 N 8 E with what a long recording meets: pauses of
// stop samples, laps, stretches without heart rate or power, a sample without a position, one
// without an altitude and a gap of a day in time.
std::vector<Sample> longWindingRide()
{
    std::vector<Sample> samples;
    double latitude = 47.37, longitude = 8.54;
    for (int i = 0; i < 3000; ++i) {
        const double heading = std::sin(i / 300.0) * 3.0 + i / 5000.0;
        const double pace = 1.0 + 0.4 * std::sin(i / 170.0);
        latitude += std::cos(heading) * 3e-5 * pace;
        longitude += std::sin(heading) * 4.4e-5 * pace;
        Sample s{.t = double(i) + (i >= 2500 ? 90000.0 : 0.0),
                 .latitude = latitude,
                 .longitude = longitude,
                 .altitude = i == 1234 ? 0.0 : 400 + 50 * std::sin(i / 90.0),
                 .cadence = 85 + i % 7};
        if (i % 400 >= 30) s.heartrate = 130 + (i / 60) % 40;
        if (i % 700 < 600) s.power = 180 + (i * 7) % 90;
        s.split = i % 500 == 250;
        s.stop = i % 333 >= 330;
        if (i == 2100) s.latitude = s.longitude = 0;
        if (i % 900 == 450) { // standing still for a few samples
            latitude -= std::cos(heading) * 3e-5 * pace;
            longitude -= std::sin(heading) * 4.4e-5 * pace;
        }
        samples.push_back(s);
    }
    return samples;
}

uint64_t digestOfSeries(const KesaChartSeries& series, uint64_t digest)
{
    const auto add = [&digest](uint64_t bits) {
        for (int b = 0; b < 8; ++b) {
            digest ^= (bits >> (8 * b)) & 0xff;
            digest *= 0x100000001b3u;
        }
    };
    add(series.size());
    for (const BRChartPoint& p : series) {
        add(std::bit_cast<uint64_t>(p.valueAtIndex(0)));
        add(std::bit_cast<uint64_t>(p.units()));
        add(uint64_t(p.startIndex()));
        add(uint64_t(p.endIndex()));
    }
    return digest;
}

} // namespace

// The series a chart makes of a long ride as they are, to the bit (a digest of every point's
// value, units and indexes): each chart type of a click in both bases, with the steps read from
// the lengths kept for the track and measured by the cruncher itself; the kept lengths too.
TEST_F(CruncherSplitsTest, SequencesOfALongRideStayAsTheyWere)
{
    const ActivityPtr ride = makeActivity(longWindingRide());
    ASSERT_TRUE(ride->isTrackLoaded());
    const struct {
        KesaChartBasis basis;
        bool shared;
        uint64_t digest;
    } cases[] = {
        {KesaChartBasisDistance, true, 10276221054201135415u},
        {KesaChartBasisDistance, false, 10276221054201135415u},
        {KesaChartBasisTime, true, 10116605998477692408u},
        {KesaChartBasisTime, false, 10116605998477692408u},
    };
    for (const auto& c : cases) {
        uint64_t digest = 0xcbf29ce484222325u;
        for (const KLChartType type : {KLSpeedChartType, KLPaceChartType, KLElevationChartType, KLHeartRateChartType,
                                       KLCadenceChartType, KLPowerChartType, KLGradientChartType}) {
            auto cruncher = makeCruncher(ride, false);
            if (c.shared) cruncher->shareTrackStepLengths();
            digest =
                digestOfSeries(cruncher->generateSequenceForBasis(c.basis, type, KesaChartValueTypeAverage), digest);
        }
        EXPECT_EQ(digest, c.digest) << "basis " << c.basis << (c.shared ? ", shared" : ", measured");
    }
    const auto lengths = ActivityStepLengths::of(*ride);
    ASSERT_TRUE(lengths);
    KesaChartSeries asPoints;
    for (const double length : *lengths) asPoints.emplace_back(length, QString(), 0.0, 0, 0);
    EXPECT_EQ(digestOfSeries(asPoints, 0), 9565266475777389307u);
}
