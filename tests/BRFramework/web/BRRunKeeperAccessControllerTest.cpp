/*
 * Runs the RunKeeper controller against a local server that plays both its API and its sign-in
 * site. A download reads the user record for the feed paths, pages through the feeds, then fetches
 * the details of the entries still wanted and hands them on as root objects. The fixture sets up
 * routes and a signed-in controller, and runDownload() collects objects and steps in a
 * RecordingDownload. Download state is carried from one controller to the next to show what a
 * later run skips. The last test goes through sign-in, from the browser visit to the stored token.
 */
#include "BRFramework/web/BRRunKeeperAccessController.h"

#include "BRFramework/net/BRHTTPCookieStorage.h"
#include "BRFramework/services/BRDownloadRootKeys.h"
#include "BRFramework/web/WebServiceTestSupport.h"
#include "platform/foundation/text/TimeZone.h"
#include "support/LocalHttpServer.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QNetworkCookie>

using testsupport::LocalHttpServer;
using namespace webtest;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

LocalHttpServer::Answer rkJson(const QByteArray& body, int status = 200) { return {status, body, "application/json", {}}; }

// One feed entry.
struct Entry {
    QByteArray uri;
    QByteArray startTime; // empty: none
};

// Size is the total the feed claims, which need not match the entries on this page. The "next"
// path has no route in these tests, so a controller has to work out further pages from the size.
QByteArray pageOf(int64_t size, const std::vector<Entry>& entries)
{
    QByteArray items;
    for (const Entry& entry : entries) {
        // The comma goes in front of an entry unless it is the first, so the list has no trailing
        // comma and an empty feed gives [].
        items += (items.isEmpty() ? "" : ",") + QByteArray("{\"uri\":\"") + entry.uri + "\"";
        // Without a start time the member is left out altogether rather than sent as an empty
        // string.
        if (!entry.startTime.isEmpty()) items += ",\"start_time\":\"" + entry.startTime + "\"";
        items += "}";
    }
    return "{\"size\":" + QByteArray::number(size) + ",\"items\":[" + items + "],\"next\":\"/x\"}";
}

class RunKeeperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Start times carry no zone and are read in the default one. Fixing it gives the same
        // instants on machines in other zones; it is a process-wide setting, so TearDown() has to
        // undo it.
        platform::TimeZone::setDefaultZone(*platform::TimeZone::fromName(QStringLiteral("Europe/Berlin")));
        configuration.apiHost = QStringLiteral("127.0.0.1:%1").arg(service.port());
        configuration.clientId = QStringLiteral("client-7");
        configuration.clientSecret = QStringLiteral("CLIENTSECRET42");
        // The usual user record. A test that needs another one calls route() again with the same
        // path, which replaces this handler.
        service.route(QStringLiteral("/user/"), [](const auto&) { return rkJson(testsupport::readFixture(QStringLiteral("services/runkeeper-user.json"))); });
    }
    void TearDown() override { platform::TimeZone::resetDefaultZone(); }
    // syncDays sets the cut-off for old activities: the runs with 30 leave out the one from 2011.
    // The token is put in directly, so no sign-in is needed before a download.
    std::shared_ptr<BRRunKeeperAccessController> signedIn(int64_t syncDays = 0)
    {
        auto controller = std::make_shared<BRRunKeeperAccessController>(0, syncDays, configuration, &authorization);
        controller->setAuthorizationInfo({{QString::fromLatin1(BRRunKeeperAccessController::kAccessTokenKey), Value(QStringLiteral("T0KEN"))}});
        return controller;
    }
    // The feed at path answers pages of entries (25 a page) with the size given.
    void serveFeed(const QString& path, int64_t size, const std::vector<Entry>& entries)
    {
        service.route(path, [size, entries](const LocalHttpServer::Request& request) {
            const int page = queryOf(request.path).queryItemValue(QStringLiteral("page")).toInt();
            std::vector<Entry> slice;
            // Pages count from 0. With 26 entries page 0 gets indexes 0 to 24 and page 1 gets
            // index 25 alone; a page past the end comes back empty.
            for (size_t i = size_t(page) * 25; i < entries.size() && i < size_t(page + 1) * 25; ++i) slice.push_back(entries[i]);
            return rkJson(pageOf(size, slice));
        });
    }
    void serveDetails(const std::vector<Entry>& entries, const char* fixture)
    {
        for (const Entry& entry : entries) {
            // The handler runs long after this loop and after the caller's list may be gone, so it
            // captures its own copy of the path.
            const QByteArray uri = entry.uri;
            service.route(QString::fromLatin1(uri), [uri, fixture](const auto&) {
                QByteArray text = testsupport::readFixture(QStringLiteral("services/") + QLatin1String(fixture));
                // The fixture text names its object with a path ending in /0. That end is replaced
                // by the entry's own, so for /weight/2 it becomes /2 and the detail matches the
                // address it was fetched from.
                return rkJson(text.replace("/0\"", uri.mid(uri.lastIndexOf('/')) + "\""));
            });
        }
    }
    // Compares the whole route without its query, so asking for /fitnessActivities finds the feed
    // pages but not the details such as /fitnessActivities/1.
    QList<QUrlQuery> queriesOf(const QString& route) const
    {
        QList<QUrlQuery> queries;
        for (const LocalHttpServer::Request& request : service.received)
            if (request.route() == route) queries << queryOf(request.path);
        return queries;
    }
    static QStringList urisOf(const Value& root, const char* list)
    {
        QStringList uris;
        // A root that lacks the list gives an empty result, so asking the weights root for
        // activities is harmless.
        for (const Value& detail : root.toDictionary().value(QStringLiteral("RunKeeper")).toDictionary().value(QLatin1String(list)).toArray())
            uris << detail.toDictionary().value(QStringLiteral("uri")).toString();
        return uris;
    }

    LocalHttpServer service;
    BRWebServiceConfiguration configuration;
    RecordingAuthorizationDelegate authorization;
};

