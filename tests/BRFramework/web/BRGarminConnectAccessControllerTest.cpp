/*
 * Checks the request pacer on its own and then the whole Garmin Connect import against a fake
 * service: sign-on, paged listing, multisport children, skipping of known activities, and debug
 * copies. Most tests set up a FakeGarminConnect, make a controller for its configuration, run the
 * download and look at what the service received and what was delivered. SteppedPacing supplies
 * the clock for the pauses between requests. The download state links one run to the next: it
 * holds the ids imported so far, and the tests pass it from controller to controller.
 */
#include "BRFramework/web/BRGarminConnectAccessController.h"

#include "BRFramework/services/BRDownloadRootKeys.h"
#include "BRFramework/web/BRRequestPacer.h"
#include "BRFramework/web/GarminConnectTestSupport.h"
#include "BRFramework/web/WebServiceTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace garmintest;
using namespace webtest;
using platform::Value;
using platform::ValueDictionary;

namespace {

// The password holds a space, an ampersand and an umlaut so that the encoding of the form is put
// to the test. Objects are handed over one by one during the run, and runDownload then gives false
// even when all went well. Tests of a good run therefore only ask whether it ended, and look at
// the delivered objects or loginFailed for the rest.
std::shared_ptr<BRGarminConnectAccessController> garminController(const BRWebServiceConfiguration& configuration, int64_t syncDays = 0)
{
    auto controller = std::make_shared<BRGarminConnectAccessController>(0, syncDays, configuration);
    controller->setAuthorizationInfo({{QString::fromLatin1(kBRGarminConnectAccessInfoNameKey), Value(QStringLiteral("runner@example.org"))},
                                      {QString::fromLatin1(kBRGarminConnectAccessInfoPasswordKey), Value(QStringLiteral("pa ss&wörd"))}});
    controller->setSendIndividualObjectsOnBackgroundThread(true);
    return controller;
}

// Lists the activity ids in the order of delivery by walking down from the wrapper's root through
// summary and activity to activityId. Each recorded object has to be a JSON object, as the result
// of the reader is used unchecked.
QStringList deliveredIds(const RecordingDownload& recording)
{
    QStringList ids;
    for (const Value& object : recording.objects) {
        const std::optional<ValueDictionary> root = BRCloudAccessController::dictionaryFromJSONData(object.toData());
        ids << root->value(QLatin1String(kBRGarminConnectRootJSONObjectName)).toDictionary()
                   .value(QLatin1String(kBRGarminConnectActivitySummaryJSONObjectName)).toDictionary()
                   .value(QStringLiteral("activity")).toDictionary().value(QStringLiteral("activityId")).toString();
    }
    return ids;
}

} // namespace

TEST(BRRequestPacer, CallsBeginASecondAfterThePreviousCallBegan)
{
    BRRequestPacer pacer(1.0);
    std::mutex mutex;
    double now = 0.0;
    // Replaces both the clock and the sleep: sleeping just moves now forward, so the test takes no
    // real time and the results are exact.
    pacer.setClockAndSleep(
        [&] {
            std::lock_guard lock(mutex);
            return now;
        },
        [&](double seconds) {
            std::lock_guard lock(mutex);
            now += seconds;
        });
    // Moves the clock up to the given time, but not back, makes one paced call and returns the
    // time after it. The lock must be released before pace(), because the clock and the sleep take
    // the same mutex and would otherwise block.
    const auto at = [&](double time) {
        {
            std::lock_guard lock(mutex);
            now = std::max(now, time);
        }
        pacer.pace();
        std::lock_guard lock(mutex);
        return now;
    };
    EXPECT_DOUBLE_EQ(at(0.0), 0.0);
    // The call begins at 0.2, which is 0.8 too early after the one at 0.0, and sleeps until 1.0.
    EXPECT_DOUBLE_EQ(at(0.2), 1.0);
    // What counts is when the previous call began, 0.2, and not when it returned, 1.0. So the wait
    // lasts until 1.2, a sleep of 0.1; counting from the return would give 2.0.
    EXPECT_DOUBLE_EQ(at(1.1), 1.2);

    // Two threads together are still a second apart: whichever comes second sleeps the whole second.
    // (What each thread reads of the shared clock after its call depends on the other's timing; the
    // sleeps do not.)
    std::vector<double> sleeps;
    pacer.setClockAndSleep(
        [&] {
            std::lock_guard lock(mutex);
            return now;
        },
        [&](double seconds) {
            std::lock_guard lock(mutex);
            sleeps.push_back(seconds);
            now += seconds;
        });
    {
        std::lock_guard lock(mutex);
        // Far enough past the last call, which began at 1.1, that the first of the two threads
        // need not sleep.
        now = 10.0;
    }
    std::thread first([&] { pacer.pace(); });
    std::thread second([&] { pacer.pace(); });
    first.join();
    second.join();
    // Both threads are joined, so sleeps and now can be read without the lock. One sleep of 1.0
    // from 10.0 gives 11.0.
    EXPECT_EQ(sleeps, std::vector<double>{1.0});
    EXPECT_DOUBLE_EQ(now, 11.0);
}

