// The activity calculations that read chart series (best efforts, training load, estimated power)
// over the data cruncher's own series: the units and ranges of those series are the ones the
// calculations expect. The cruncher sits in the room above the calculations, so these checks
// live here.
#include "src/core/calculations/ActivitySeriesFakes.h"
#include "support/FakeDocument.h"
#include "support/TrackSamples.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/calculations/KesaBestEfforts.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/calculations/KesaEstimatedPower.h"
#include "src/core/calculations/KesaTrainingLoad.h"
#include "src/core/charts/KesaDataCruncherSeriesSource.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivityTrackEditor.h"
#include "src/core/model/KesaAthlete.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using testsupport::FakeDocument;

namespace {

constexpr double kLoadDay = 86400;
const platform::Date kLoadDate(800000000);

// Installs the data cruncher's series for the duration of a test.
struct WithTheCruncher {
    WithTheCruncher() { KesaActivitySeriesSource::setShared(std::make_shared<KesaDataCruncherSeriesSource>()); }
    ~WithTheCruncher() { KesaActivitySeriesSource::setShared(nullptr); }
};

// The track editor of the program: the activity calculations recalculate after its edits.
KesaActivityTrackEditor editorOf(Activity& activity)
{
    return KesaActivityTrackEditor(activity, &KesaDataCalculations::shared());
}

// A document with an athlete of 70 kg, 10 kg of equipment and the power assignment.
class PowerDocument : public FakeDocument {
public:
    KesaAthlete athleteObject;
    QStringList weighedIds;
    KesaAthlete* athlete() const override { return const_cast<KesaAthlete*>(&athleteObject); }
    double weightForEquipmentWithIds(const QStringList& ids) const override
    {
        const_cast<PowerDocument*>(this)->weighedIds = ids;
        return 10;
    }
    int32_t intensityAssignmentForActivity(const Activity&) const override { return KesaIntensityAssignmentPower; }
};

} // namespace

namespace {

// The searches over the data cruncher's own series: its units are the ones the searches expect.
TEST(KesaBestEfforts, WithTheDataCruncher)
{
    const WithTheCruncher cruncher;
    // 25 minutes at 4 m/s with power and heart rate, one sample a second.
    Activity activity(fakeSeriesTrack(std::vector<double>(1500, 4.0), 1, 250, 140));
    activity.setTrackFlags(TrackFlagComputed | TrackFlagPowerAndTiming | TrackFlagHeartrate);
    KesaBestEfforts::calculateSegmentsWithAthlete(activity, nullptr);

    struct Case {
        int32_t type;
        double units, value;
    };
    const Case cases[] = {
        {KesaActivitySegmentTypeMetricDistance, 1000, 4.0},
        {KesaActivitySegmentTypeMetricDistance, 5000, 4.0},
        {KesaActivitySegmentTypeMileDistance, 1609.344, 4.0},
        {KesaActivitySegmentTypeDuration, 300, 4.0},
        {KesaActivitySegmentTypePowerMetricDistance, 5000, 250},
        {KesaActivitySegmentTypePowerDuration, 1200, 250},
    };
    for (const Case& c : cases) {
        const auto segment = activity.segmentOfType(c.type, c.units);
        ASSERT_TRUE(segment) << c.type << " " << c.units;
        EXPECT_NEAR(segment->value(), c.value, c.value * 0.01) << c.type << " " << c.units;
        EXPECT_LE(segment->trackEndIndex(), 1500);
    }
    EXPECT_FALSE(activity.segmentOfType(KesaActivitySegmentTypeMetricDistance, 10000));
}

} // namespace

namespace {

// The data cruncher's series in the units the intensities expect: km/h scaled to m/s, watts.
TEST(KesaTrainingLoad, WithTheDataCruncher)
{
    const WithTheCruncher cruncher;
    struct Case {
        int32_t assignment;
        double intensity, effectivePower;
    };
    const Case cases[] = {
        {KesaIntensityAssignmentRunPace, 1.0, -1},
        {KesaIntensityAssignmentPower, 0.8, 200},
    };
    for (const Case& c : cases) {
        // 20 minutes on the flat at 4 m/s, 200 W and 150 bpm; thresholds 4 m/s and 250 W.
        Activity activity(fakeSeriesTrack(std::vector<double>(1200, 4.0), 1, 200, 150));
        activity.setDate(kLoadDate.dateByAddingTimeInterval(-1200));
        activity.setDuration(1200);
        KesaAthlete athlete;
        auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(kLoadDate.dateByAddingTimeInterval(-5 * kLoadDay));
        entry->setLactateThresholdPace(4.0);
        entry->setLactateThresholdPower(250);
        entry->setMaximumHeartrate(190);
        entry->setRestingHeartrate(50);
        athlete.addNewItem(entry);
        KesaTrainingLoad::calculateEffortWithAthlete(activity, &athlete, nullptr, c.assignment);
        EXPECT_NEAR(activity.trainingIntensity().value_or(-1), c.intensity, 0.01) << c.assignment;
        EXPECT_EQ(activity.effectivePower().value_or(-1), c.effectivePower) << c.assignment;
        EXPECT_GT(activity.trimp().value_or(0), 0) << c.assignment;
    }
}

} // namespace

