/*
 * Checks how a cruncher turns swim laps and best segments into chart points, with inputs small
 * enough to work out by hand. The helpers build laps, segments and a cruncher whose track is
 * empty, so the values come from the laps or segments alone. A test fills an activity, asks for a
 * series by basis and chart type, and compares values, widths, index ranges and labels. The
 * history test instead hands several activities to a cruncher that was made without one. Two tests
 * switch their cruncher to imperial units part-way, so the order of their steps matters.
 */
#include "src/core/charts/KesaDataCruncher.h"

#include "src/core/settings/ScopedPreferredUnits.h"
#include "platform/foundation/text/DateFormatter.h"
#include "src/core/model/Activity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int64_t kImperialUnits = 0;

// The speed is derived from distance and time so that the three cannot disagree: 50 m in 40 s
// gives 1.25 m/s. A lap of 0 s gets speed 0 instead of a division by zero.
LapMetricsPtr swimLap(Activity& activity, int64_t number, double metres, double seconds, double strokes, bool active,
                      const QString& stroke = QString())
{
    LapMetricsPtr lap = LapMetrics::lapMetricsWithActivity(&activity, -1, -1, number);
    lap->setDistance(metres);
    lap->setDuration(seconds);
    lap->setAverageSpeed(seconds > 0 ? metres / seconds : 0);
    lap->setNumberOfExerciseUnits(strokes);
    lap->setIsActiveExercise(active);
    lap->setExerciseDescription(stroke);
    return lap;
}

// For distance types the units are metres and for the duration type seconds; the value is a speed
// in m/s, or watts for power. The default range of 10 to 20 differs from the 100 to 900 given to
// the "5k" segment, so a mixed-up index shows.
KesaActivitySegmentPtr segment(int32_t type, double units, double value, const QString& name = QString(),
                               int64_t start = 10, int64_t end = 20)
{
    return KesaActivitySegment::activitySegmentWithOfType(type, units, value, start, end, name);
}

KesaDataCruncher cruncherFor(const ActivityPtr& activity)
{
    return KesaDataCruncher(activity, TrackPointVector{}, nullptr);
}

} // namespace

TEST(SwimLapSeries, ValuesPerChartTypeAndUnits)
{
    ActivityPtr activity = Activity::activity();
    activity->setLaps(std::vector<LapMetricsPtr>{swimLap(*activity, 1, 50, 40, 20, true, "Freestyle"),
                                                 swimLap(*activity, 2, 0, 30, 0, false),
                                                 swimLap(*activity, 3, 50, 50, 25, true, "Freestyle"),
                                                 swimLap(*activity, 4, 50, 60, 30, true, "Breaststroke")});
    KesaDataCruncher cruncher = cruncherFor(activity);
    ScopedPreferredUnits metric(kUnitOptionsAllMetric);

    struct Case {
        KLChartType type;
        double first; // the 50 m lap in 40 s with 20 strokes
    };
    // Worked out for 50 m in 40 s with 20 strokes: the pace is 100 / 1.25 = 80 s per 100 m, SWOLF
    // is 40 + 20 = 60, and the normalized form scales that to a 25 m length, 60 * 25 / 50 = 30.
    for (const Case& c : {Case{KLSwimPaceChartType, 80.0}, Case{KLSwimStrokesChartType, 20.0},
                          Case{KLSWOLFChartType, 60.0}, Case{KLNormalizedSWOLFChartType, 30.0},
                          Case{KLSwimDurationChartType, 40.0}}) {
        // The third argument keeps the rest laps in the series, the fourth asks for stroke
        // annotations.
        const auto points = cruncher.generateLapSequenceForBasis(KesaChartBasisDistance, c.type, true, false);
        // An ASSERT rather than an EXPECT, because the lines below index into the points and must
        // not run on a shorter series.
        ASSERT_EQ(points.size(), 4u) << c.type;
        EXPECT_DOUBLE_EQ(points[0].valueAtIndex(0), c.first) << c.type;
        EXPECT_TRUE(std::isnan(points[1].valueAtIndex(0))) << c.type; // the rest lap
        // A rest lap has no value but keeps its place, and its start and end index are both its
        // position in the lap list.
        EXPECT_EQ(points[1].startIndex(), 1);
        EXPECT_EQ(points[1].endIndex(), 1);
        // On the distance basis a lap is one unit wide, whatever its length in metres.
        EXPECT_DOUBLE_EQ(points[3].units(), 1.0);
    }

    // Rest laps left out; the time basis spreads the laps by their durations.
    const auto active = cruncher.generateLapSequenceForBasis(KesaChartBasisTime, KLSWOLFChartType, false, false);
    ASSERT_EQ(active.size(), 3u);
    // The second active lap is the third of all laps. Its index stays 2, so a point still leads
    // back to the right lap after the rest lap is dropped.
    EXPECT_EQ(active[1].startIndex(), 2);
    // The width is the lap's 50 s, and its SWOLF is 50 s + 25 strokes = 75.
    EXPECT_DOUBLE_EQ(active[1].units(), 50.0);
    EXPECT_DOUBLE_EQ(active[1].valueAtIndex(0), 75.0);

    // Pace per 100 yd for imperial swim distances.
    cruncher.setUnitOptions(kImperialUnits);
    const auto yards = cruncher.generateLapSequenceForBasis(KesaChartBasisDistance, KLSwimPaceChartType, false, false);
    // 100 yd are 91.44 m, so 80 s per 100 m become 80 * 0.9144 = 73.152 s.
    EXPECT_NEAR(yards[0].valueAtIndex(0), 73.152, 1e-6);
}