TEST(BRGarminConnectAccessController, SignOnFailuresSetLoginFailed)
{
    SteppedPacing pacing;
    struct Case {
        const char* name;
        std::function<void(FakeGarminConnect&)> change;
        const char* line;
    };
    // The cases follow the sign-on from page to ticket. In the last one the sign-on itself goes
    // through and the search is turned down, which must count as a failed login too.
    const Case cases[] = {
        {"no login page", [](FakeGarminConnect& s) { s.loginPageStatus = 404; }, "Garmin Connect Error: Loading the login page failed!"},
        {"no lt value", [](FakeGarminConnect& s) { s.server.route(QStringLiteral("/sso/login"), [](const auto&) { return LocalHttpServer::Answer{200, "<html>maintenance</html>", "text/html", {}}; }); },
         "Garmin Connect Error: No LT value found, login failed!"},
        {"no ticket", [](FakeGarminConnect& s) { s.ticketAnswer = "wrong password"; }, "Garmin Connect Error: No ticket found, login failed!"},
        {"ticket answer 401", [](FakeGarminConnect& s) { s.ticketStatus = 401; }, "returned status 401, login failed!"},
        {"ticket answer 500", [](FakeGarminConnect& s) { s.ticketStatus = 500; }, "returned status 500, login failed!"},
        {"search answer 401", [](FakeGarminConnect& s) { s.searchStatus = 401; }, "Error: Login failed, use \"Login and Import from Garmin Connect…\" and check your user credentials."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service for each case, so that no changed status or route carries over into the
        // next.
        FakeGarminConnect service;
        service.activities = {{"11"}};
        service.serveActivities();
        // Runs after serveActivities, so that the case has the last word on statuses and routes.
        c.change(service);
        auto controller = garminController(service.configuration);
        testsupport::LogCapture log;
        RecordingDownload recording;
        EXPECT_EQ(runDownload(*controller, recording), false);
        // This is the telling check: a good run with individual delivery also ends with false.
        EXPECT_TRUE(controller->loginFailed());
        EXPECT_TRUE(recording.objects.empty());
        const QString text = log.lines.join(QLatin1Char('\n'));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.line))) << text.toStdString();
        // The log must not give away the login ticket, the service ticket or the password. The
        // password is looked for both as typed and in its percent-encoded form, where the umlaut
        // becomes %C3%B6.
        for (const char* secret : {"LT-SECRET-4711", "ST-SECRET-99", "pa ss", "w%C3%B6rd"}) EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
    }
}

TEST(BRGarminConnectAccessController, SignOnFollowsTheServiceAndKeepsItsCookie)
{
    SteppedPacing pacing;
    FakeGarminConnect service;
    service.activities = {{"11"}};
    service.serveActivities();
    auto controller = garminController(service.configuration);
    const double begin = pacing.now();
    RecordingDownload recording;
    ASSERT_TRUE(runDownload(*controller, recording).has_value());
    EXPECT_FALSE(controller->loginFailed());
    ASSERT_EQ(service.formBodies.size(), 1u);
    // Spaces become %20 rather than a plus sign, and the ampersand becomes %26, as it would
    // otherwise end the password field early.
    EXPECT_EQ(service.formBodies[0], "username=runner%40example.org&password=pa%20ss%26w%C3%B6rd&_eventId=submit&embed=true&lt=LT-SECRET-4711");
    QStringList routes;
    for (const LocalHttpServer::Request& request : service.server.received) {
        routes << request.method + QLatin1Char(' ') + request.route();
        if (request.method == "GET") {
            EXPECT_EQ(request.header("referer"), "https://www.example.org/") << request.path.toStdString();
        }
        // The cookie is demanded on the data requests, which come after the sign-on.
        if (request.route().startsWith(QStringLiteral("/proxy/"))) {
            EXPECT_TRUE(request.header("cookie").contains("SESSION=s1"));
        }
    }
    // The activity is fetched twice: once while listing, to look for child ids, and once for the
    // summary that is delivered.
    EXPECT_EQ(routes, (QStringList{"GET /", "GET /sso/login", "POST /sso/login", "GET /post-auth/login", "GET /after-sign-on",
                                   "GET /proxy/activity-search-service-1.0/json/activities", "GET /proxy/activity-service-1.3/json/activity/11",
                                   "GET /proxy/activity-service-1.3/json/activity/11", "GET /proxy/activity-service-1.3/json/activityDetails/11"}));
    // The indexes here and below are positions in the route list just compared: 1 is the login
    // page, 2 the form, 3 the address that takes the ticket.
    const QUrlQuery login = queryOf(service.server.received[1].path);
    EXPECT_EQ(login.queryItemValue(QStringLiteral("clientId")), "GarminConnect");
    EXPECT_EQ(login.queryItemValue(QStringLiteral("consumeServiceTicket")), "false");
    EXPECT_EQ(queryOf(service.server.received[2].path).queryItemValue(QStringLiteral("clientId")), "GarminConnect"); // the form goes to the full address
    EXPECT_EQ(queryOf(service.server.received[3].path).queryItemValue(QStringLiteral("ticket")), "ST-SECRET-99");
    EXPECT_EQ(queryOf(service.server.received.back().path).queryItemValue(QStringLiteral("maxSize")), "999999999");
    // Eight paced requests (the form is not paced). Each waits for a second after the previous call
    // began, and a call that waited began a second earlier than it returned, so on a clock that
    // only sleeping moves every other call waits: four seconds.
    EXPECT_DOUBLE_EQ(pacing.now() - begin, 4.0);
}

