/*
 * Checks how an activity's training intensity, stress level, effective power and TRIMP follow from
 * its chart series and the thresholds in the athlete's log, and how best segments write new
 * thresholds back to that log. The calculations ask a series source for their data; here it
 * returns preset points and records each request, so the tests can check both the result and what
 * was asked for. Presets and thresholds therefore have to be in place before a calculation runs.
 * Log entries are dated backwards from one fixed day, which keeps the results independent of the
 * clock.
 */
#include "src/core/calculations/KesaTrainingLoad.h"

#include "src/core/calculations/ActivitySeriesFakes.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr double kLoadDay = 86400;
const platform::Date kLoadDate(800000000);

// Value i covers the samples from 30 * i up to 30 * i + 30, so the second of two values spans 30
// to 60.
std::vector<BRChartPoint> halfMinuteSplits(const std::vector<double>& values)
{
    std::vector<BRChartPoint> splits;
    for (size_t i = 0; i < values.size(); ++i)
        splits.push_back(BRChartPoint::chartDataPointWithValue(values[i], QString(), 30, int64_t(i * 30),
                                                               int64_t(i * 30 + 30)));
    return splits;
}

// An athlete whose log holds one entry ten days before the activity.
struct LoadFixture {
    // The athlete and the fixture share the entry, so a test can still set thresholds on it after
    // it has joined the log. It starts without any.
    LoadFixture()
    {
        activity.setDate(kLoadDate);
        entry = std::make_shared<KesaAthleteWeightHistoryItem>(kLoadDate.dateByAddingTimeInterval(-10 * kLoadDay));
        athlete.addNewItem(entry);
    }
    // Declared first, so the source is in place before the other members are built and is
    // destroyed after them.
    ScopedSeriesSource series;
    Activity activity{fakeSeriesTrack(std::vector<double>(120, 4.0), 30)};
    KesaAthlete athlete;
    KesaAthlete::ItemPtr entry;
};

TEST(KesaTrainingLoad, StressLevel)
{
    struct Case {
        const char* what;
        double duration, intensity;
        int32_t assignment;
        double stress;
    };
    // Stress is hours times squared intensity times 100: two hours at 0.8 give 2 * 0.64 * 100 =
    // 128. Swims use the cube, so one hour at 0.8 gives 0.512 * 100 = 51.2.
    const Case cases[] = {
        {"two hours at 0.8", 7200, 0.8, KesaIntensityAssignmentRunPace, 128},
        {"power hour at threshold", 3600, 1.0, KesaIntensityAssignmentPower, 100},
        {"a swim hour at 0.8 cubes the intensity", 3600, 0.8, KesaIntensityAssignmentSwimPace, 51.2},
        {"no duration", 0, 0.9, KesaIntensityAssignmentTrimp, 0},
    };
    for (const Case& c : cases) {
        Activity activity;
        activity.setDuration(c.duration);
        EXPECT_NEAR(KesaTrainingLoad::calculateTrainingStressLevelWithTrainingIntensity(activity, c.intensity,
                                                                                        c.assignment),
                    c.stress, 1e-9)
            << c.what;
    }
}