TEST(SwimLapSeries, AStrokeIsAnnotatedWhereItChanges)
{
    ActivityPtr activity = Activity::activity();
    activity->setLaps(std::vector<LapMetricsPtr>{swimLap(*activity, 1, 50, 40, 20, true, "Freestyle"),
                                                 swimLap(*activity, 2, 50, 40, 20, true, "Freestyle"),
                                                 swimLap(*activity, 3, 50, 40, 20, true, "Backstroke"),
                                                 swimLap(*activity, 4, 50, 40, 20, true, "Freestyle")});
    KesaDataCruncher cruncher = cruncherFor(activity);
    const auto points = cruncher.generateLapSequenceForBasis(KesaChartBasisDistance, KLSWOLFChartType, true, true);
    ASSERT_EQ(points.size(), 4u);
    // A lap is compared with the one just before it, not with all strokes seen so far, so the
    // return to "Freestyle" in the last lap is annotated again.
    const QStringList expected = {"Freestyle", QString(), "Backstroke", "Freestyle"};
    for (size_t k = 0; k < points.size(); ++k) EXPECT_EQ(points[k].annotation(), expected[int(k)]) << k;

    // Without the annotation flag the text must be null. That is stricter than comparing with
    // QString(), which an empty string would also equal.
    EXPECT_TRUE(cruncher.generateLapSequenceForBasis(KesaChartBasisDistance, KLSWOLFChartType, true, false)[0]
                    .annotation()
                    .isNull());
    // An activity without laps gives an empty series, even with rest laps and annotations asked
    // for.
    EXPECT_TRUE(cruncherFor(Activity::activity())
                    .generateLapSequenceForBasis(KesaChartBasisDistance, KLSWOLFChartType, true, true)
                    .empty());
}

