// The services' download controllers through the sync manager, against fixture servers on
// 127.0.0.1, with the real readers of the importer.
#include "BRFramework/web/BRGarminConnectAccessController.h"
#include "BRFramework/web/BRStravaAccessController.h"
#include "BRFramework/web/GarminConnectTestSupport.h"
#include "src/core/import/readers/KesaImportReaders.h"
#include "BRFramework/BRDateArithmetic.h"
#include "src/core/model/Activity.h"
#include "src/core/sync/SyncTestSupport.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

using namespace synctest;
using testsupport::LocalHttpServer;

namespace {

// Uses the built-in readers, with region, location and weather look-ups turned off, so an import
// has just the downloaded data to work from. It has the signature of SyncRig's makeImport argument
// and builds a fresh controller per call.
std::unique_ptr<KesaImportController> makeRealImportController()
{
    auto controller = std::make_unique<KesaImportController>(makeBuiltInImportReaderRegistry());
    controller->mutableOptions().setRegionInfo = false;
    controller->mutableOptions().findLocations = false;
    controller->mutableOptions().obtainWeatherInformation = false;
    return controller;
}

LocalHttpServer::Answer serviceJson(const QByteArray& body, int status = 200) { return {status, body, "application/json", {}}; }

// Makes an activity from the fixture by replacing text. Both patterns must stand in the fixture
// exactly so, down to the space after the colon: replace() changes nothing when it finds no match,
// and the activities would then share one id or start time. For id 2 the text "id": 101 becomes
// "id": 2.
QByteArray stravaActivity(int64_t id, const char* start)
{
    QByteArray text = testsupport::readFixture(QStringLiteral("services/strava-activity.json"));
    return text.replace("\"id\": 101", "\"id\": " + QByteArray::number(id)).replace("2014-05-01T06:00:00Z", start);
}

} // namespace

