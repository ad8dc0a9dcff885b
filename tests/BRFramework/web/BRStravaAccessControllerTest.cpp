/*
 * Runs the Strava controller against a local HTTP server and checks what it requests, delivers,
 * logs and stores. The fixture points the configuration at the server's port, tests register their
 * answers as routes, and the controller is then driven through runDownload or startAuthorization.
 * What comes out is read from three places: the requests the server received, the recorder passed
 * to the run, and the controller's own output and download state. State taken from one controller
 * is handed to the next to imitate consecutive runs. Routes and state have to be in place before
 * the run starts, and a later route for the same path replaces the earlier one.
 */
#include "BRFramework/web/BRStravaAccessController.h"

#include "BRFramework/net/BRHTTPCookieStorage.h"
#include "BRFramework/services/BRDownloadRootKeys.h"
#include "BRFramework/web/WebServiceTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkCookie>

using testsupport::LocalHttpServer;
using namespace webtest;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

LocalHttpServer::Answer stravaJson(const QByteArray& body, int status = 200) { return {status, body, "application/json", {}}; }

// Gives the fixture activity another id by text replacement. The search text must match the
// fixture's spelling exactly, spaces included; otherwise nothing is replaced and all generated
// activities share one id.
QByteArray activityWithId(int64_t id)
{
    QByteArray text = testsupport::readFixture(QStringLiteral("services/strava-activity.json"));
    return text.replace("\"id\": 101", "\"id\": " + QByteArray::number(id));
}

// Builds a JSON array of activities with consecutive ids: listOf(7, 2) holds 7 and 8. A count of 0
// gives "[]", and the comma goes before each element except the first.
QByteArray listOf(int64_t firstId, int count)
{
    QByteArray list = "[";
    for (int i = 0; i < count; ++i) list += (i ? "," : "") + activityWithId(firstId + i);
    return list + "]";
}

// A Strava service on the fixture server with a signed-in controller.
class StravaTest : public ::testing::Test {
protected:
    // The server's port is known only at run time, so the API host is put together here, before a
    // test builds a controller from the configuration.
    void SetUp() override
    {
        configuration.apiHost = QStringLiteral("127.0.0.1:%1").arg(service.port());
        configuration.clientId = QStringLiteral("client-7");
        configuration.clientSecret = QStringLiteral("CLIENTSECRET42");
    }
    // Handing over a token as authorization info is enough to count as signed in, so download
    // tests need no browser round trip. The number of sync days decides whether the controller has
    // a cut-off date.
    std::shared_ptr<BRStravaAccessController> signedIn(int64_t syncDays = 0)
    {
        auto controller = std::make_shared<BRStravaAccessController>(0, syncDays, configuration, &authorization);
        controller->setAuthorizationInfo({{QString::fromLatin1(BRStravaAccessController::kAccessTokenKey), Value(QStringLiteral("T0KEN"))}});
        return controller;
    }
    // Every activity of the ids answers details, laps and streams.
    void serveActivities(const QList<int64_t>& ids)
    {
        // The handlers run long after this loop has ended, so the id is captured by value. The
        // details carry the activity's own id, while laps and streams are the same fixture for all
        // of them.
        for (const int64_t id : ids) {
            const QString base = QStringLiteral("/api/v3/activities/%1").arg(id);
            service.route(base, [id](const auto&) { return stravaJson(activityWithId(id)); });
            service.route(base + QStringLiteral("/laps"), [](const auto&) { return stravaJson(testsupport::readFixture(QStringLiteral("services/strava-laps.json"))); });
            // The stream kinds form a single path segment with percent-encoded commas. The route
            // has to repeat that encoding and the order of the kinds, or the request would not
            // find its answer.
            service.route(base + QStringLiteral("/streams/time%2Clatlng%2Cdistance%2Caltitude%2Cvelocity_smooth%2Cheartrate%2Ccadence%2Cwatts%2Ctemp%2Cmoving"),
                          [](const auto&) { return stravaJson(testsupport::readFixture(QStringLiteral("services/strava-streams.json"))); });
        }
    }
    // Lists the requests in the order they arrived, repeats included, so a test can also prove
    // that something was not fetched.
    QStringList requestedRoutes() const
    {
        QStringList routes;
        for (const LocalHttpServer::Request& request : service.received) routes << request.route();
        return routes;
    }
    // Reads the activity id out of a delivered root, going from the root object to the activities
    // and then the details. It gives an id only if the root holds exactly one activity, which is
    // the form used for individual delivery.
    static std::optional<int64_t> idOfRoot(const Value& root)
    {
        const ValueArray& records = root.toDictionary()
                                        .value(QString::fromLatin1(kBRStravaRootJSONObjectName))
                                        .toDictionary()
                                        .value(QString::fromLatin1(kBRStravaActivitiesJSONObjectName))
                                        .toArray();
        if (records.size() != 1) return std::nullopt;
        return BRStravaAccessController::idOfEntry(
            records[0].toDictionary().value(QString::fromLatin1(kBRStravaActivityDetailsJSONObjectName)));
    }

