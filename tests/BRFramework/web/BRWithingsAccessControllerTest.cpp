/*
 * Checks how Withings answers become measure dictionaries, and how the controller signs in,
 * downloads and drops old entries. The parser tests feed bytes to getUserMeasuresFromBody, which
 * checks the outer envelope and sets the status, then pass its body to parseMeasures, which hands
 * the groups to a delegate one dictionary at a time. The controller tests go over HTTP to a local
 * server whose routes record the request, while recording delegates tell when the event loop may
 * stop. Controllers are given a pointer to the fixture's delegate, so they must not outlive the
 * fixture.
 */
#include "BRFramework/web/BRWithingsAccessController.h"

#include "BRFramework/net/BRHTTPCookieStorage.h"
#include "BRFramework/web/WebServiceTestSupport.h"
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

class CollectingMeasures : public BRWithingsAPIDelegate {
public:
    // The dictionary arrives by reference, so a copy is kept; the vector preserves the order of
    // delivery, which the tests rely on.
    void BRWithingsAPIReceivedMeasures(BRWithingsAPI&, const ValueDictionary& measures) override { received.push_back(measures); }
    std::vector<ValueDictionary> received;
};

const std::optional<ValueDictionary> kNone;

class WithingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        configuration.apiHost = QStringLiteral("127.0.0.1:%1").arg(service.port());
        configuration.clientId = QStringLiteral("client-7");
        configuration.clientSecret = QStringLiteral("CLIENTSECRET42");
    }
    // Skips the sign-in by setting the three stored values a controller needs. With syncDays 0 the
    // fixture's entries of November 2023 are all kept, whatever today's date is; a positive number
    // such as 30 gives the controller a cut-off date.
    std::shared_ptr<BRWithingsAccessController> signedIn(int64_t syncDays = 0)
    {
        auto controller = std::make_shared<BRWithingsAccessController>(0, syncDays, configuration, &authorization);
        controller->setAuthorizationInfo({{QString::fromLatin1(BRWithingsAccessController::kTokenKeyKey), Value(QStringLiteral("TK"))},
                                          {QString::fromLatin1(BRWithingsAccessController::kTokenSecretKey), Value(QStringLiteral("TS"))},
                                          {QString::fromLatin1(BRWithingsAccessController::kUseridKey), Value(QStringLiteral("4711"))}});
        return controller;
    }
    LocalHttpServer service;
    BRWebServiceConfiguration configuration;
    RecordingAuthorizationDelegate authorization;
};

} // namespace

TEST(BRWithingsAPI, MeasureGroupsBecomeDictionariesLastToFirst)
{
    BRWithingsAPI api;
    const std::optional<ValueDictionary> body = api.getUserMeasuresFromBody(testsupport::readFixture(QStringLiteral("services/withings-measures.json")));
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(api.status(), 0);
    CollectingMeasures measures;
    testsupport::LogCapture log;
    EXPECT_TRUE(api.parseMeasures(*body, measures));
    // 1700172800 is 86400 seconds after 1700086400, so the group of the later day is delivered
    // before that of the day before. The weight 73.1 has no exact float form, so the expected
    // value is computed in float and then widened; the double literal 73.1 would not compare
    // equal.
    ASSERT_EQ(measures.received.size(), 3u);
    // Reverse order of the list; the last measure of a type wins.
    EXPECT_EQ(measures.received[0],
              ValueDictionary({{"date", Value(platform::Date::fromUnixTime(1700172800))}, {"weight", Value(double(float(7310) * 0.01f))}}));
    // Category 2: the date only.
    EXPECT_EQ(measures.received[1], ValueDictionary({{"date", Value(platform::Date::fromUnixTime(1700086400))}}));
    const ValueDictionary& all = measures.received[2];
    EXPECT_EQ(all.value(QStringLiteral("weight")).toDouble(), 72.5);
    // Comparing lists also fixes the order of the keys, with the date first.
    EXPECT_EQ(all.keys(), (QList<QString>{"date", "weight", "fat", "fatpct", "height", "bloodpressure_dia", "bloodpressure_sys", "pulse"}));
    EXPECT_EQ(all.value(QStringLiteral("fatpct")).toDouble(), double(215.0f * std::pow(10.0f, -1.0f)));
    EXPECT_EQ(all.value(QStringLiteral("pulse")).toDouble(), 60.0);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Withings: Unknown measure type 77")));
    // A search in the joined text rather than for a whole line, so it would also trip on types 50
    // to 59.
    EXPECT_FALSE(log.lines.join(QLatin1Char('\n')).contains(QStringLiteral("type 5")));
    EXPECT_EQ(BRWithingsAPI::measureValue(725, -1), 72.5);
    EXPECT_EQ(BRWithingsAPI::measureValue(1, 400), 0.0); // beyond float: no value
}