// Paths are numbered from 1, and the entries share one start time.
std::vector<Entry> activities(int count, const QByteArray& startTime = "Tue, 1 Mar 2011 07:00:00")
{
    std::vector<Entry> entries;
    for (int i = 1; i <= count; ++i) entries.push_back({"/fitnessActivities/" + QByteArray::number(i), startTime});
    return entries;
}

} // namespace

TEST_F(RunKeeperTest, FeedsArePagedByTheFirstPagesSize)
{
    // 25 entries fill exactly one page, and 26 are the smallest number that needs a second one.
    for (const int size : {25, 26}) {
        SCOPED_TRACE(size);
        // Requests pile up on the server, so those of the previous size have to go before the
        // pages are counted.
        service.received.clear();
        serveFeed(QStringLiteral("/fitnessActivities"), size, activities(size));
        serveFeed(QStringLiteral("/weight"), 0, {});
        auto controller = signedIn();
        // Every activity already known: only the feed is read.
        BRSuccessLog known;
        // With the whole feed marked as downloaded no detail is wanted, which is why no detail
        // routes are served here.
        for (const Entry& entry : activities(size)) known.add(Value(QString::fromLatin1(entry.uri)));
        controller->setDownloadState(ValueDictionary{{QString::fromLatin1(BRRunKeeperAccessController::kActivitiesStateKey), known.toValue()}});
        testsupport::LogCapture log;
        RecordingDownload recording;
        ASSERT_TRUE(runDownload(*controller, recording).has_value());
        QStringList pages;
        for (const QUrlQuery& query : queriesOf(QStringLiteral("/fitnessActivities"))) {
            pages << query.queryItemValue(QStringLiteral("page"));
            EXPECT_EQ(query.queryItemValue(QStringLiteral("pageSize")), "25");
        }
        // A size of 25 must not lead to a request for an empty page 1; a size of 26 needs pages 0
        // and 1.
        EXPECT_EQ(pages, (size == 25 ? QStringList{"0"} : QStringList{"0", "1"}));
        // QString::arg() fills both %1 places with the same number, so the items available and
        // those already downloaded must be equal.
        EXPECT_TRUE(log.lines.contains(QStringLiteral("Items available: %1; already downloaded: %1; will download: 0").arg(size)));
        EXPECT_EQ(service.received.front().header("authorization"), "Bearer T0KEN");
    }
}