namespace {

// TRIMP of ten minutes at 150 bpm with a heart-rate reserve of 50 to 190, from the data cruncher's
// per-sample values: 0.64 x e^(k x) a minute, x the fraction of the reserve, k 1.92 for gender 0
// and 1.67 for any other; nothing without the athlete's heart-rate values.
TEST(KesaTrainingLoad, TrimpByGender)
{
    const WithTheCruncher cruncher;
    const double x = (150.0 - 50) / (190 - 50);
    struct Case {
        const char* what;
        bool withAthlete, withHeartrates;
        int32_t gender;
        double trimp;
    };
    const Case cases[] = {
        {"gender 0", true, true, 0, 0.64 * x * std::exp(1.92 * x) * 10},
        {"gender 1", true, true, 1, 0.64 * x * std::exp(1.67 * x) * 10},
        {"no maximum and resting heart rate", true, false, 0, 0},
        {"no athlete", false, true, 0, 0},
    };
    for (const Case& c : cases) {
        Activity activity(fakeSeriesTrack(std::vector<double>(600, 3.0), 1, std::nullopt, 150));
        activity.setDate(kLoadDate);
        KesaAthlete athlete;
        athlete.setGender(c.gender);
        auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(kLoadDate.dateByAddingTimeInterval(-kLoadDay));
        entry->setWeight(70);
        if (c.withHeartrates) {
            entry->setMaximumHeartrate(190);
            entry->setRestingHeartrate(50);
        }
        athlete.addNewItem(entry);
        EXPECT_NEAR(KesaTrainingLoad::calculateTrimpWithAthlete(activity, c.withAthlete ? &athlete : nullptr, nullptr,
                                                                0, 600),
                    c.trimp, 0.01 * c.trimp + 1e-9)
            << c.what;
    }
}

} // namespace

namespace {

// Switching estimated power on a ride without a power meter, through the activity and the real
// series: the points get power and the power best efforts appear; switching it off takes both away.
TEST(KesaEstimatedPowerSwitch, OnAndOffThroughTheActivity)
{
    const WithTheCruncher cruncher;
    PowerDocument document;
    auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(700000000));
    entry->setWeight(70);
    document.athleteObject.addNewItem(entry);
    platform::UndoManager undo;
    undo.setGroupsByEvent(false);

    // 25 minutes at 8 m/s, one sample a second.
    auto activity = Activity::activityWithTrack(fakeSeriesTrack(std::vector<double>(1500, 8.0)));
    activity->setDate(platform::Date(710000000));
    activity->setEquipmentIds(QStringList{QStringLiteral("bike")});
    activity->updateTrackFlags();
    activity->setKesaData(&document);
    activity->setUndoManager(&undo);
    KesaBestEfforts::calculateSegmentsWithAthlete(*activity, &document.athleteObject);
    ASSERT_FALSE(activity->segmentOfType(KesaActivitySegmentTypePowerDuration, 0));
    const size_t withoutPower = activity->bestSegments()->size();

    undo.beginUndoGrouping();
    editorOf(*activity).updateWithEstimatedTrackPower(true);
    undo.endUndoGrouping();
    EXPECT_TRUE(activity->powerInformationIsEstimated());
    EXPECT_TRUE(activity->hasTrackFlag(TrackFlagPower));
    const int64_t expected = std::llround(KesaEstimatedPower::powerWithSpeed(8, 0, 80));
    EXPECT_NEAR(double((*activity->track())[700].power().value_or(0)), double(expected), 1);
    const auto best20 = activity->segmentOfType(KesaActivitySegmentTypePowerDuration, 1200);
    ASSERT_TRUE(best20);
    EXPECT_NEAR(best20->value(), double(expected), 1);
    EXPECT_NEAR(double(activity->averagePower().value_or(0)), double(expected), 2);
    // The estimate is one undo step under its own name.
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Power Calculation"));
    undo.undo();
    EXPECT_FALSE((*activity->track())[700].power().has_value());
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_NEAR(double((*activity->track())[700].power().value_or(0)), double(expected), 1);

    undo.beginUndoGrouping();
    editorOf(*activity).updateWithEstimatedTrackPower(false);
    undo.endUndoGrouping();
    EXPECT_FALSE(activity->powerInformationIsEstimated());
    EXPECT_FALSE((*activity->track())[700].power().has_value());
    EXPECT_FALSE(activity->segmentOfType(KesaActivitySegmentTypePowerDuration, 0));
    EXPECT_EQ(activity->bestSegments()->size(), withoutPower);
}

} // namespace

namespace {

using testsupport::Sample;

TEST(KesaRecalculation, EstimatedPowerThroughTheActivity)
{
    // A ride at 8 m/s without a power meter: switching the estimate on writes power to the points
    // and the power summary; switching it off clears both again.
    std::vector<Sample> samples;
    for (int i = 0; i < 40; ++i) samples.push_back({.t = double(i), .east = 8.0 * i, .altitude = 500, .speed = 8.0});
    const WithTheCruncher cruncher;
    ActivityPtr ride = testsupport::activityOfSamples(samples);
    editorOf(*ride).updateWithEstimatedTrackPower(true);
    EXPECT_TRUE(ride->powerInformationIsEstimated());
    EXPECT_TRUE(ride->trackPoints()[5].power());
    EXPECT_GT(ride->averagePower().value_or(0), 80);
    editorOf(*ride).updateWithEstimatedTrackPower(false);
    EXPECT_FALSE(ride->powerInformationIsEstimated());
    EXPECT_FALSE(ride->trackPoints()[5].power());
}

} // namespace