TEST(KesaTrainingLoad, Effort)
{
    const double np200300 = std::pow((std::pow(200.0, 4) + std::pow(300.0, 4)) / 2, 0.25); // 263.2...
    struct Case {
        const char* what;
        int32_t assignment;
        std::optional<double> pace, power, swimPace, trimpRate; // thresholds in the log
        std::vector<double> splits;                              // 30 s splits of the assignment's series
        double intensity;
        std::optional<double> effectivePower;
        int32_t chartType; // the split series asked for; -1 none
    };
    // Intensity is the fourth-power mean of the splits over the threshold. The NAN split adds
    // nothing to the sum but still counts in the divisor: 300 and NAN give about 252.3 W, hence an
    // intensity of about 1.009 and a stored power of 252. For runs the speed is converted first:
    // 14.4 km/h is 4 m/s, which equals the threshold of 4.0. A missing threshold gives intensity 0
    // without any request for splits, while missing splits show only after the request.
    const Case cases[] = {
        {"power at threshold", KesaIntensityAssignmentPower, {}, 250, {}, {}, {250, 250, 250}, 1.0, 250,
         KLPowerChartType},
        {"power: fourth-power mean of the splits", KesaIntensityAssignmentPower, {}, 250, {}, {}, {200, 300},
         np200300 / 250, std::round(np200300), KLPowerChartType},
        {"power: a split without samples counts as nothing", KesaIntensityAssignmentPower, {}, 250, {}, {},
         {300, NAN}, std::pow(std::pow(300.0, 4) / 2, 0.25) / 250, std::round(std::pow(std::pow(300.0, 4) / 2, 0.25)),
         KLPowerChartType},
        {"power without threshold", KesaIntensityAssignmentPower, 4.0, {}, {}, {}, {250}, 0, std::nullopt, -1},
        {"power without splits", KesaIntensityAssignmentPower, {}, 250, {}, {}, {}, 0, std::nullopt,
         KLPowerChartType},
        {"run pace on the normalised speed (km/h)", KesaIntensityAssignmentRunPace, 4.0, 250, {}, {}, {14.4, 14.4},
         1.0, std::nullopt, KLNormalizedSpeedChartType},
        {"run without threshold pace", KesaIntensityAssignmentRunPace, {}, 250, {}, {}, {14.4}, 0, std::nullopt, -1},
    };
    for (const Case& c : cases) {
        LoadFixture f;
        f.entry->setLactateThresholdPace(c.pace);
        f.entry->setLactateThresholdPower(c.power);
        // The thresholds were changed on an entry the athlete already holds, so the cached history
        // has to be dropped before the calculation reads it.
        f.athlete.clearCachedSortedWeightHistory();
        // Cases that expect no request still get splits under the power type, so their intensity
        // of 0 comes from the missing threshold and not from missing data.
        f.series->presetSplits[c.chartType < 0 ? KLPowerChartType : c.chartType] = halfMinuteSplits(c.splits);
        f.activity.setDuration(3600);
        // A stored value from before, so that the cases expecting no effective power prove that it
        // is cleared and not merely left unset.
        f.activity.setEffectivePower(123);
        KesaTrainingLoad::calculateEffortWithAthlete(f.activity, &f.athlete, nullptr, c.assignment);

        // A missing intensity reads as -1, so the cases with 0 demand a stored zero.
        EXPECT_NEAR(f.activity.trainingIntensity().value_or(-1), c.intensity, 1e-9) << c.what;
        // The duration is exactly one hour and no case is a swim, so the stress level reduces to
        // the squared intensity times 100.
        EXPECT_NEAR(f.activity.trainingStressLevel().value_or(-1), c.intensity * c.intensity * 100, 1e-9) << c.what;
        EXPECT_EQ(f.activity.effectivePower(), c.effectivePower) << c.what;
        // Every effort also stores the TRIMP of the track; the splits cover the whole track.
        EXPECT_TRUE(f.activity.trimp().has_value()) << c.what;
        bool askedForSplits = false;
        for (const auto& call : f.series->calls) {
            // The calculation also reads series that are not split, as for the TRIMP; only split
            // requests are compared here.
            if (!call.splits) continue;
            askedForSplits = true;
            EXPECT_EQ(call.chartType, c.chartType) << c.what;
            // The request has to span the whole track, from sample 0 to its count of 120, in
            // splits of 30.
            EXPECT_EQ(std::tuple(call.basis, call.splitDistance, call.startIndex, call.endIndex),
                      std::tuple(1, 30.0, int64_t(0), int64_t(120)))
                << c.what;
        }
        EXPECT_EQ(askedForSplits, c.chartType >= 0) << c.what;
    }
}