// In individual mode one root per activity, then one root of all weights; paths recorded once
// imported; a detail that is no object is not recorded; entries without a readable start time
// come despite a cut-off; a second run asks only for what is missing; a resync replaces both sets.
TEST_F(RunKeeperTest, IndividualDownloadOfActivitiesThenWeights)
{
    // One day before now, written in the pattern and zone the controller reads. A fixed date would
    // drop out of the 30-day window as time goes by.
    const QByteArray recent =
        platform::DateFormatter::posix(QStringLiteral("EEE, d MMM yyyy HH:mm:ss"), platform::TimeZone::defaultZone())
            .stringFromDate(testsupport::WallClock::now().dateByAddingTimeInterval(-86400))
            .toLatin1();
    // With a 30-day cut-off, entry 4 is the one left out. Entries 2 and 3 have no readable date to
    // compare and are fetched; 1 and 5 are recent. That makes four details to ask for.
    std::vector<Entry> feed = {{"/fitnessActivities/1", recent},
                               {"/fitnessActivities/2", ""},                           // no start time
                               {"/fitnessActivities/3", "2011-03-01 07:00:00"},        // another pattern
                               {"/fitnessActivities/4", "Tue, 1 Mar 2011 07:00:00"},   // before the cut-off
                               {"/fitnessActivities/5", recent}};                      // its import fails
    serveFeed(QStringLiteral("/fitnessActivities"), 5, feed);
    serveDetails(feed, "runkeeper-activity.json");
    // Has to follow serveDetails(), which set a normal answer for this path; the later route takes
    // its place.
    service.route(QStringLiteral("/fitnessActivities/3"), [](const auto&) { return rkJson("[1,2,3]"); }); // no object
    const std::vector<Entry> weights = {{"/weight/1", ""}, {"/weight/2", ""}};
    serveFeed(QStringLiteral("/weight"), 2, weights);
    serveDetails(weights, "runkeeper-weight.json");

    auto controller = signedIn(30);
    controller->setSendIndividualObjectsOnBackgroundThread(true);
    RecordingDownload recording;
    recording.importSucceeds = [](const Value& root) { return !urisOf(root, "activities").contains(QStringLiteral("/fitnessActivities/5")); };
    // One unusable detail and one failed import make the whole run report false, but the run still
    // goes on to the weights.
    EXPECT_EQ(runDownload(*controller, recording), false);
    // Activities 1, 2 and 5 give a root each, 3 gives none, and the weights share the fourth.
    // Activity 5 is delivered even though its import then fails.
    ASSERT_EQ(recording.objects.size(), 4u);
    EXPECT_EQ(urisOf(recording.objects[0], "activities"), QStringList{"/fitnessActivities/1"});
    EXPECT_EQ(urisOf(recording.objects[1], "activities"), QStringList{"/fitnessActivities/2"});
    EXPECT_EQ(urisOf(recording.objects[2], "activities"), QStringList{"/fitnessActivities/5"});
    EXPECT_EQ(urisOf(recording.objects[3], "weight"), (QStringList{"/weight/1", "/weight/2"}));
    EXPECT_FALSE(recording.objects[3].toDictionary().value(QStringLiteral("RunKeeper")).toDictionary().contains(QStringLiteral("activities")));
    // The unknown member reaches the importer unchanged.
    EXPECT_EQ(recording.objects[0].toDictionary().value(QStringLiteral("RunKeeper")).toDictionary().value(QStringLiteral("activities"))
                  .toArray()[0].toDictionary().value(QStringLiteral("kl_unknown_member")).toArray().size(), 2u);
    // The count runs across both feeds: four activities asked for (1, 2, 3 and 5) plus two weights
    // make 6.
    EXPECT_EQ(recording.steps.last(), QStringLiteral("Downloading weight entries 6/6")) << recording.steps.join(QLatin1Char(',')).toStdString();

    // Sorted before comparing, because the state holds sets and the order of their members is no
    // part of what is tested.
    const auto stored = [&](const std::shared_ptr<BRRunKeeperAccessController>& c, const char* stateKey) {
        QStringList uris;
        const Value set = c->downloadState()->value(QLatin1String(stateKey));
        for (const Value& uri : set.toArray()) uris << uri.toString();
        uris.sort();
        return uris;
    };
    // Neither 3, whose detail was unusable, nor 5, whose import failed, is recorded. This is what
    // makes the next run ask for them again.
    EXPECT_EQ(stored(controller, BRRunKeeperAccessController::kActivitiesStateKey), (QStringList{"/fitnessActivities/1", "/fitnessActivities/2"}));
    EXPECT_EQ(stored(controller, BRRunKeeperAccessController::kWeightsStateKey), (QStringList{"/weight/1", "/weight/2"}));

    // Again: only the activities not recorded (3 and 5); no weights.
    service.received.clear();
    auto next = signedIn(30);
    next->setSendIndividualObjectsOnBackgroundThread(true);
    // The new controller knows what was downloaded only through this state, so it must be set
    // before the run.
    next->setDownloadState(controller->downloadState());
    RecordingDownload again;
    ASSERT_TRUE(runDownload(*next, again).has_value());
    // Activity 3 is fetched again but still answers with an array, so only 5 produces a root.
    ASSERT_EQ(again.objects.size(), 1u);
    EXPECT_EQ(urisOf(again.objects[0], "activities"), QStringList{"/fitnessActivities/5"});
    EXPECT_TRUE(queriesOf(QStringLiteral("/weight/1")).isEmpty());
    EXPECT_EQ(queriesOf(QStringLiteral("/fitnessActivities/3")).size(), 1);

    // Resync: everything again, and the stored sets are the new logs.
    auto resync = signedIn();
    resync->setSendIndividualObjectsOnBackgroundThread(true);
    // "/gone" is in neither feed. Merging the new paths into the old sets would keep it, so its
    // absence below shows that the sets were replaced.
    resync->setDownloadState(ValueDictionary{
        {QString::fromLatin1(BRRunKeeperAccessController::kActivitiesStateKey), Value::set({Value(QStringLiteral("/gone"))})},
        {QString::fromLatin1(BRRunKeeperAccessController::kWeightsStateKey), Value::set({Value(QStringLiteral("/gone"))})}});
    resync->setResyncEverything(true);
    RecordingDownload all;
    ASSERT_TRUE(runDownload(*resync, all).has_value());
    EXPECT_EQ(all.objects.size(), 5u); // 1, 2, 4, 5 and the weights
    // Activity 4 is now included, although the 30-day runs left it out. Activity 3 stays out
    // because its detail is still no object.
    EXPECT_EQ(stored(resync, BRRunKeeperAccessController::kActivitiesStateKey),
              (QStringList{"/fitnessActivities/1", "/fitnessActivities/2", "/fitnessActivities/4", "/fitnessActivities/5"}));
    EXPECT_EQ(stored(resync, BRRunKeeperAccessController::kWeightsStateKey), (QStringList{"/weight/1", "/weight/2"}));
}