TEST(BRGarminConnectAccessController, ListingExpandsMultisportAndSkipsWhatIsKnown)
{
    SteppedPacing pacing;
    FakeGarminConnect service;
    // One plain activity, a multisport one whose two children are given once as text and once as a
    // number, one with an empty begin time, and one whose id must not get into a path.
    service.activities = {{"11"}, {"12", "1398931200000", {"\"121\"", "122"}}, {"13", ""}, {"../x"}};
    service.serveActivities();
    service.failingDetails = {"122"};
    auto controller = garminController(service.configuration);
    testsupport::LogCapture log;
    RecordingDownload recording;
    // Turns down activity 13 alone. Its id is searched for with the quotes, so that longer numbers
    // containing 13 do not match.
    recording.importSucceeds = [](const Value& object) { return !object.toData().contains("\"13\""); };
    EXPECT_EQ(runDownload(*controller, recording), false); // handed over individually
    // The children 121 and 122 take the place of their parent 12, and "../x" is left out.
    EXPECT_EQ(deliveredIds(recording), (QStringList{"11", "121", "122", "13"}));
    EXPECT_FALSE(service.requestedRoutes(QStringLiteral("/proxy/activity-service-1.3/json/activityDetails/")).contains(QStringLiteral("12")));
    // The failed details leave the summary alone.
    const std::optional<ValueDictionary> third = BRCloudAccessController::dictionaryFromJSONData(recording.objects[2].toData());
    // Index 2 is activity 122, whose details request fails. The key for the details is missing
    // altogether, and the activity still counts as imported below.
    EXPECT_FALSE(third->value(QLatin1String(kBRGarminConnectRootJSONObjectName)).toDictionary().contains(QLatin1String(kBRGarminConnectActivityDetailsJSONObjectName)));
    // Sorts the ids, as their order in the stored state is not what is being tested.
    const auto stored = [](const BRCloudAccessController& c) {
        QStringList ids;
        for (const Value& id : c.downloadState()->value(QLatin1String(BRGarminConnectAccessController::kDownloadStateKey)).toArray()) ids << id.toString();
        ids.sort();
        return ids;
    };
    EXPECT_EQ(stored(*controller), (QStringList{"11", "121", "122"})); // 13 failed to import
    // The four are 11, 121, 122 and 13: the parent is replaced by its children, and the unusable
    // id is not counted.
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Items available: 4; already downloaded: 0; will download: 4")));

    // A second sync: only the one that failed to import.
    auto second = garminController(service.configuration);
    second->setDownloadState(controller->downloadState());
    testsupport::LogCapture secondLog;
    RecordingDownload again;
    ASSERT_TRUE(runDownload(*second, again).has_value());
    // This recording does not refuse anything, so 13 now gets into the state and the third sync
    // finds all four known.
    EXPECT_EQ(deliveredIds(again), QStringList{"13"});
    auto third2 = garminController(service.configuration);
    third2->setDownloadState(second->downloadState());
    testsupport::LogCapture thirdLog;
    RecordingDownload none;
    ASSERT_TRUE(runDownload(*third2, none).has_value());
    EXPECT_TRUE(none.objects.empty());
    EXPECT_TRUE(thirdLog.lines.contains(QStringLiteral("Items available: 4; already downloaded: 4; will download: 0")));
    // Resync: everything again.
    auto resync = garminController(service.configuration);
    resync->setDownloadState(second->downloadState());
    // The state handed over still lists all four, so only this switch can bring them back.
    resync->setResyncEverything(true);
    RecordingDownload all;
    ASSERT_TRUE(runDownload(*resync, all).has_value());
    EXPECT_EQ(all.objects.size(), 4u);

    // With a cut-off the activity without a readable begin time (13) is skipped.
    auto cut = garminController(service.configuration, 9000); // back to about 2002
    RecordingDownload recent;
    ASSERT_TRUE(runDownload(*cut, recent).has_value());
    // No state was set on this controller, so 13 is not missing because it was known. Its begin
    // time is empty, and it cannot be shown to lie after the cut-off.
    EXPECT_EQ(deliveredIds(recent), (QStringList{"11", "121", "122"}));
}

