/*
 * Tests the estimate of cycling power from speed, gradient and mass, from the bare formula up to
 * the values stored in an activity's track. The fixture presets the speed and gradient series by
 * track index, so the expected watts of a point follow from its own entries. Running the estimate
 * or the reset then changes the points' power, the summary values and the undo stack, which the
 * later tests inspect together. The undo tests wrap their edits in explicit groups, since
 * automatic grouping is off.
 */
#include "src/core/calculations/KesaEstimatedPower.h"

#include "support/FakeDocument.h"
#include "src/core/calculations/ActivitySeriesFakes.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/calculations/KesaBestEfforts.h"
#include "src/core/calculations/KesaTrainingLoad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using testsupport::FakeDocument;

namespace {

TEST(KesaEstimatedPower, PowerModel)
{
    struct Case {
        const char* what;
        double kmh, gradient, mass, watts;
    };
    // Air drag grows with the cube of the speed in m/s and the rest linearly: 18 km/h is 5 m/s,
    // hence the 125 and the 5, and 0.0553 is the gradient 0.05 plus the rolling share 0.0053.
    // Downhill the sum would be 185 - 350.8 W, which is cut to 0.
    const Case cases[] = {
        {"36 km/h on the flat with 80 kg", 36, 0, 80, 0.185 * 1000 + 0.0053 * 80 * 9.81 * 10},
        {"uphill", 18, 0.05, 80, 0.185 * 125 + 0.0553 * 80 * 9.81 * 5},
        {"downhill is never negative", 36, -0.05, 80, 0},
        {"standing still", 0, 0.1, 80, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(KesaEstimatedPower::powerWithSpeed(c.kmh / 3.6, c.gradient, c.mass), c.watts, 1e-9) << c.what;
    EXPECT_EQ(std::llround(KesaEstimatedPower::powerWithSpeed(10, 0, 80)), 227);
}

// Each pair is a start index in the track and a value; the point ends one index later. Leaving out
// an index makes a gap, after which a point's position in the series no longer equals its track
// index.
std::vector<BRChartPoint> startingAt(const std::vector<std::pair<int64_t, double>>& points)
{
    std::vector<BRChartPoint> out;
    for (const auto& [start, value] : points)
        out.push_back(BRChartPoint::chartDataPointWithValue(value, QString(), 1, start, start + 1));
    return out;
}

TEST(KesaEstimatedPower, ChartPointByTrackIndex)
{
    const auto points = startingAt({{0, 0}, {2, 0}, {3, 0}, {3, 0}, {7, 0}});
    struct Case {
        int64_t trackIndex, from, position;
    };
    // The search relies on ascending start indexes and gives up at the first larger one. With two
    // points starting at 3, the place to search from decides which is found: from 1 it is position
    // 2, from 3 it is position 3.
    const Case cases[] = {
        {0, 0, 0}, {2, 0, 1}, {3, 1, 2}, {3, 3, 3}, {7, 2, 4},
        {1, 0, KesaEstimatedPower::kNotFound}, // stops at the point starting at 2
        {2, 2, KesaEstimatedPower::kNotFound}, // searching starts after it
        {9, 0, KesaEstimatedPower::kNotFound}, // the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(KesaEstimatedPower::chartPointWithTrackIndex(c.trackIndex, c.from, points), c.position)
            << c.trackIndex << " from " << c.from;
}

// A document with an athlete of 70 kg, 10 kg of equipment and the power assignment.
class PowerDocument : public FakeDocument {
public:
    KesaAthlete athleteObject;
    QStringList weighedIds;
    KesaAthlete* athlete() const override { return const_cast<KesaAthlete*>(&athleteObject); }
    double weightForEquipmentWithIds(const QStringList& ids) const override
    {
        // The override is const, so the cast is needed to record which equipment was asked for.
        const_cast<PowerDocument*>(this)->weighedIds = ids;
        return 10;
    }
    int32_t intensityAssignmentForActivity(const Activity&) const override { return KesaIntensityAssignmentPower; }
};

class KesaEstimatedPowerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With automatic grouping off, the groups opened and closed by step() are the units that
        // one undo reverts.
        undo.setGroupsByEvent(false);
        // The weight entry is dated before the activity, so its 70 kg apply on the activity's
        // date; with the 10 kg of equipment the mass is 80 kg.
        auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(700000000));
        entry->setWeight(70);
        entry->setLactateThresholdPower(200);
        document.athleteObject.addNewItem(entry);
        // Six points a second apart; point 3 has no speed point, point 2 a gradient gap.
        activity = Activity::activityWithTrack(fakeSeriesTrack(std::vector<double>(5, 10.0)));
        activity->setDate(platform::Date(710000000));
        activity->setEquipmentIds(QStringList{QStringLiteral("bike")});
        activity->updateTrackFlags();
        activity->setKesaData(&document);
        activity->setUndoManager(&undo);
        // The 90 km/h at point 4 lies above the speed limit of the estimate, and the gradient of
        // -0.1 at point 5 is steep enough to bring the power down to 0.
        series->presetSequences[KLSpeedChartType] = startingAt({{0, 36}, {1, 36}, {2, 36}, {4, 90}, {5, 36}});
        series->presetSequences[KLGradientChartType] =
            startingAt({{0, 0}, {1, 0.05}, {2, NAN}, {3, 0}, {4, 0}, {5, -0.1}});
    }
    std::vector<std::optional<int64_t>> powers() const
    {
        std::vector<std::optional<int64_t>> out;
        for (const TrackPoint& p : *activity->track()) out.push_back(p.power());
        return out;
    }
    template <class F> void step(F edit)
    {
        undo.beginUndoGrouping();
        edit();
        undo.endUndoGrouping();
    }

    // Members are destroyed in reverse order, so the activity lets go of its track before the
    // document and undo manager it points to are gone.
    ScopedSeriesSource series;
    PowerDocument document;
    platform::UndoManager undo;
    ActivityPtr activity;
};

TEST_F(KesaEstimatedPowerTest, EstimateIsOneUndoableChange)
{
    step([&] { KesaEstimatedPower::calculatePower(*activity); });

    const auto watts = [](double kmh, double gradient) {
        return std::optional<int64_t>(std::llround(KesaEstimatedPower::powerWithSpeed(kmh / 3.6, gradient, 80)));
    };
    // Point 2 has no usable gradient and counts as flat, point 3 has no speed and gets 0 rather
    // than no value, and point 4 is calculated with 75 km/h instead of 90, which gives 1759 W.
    // Point 1 shows the climb: 185 + 434 = 619 W.
    EXPECT_EQ(powers(), (std::vector<std::optional<int64_t>>{watts(36, 0), watts(36, 0.05), watts(36, 0), 0,
                                                              watts(75, 0), 0}));
    EXPECT_EQ(document.weighedIds, QStringList{QStringLiteral("bike")});
    // Speed and gradient per step on the distance basis, without athlete; then the effort's series.
    ASSERT_GE(series->calls.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto& call = series->calls[i];
        EXPECT_EQ(std::tuple(call.splits, call.basis, call.athlete, call.useSpeedData),
                  std::tuple(false, 0, nullptr, false));
    }
    // The power summary and the effort follow.
    EXPECT_EQ(activity->maxPower(), watts(75, 0));
    EXPECT_TRUE(activity->averagePower().has_value());
    EXPECT_TRUE(activity->trainingIntensity().has_value());

    EXPECT_EQ(undo.undoActionName(), platform::localized(QStringLiteral("UNDO:Power Calculation")));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Power Calculation"));
    undo.undo();
    EXPECT_EQ(powers(), std::vector<std::optional<int64_t>>(6, std::nullopt));
    // A single undo has emptied the stack, so the six point values and the summary were not
    // registered as separate steps.
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(powers()[4], watts(75, 0));
}

TEST_F(KesaEstimatedPowerTest, ResetClearsEveryValueAsOneChange)
{
    step([&] { KesaEstimatedPower::calculatePower(*activity); });
    step([&] { KesaEstimatedPower::resetPower(*activity); });
    EXPECT_EQ(powers(), std::vector<std::optional<int64_t>>(6, std::nullopt));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Power Calculation"));
    // Accepts a missing average as well as 0, since either means that no power is left.
    EXPECT_FALSE(activity->averagePower().value_or(0) > 0);
    // Reverts the reset alone; the estimate from the step before it is back in the track.
    undo.undo();
    EXPECT_EQ(powers()[0], std::llround(KesaEstimatedPower::powerWithSpeed(10, 0, 80)));
}

TEST_F(KesaEstimatedPowerTest, ResetWithoutPowerDoesNothing)
{
    // The average is set by hand while no point has power. A reset that recalculated the summary
    // anyway would lose the 123, and one that touched the track would raise its change counter.
    activity->setAveragePower(123);
    step([&] { KesaEstimatedPower::resetPower(*activity); });
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(activity->averagePower(), 123);
    EXPECT_EQ(activity->trackChangeCounter(), 0);
}

} // namespace

namespace {

TEST_F(KesaEstimatedPowerTest, SpeedSensorDataWhenTheTrackHasNoPositions)
{
    TrackPointVector track = fakeSeriesTrack(std::vector<double>(5, 10.0));
    // With the positions ignored there is no distance to derive a speed from, so the series must
    // be requested from the speed sensor data. The flags are updated afterwards because they have
    // to reflect the changed points.
    for (TrackPoint& point : track) point.setCoordinateIgnored(true);
    activity = Activity::activityWithTrack(track);
    activity->updateTrackFlags();
    // The 80 kg passed here equal the total mass of the other tests, so point 0 again gets 227 W
    // at 36 km/h on the flat.
    KesaEstimatedPower::calculatePowerWithAthlete(*activity, nullptr, 80);
    ASSERT_FALSE(series->calls.empty());
    EXPECT_TRUE(series->calls[0].useSpeedData);
    // Without athlete the mass is the equipment's alone.
    EXPECT_EQ((*activity->track())[0].power(), std::llround(KesaEstimatedPower::powerWithSpeed(10, 0, 80)));
}

} // namespace
