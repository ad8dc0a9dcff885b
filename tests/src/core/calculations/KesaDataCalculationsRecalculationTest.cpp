/*
 * Runs the complete recalculation on small synthetic tracks and compares the summary values it
 * leaves on the activity. Samples become an activity, typed or device values are set on it, and
 * calculatePropertiesForAthlete has to settle which source wins: the track, the values already
 * there, the device laps or an estimate. Altitude smoothing and split cleanup are also checked on
 * their own. The calculations object is shared, so what differs between cases is in the activity.
 */
#include "support/FakeDocument.h"
#include "support/TrackSamples.h"
#include "src/core/calculations/CalculationsTestSupport.h"
#include "src/core/settings/KesaCharting.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/calculations/KesaRRData.h"

#include "platform/foundation/values/Compression.h"
#include "src/core/settings/AppPreferences.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::FakeDocument;

using testsupport::Sample;
using platform::Value;
using platform::ValueDictionary;

namespace {

// A steady 3 m/s run with altitudes cycling through 400, 401 and 402 m. n samples span n - 1
// intervals, so 40 of them cover 1170 m in 390 s.
std::vector<Sample> runSamples(int count)
{
    std::vector<Sample> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back({.t = 10.0 * i, .east = 30.0 * i, .altitude = 400.0 + (i % 3), .heartrate = 150});
    return samples;
}

TEST(KesaRecalculation, TrackLessActivities)
{
    // No points, or points that all share one position: the typed values fill the gaps.
    std::vector<Sample> onePlace = runSamples(3);
    // Time still advances by 10 s per sample; only the movement is gone.
    for (Sample& s : onePlace) s.east = 0;
    const std::vector<std::vector<Sample>> tracks = {{}, {runSamples(1)}, onePlace};
    for (const auto& samples : tracks) {
        ActivityPtr activity = testsupport::activityOfSamples(samples);
        activity->setDuration(1000.0);
        activity->setDistance(3000.0);
        activity->setAverageHeartrate(140);
        activity->setMaxHeartrate(170);
        activity->setAverageCadence(80);
        KesaDataCalculations::shared().calculatePropertiesForAthlete(*activity, nullptr, nullptr, true);
        EXPECT_EQ(activity->rawDuration(), 1000.0) << samples.size();
        EXPECT_EQ(activity->rawDistance(), 3000.0);
        // 3000 m in 1000 s. With no speeds from a track, the lowest and the highest fall back to
        // this average.
        EXPECT_EQ(activity->averageSpeed(), 3.0);
        EXPECT_EQ(activity->minSpeed(), 3.0);
        EXPECT_EQ(activity->maxSpeed(), 3.0);
        // The typed average stands in for the minimum, even where the samples carry 150 bpm. Power
        // stays absent because no average was typed for it.
        EXPECT_EQ(activity->minHeartrate(), 140);
        EXPECT_EQ(activity->maxHeartrate(), 170);
        EXPECT_EQ(activity->minCadence(), 80);
        EXPECT_FALSE(activity->minPower());
    }
    // With neither a track nor a typed duration the average speed has to stay absent, as there is
    // no time to divide by.
    Activity noDuration;
    KesaDataCalculations::shared().calculatePropertiesForAthlete(noDuration, nullptr, nullptr, false);
    EXPECT_FALSE(noDuration.averageSpeed());
}

TEST(KesaRecalculation, AltitudesWhenSmoothingCannotRun)
{
    // Barometric altitude without positions is smoothed over 19 samples when there are more than
    // 10; with fewer samples (or fewer than 3 positions for the position-based smoothing) the
    // recorded altitudes are the working ones, never all 0.
    struct Case {
        int count;
        bool positions;
    };
    for (const Case c : {Case{6, false}, Case{12, false}, Case{2, true}}) {
        std::vector<Sample> samples;
        for (int i = 0; i < c.count; ++i) {
            Sample s{.t = double(i), .altitude = 300.0 + 2 * i, .distance = 5.0 * i};
            if (c.positions) s.east = 5.0 * i;
            samples.push_back(s);
        }
        ActivityPtr activity = testsupport::activityOfSamples(samples);
        // Spoils only the working altitudes, so a recalculation that left them alone would show up
        // as -7.
        for (TrackPoint& p : *activity->mutableTrack()) p.setAltitude(-7);
        KesaDataCalculations::shared().calculatePropertiesForAthlete(*activity, nullptr, nullptr, false);
        const TrackPointVector& track = activity->trackPoints();
        if (c.count > 10) {
            // First value: (9 × 300 + 300 + 302 + ... + 318) / 19.
            EXPECT_NEAR(track[0].altitude(), (9 * 300.0 + 10 * 309.0) / 19.0, 1e-9);
            // The smoothed profile still climbs from point to point, so its ascent is simply last
            // minus first.
            EXPECT_NEAR(activity->ascent().value_or(0), track.back().altitude() - track.front().altitude(), 1e-9);
        } else {
            for (const TrackPoint& p : track) EXPECT_EQ(p.altitude(), p.altitudeRaw()) << c.count;
            EXPECT_EQ(activity->ascent(), 2.0 * (c.count - 1));
        }
    }

    std::vector<double> values = {1, 2, 3, 4};
    // Each mean covers three values, with the end values repeated beyond the range: (1 + 1 + 2) /
    // 3 at the front and (3 + 4 + 4) / 3 at the back.
    EXPECT_EQ(KesaDataCalculations::simpleSmoothenedCopyOfValues(values, 2), (std::vector<double>{4.0 / 3, 2, 3, 11.0 / 3}));
    EXPECT_EQ(values.size(), 6u); // padded in place
}

TEST(KesaRecalculation, SplitCleanup)
{
    struct Case {
        const char* what;
        std::vector<bool> splits, after;
    };
    // A split at index 8 of 10 points would open a lap of one interval. In the last row index 6 of
    // 8 does the same, yet nothing is removed when the splits alternate like this.
    const Case cases[] = {
        {"runs keep their first split", {0, 1, 1, 1, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"no split in the last interval", {0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"none on the last point", {0, 0, 1, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"every other point split: all kept", {1, 0, 1, 0, 1, 0, 1, 0}, {1, 0, 1, 0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<Sample> samples = runSamples(int(c.splits.size()));
        for (size_t i = 0; i < samples.size(); ++i) samples[i].split = c.splits[i];
        ActivityPtr activity = testsupport::activityOfSamples(samples);
        KesaDataCalculations::shared().cleanupSplits(*activity);
        std::vector<bool> after;
        for (const TrackPoint& p : activity->trackPoints()) after.push_back(p.isSplitPoint());
        EXPECT_EQ(after, c.after) << c.what;
    }
}

TEST(KesaRecalculation, FullRoad)
{
    // Declared before the activity that is given its address, so it is destroyed after it.
    FakeDocument document;
    auto athlete = calctest::makeAthlete(0, 40, 75, std::nullopt);
    std::vector<Sample> samples = runSamples(40);
    // One split cuts the track into the two laps expected below.
    samples[20].split = true;
    ActivityPtr activity = testsupport::activityOfSamples(samples);
    activity->setKesaData(&document);
    QByteArray rr;
    for (int v : {800, 600, 1200}) KesaAppendRRValue(v, rr);
    activity->setCompressedRRData(*platform::gzipDeflate(rr));

    KesaDataCalculations::shared().calculatePropertiesForAthlete(*activity, athlete.get(), nullptr, true);
    EXPECT_NEAR(*activity->distance(), 1170.0, 0.01);
    EXPECT_EQ(activity->duration(), 390.0);
    EXPECT_EQ(activity->averageHeartrate(), 150);
    EXPECT_EQ(activity->calories(), 97); // 6.5 minutes at 150 bpm
    EXPECT_EQ(activity->laps()->size(), 2u);
    EXPECT_NEAR(*activity->heartrateVariability(), 12.5, 1e-9);
    EXPECT_EQ(activity->activityTypeId(), QStringLiteral("Running"));
    // Smoothed working altitudes; the recorded ones stay.
    EXPECT_NE(activity->trackPoints()[1].altitude(), 401.0);
    EXPECT_EQ(activity->trackPoints()[1].altitudeRaw(), 401.0);

    // Device calories win over the estimate; without them the estimate is taken.
    activity->setOriginalLapData(platform::ValueArray{Value(ValueDictionary{{QStringLiteral("calories"), Value(int64_t(520))}})});
    activity->setUsesOriginalLapData(true);
    KesaDataCalculations::shared().calculatePropertiesForAthlete(*activity, athlete.get(), nullptr, false);
    EXPECT_EQ(activity->calories(), 520);
    // A second run must give the same total and not add the device calories again.
    KesaDataCalculations::shared().calculatePropertiesForAthlete(*activity, athlete.get(), nullptr, false);
    EXPECT_EQ(activity->calories(), 520);
    // This device lap names no calories, and its 390 s match the track, so the estimate is again
    // for 6.5 minutes. Calories go back to 0 first, or the run would start with the 520 of the
    // previous one.
    activity->setOriginalLapData(platform::ValueArray{Value(ValueDictionary{{QStringLiteral("totalTime"), Value(390.0)}})});
    activity->setCalories(0);
    KesaDataCalculations::shared().calculatePropertiesForAthlete(*activity, athlete.get(), nullptr, false);
    EXPECT_EQ(activity->calories(), 97);
}

} // namespace