TEST(BestEffortSeries, ValuesAndLabels)
{
    ScopedPreferredUnits metric(kUnitOptionsAllMetric);
    ActivityPtr activity = Activity::activity();
    // One activity holds distance, flat, duration and power bests together, so each chart has to
    // pick out its own kinds and leave the rest.
    activity->setBestSegments(std::vector<KesaActivitySegmentPtr>{
        segment(KesaActivitySegmentTypeMetricDistance, 400, 5.0),
        segment(KesaActivitySegmentTypeMetricDistance, 5000, 4.0, "5k", 100, 900),
        segment(KesaActivitySegmentTypeMetricDistance, 10000, 3.0),
        segment(KesaActivitySegmentTypeLongestFlat, 2000, 4.5),
        segment(KesaActivitySegmentTypeDuration, 3600, 3.5),
        segment(KesaActivitySegmentTypePowerMetricDistance, 5000, 250.0)});
    KesaDataCruncher cruncher = cruncherFor(activity);
    const QString hair = QString(QChar(0x200A));

    const auto pace = cruncher.generateBestsForBasis(KesaChartBasisDistance, KLBestPaceChartType, nullptr);
    ASSERT_EQ(pace.size(), 4u); // three distances, then the flat section
    // 1000 m at 4 m/s take 250 s, the pace per kilometre.
    EXPECT_DOUBLE_EQ(pace[1].valueAtIndex(0), 250.0);
    // A segment's own name wins over a generated label. Generated labels show two decimals for 400
    // m but none for 10 km.
    EXPECT_EQ(pace[0].displayName(), "0.40" + hair + "km");
    EXPECT_EQ(pace[1].displayName(), "5k");
    EXPECT_EQ(pace[2].displayName(), "10" + hair + "km");
    EXPECT_EQ(pace[3].displayName(), "Flat");
    EXPECT_EQ(pace[1].startIndex(), 100);
    EXPECT_EQ(pace[1].endIndex(), 900);
    EXPECT_DOUBLE_EQ(pace[1].units(), 1.0);

    struct Case {
        KesaChartBasis basis;
        KLChartType type;
        size_t count;
        double value; // of the first point
    };
    // Speeds are shown in km/h, so 5 m/s become 5 * 3.6 = 18 and 3.5 m/s become 12.6. The duration
    // chart lists the distance bests even on the time basis, with 400 / 5 = 80 s first; power
    // passes through in watts.
    const Case cases[] = {
        {KesaChartBasisTime, KLBestDurationChartType, 4, 80.0},    // 400 m at 5 m/s
        {KesaChartBasisDistance, KLBestSpeedChartType, 4, 18.0},
        {KesaChartBasisTime, KLBestSpeedChartType, 2, 12.6},       // the hour at 3.5 m/s, the flat section
        {KesaChartBasisDistance, KLBestPowerChartType, 1, 250.0},  // no flat sections for power
    };
    for (const Case& c : cases) {
        const auto points = cruncher.generateBestsForBasis(c.basis, c.type, nullptr);
        ASSERT_EQ(points.size(), c.count) << c.type;
        EXPECT_NEAR(points[0].valueAtIndex(0), c.value, 1e-9) << c.type;
    }
    // The second best is 5000 m at 4 m/s, which takes 1250 s.
    EXPECT_DOUBLE_EQ(cruncher.generateBestsForBasis(KesaChartBasisTime, KLBestDurationChartType, nullptr)[1].valueAtIndex(0),
                     1250.0);
    EXPECT_FALSE(cruncher.generateBestsForBasis(KesaChartBasisTime, KLBestSpeedChartType, nullptr)[0].displayName().isEmpty());

    // Imperial users see mile-based bests, paces per mile.
    cruncher.setUnitOptions(kImperialUnits);
    // The cruncher made earlier must see these new segments, so it cannot work from a list copied
    // at its creation.
    activity->setBestSegments(std::vector<KesaActivitySegmentPtr>{segment(KesaActivitySegmentTypeMileDistance, 1609.344, 4.0)});
    const auto perMile = cruncher.generateBestsForBasis(KesaChartBasisDistance, KLBestPaceChartType, nullptr);
    ASSERT_EQ(perMile.size(), 1u);
    // 1609.344 m at 4 m/s take 402.336 s, and since the distance is exactly one mile this is also
    // the pace.
    EXPECT_NEAR(perMile[0].valueAtIndex(0), 402.336, 1e-9);
    EXPECT_EQ(perMile[0].displayName(), "1" + hair + "mi");
}