    LocalHttpServer service;
    BRWebServiceConfiguration configuration;
    // Controllers receive a plain pointer to this recorder. As a fixture member it outlives the
    // controllers that the tests hold in local variables.
    RecordingAuthorizationDelegate authorization;
};

} // namespace

// The page size is 30, so a full page leaves open whether more activities follow, and a shorter
// one ends the list.
TEST_F(StravaTest, ListPagesByThirtyAndSendsTheCutOffInWholeSeconds)
{
    struct Case {
        const char* name;
        int64_t syncDays;
        int firstPage;
        QStringList pages; // the page numbers asked for
    };
    // With 30 activities, page 1 is full, page 2 is requested and comes back empty: pages 1 and 2.
    // With 29, the first page is already short and no second request follows. The third case adds
    // a cut-off of 10 days to a short page of 3.
    const Case cases[] = {
        {"exactly 30: a second, empty page", 0, 30, {"1", "2"}},
        {"29: one page", 0, 29, {"1"}},
        {"a cut-off", 10, 3, {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the check of the first request's header further down would look at a
        // request from the previous case.
        service.received.clear();
        std::vector<QUrlQuery> queries;
        // The handler refers to variables of this loop pass, so it is registered anew for each
        // case and replaces the one whose variables are gone.
        service.route(QStringLiteral("/api/v3/athlete/activities"), [&](const LocalHttpServer::Request& request) {
            queries.push_back(queryOf(request.path));
            // The query has already been pushed, so a size of 1 means the first request. Later
            // ones get an empty list, whatever page they ask for.
            return stravaJson(queries.size() == 1 ? listOf(1, c.firstPage) : QByteArray("[]"));
        });
        auto controller = signedIn(c.syncDays);
        controller->setSendIndividualObjectsOnBackgroundThread(true);
        // Every activity is already known: only the list is fetched.
        BRSuccessLog known;
        // The log covers ids 1 to firstPage, exactly those listOf(1, firstPage) serves. That is
        // why this test needs no routes for details, laps or streams.
        for (int64_t id = 1; id <= c.firstPage; ++id) known.add(Value(id));
        controller->setDownloadState(ValueDictionary{{QString::fromLatin1(BRStravaAccessController::kDownloadStateKey), known.toValue()}});
        RecordingDownload recording;
        ASSERT_TRUE(runDownload(*controller, recording).has_value());
        QStringList pages;
        for (const QUrlQuery& query : queries) {
            pages << query.queryItemValue(QStringLiteral("page"));
            EXPECT_EQ(query.queryItemValue(QStringLiteral("per_page")), "30");
            // The expected value comes from the controller's own cut-off date, so the test does
            // not depend on when it runs. The format "%.0f" writes the seconds without fraction or
            // exponent. Without a cut-off the parameter must be absent, not empty or zero.
            if (controller->cutOffDate())
                EXPECT_EQ(query.queryItemValue(QStringLiteral("after")),
                          QString::asprintf("%.0f", controller->cutOffDate()->timeIntervalSince1970()));
            else
                EXPECT_FALSE(query.hasQueryItem(QStringLiteral("after")));
        }
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(service.received.front().header("authorization"), "Bearer T0KEN");
        // Known activities must not be handed to the importer again, even though the list contains
        // them.
        EXPECT_TRUE(recording.objects.empty());
    }
}

// Three activities, the details of one failing and the import of another failing: the failed
// details fall back to the summary with laps and streams kept; only imported ids are recorded, and
// the next run fetches only the activity whose import failed.
TEST_F(StravaTest, DeliversEachActivityAndRecordsItOnlyOnceImported)
{
    service.route(QStringLiteral("/api/v3/athlete/activities"), [](const LocalHttpServer::Request& request) {
        return stravaJson(queryOf(request.path).queryItemValue(QStringLiteral("page")) == "1" ? listOf(1, 3) : QByteArray("[]"));
    });
    serveActivities({1, 2, 3});
    // Registered after serveActivities so that it replaces the good answer for activity 2. The
    // laps and streams routes of that activity stay as they were.
    service.route(QStringLiteral("/api/v3/activities/2"), [](const auto&) { return stravaJson("{\"message\":\"oops\"}", 500); });

    auto controller = signedIn();
    controller->setSendIndividualObjectsOnBackgroundThread(true);
    RecordingDownload recording;
    // The recorder rejects activity 3 only. It still counts as delivered, so three objects are
    // expected below although one import fails.
    recording.importSucceeds = [](const Value& root) { return idOfRoot(root) != 3; };
    testsupport::LogCapture log;
    EXPECT_EQ(runDownload(*controller, recording), false); // everything went individually
    ASSERT_EQ(recording.objects.size(), 3u);

    // Delivery follows the order of the list, so index 1 is activity 2, the one whose details
    // request was answered with status 500.
    const ValueDictionary second = recording.objects[1]
                                       .toDictionary()
                                       .value(QString::fromLatin1(kBRStravaRootJSONObjectName))
                                       .toDictionary()
                                       .value(QString::fromLatin1(kBRStravaActivitiesJSONObjectName))
                                       .toArray()[0]
                                       .toDictionary();
    // The summary from the list stands in for the details, unknown members and all.
    const ValueDictionary summary = second.value(QString::fromLatin1(kBRStravaActivityDetailsJSONObjectName)).toDictionary();
    EXPECT_EQ(summary.value(QStringLiteral("id")).toInt(), 2);
    EXPECT_EQ(summary.value(QStringLiteral("kl_unknown_member")).toDictionary().value(QStringLiteral("kept")).toArray().size(), 3u);
    EXPECT_EQ(second.value(QString::fromLatin1(kBRStravaActivityLapsJSONObjectName)).toArray().size(), 1u);
    const ValueArray streams = second.value(QString::fromLatin1(kBRStravaActivityStreamsJSONObjectName)).toArray();
    // The fixture's six streams all have to arrive, the last one with a type the controller does
    // not know. This guards against filtering streams by known kinds.
    ASSERT_EQ(streams.size(), 6u);
    EXPECT_EQ(streams[5].toDictionary().value(QStringLiteral("type")).toString(), "kl_unknown_stream");

    const BRSuccessLog stored = BRSuccessLog::fromState(controller->downloadState(), QString::fromLatin1(BRStravaAccessController::kDownloadStateKey));
    // Activity 2 is recorded despite its failed details, because its import succeeded with the
    // summary. Activity 3 stays out of the log, which is what makes the next run fetch it again.
    EXPECT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored.contains(Value(int64_t(1))));
    EXPECT_TRUE(stored.contains(Value(int64_t(2))));
    EXPECT_FALSE(stored.contains(Value(int64_t(3))));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Items available: 3; already downloaded: 0; will download: 3")));
    // The access token must not reach the log, not even in this run, which includes a failed
    // request.
    for (const QString& line : log.lines) EXPECT_FALSE(line.contains(QStringLiteral("T0KEN"))) << line.toStdString();
    // While the list is being fetched the total is still unknown, hence 0/0. The final step counts
    // the failed import too and so reaches 3/3.
    EXPECT_EQ(recording.steps.first(), QStringLiteral("Downloading the list of activities 0/0"));
    EXPECT_EQ(recording.steps.last(), QStringLiteral("Downloading activities 3/3"));

    // The next run with the stored state: only the third activity again.
    service.received.clear();
    auto next = signedIn();
    next->setSendIndividualObjectsOnBackgroundThread(true);
    // The stored state is all that links the two runs. The new controller has to learn from it
    // that activities 1 and 2 are done.
    next->setDownloadState(controller->downloadState());
    RecordingDownload again;
    testsupport::LogCapture secondLog;
    ASSERT_TRUE(runDownload(*next, again).has_value());
    ASSERT_EQ(again.objects.size(), 1u);
    EXPECT_EQ(idOfRoot(again.objects[0]), 3);
    EXPECT_FALSE(requestedRoutes().contains(QStringLiteral("/api/v3/activities/1")));
    EXPECT_TRUE(secondLog.lines.contains(QStringLiteral("Items available: 3; already downloaded: 2; will download: 1")));
    // The new success is added to the two restored entries. Had the log been replaced by this
    // run's result, its size would be 1 and the older activities would be downloaded again.
    EXPECT_EQ(BRSuccessLog::fromState(next->downloadState(), QString::fromLatin1(BRStravaAccessController::kDownloadStateKey)).size(), 3);

    // Resync everything: all three again.
    auto resync = signedIn();
    resync->setSendIndividualObjectsOnBackgroundThread(true);
    resync->setDownloadState(next->downloadState());
    // The state with all three ids is still handed over, so this shows that the flag overrides the
    // log rather than that the log is empty.
    resync->setResyncEverything(true);
    RecordingDownload all;
    ASSERT_TRUE(runDownload(*resync, all).has_value());
    EXPECT_EQ(all.objects.size(), 3u);
}

// Individual delivery is left off here. The activities are gathered into one root in
// outputDataObjects, the recorder gets nothing, and the run answers true where the individual run
// answered false.
TEST_F(StravaTest, CollectedDownloadGivesOneRootAndStoresTheLogOnce)
{
    service.route(QStringLiteral("/api/v3/athlete/activities"), [](const auto&) { return stravaJson(listOf(7, 2)); });
    serveActivities({7, 8});
    auto controller = signedIn();
    RecordingDownload recording;
    EXPECT_EQ(runDownload(*controller, recording), true);
    EXPECT_TRUE(recording.objects.empty());
    const ValueArray output = controller->outputDataObjects();
    ASSERT_EQ(output.size(), 1u);
    // A missing list of activities gives no root at all, not a root with an empty list.
    const std::optional<ValueDictionary> root = BRStravaAccessController::makeStravaJSONRootWithActivities(std::nullopt);
    EXPECT_FALSE(root.has_value());
    EXPECT_EQ(output[0]
                  .toDictionary()
                  .value(QString::fromLatin1(kBRStravaRootJSONObjectName))
                  .toDictionary()
                  .value(QString::fromLatin1(kBRStravaActivitiesJSONObjectName))
                  .toArray()
                  .size(),
              2u);
    // No importer confirms anything in this mode, yet both ids are in the log after the run.
    EXPECT_EQ(BRSuccessLog::fromState(controller->downloadState(), QString::fromLatin1(BRStravaAccessController::kDownloadStateKey)).size(), 2);
}

TEST_F(StravaTest, WithoutAuthorisationNothingIsSent)
{
    // Built directly instead of through signedIn, so it has no token. The run must fail before the
    // first request and tell the user how to authorize.
    auto controller = std::make_shared<BRStravaAccessController>(0, 0, configuration, &authorization);
    testsupport::LogCapture log;
    RecordingDownload recording;
    EXPECT_EQ(runDownload(*controller, recording), false);
    EXPECT_TRUE(service.received.empty());
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Error: Strava download not authorized, use \"Login and Import from Strava…\" to authorize.")));
}

