/*
 * Runs the recalculation passes over small documents built in memory: the upgrade from an older
 * version, thresholds taken from power data, regions filled in by activity type, and the weather
 * lookup. KesaDataRecalculation is reached either through an instance bound to one KesaData or
 * through static methods given the activities, and the effects are read back from the activities
 * or the athlete's log. The threshold and weather tests also set process-wide objects, which they
 * reset at their end because these outlive the test's own document.
 */
#include "src/core/store/KesaDataRecalculation.h"

#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/charts/KesaDataCruncherSeriesSource.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/region/ActivityRegion.h"
#include "src/core/weather/BRWeatherForecastManager.h"
#include "platform/keyring/SecretStore.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataServices.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/RecordingTestSupport.h"
#include "src/core/store/StoreTestSupport.h"
#include "src/core/store/KesaDataRecorder.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

using namespace recordingtest;

namespace {

// Returns the id of the first type in collection order that has the assignment, or an empty string
// when none has, which the caller has to check before using it.
QString typeWithAssignment(const KesaData& data, int32_t assignment)
{
    for (const auto& type : data.activityTypes()->items())
        if (type->intensityAssignment() == assignment) return type->uniqueId();
    return QString();
}

} // namespace

TEST(KesaDataRecalculation, AnUpgradePostsOneStepPerActivityWithUndoSwitchedOff)
{
    KesaData data;
    data.appendActivities({storetest::makeActivity(5), storetest::makeActivity(0), storetest::makeActivity(3)});
    // Both versions run against the same document, so the second round covers activities that are
    // already computed and must still post all three steps.
    for (const int64_t version : {3, 4}) {
        SCOPED_TRACE(version);
        std::vector<std::pair<int64_t, int64_t>> steps;
        bool undoDisabledThroughout = true;
        // The lambda holds references to locals of this round, so the observer has to be removed
        // before the round ends. No event loop runs before the expectations, which means the steps
        // must arrive while the upgrade call is still running.
        const auto token = platform::NotificationCenter::defaultCenter().addObserver(
            kKesaDataUpgradeStepNotificationName, &data, [&](const platform::Notification& n) {
                steps.emplace_back(n.userInfo.value(kKesaDataUpgradeProgressStepKey).toInt(),
                                   n.userInfo.value(kKesaDataUpgradeProgressTotalStepsKey).toInt());
                // One step seen with undo enabled turns the flag false for the rest of the round.
                undoDisabledThroughout = undoDisabledThroughout && data.recorder().undoDisabled();
            });
        KesaDataRecalculation(data).upgradeDataFromPreviousVersion(
            version, KesaDataRecalculation::UpgradeRecalculateActivities | KesaDataRecalculation::UpgradeTrainingThresholds);
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        // Steps count from zero while the total is the number of activities, so the last of three
        // is {2, 3} and {3, 3} is not posted.
        EXPECT_EQ(steps, (std::vector<std::pair<int64_t, int64_t>>{{0, 3}, {1, 3}, {2, 3}}));
        EXPECT_TRUE(undoDisabledThroughout);
        EXPECT_FALSE(data.recorder().undoDisabled());
        EXPECT_TRUE(data.activities()[0]->hasTrackFlag(TrackFlagComputed));
    }
}

TEST(KesaDataRecalculation, RecalculationRaisesTheThresholdOfTheActivityTypeFromItsBestEfforts)
{
    // Best efforts read the cruncher's series, as in the program.
    KesaActivitySeriesSource::setShared(std::make_shared<KesaDataCruncherSeriesSource>());
    KesaData data;
    const QString cycling = typeWithAssignment(data, KesaIntensityAssignmentPower);
    ASSERT_FALSE(cycling.isEmpty());
    // 25 minutes at 200 W: the best 20 minutes give a threshold of 95 %.
    TrackPointVector steady = recordedTrack({.coordinates = true, .power = true}, 1500, 700000000.0);
    // With each point at 200 W, whichever 20 minutes are picked average 200 W, so the expected
    // threshold is 0.95 × 200 = 190 W.
    for (TrackPoint& point : steady) point.setPower(200);
    ActivityPtr ride = Activity::activityWithTrack(steady);
    ride->setDate(platform::Date(700000000.0));
    ride->setActivityTypeId(cycling);
    // This track carries power as well, so the missing type alone accounts for the empty log.
    ActivityPtr untyped = Activity::activityWithTrack(recordedTrack({.power = true}, 1500, 700000000.0));
    untyped->setDate(platform::Date(700000000.0));
    data.appendActivities({untyped});
    KesaDataRecalculation(data).calculatePropertiesForAllActivitiesUpdatingTrainingThresholds(true);
    EXPECT_TRUE(data.athlete()->weightHistory().empty()); // no type, no assignment, no threshold

    data.appendActivities({ride});
    // The last argument decides whether thresholds are updated: the same ride leaves the log empty
    // with false and adds one entry with true.
    KesaDataRecalculation::calculatePropertiesForActivities({ride}, data.documentServices(), false);
    EXPECT_TRUE(data.athlete()->weightHistory().empty());
    KesaDataRecalculation::calculatePropertiesForActivities({ride}, data.documentServices(), true);
    const auto& log = data.athlete()->weightHistory();
    ASSERT_EQ(log.size(), 1u);
    // The entry carries the date of the ride, not the day of the recalculation.
    EXPECT_EQ(log.front()->date(), ride->date());
    // A missing value becomes 0 and fails the comparison instead of throwing.
    EXPECT_NEAR(log.front()->valueForKey(u"lactateThresholdPower").value_or(0), 190, 1);
    KesaActivitySeriesSource::setShared(nullptr);
}