TEST(BRWithingsAPI, MalformedAnswersSetTheStatusAndLogTheirKey)
{
    struct Case {
        const char* answer;
        // Below zero the parser itself found the envelope malformed, while 342 is taken over from
        // the answer. 0 means only that the envelope was sound: every row with 0 still fails in
        // parseMeasures.
        int32_t status;
        bool parsed; // parseMeasures' answer when there was a body
        const char* line;
        // Groups handed over before the failure. A false from parseMeasures does not take them
        // back, so a delegate may already hold measures from an answer that is refused in the end.
        size_t delivered;
    };
    // The rows go from the outside in: the JSON, its envelope, the list of groups, the keys of a
    // group, then those of a measure. Most leave out a single key, so the logged line can be
    // traced to exactly that key.
    const Case cases[] = {
        {"not json", -1, false, "Withings: answer is no JSON", 0},
        {"[1]", -2, false, "'obj' not dictionnary", 0},
        {R"({"status":"0","body":{}})", -3, false, "'status' not number", 0},
        {R"({"status":0,"body":[]})", -4, false, "'body' not a dictionnary", 0},
        {R"({"status":342,"body":{}})", 342, false, "Error measure/getmeas: status = 342", 0},
        {R"({"status":0,"body":{}})", 0, false, "Withings: 'measuregrps' not an array", 0},
        {R"({"status":0,"body":{"measuregrps":[{"grpid":1,"attrib":0,"date":1,"category":1}]}})", 0, false, "Withings: 'measures' not an array", 0},
        {R"({"status":0,"body":{"measuregrps":[{"measures":[],"attrib":0,"date":1,"category":1}]}})", 0, false, "Withings: 'grpid' not a number", 0},
        {R"({"status":0,"body":{"measuregrps":[{"measures":[],"grpid":1,"date":1,"category":1}]}})", 0, false, "Withings: 'attrib' not a number", 0},
        {R"({"status":0,"body":{"measuregrps":[{"measures":[],"grpid":1,"attrib":0,"category":1}]}})", 0, false, "Withings: 'date' not a number", 0},
        {R"({"status":0,"body":{"measuregrps":[{"measures":[],"grpid":1,"attrib":0,"date":1}]}})", 0, false, "Withings: 'category' not a number", 0},
        {R"({"status":0,"body":{"measuregrps":[{"measures":[{"value":1,"unit":0}],"grpid":1,"attrib":0,"date":1,"category":1}]}})", 0, false,
         "Withings: 'type' not a number", 0},
        {R"({"status":0,"body":{"measuregrps":[{"measures":[{"type":1,"unit":0}],"grpid":1,"attrib":0,"date":1,"category":1}]}})", 0, false,
         "Withings: 'value' not a number", 0},
        {R"({"status":0,"body":{"measuregrps":[{"measures":[{"type":1,"value":1}],"grpid":1,"attrib":0,"date":1,"category":1}]}})", 0, false,
         "Withings: 'unit' not a number", 0},
        // The later group is visited first and stays delivered.
        {R"({"status":0,"body":{"measuregrps":[{"grpid":1},7,{"measures":[],"grpid":2,"attrib":0,"date":1,"category":1}]}})", 0, false,
         "Withings: 'measures' not an array", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A new parser and a new log for each row, so neither a status nor a line from an earlier
        // row can satisfy this one.
        BRWithingsAPI api;
        testsupport::LogCapture log;
        const std::optional<ValueDictionary> body = api.getUserMeasuresFromBody(c.answer);
        EXPECT_EQ(api.status(), c.status);
        CollectingMeasures measures;
        // Without a body there is nothing to parse: the row's parsed value goes unchecked and the
        // delegate stays empty, which fits the 0 in delivered.
        if (body) { EXPECT_EQ(api.parseMeasures(*body, measures), c.parsed); }
        EXPECT_TRUE(log.lines.contains(QLatin1String(c.line))) << log.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(measures.received.size(), c.delivered);
    }
}

TEST_F(WithingsTest, TheDownloadAsksForEverythingAndAppliesTheCutOff)
{
    LocalHttpServer::Request measureRequest;
    // The route reads this variable by reference at each request, so assigning to it further down
    // changes what the next download receives without a new route.
    QByteArray answer = testsupport::readFixture(QStringLiteral("services/withings-measures.json"));
    service.route(QStringLiteral("/measure"), [&](const LocalHttpServer::Request& request) {
        measureRequest = request;
        return LocalHttpServer::Answer{200, answer, "application/json", {}};
    });
    auto controller = signedIn();
    RecordingDownload recording;
    EXPECT_EQ(runDownload(*controller, recording), true);
    const QUrlQuery query = queryOf(measureRequest.path);
    EXPECT_TRUE(measureRequest.path.startsWith(QStringLiteral("/measure?")));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("userid")), "4711");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("action")), "getmeas");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("category")), "1");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("oauth_token")), "TK");
    EXPECT_TRUE(query.hasQueryItem(QStringLiteral("oauth_signature")));
    EXPECT_EQ(controller->outputDataObjects().size(), 3u);
    // The parser delivers the group with this date first and an older one after it, so a later
    // import must not lower the latest date.
    EXPECT_EQ(controller->latestEntryDate(), platform::Date::fromUnixTime(1700172800));

    // The service's own status: false.
    answer = R"({"status":342})";
    auto refused = signedIn();
    testsupport::LogCapture log;
    RecordingDownload failed;
    EXPECT_EQ(runDownload(*refused, failed), false);
    EXPECT_EQ(refused->status(), 342);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Error measure/getmeas: status = 342")));

    // No answer at all: false, not an empty success.
    service.route(QStringLiteral("/measure"), [](const auto&) { return LocalHttpServer::Answer{503, "down", "text/plain", {}}; });
    auto unanswered = signedIn();
    RecordingDownload none;
    EXPECT_EQ(runDownload(*unanswered, none), false);
    // The text "down" is no JSON and would have given -1 had it been parsed. A status of 0
    // therefore does not mean success; only the result of the download tells.
    EXPECT_EQ(unanswered->status(), 0);

    // The cut-off: an entry exactly at it is dropped, one second later kept.
    auto cut = signedIn(30);
    ASSERT_TRUE(cut->cutOffDate().has_value());
    // Entries are imported directly, without a download. The bound is exclusive, and the test
    // needs cutOffDate to give the same value at each call.
    cut->importHistoryEntry({{QStringLiteral("date"), Value(*cut->cutOffDate())}});
    cut->importHistoryEntry({{QStringLiteral("date"), Value(cut->cutOffDate()->dateByAddingTimeInterval(1))}});
    ASSERT_EQ(cut->history().size(), 1u);
    EXPECT_EQ(cut->history()[0].toDictionary().value(QStringLiteral("date")).toDate(), cut->cutOffDate()->dateByAddingTimeInterval(1));
}