// The thresholds are those in force on the day before the activity: a value logged on the
// activity's own day does not count yet.
TEST(KesaTrainingLoad, ThresholdOfTheDayBefore)
{
    struct Logged {
        double daysBefore, power;
    };
    struct Case {
        const char* what;
        std::vector<Logged> log;
        double intensity;
    };
    // The ride is at 250 W throughout. Against the older 250 W threshold that is 1.0; once the 200
    // W entry is in force it is 250 / 200 = 1.25. The fixture's own entry has no power threshold
    // and does not affect either case.
    const Case cases[] = {
        {"a newer value of the activity's own day is not yet in force", {{3, 250}, {0.25, 200}}, 1.0},
        {"one of the day before is", {{3, 250}, {1.25, 200}}, 1.25},
    };
    for (const Case& c : cases) {
        LoadFixture f;
        for (const Logged& logged : c.log) {
            auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(
                kLoadDate.dateByAddingTimeInterval(-logged.daysBefore * kLoadDay));
            // The threshold is set before the entry joins the log, so this test does without the
            // cache clearing that later changes to an entry need.
            entry->setLactateThresholdPower(logged.power);
            f.athlete.addNewItem(entry);
        }
        f.series->presetSplits[KLPowerChartType] = halfMinuteSplits({250, 250});
        f.activity.setDuration(3600);
        KesaTrainingLoad::calculateEffortWithAthlete(f.activity, &f.athlete, nullptr, KesaIntensityAssignmentPower);
        EXPECT_NEAR(f.activity.trainingIntensity().value_or(-1), c.intensity, 1e-9) << c.what;
    }
}

TEST(KesaTrainingLoad, SwimAndTrimpEffortsFromTheSummary)
{
    {
        // A swim without track: average speed over threshold swim pace, intensity cubed.
        LoadFixture f;
        Activity swim;
        swim.setDate(kLoadDate);
        swim.setDuration(3600);
        swim.setAverageSpeed(0.8);
        f.entry->setLactateThresholdSwimPace(1.0);
        f.athlete.clearCachedSortedWeightHistory();
        // 0.8 m/s over a threshold of 1.0 is 0.8, and its cube times 100 for one hour is 51.2.
        // Without a track there are no samples to sum, so no TRIMP is stored.
        KesaTrainingLoad::calculateEffortWithAthlete(swim, &f.athlete, nullptr, KesaIntensityAssignmentSwimPace);
        EXPECT_NEAR(swim.trainingIntensity().value_or(-1), 0.8, 1e-12);
        EXPECT_NEAR(swim.trainingStressLevel().value_or(-1), 51.2, 1e-9);
        EXPECT_FALSE(swim.trimp().has_value());
    }
    {
        // TRIMP: the sum of the per-sample values; intensity = TRIMP per hour over the threshold rate.
        LoadFixture f;
        // The sample without a value is skipped: 40 + 50 + 60 = 150. Over one hour that is a rate
        // of 150, which against the threshold of 100 gives 1.5 and a stress level of 1.5 * 1.5 *
        // 100 = 225.
        f.series->presetSequences[KLTrimpChartType] = halfMinuteSplits({40, NAN, 50, 60});
        f.entry->setLactateThresholdTrimp(100);
        f.athlete.clearCachedSortedWeightHistory();
        f.activity.setDuration(3600);
        KesaTrainingLoad::calculateEffortWithAthlete(f.activity, &f.athlete, nullptr, KesaIntensityAssignmentTrimp);
        EXPECT_DOUBLE_EQ(f.activity.trimp().value_or(-1), 150);
        EXPECT_NEAR(f.activity.trainingIntensity().value_or(-1), 1.5, 1e-12);
        EXPECT_NEAR(f.activity.trainingStressLevel().value_or(-1), 225, 1e-9);
        // The TRIMP series is the first one requested, ahead of anything the assignment itself may
        // need.
        EXPECT_EQ(f.series->calls.front().chartType, KLTrimpChartType);
        EXPECT_EQ(f.series->calls.front().basis, 1);
    }
    {
        // Assignment none keeps what was stored, apart from the TRIMP of the track.
        LoadFixture f;
        f.activity.setTrainingIntensity(0.7);
        f.activity.setTrainingStressLevel(49);
        // Unlike the other assignments, which clear or replace an effective power from before,
        // none has to leave it alone.
        f.activity.setEffectivePower(210);
        KesaTrainingLoad::calculateEffortWithAthlete(f.activity, &f.athlete, nullptr, KesaIntensityAssignmentNone);
        EXPECT_EQ(f.activity.trainingIntensity(), 0.7);
        EXPECT_EQ(f.activity.trainingStressLevel(), 49);
        EXPECT_EQ(f.activity.effectivePower(), 210);
    }
    {
        // Without points and not a swim nothing happens.
        LoadFixture f;
        Activity empty;
        empty.setTrainingIntensity(0.7);
        KesaTrainingLoad::calculateEffortWithAthlete(empty, &f.athlete, nullptr, KesaIntensityAssignmentPower);
        EXPECT_EQ(empty.trainingIntensity(), 0.7);
        // The calculation returns before it asks for any series, so the stored intensity is not
        // overwritten with 0.
        EXPECT_TRUE(f.series->calls.empty());
    }
}