TEST(KesaDataRecalculation, ActivitiesWithoutCoordinatesTakeTheRegionOfTheirTypesNewestActivity)
{
    KesaData data;
    const auto regioned = [](double date, const char* city) {
        ActivityPtr activity = storetest::makeActivity(0, date);
        activity->setActivityTypeId(QStringLiteral("Running"));
        activity->setRegionInfoCountryCode(QStringLiteral("CHE"));
        activity->setRegionInfoDivision(QStringLiteral("Zurich"));
        activity->setRegionInfoCity(QString::fromLatin1(city));
        return activity;
    };
    ActivityPtr older = regioned(700000000.0, "Winterthur");
    ActivityPtr newer = regioned(700100000.0, "Zurich");
    // The older activity is passed last, so the expected Zurich cannot come from letting the last
    // one passed win.
    data.appendActivities({newer, older});
    const auto index = KesaDataRecalculation(data).regionActivityTypeIndex();
    // Both activities share one type id, which gives a single entry.
    ASSERT_EQ(index.size(), 1);
    EXPECT_EQ(index.value(QStringLiteral("Running")).value(QString::fromLatin1(ActivityRegion::kRegionInfoCityKey)),
              platform::Value(QStringLiteral("Zurich")));

    ActivityPtr treadmill = storetest::makeActivity(0);
    treadmill->setActivityTypeId(QStringLiteral("Running"));
    ActivityPtr other = storetest::makeActivity(0);
    other->setActivityTypeId(QStringLiteral("Rowing"));
    // Rowing has no entry in the index, so that activity stays without a region, while the
    // treadmill run takes the one stored for Running.
    KesaDataRecalculation::updateRegionInformation({treadmill, other}, false, &index);
    EXPECT_EQ(treadmill->regionInfoCity(), QStringLiteral("Zurich"));
    EXPECT_FALSE(ActivityRegion::hasRegionInformation(*other));
}

TEST(KesaDataRecalculation, WeatherIsLookedUpForActivitiesWithoutACondition)
{
    platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
    testsupport::LocalHttpServer server;
    // The reply holds no condition text, so "overcast" has to be derived from its figures, here a
    // cloud cover of 0.95.
    server.body = R"({"currently":{"time":1,"cloudCover":0.95,"temperature":3}})";
    BRWeatherForecastManager::setAllowsPlainHTTPToLoopbackForTesting(true);
    BRWeatherForecastManager& client = BRWeatherForecastManager::sharedManager();
    client.setBaseURL(server.url(QStringLiteral("/forecast/")));
    client.setAPIKey(QStringLiteral("0123456789abcdef0123456789abcdef"));

    // A null condition leaves the activity without one, which is what makes it a candidate for the
    // lookup.
    const auto placed = [](const char* condition) {
        ActivityPtr activity = storetest::makeActivity(0);
        activity->setStartLocation(GeoCoordinate::geoCoordinateWithLatitude(46.95, 7.45, 540));
        activity->setEndLocation(GeoCoordinate::geoCoordinateWithLatitude(46.95, 7.45, 540));
        if (condition) activity->weatherData()->setCondition(QString::fromLatin1(condition));
        return activity;
    };
    KesaData data;
    const ActivityPtr sunny = placed("clear"), unknown1 = placed(nullptr), unknown2 = placed(nullptr);
    // The call returns before the replies are in, so the event loop has to run until both
    // activities have a condition.
    KesaDataRecalculation::gatherWeatherInformation({sunny, unknown1, unknown2});
    ASSERT_TRUE(testsupport::runUntil([&] { return unknown1->weatherData()->hasCondition() && unknown2->weatherData()->hasCondition(); }));
    // Three activities give two requests: the one with a condition is skipped, and the other two
    // are asked for separately although they share a place.
    EXPECT_EQ(server.requests.size(), 2);
    EXPECT_EQ(unknown2->weatherData()->condition(), QStringLiteral("overcast"));
    EXPECT_EQ(sunny->weatherData()->condition(), QStringLiteral("clear"));

    client.setAPIKey(QString());
    client.setBaseURL(QUrl());
}