TEST_F(RunKeeperTest, AUserRecordWithOnlyAWeightPathGivesWeightsOnly)
{
    // The number 7 stands where a path is expected, so the record offers no activities feed; the
    // weights must still be downloaded.
    service.route(QStringLiteral("/user/"), [](const auto&) { return rkJson(R"({"weight":"/weight","fitness_activities":7})"); });
    const std::vector<Entry> weights = {{"/weight/1", ""}};
    serveFeed(QStringLiteral("/weight"), 1, weights);
    serveDetails(weights, "runkeeper-weight.json");
    auto controller = signedIn();
    RecordingDownload recording;
    EXPECT_EQ(runDownload(*controller, recording), true);
    // Individual mode is off here, so the result is one root kept by the controller and read after
    // the run.
    ASSERT_EQ(controller->outputDataObjects().size(), 1u);
    const ValueDictionary inner = controller->outputDataObjects()[0].toDictionary().value(QStringLiteral("RunKeeper")).toDictionary();
    EXPECT_FALSE(inner.contains(QStringLiteral("activities")));
    EXPECT_EQ(inner.value(QStringLiteral("weight")).toArray().size(), 1u);
    for (const LocalHttpServer::Request& request : service.received) EXPECT_NE(request.route(), "/fitnessActivities");

    // No record: "Could not get user data".
    service.route(QStringLiteral("/user/"), [](const auto&) { return rkJson(R"({"profile":"/p"})"); });
    testsupport::LogCapture log;
    auto none = signedIn();
    RecordingDownload failed;
    // A record with neither feed path counts as a failure, not as an empty success.
    EXPECT_EQ(runDownload(*none, failed), false);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Error: Could not get user data")));
}