TEST(KesaTrainingLoad, EffectivePowerOfARange)
{
    struct Case {
        const char* what;
        double averagePower;
        bool withAthlete;
        std::optional<double> thresholdPower;
        int64_t effectivePower;
    };
    // The fourth-power mean of 200 and 300 is about 263.9, which rounds to 264. The average power
    // does not enter that figure; it only has to be above zero. Whatever is missing, the result is
    // 0 and not an empty optional.
    const Case cases[] = {
        {"normalised power, rounded", 220, true, 250, 264},
        {"no average power", 0, true, 250, 0},
        {"no athlete", 220, false, 250, 0},
        {"no threshold power in the log", 220, true, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        LoadFixture f;
        f.entry->setLactateThresholdPower(c.thresholdPower);
        f.athlete.clearCachedSortedWeightHistory();
        f.series->presetSplits[KLPowerChartType] = halfMinuteSplits({200, 300});
        EXPECT_EQ(KesaTrainingLoad::effectivePowerWithTrack(f.activity, *f.activity.track(), c.averagePower, 10, 40,
                                                            c.withAthlete ? &f.athlete : nullptr),
                  c.effectivePower)
            << c.what;
        // A case that ends early may have made no request. Where there was one, it has to carry
        // the caller's range and not the whole track.
        if (!f.series->calls.empty()) {
            EXPECT_EQ(std::tuple(f.series->calls[0].startIndex, f.series->calls[0].endIndex),
                      std::tuple(int64_t(10), int64_t(40)));
        }
    }
}

// Each case holds one log entry and one best segment. A changed threshold is written as a new
// entry at the activity's date, never into the old one, so the history of earlier activities stays
// as it was.
TEST(KesaTrainingLoad, ThresholdUpdates)
{
    struct Case {
        const char* what;
        int32_t assignment;
        const char* key;
        std::optional<double> logged; // in the entry ...
        double loggedDaysBefore;      // ... this many days before the activity
        KesaActivitySegmentPtr best;
        std::optional<double> written; // the value of a new entry at the activity's date
    };
    using S = KesaActivitySegment;
    const auto powerBest = [](double watts) {
        return S::activitySegmentWithOfType(KesaActivitySegmentTypePowerDuration, 1200, watts, 0, 1199);
    };
    const auto flat = [](double metres, double speed) {
        return S::activitySegmentWithOfType(KesaActivitySegmentTypeLongestFlat, metres, speed, 0, 600);
    };
    // Power thresholds are 95 percent of the 20-minute best: 280 gives 266 and 250 gives 237.5.
    // Pace and TRIMP are taken over unchanged. A higher value always replaces the old one in these
    // cases, a lower one only when the old threshold is at least 14 days old. An equal value
    // writes nothing, even after 30 days.
    const Case cases[] = {
        {"a higher power raises the threshold", KesaIntensityAssignmentPower, "lactateThresholdPower", 250, 5,
         powerBest(280), 266},
        {"a lower power replaces a threshold set 14 days before", KesaIntensityAssignmentPower,
         "lactateThresholdPower", 250, 14, powerBest(250), 237.5},
        {"but not one set 13 days before", KesaIntensityAssignmentPower, "lactateThresholdPower", 250, 13,
         powerBest(250), std::nullopt},
        {"an equal value changes nothing", KesaIntensityAssignmentPower, "lactateThresholdPower", 266, 30,
         powerBest(280), std::nullopt},
        {"the first threshold", KesaIntensityAssignmentPower, "lactateThresholdPower", std::nullopt, 5,
         powerBest(200), 190},
        {"only the 20-minute power counts", KesaIntensityAssignmentPower, "lactateThresholdPower", 250, 5,
         S::activitySegmentWithOfType(KesaActivitySegmentTypePowerDuration, 1800, 300, 0, 1799), std::nullopt},
        {"a flat stretch of 2400 m is too short", KesaIntensityAssignmentRunPace, "lactateThresholdPace", 3.5, 5,
         flat(2400, 4.2), std::nullopt},
        {"a flat stretch of 2500 m sets the pace", KesaIntensityAssignmentRunPace, "lactateThresholdPace", 3.5, 5,
         flat(2500, 4.2), 4.2},
        {"the TRIMP hour", KesaIntensityAssignmentTrimp, "lactateThresholdTrimp", 120, 5,
         S::activitySegmentWithOfType(KesaActivitySegmentTypeTotalDuration, 3600, 150, 0, 3599), 150},
        {"swims set no threshold", KesaIntensityAssignmentSwimPace, "lactateThresholdSwimPace", 1.0, 5,
         powerBest(400), std::nullopt},
    };
    for (const Case& c : cases) {
        Activity activity;
        activity.setDate(kLoadDate);
        activity.setBestSegments(std::vector<KesaActivitySegmentPtr>{c.best});
        KesaAthlete athlete;
        auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(
            kLoadDate.dateByAddingTimeInterval(-c.loggedDaysBefore * kLoadDay));
        // For the first threshold this sets no value, so the log holds an entry that lacks the
        // measure, which is not the same as an empty log.
        entry->setValueForKey(QString::fromLatin1(c.key), c.logged);
        athlete.addNewItem(entry);

        KesaTrainingLoad::updateThresholdMeasuresForAthlete(activity, &athlete, nullptr, c.assignment);
        const auto& log = athlete.weightHistory();
        // With nothing to write, the log must still hold just the entry put there above.
        if (!c.written) {
            EXPECT_EQ(log.size(), 1u) << c.what;
            continue;
        }
        // Ends the test on a mismatch, since the checks below rely on the last entry being the new
        // one.
        ASSERT_EQ(log.size(), 2u) << c.what;
        EXPECT_EQ(log.back()->date(), kLoadDate) << c.what;
        EXPECT_NEAR(log.back()->valueForKey(QString::fromLatin1(c.key)).value_or(-1), *c.written, 1e-9) << c.what;
        EXPECT_EQ(entry->valueForKey(QString::fromLatin1(c.key)), c.logged) << c.what;
        // The athlete reads the new value from then on.
        EXPECT_NEAR(athlete.historyItemForDate(kLoadDate)->valueForKey(QString::fromLatin1(c.key)).value_or(-1),
                    *c.written, 1e-9)
            << c.what;
    }
}

} // namespace