TEST(BestEffortSeries, PaddingToComparedActivities)
{
    ActivityPtr activity = Activity::activity();
    std::vector<KesaActivitySegmentPtr> four, six;
    // Type 0 is given as a plain number here; the distance basis picks these segments up under
    // metric units.
    for (const double metres : {400.0, 1000.0, 5000.0, 10000.0}) four.push_back(segment(0, metres, 4.0));
    for (const double metres : {400.0, 1000.0, 5000.0, 10000.0, 21097.5, 42195.0}) six.push_back(segment(0, metres, 3.0));
    activity->setBestSegments(four);
    KesaDataCruncher cruncher = cruncherFor(activity);
    ScopedPreferredUnits metric(kUnitOptionsAllMetric);
    const std::vector<std::vector<KesaActivitySegmentPtr>> compared = {six, four};
    // The longest of the lists counts, 6 out of 6 and 4, and no lists at all give 0.
    EXPECT_EQ(KesaDataCruncher::maximumNumberOfBestsForSegmentType(0, compared), 6);
    EXPECT_EQ(KesaDataCruncher::maximumNumberOfBestsForSegmentType(0, {}), 0);

    const auto points = cruncher.generateBestsForBasis(KesaChartBasisDistance, KLBestPowerChartType, nullptr);
    EXPECT_TRUE(points.empty()); // no power bests
    // The compared lists are passed by pointer and set only the length: the activity's 4 bests are
    // followed by 2 fillers to reach 6, so that series of different activities line up.
    const auto padded = cruncher.generateBestsForBasis(KesaChartBasisDistance, KLBestSpeedChartType, &compared);
    ASSERT_EQ(padded.size(), 6u);
    // Fillers carry NaN rather than 0, so they cannot be taken for a measured speed, and they have
    // no label.
    for (size_t k = 4; k < 6; ++k) {
        EXPECT_TRUE(std::isnan(padded[k].valueAtIndex(0)));
        EXPECT_TRUE(padded[k].displayName().isEmpty());
        EXPECT_EQ(padded[k].startIndex(), 0);
    }
}

TEST(BestEffortSeries, HistoryKeepsTheFastestPerDistance)
{
    ScopedPreferredUnits metric(kUnitOptionsAllMetric);
    const auto make = [](double date, std::vector<KesaActivitySegmentPtr> segments) {
        ActivityPtr activity = Activity::activity();
        activity->setDate(platform::Date(date));
        activity->setBestSegments(std::move(segments));
        return activity;
    };
    // Every start index in these two activities is different, so the index of a point tells
    // exactly which segment it came from.
    const ActivityPtr a = make(7e8, {segment(0, 5000, 4.0, QString(), 1, 2), segment(0, 1000, 5.0, QString(), 3, 4)});
    const ActivityPtr b = make(7.1e8, {segment(0, 5000, 4.5, QString(), 5, 6), segment(0, 1000, 5.0, QString(), 7, 8),
                                       segment(0, 400, 6.0, QString(), 9, 10)});
    // A best without a value is no best: it neither takes a width nor beats one.
    const ActivityPtr unknown = make(6.9e8, {segment(0, 5000, NAN), segment(0, 800, NAN)});
    const ActivityPtr excluded = make(7.2e8, {segment(0, 5000, 9.0)});
    excluded->setUseForBestsHistory(false);

    KesaDataCruncher cruncher;
    // The activities go in from oldest to newest. The one with NaN values comes first on purpose:
    // if its 5000 m entry were kept, no later speed could beat it, as every comparison with NaN is
    // false.
    const auto points = cruncher.bestsChartFromOrderedActivities({unknown, a, b, excluded}, KesaChartBasisDistance,
                                                                 KLBestSpeedChartType);
    ASSERT_EQ(points.size(), 3u);
    platform::DateFormatter formatter;
    formatter.setDateStyle(platform::DateFormatter::Style::Short);
    struct Expected {
        double value;
        int64_t start;
        platform::Date date;
    };
    // Points are ordered by distance, not by date: 400 m at 6 m/s is 21.6 km/h, 1000 m at 5 m/s is
    // 18 and 5000 m at 4.5 m/s is 16.2. The excluded activity's 9 m/s would have given 32.4 for
    // 5000 m.
    const Expected expected[] = {{21.6, 9, *b->date()}, {18.0, 3, *a->date()}, {16.2, 5, *b->date()}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(points[k].valueAtIndex(0), expected[k].value, 1e-9) << k;
        EXPECT_EQ(points[k].startIndex(), expected[k].start) << k; // a tie keeps the earlier activity
        EXPECT_EQ(points[k].annotation(), formatter.stringFromDate(expected[k].date)) << k;
    }
    // With nothing but an excluded activity there is no point at all, not even one without a
    // value.
    EXPECT_TRUE(cruncher.bestsChartFromOrderedActivities({excluded}, KesaChartBasisDistance, KLBestSpeedChartType).empty());
}