TEST_F(RunKeeperTest, DatesAreReadInTheUsersZoneWithThePosixPattern)
{
    auto controller = signedIn();
    const std::optional<platform::Date> date = controller->decodeDateFromRunKeeperDate(QStringLiteral("Tue, 1 Mar 2011 07:00:00"));
    ASSERT_TRUE(date.has_value());
    // Berlin is one hour ahead of UTC on 1 March, before summer time starts, so 07:00 there is
    // 06:00 UTC.
    EXPECT_EQ(date->timeIntervalSince1970(), 1298959200.0); // 06:00 UTC
    EXPECT_FALSE(controller->decodeDateFromRunKeeperDate(QStringLiteral("2011-03-01 07:00:00")).has_value());
    EXPECT_FALSE(controller->decodeDateFromRunKeeperDate(QString()).has_value());
}

TEST_F(RunKeeperTest, SignInSendsTheGrantTypeAndDeletesBothHostsCookies)
{
    BrowserScope scope;
    configuration.siteHost = QStringLiteral("127.0.0.1:%1").arg(service.port());
    configuration.apiHost = QStringLiteral("127.0.0.1:%1").arg(service.port() == 65535 ? 1 : service.port()); // same server
    const QUrl site(configuration.siteURL(QStringLiteral("/")));
    QNetworkCookie cookie("session", "old");
    // Domain and path have to fit the site address, or the cookie would not be found under it and
    // its deletion could not be observed.
    cookie.setDomain(site.host());
    cookie.setPath(QStringLiteral("/"));
    BRHTTPCookieStorage::shared().setCookiesFromUrl({cookie}, site);
    // Plays a user who agrees at once: it sends the browser straight back to the redirect address
    // with a code and the same state it was given.
    service.route(QStringLiteral("/apps/authorize"), [&](const LocalHttpServer::Request& request) {
        const QUrlQuery query = queryOf(request.path);
        // The address arrives percent-encoded inside the query and has to be decoded fully before
        // it can serve as a URL of its own.
        QUrl back(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        back.setQuery(QStringLiteral("code=C0DE&state=") + query.queryItemValue(QStringLiteral("state")));
        return LocalHttpServer::redirect(back.toEncoded());
    });
    QUrlQuery tokenForm;
    service.route(QStringLiteral("/apps/token"), [&](const LocalHttpServer::Request& request) {
        tokenForm = QUrlQuery(QString::fromLatin1(request.body));
        return rkJson(R"({"access_token":"RK99"})");
    });
    testsupport::SteppedClock clock;
    auto controller = std::make_shared<BRRunKeeperAccessController>(0, 0, configuration, &authorization);
    controller->startAuthorization();
    // The redirect and the callback belong to one visit, so a single status is expected once the
    // browser is idle.
    ASSERT_TRUE(testsupport::runUntil([&] { return scope.browser.idle() && scope.browser.statuses.size() == 1; }));
    // The stepped clock stands still by itself; work put off for a moment after the callback can
    // only run once it is moved.
    clock.advance(0.5);
    ASSERT_TRUE(testsupport::runUntil([&] { return !authorization.outcome.isEmpty(); }));
    EXPECT_EQ(authorization.outcome, "finished");
    EXPECT_EQ(tokenForm.queryItemValue(QStringLiteral("grant_type")), "authorization_code");
    EXPECT_EQ(tokenForm.queryItemValue(QStringLiteral("code")), "C0DE");
    // The cookie was stored before sign-in began, so an empty list means that signing in removed
    // it.
    EXPECT_TRUE(BRHTTPCookieStorage::shared().cookiesForURL(site).isEmpty());
    // The key is written out instead of taken from the constant, so a change to the name under
    // which sign-ins are stored fails here.
    EXPECT_EQ(*controller->authorizationInfo(), ValueDictionary({{"kBRRunKeeperAccessInfoAccessTokenKey", "RK99"}}));
    auto restored = std::make_shared<BRRunKeeperAccessController>(0, 0, configuration, &authorization);
    restored->setAuthorizationInfo(*controller->authorizationInfo());
    EXPECT_EQ(restored->authorizationInfo(), controller->authorizationInfo());
    auto incomplete = std::make_shared<BRRunKeeperAccessController>(0, 0, configuration, &authorization);
    // A token under another service's key is no RunKeeper token, so the controller still asks for
    // sign-in.
    incomplete->setAuthorizationInfo({{QStringLiteral("kBRStravaAccessInfoAccessTokenKey"), Value(QStringLiteral("x"))}});
    EXPECT_TRUE(incomplete->needsAuthorization());
}