TEST_F(StravaTest, AuthorisationDictionaryRoundTrip)
{
    auto controller = signedIn();
    EXPECT_FALSE(controller->needsAuthorization());
    auto fresh = std::make_shared<BRStravaAccessController>(0, 0, configuration, &authorization);
    // Dereferencing is fine here because a signed-in controller has authorization info. The copy
    // must produce an equal dictionary, so storing and restoring it loses nothing.
    fresh->setAuthorizationInfo(*controller->authorizationInfo());
    EXPECT_EQ(fresh->authorizationInfo(), controller->authorizationInfo());
    // Incomplete or of another kind: nothing restored.
    for (const ValueDictionary& info : {ValueDictionary{}, ValueDictionary{{QStringLiteral("kBRStravaAccessInfoAccessTokenKey"), Value(int64_t(5))}},
                                        ValueDictionary{{QStringLiteral("kBRRunKeeperAccessInfoAccessTokenKey"), Value(QStringLiteral("x"))}}}) {
        auto other = std::make_shared<BRStravaAccessController>(0, 0, configuration, &authorization);
        other->setAuthorizationInfo(info);
        EXPECT_TRUE(other->needsAuthorization());
    }
}

TEST_F(StravaTest, SignInSendsTheScopeAndDeletesTheSitesCookies)
{
    BrowserScope scope;
    const QUrl site(configuration.siteURL(QStringLiteral("/")));
    // Domain and path have to fit the site's URL for the storage to return the cookie. The check
    // that it is really there keeps the later check for an empty result from passing trivially.
    QNetworkCookie cookie("session", "old");
    cookie.setDomain(site.host());
    cookie.setPath(QStringLiteral("/"));
    BRHTTPCookieStorage::shared().setCookiesFromUrl({cookie}, site);
    ASSERT_FALSE(BRHTTPCookieStorage::shared().cookiesForURL(site).isEmpty());

    QUrlQuery authorizeQuery;
    // Plays the provider's consent page: it redirects straight back to the redirect_uri it was
    // given, with a code and the unchanged state. The address is itself a URL inside a query, so
    // it must be fully decoded before it can be parsed.
    service.route(QStringLiteral("/oauth/authorize"), [&](const LocalHttpServer::Request& request) {
        authorizeQuery = queryOf(request.path);
        QUrl back(authorizeQuery.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        back.setQuery(QStringLiteral("code=C0DE&state=") + authorizeQuery.queryItemValue(QStringLiteral("state")));
        return LocalHttpServer::redirect(back.toEncoded());
    });
    service.route(QStringLiteral("/oauth/token"), [](const auto&) { return stravaJson(R"({"access_token":"ACCESS99"})"); });
    testsupport::SteppedClock clock;
    auto controller = std::make_shared<BRStravaAccessController>(0, 0, configuration, &authorization);
    controller->startAuthorization();
    // The browser has to be done with its single answer before the clock is moved on; the outcome
    // is awaited only after that.
    ASSERT_TRUE(testsupport::runUntil([&] { return scope.browser.idle() && scope.browser.statuses.size() == 1; }));
    clock.advance(0.5);
    ASSERT_TRUE(testsupport::runUntil([&] { return !authorization.outcome.isEmpty(); }));
    EXPECT_EQ(authorization.outcome, "finished");
    EXPECT_EQ(authorizeQuery.queryItemValue(QStringLiteral("scope")), "view_private");
    EXPECT_EQ(authorizeQuery.queryItemValue(QStringLiteral("response_type")), "code");
    EXPECT_TRUE(BRHTTPCookieStorage::shared().cookiesForURL(site).isEmpty());
    // The token from the exchange is stored, not the code from the redirect.
    EXPECT_EQ(*controller->authorizationInfo(), ValueDictionary({{"kBRStravaAccessInfoAccessTokenKey", "ACCESS99"}}));
}

TEST_F(StravaTest, SegmentsOfTheAreaWhenNoneOfTheActivitysIsStarred)
{
    std::vector<QUrlQuery> explores;
    bool runningSegmentsExist = false;
    // Answers a filtered search with an empty list unless the current case says running segments
    // exist. An unfiltered search gets the fixture's segments in all cases.
    service.route(QStringLiteral("/api/v3/segments/explore"), [&](const LocalHttpServer::Request& request) {
        explores.push_back(queryOf(request.path));
        if (explores.back().hasQueryItem(QStringLiteral("activity_type")) && !runningSegmentsExist) return stravaJson(R"({"segments":[]})");
        return stravaJson(testsupport::readFixture(QStringLiteral("services/strava-segment-explore.json")));
    });
    // Segments 11, 12 and 13 are found by exploring, while 21 and 22 are passed in as the
    // activity's own. All five use the same fixture with the id swapped in.
    for (const int id : {11, 12, 13, 21, 22})
        service.route(QStringLiteral("/api/v3/segments/%1").arg(id), [id](const auto&) {
            return stravaJson(testsupport::readFixture(QStringLiteral("services/strava-segment.json")).replace("\"id\": 0", "\"id\": " + QByteArray::number(id)));
        });
    // The northern latitude has a seventh decimal on purpose: 48.2000004 must be sent as
    // 48.200000.
    const BRMapExtentsPtr area = BRMapExtents::mapExtentsWithSouthWest(BRMapCoordinate::mapCoordinateWithLatitude(48.1, 11.5, 0),
                                                                      BRMapCoordinate::mapCoordinateWithLatitude(48.2000004, 11.6, 0));
    struct Case {
        const char* name;
        bool running;
        bool runningSegmentsExist;
        int explores;
    };
    // In the first case the filtered search finds nothing and a second one without the filter
    // follows, so two requests. In the second the filtered search succeeds at once. In the third
    // no filter is sent, so there is nothing to fall back from.
    for (const Case c : {Case{"no running segments: explored again without the filter", true, false, 2},
                         Case{"running segments", true, true, 1}, Case{"any kind", false, false, 1}}) {
        SCOPED_TRACE(c.name);
        explores.clear();
        runningSegmentsExist = c.runningSegmentsExist;
        auto controller = signedIn();
        // Segment 12 is to be ignored, and 21 and 22 are looked at first for a starred one.
        controller->prepareForDownloadingSegmentsForExtent(area, {12}, c.running, QList<int64_t>{21, 22});
        controller->stopDownload(); // never looked at
        testsupport::LogCapture log;
        RecordingDownload recording;
        EXPECT_EQ(runDownload(*controller, recording), true);
        ASSERT_EQ(int(explores.size()), c.explores);
        // The bounds are sent as south, west, north, east with six decimals.
        EXPECT_EQ(explores[0].queryItemValue(QStringLiteral("bounds"), QUrl::FullyDecoded), "48.100000,11.500000,48.200000,11.600000");
        EXPECT_EQ(explores[0].hasQueryItem(QStringLiteral("activity_type")), c.running);
        QList<int64_t> delivered;
        for (const Value& segment : controller->outputDataObjects()) delivered << segment.toDictionary().value(QStringLiteral("id")).toInt();
        // 12 is dropped because it was to be ignored. 21 and 22 are not starred, so they served
        // only for the decision to explore and are not delivered.
        EXPECT_EQ(delivered, (QList<int64_t>{11, 13}));
        EXPECT_EQ(controller->outputDataObjects()[0].toDictionary().value(QStringLiteral("kl_unknown_member")).toString(), "kept");
        EXPECT_TRUE(log.lines.contains(QStringLiteral("Ignoring Strava segment 12")));
        EXPECT_EQ(log.lines.contains(QStringLiteral("Strava Download: No segments found with running flag set, trying without")),
                  c.explores == 2);
    }

    // A starred one among the activity's segments: only those, no exploring.
    explores.clear();
    // Replaces the answer for segment 22 alone; 21 stays unstarred and must therefore be missing
    // from the output.
    service.route(QStringLiteral("/api/v3/segments/22"), [](const auto&) { return stravaJson(R"({"id":22,"starred":true})"); });
    auto starred = signedIn();
    starred->prepareForDownloadingSegmentsForExtent(area, {}, false, QList<int64_t>{21, 22});
    RecordingDownload recording;
    EXPECT_EQ(runDownload(*starred, recording), true);
    EXPECT_TRUE(explores.empty());
    ASSERT_EQ(starred->outputDataObjects().size(), 1u);
    EXPECT_EQ(starred->outputDataObjects()[0].toDictionary().value(QStringLiteral("id")).toInt(), 22);

    // Nothing anywhere: false.
    service.route(QStringLiteral("/api/v3/segments/explore"), [](const auto&) { return stravaJson(R"({"segments":[]})"); });
    auto empty = signedIn();
    // With no activity segments and no running filter there is a single source, the area search.
    // Once that is empty the run has nothing to deliver.
    empty->prepareForDownloadingSegmentsForExtent(area, {}, false, std::nullopt);
    RecordingDownload none;
    EXPECT_EQ(runDownload(*empty, none), false);
}

TEST_F(StravaTest, DebugCopiesOnlyIntoAnExistingFolder)
{
    service.route(QStringLiteral("/api/v3/athlete/activities"), [](const auto&) { return stravaJson(listOf(5, 1)); });
    serveActivities({5});
    HomeScope home;
    {
        // The inner block ends this log capture before the second run starts its own, so the two
        // sets of lines stay apart.
        testsupport::LogCapture log;
        RecordingDownload recording;
        auto controller = signedIn();
        controller->setSendIndividualObjectsOnBackgroundThread(true);
        ASSERT_TRUE(runDownload(*controller, recording).has_value());
        EXPECT_TRUE(home.filesBelow().isEmpty());
        for (const QString& line : log.lines) EXPECT_FALSE(line.contains(QStringLiteral("File saved"))) << line.toStdString();
    }
    // The folder is made between the two runs; its existence is the switch for the debug copies.
    // The returned path is joined directly with the file name below.
    const QString folder = home.makeDebugFolder(QStringLiteral("Strava"));
    testsupport::LogCapture log;
    RecordingDownload recording;
    auto controller = signedIn(3);
    controller->setSendIndividualObjectsOnBackgroundThread(true);
    ASSERT_TRUE(runDownload(*controller, recording).has_value());
    const QStringList files = home.filesBelow();
    // One list and one activity give two files. Laps and streams get no files of their own.
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("Kesalog-Debug/Strava/5.json")));
    // The end of the list's file name is not fixed, so only its beginning is compared, at either
    // position.
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("Kesalog-Debug/Strava/activitylist-")) ||
                files[1].startsWith(QStringLiteral("Kesalog-Debug/Strava/activitylist-")));
    QFile copy(folder + QStringLiteral("5.json"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const std::optional<ValueDictionary> written = BRCloudAccessController::dictionaryFromJSONData(copy.readAll());
    ASSERT_TRUE(written.has_value());
    // The copy holds the complete root as it was delivered, wrapper included, not just the
    // server's answer for the details.
    EXPECT_EQ(Value(*written), recording.objects.at(0));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Strava Download: File saved at path: ") + folder + QStringLiteral("5.json")));
}