TEST(BRGarminConnectAccessController, TotalPagesAsTextOrNumber)
{
    SteppedPacing pacing;
    // The page count arrives as text or as a number, and both must lead to the same three
    // requests.
    for (const QByteArray& total : {QByteArray("\"3\""), QByteArray("3")}) {
        SCOPED_TRACE(total.toStdString());
        FakeGarminConnect service;
        service.totalPages = total;
        for (int i = 0; i < 250; ++i) service.activities.push_back({QByteArray::number(1000 + i)});
        auto controller = garminController(service.configuration);
        // Everything known: only the listing (and the child look-ups) run.
        BRSuccessLog known;
        // The same ids as the activities above, 1000 to 1249, so that nothing is left to download.
        for (int i = 0; i < 250; ++i) known.add(Value(QString::number(1000 + i)));
        controller->setDownloadState(ValueDictionary{{QLatin1String(BRGarminConnectAccessController::kDownloadStateKey), known.toValue()}});
        RecordingDownload recording;
        ASSERT_TRUE(runDownload(*controller, recording).has_value());
        QStringList starts;
        for (const LocalHttpServer::Request& request : service.server.received)
            if (request.route() == QLatin1String("/proxy/activity-search-service-1.0/json/activities"))
                starts << queryOf(request.path).queryItemValue(QStringLiteral("start"));
        // The start moves on by 100 a page: 250 activities fill two pages and half of the third.
        // Stopping after the first page would give only "0".
        EXPECT_EQ(starts, (QStringList{"0", "100", "200"}));
    }
}

TEST(BRGarminConnectAccessController, WrapperAndDebugCopies)
{
    EXPECT_EQ(BRGarminConnectAccessController::wrapperText(R"({"activity":{"activityId":"7"}})", QByteArray(R"({"com.garmin.activity.details":{}})")),
              testsupport::readFixture(QStringLiteral("services/garmin-wrapper.golden.json")));
    // Without details the key is left out rather than written as null. The comparison is on the
    // text itself, so the spacing counts as well.
    EXPECT_EQ(BRGarminConnectAccessController::wrapperText("{}", std::nullopt),
              R"({ "kBRGarminConnectRootJSONObjectName" : { "kBRGarminConnectActivitySummaryJSONObjectName" : {} } })");

    SteppedPacing pacing;
    HomeScope home;
    const QString folder = home.makeDebugFolder(QStringLiteral("GarminConnect"));
    FakeGarminConnect service;
    // As a file name "../x" would lead out of the debug folder, so this id must produce neither a
    // file nor a request.
    service.activities = {{"../x"}, {"123"}};
    service.serveActivities();
    auto controller = garminController(service.configuration);
    RecordingDownload recording;
    ASSERT_TRUE(runDownload(*controller, recording).has_value());
    EXPECT_EQ(home.filesBelow(), QStringList{"Kesalog-Debug/GarminConnect/123.json"});
    EXPECT_FALSE(service.requestedRoutes(QStringLiteral("/proxy/")).join(QLatin1Char(' ')).contains(QStringLiteral("..")));
}

TEST(BRGarminConnectAccessController, ReadersOfTheSignOnPages)
{
    EXPECT_EQ(BRGarminConnectAccessController::loginTicketFromPage(QStringLiteral(R"(<input name="lt" value="LT-1" />)")), QStringLiteral("LT-1"));
    // With value in front of name the field is not recognised, and the answer is nothing rather
    // than a wrong ticket.
    EXPECT_EQ(BRGarminConnectAccessController::loginTicketFromPage(QStringLiteral(R"(<input value="x" name="lt">)")), std::nullopt);
    // The ticket ends before the closing quote. Without the marks around it, as in the next check,
    // no ticket is found.
    EXPECT_EQ(BRGarminConnectAccessController::serviceTicketFromAnswer(QStringLiteral("a?ticket=ST-1';")), QStringLiteral("ST-1"));
    EXPECT_EQ(BRGarminConnectAccessController::serviceTicketFromAnswer(QStringLiteral("ticket=ST-1")), std::nullopt);
    // Texts and whole numbers are taken as ids; 2.5 and true are dropped without spoiling the rest
    // of the list.
    EXPECT_EQ(BRGarminConnectAccessController::childIdsFromSummary(R"({"activity":{"childIds":["1",2,2.5,true]}})"), (QStringList{"1", "2"}));
}