TEST_F(WithingsTest, SignInTakesOnlyANumericUserId)
{
    // Has to be in place before startAuthorization, since it installs the factory through which
    // the sheet gets its fake browser.
    BrowserScope scope;
    const QUrl oauth(configuration.siteURL(QStringLiteral("/account/request_token")));
    // A leftover cookie of an earlier session. Its domain and path match the request_token
    // address, so cookiesForURL would still find it below if the sign-in left it in the shared
    // storage.
    QNetworkCookie cookie("session", "old");
    cookie.setDomain(oauth.host());
    cookie.setPath(QStringLiteral("/account/request_token"));
    BRHTTPCookieStorage::shared().setCookiesFromUrl({cookie}, oauth);
    QString userId;
    service.route(QStringLiteral("/account/request_token"), [](const auto&) {
        return LocalHttpServer::Answer{200, "oauth_token=T1&oauth_token_secret=S1", "text/plain", {}};
    });
    // Plays the user's consent: it takes the callback address from the query, replaces that
    // address's own query with the user id and token T1, and redirects there. FullyDecoded is
    // needed because the callback is an address inside a query, and percent escapes left in it
    // would spoil its delimiters.
    service.route(QStringLiteral("/account/authorize"), [&](const LocalHttpServer::Request& request) {
        QUrl back(queryOf(request.path).queryItemValue(QStringLiteral("oauth_callback"), QUrl::FullyDecoded));
        back.setQuery(QStringLiteral("userid=") + userId + QStringLiteral("&oauth_token=T1"));
        return LocalHttpServer::redirect(back.toEncoded());
    });
    LocalHttpServer::Request accessRequest;
    // T2 and S2 differ from the T1 and S1 of the first step, so the check of the stored info shows
    // that the request token was really exchanged.
    service.route(QStringLiteral("/account/access_token"), [&](const LocalHttpServer::Request& request) {
        accessRequest = request;
        return LocalHttpServer::Answer{200, "oauth_token=T2&oauth_token_secret=S2", "text/plain", {}};
    });
    testsupport::SteppedClock clock;
    for (const char* id : {"12a", "4711"}) {
        SCOPED_TRACE(id);
        userId = QLatin1String(id);
        // Both are shared by the two passes. Left filled, the "cancelled" and the status of the
        // first pass would end the waits of the second before its sign-in had run.
        authorization.outcome.clear();
        scope.browser.statuses.clear();
        auto controller = std::make_shared<BRWithingsAccessController>(0, 0, configuration, &authorization);
        controller->startAuthorization();
        // The browser is idle before its first visit too, so the recorded status is needed as
        // well. Time is stepped only after the redirect has landed.
        ASSERT_TRUE(testsupport::runUntil([&] { return scope.browser.idle() && scope.browser.statuses.size() == 1; }));
        clock.advance(0.5);
        ASSERT_TRUE(testsupport::runUntil([&] { return !authorization.outcome.isEmpty(); }));
        if (userId == QLatin1String("12a")) {
            EXPECT_EQ(authorization.outcome, "cancelled");
            // A refused user id leaves no half-finished sign-in behind: the controller still asks
            // for authorization.
            EXPECT_TRUE(controller->needsAuthorization());
            EXPECT_TRUE(BRHTTPCookieStorage::shared().cookiesForURL(oauth).isEmpty());
            continue;
        }
        EXPECT_EQ(authorization.outcome, "finished");
        EXPECT_EQ(queryOf(accessRequest.path).queryItemValue(QStringLiteral("userid")), "4711");
        EXPECT_EQ(accessRequest.method, "GET");
        // The keys are spelled out here, whereas signedIn uses the constants. A changed constant
        // would go unnoticed there but fails here.
        EXPECT_EQ(*controller->authorizationInfo(),
                  ValueDictionary({{"kBRWithingsAccessInfoTokenKeyKey", "T2"}, {"kBRWithingsAccessInfoTokenSecretKey", "S2"}, {"kBRWithingsAccessInfoUseridKey", "4711"}}));
        auto restored = std::make_shared<BRWithingsAccessController>(0, 0, configuration, &authorization);
        restored->setAuthorizationInfo(*controller->authorizationInfo());
        EXPECT_EQ(restored->authorizationInfo(), controller->authorizationInfo());
        // The info counts only as a whole: with any one of the three values gone, the controller
        // must ask for a new sign-in.
        for (const char* missing : {"kBRWithingsAccessInfoTokenKeyKey", "kBRWithingsAccessInfoTokenSecretKey", "kBRWithingsAccessInfoUseridKey"}) {
            ValueDictionary incomplete = *controller->authorizationInfo();
            incomplete.remove(QLatin1String(missing));
            auto other = std::make_shared<BRWithingsAccessController>(0, 0, configuration, &authorization);
            other->setAuthorizationInfo(incomplete);
            EXPECT_TRUE(other->needsAuthorization()) << missing;
        }
    }
}