// Three activities, the third failing to import: the document takes two, the stored log holds
// their ids, and the next run downloads only the third.
TEST(KesaSyncServiceDownload, AStravaActivityThatFailedToImportIsFetchedByTheNextRun)
{
    LocalHttpServer service;
    BRWebServiceConfiguration configuration;
    configuration.apiHost = QStringLiteral("127.0.0.1:%1").arg(service.port());
    configuration.clientId = QStringLiteral("client");
    const char* starts[] = {"2014-05-01T06:00:00Z", "2014-05-02T06:00:00Z", "2014-05-03T06:00:00Z"};
    service.route(QStringLiteral("/api/v3/athlete/activities"), [&](const LocalHttpServer::Request& request) {
        // Page 1 lists the three activities and any later page is an empty array, which marks the
        // end of the list. The ampersand in the pattern keeps page=10 from passing as page 1.
        if (!request.path.contains(QStringLiteral("page=1&"))) return serviceJson("[]");
        return serviceJson("[" + stravaActivity(1, starts[0]) + "," + stravaActivity(2, starts[1]) + "," + stravaActivity(3, starts[2]) + "]");
    });
    bool thirdBroken = true;
    for (const int64_t id : {1, 2, 3}) {
        const QString base = QStringLiteral("/api/v3/activities/%1").arg(id);
        // The id is captured by value because the loop variable is gone when a request arrives,
        // while thirdBroken is captured by reference so that the test can mend activity 3 between
        // the two runs.
        service.route(base, [&, id](const auto&) {
            // Without moving time the reader takes nothing.
            if (id == 3 && thirdBroken) return serviceJson(R"({"id":3,"name":"broken"})");
            return serviceJson(stravaActivity(id, starts[id - 1]));
        });
        service.route(base + QStringLiteral("/laps"), [](const auto&) { return serviceJson(testsupport::readFixture(QStringLiteral("services/strava-laps.json"))); });
        // The commas between the stream names stand percent-encoded in the route. The text is
        // appended with + and must not go through arg(), which would take the %2 of %2C for a
        // place marker. In the answer 48.1 becomes 41, 42 or 43, depending on the id.
        service.route(base + QStringLiteral("/streams/time%2Clatlng%2Cdistance%2Caltitude%2Cvelocity_smooth%2Cheartrate%2Ccadence%2Cwatts%2Ctemp%2Cmoving"),
                      [id](const auto&) {
                          // Each activity its own track.
                          return serviceJson(testsupport::readFixture(QStringLiteral("services/strava-streams.json"))
                                                 .replace("[48.1,", "[" + QByteArray::number(40 + id) + ","));
                      });
    }

    SyncRig rig(true, nullptr, makeRealImportController);
    // For types other than Strava the empty function makes FakeControllers fall back to its
    // scripted download. The configuration is captured by value, so the maker does not depend on
    // the local variable.
    rig.controllers->makeReal = [configuration](KesaSyncItemType type)
        -> std::function<std::shared_ptr<BRCloudAccessController>(BRAuthorizationAccessControllerDelegate*)> {
        if (type != KesaSyncItemTypeStrava) return {};
        return [configuration](BRAuthorizationAccessControllerDelegate* delegate) {
            return std::make_shared<BRStravaAccessController>(0, 0, configuration, delegate);
        };
    };
    const KesaSyncItemPtr item = rig.item(KesaSyncItemTypeStrava);
    // The access token goes in under the real controller's own key, so the item has an
    // authorisation before the run starts.
    item->setInfo(platform::Value(platform::ValueDictionary{
        {QString::fromLatin1(BRStravaAccessController::kAccessTokenKey), platform::Value(QStringLiteral("T0KEN"))}}));
    item->setActive(true);
    rig.settle();

    rig.manager->syncAll();
    ASSERT_TRUE(rig.waitForEnd());
    EXPECT_EQ(rig.document->countOfActivities(), 2);
    // Reads the ids from the document's stored state, not from the controller, and sorts them, so
    // the checks do not depend on the order in which the downloads were logged.
    const auto storedIds = [&] {
        QList<int64_t> ids;
        const platform::Value state = rig.downloadState(KesaDataAuxiliaryProperties::Strava);
        for (const platform::Value& id : state.toDictionary().value(QString::fromLatin1(BRStravaAccessController::kDownloadStateKey)).toArray())
            ids << id.toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(storedIds(), (QList<int64_t>{1, 2}));

    thirdBroken = false;
    // Forgets the requests of the first run; otherwise activities 1 and 2 would show up among
    // those fetched below.
    service.received.clear();
    rig.manager->syncAll();
    ASSERT_TRUE(rig.waitForEnd());
    QStringList fetched;
    // Keeps the first five slash-separated fields, the first of them empty:
    // /api/v3/activities/3/laps becomes /api/v3/activities/3. The requests for details, laps and
    // streams thus fold into one entry per activity once duplicates are removed. The list request,
    // under /athlete/, does not match the prefix.
    for (const LocalHttpServer::Request& request : service.received)
        if (request.route().startsWith(QStringLiteral("/api/v3/activities/"))) fetched << request.route().section(QLatin1Char('/'), 0, 4);
    fetched.removeDuplicates();
    EXPECT_EQ(fetched, QStringList{"/api/v3/activities/3"});
    // Three and not five: the two activities of the first run were not added again.
    EXPECT_EQ(rig.document->countOfActivities(), 3);
    EXPECT_EQ(storedIds(), (QList<int64_t>{1, 2, 3}));
}

// Five activities of the account-page service through the sync manager, the pacing stepped: the
// document holds them with the fixture's values and the stored success log their ids.
TEST(KesaSyncServiceDownload, AGarminConnectSyncOfFiveActivities)
{
    // Declared first and so destroyed last: the pacing stays in place until the rig and the
    // service are gone.
    garmintest::SteppedPacing pacing;
    garmintest::FakeGarminConnect service;
    for (const char* id : {"501", "502", "503", "504", "505"}) service.activities.push_back({id});
    service.serveActivities();
    SyncRig rig(true, nullptr, makeRealImportController);
    const BRWebServiceConfiguration configuration = service.configuration;
    rig.controllers->makeReal = [configuration](KesaSyncItemType type)
        -> std::function<std::shared_ptr<BRCloudAccessController>(BRAuthorizationAccessControllerDelegate*)> {
        if (type != KesaSyncItemTypeGarminConnect) return {};
        return [configuration](BRAuthorizationAccessControllerDelegate* delegate) {
            return std::make_shared<BRGarminConnectAccessController>(0, 0, configuration, delegate);
        };
    };
    const KesaSyncItemPtr item = rig.item(KesaSyncItemTypeGarminConnect);
    // This service gets a name and a password where the Strava test gives a ready token, so the
    // run includes a sign-in.
    item->setInfo(platform::Value(platform::ValueDictionary{
        {QString::fromLatin1(kBRGarminConnectAccessInfoNameKey), platform::Value(QStringLiteral("runner"))},
        {QString::fromLatin1(kBRGarminConnectAccessInfoPasswordKey), platform::Value(QStringLiteral("secret"))}}));
    item->setActive(true);
    rig.settle();
    rig.manager->syncAll();
    ASSERT_TRUE(rig.waitForEnd());
    ASSERT_EQ(rig.document->countOfActivities(), 5);
    // Each its own day (the fixture's times moved by a day per activity) with the fixture's two samples.
    QStringList days;
    for (const ActivityPtr& activity : rig.document->activities()) {
        // A missing date becomes a default date and shows up as a mismatch in the list below, with
        // no access to an empty optional. The texts run from year to second, so sorting them as
        // text sorts them by time.
        days << GPSTimeStamp(activity->date().value_or(platform::Date()));
        EXPECT_EQ(activity->trackPoints().size(), 2u);
    }
    days.sort();
    EXPECT_EQ(days, (QStringList{"2014-05-02T08:00:00Z", "2014-05-03T08:00:00Z", "2014-05-04T08:00:00Z", "2014-05-05T08:00:00Z",
                                 "2014-05-06T08:00:00Z"}));
    // The ids are read as text here, where the Strava state holds integers. They have three digits
    // each, so text order equals number order.
    QStringList stored;
    for (const platform::Value& id : rig.downloadState(KesaDataAuxiliaryProperties::GarminConnect)
                                         .toDictionary()
                                         .value(QString::fromLatin1(BRGarminConnectAccessController::kDownloadStateKey))
                                         .toArray())
        stored << id.toString();
    stored.sort();
    EXPECT_EQ(stored, (QStringList{"501", "502", "503", "504", "505"}));
    // One form was posted in the whole run: the five downloads share a single sign-in.
    EXPECT_EQ(service.formBodies.size(), 1u);
}
