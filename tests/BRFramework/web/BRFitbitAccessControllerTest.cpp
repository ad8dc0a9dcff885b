/*
 * Checks how weight and fat logs are merged into entries, how the two log requests are signed, and
 * how the OAuth sign-in runs. A local server plays the service, and the fixture points the
 * configuration at its port and fixes the time zone and the controller's clock. The merge is
 * tested directly through historyFromLogs; the download test runs the same fixtures through a
 * controller that already holds tokens. The sign-in test goes through request token, authorize
 * page and access token, then puts the resulting token pair into a fresh controller.
 */
#include "BRFramework/web/BRFitbitAccessController.h"

#include "BRFramework/web/WebServiceTestSupport.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/text/TimeZone.h"
#include "support/LocalHttpServer.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::LocalHttpServer;
using namespace webtest;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

LocalHttpServer::Answer fitbitJson(const QByteArray& body, int status = 200) { return {status, body, "application/json", {}}; }

// Reads the text as Berlin wall-clock time: "2026-12-01 07:00:00" is 06:00 UTC, as winter time is
// one hour ahead. It names its zone itself because the member present is initialised before SetUp
// sets the default zone. The result is dereferenced unchecked, so the text must match the pattern.
platform::Date berlin(const char* text)
{
    return *platform::DateFormatter::posix(QStringLiteral("yyyy-MM-dd HH:mm:ss"), *platform::TimeZone::fromName(QStringLiteral("Europe/Berlin")))
                .dateFromString(QString::fromLatin1(text));
}

class FitbitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected dates are made with berlin(), so the default zone is set to match. It is
        // shared by the whole process, which is why TearDown puts it back.
        platform::TimeZone::setDefaultZone(*platform::TimeZone::fromName(QStringLiteral("Europe/Berlin")));
        configuration.apiHost = QStringLiteral("127.0.0.1:%1").arg(service.port());
        configuration.clientId = QStringLiteral("client-7");
        configuration.clientSecret = QStringLiteral("CLIENTSECRET42");
    }
    void TearDown() override
    {
        platform::TimeZone::resetDefaultZone();
        // Undoes the Arabic locale that LogsBecomeEntries sets; TearDown runs even when an ASSERT
        // has left the test early.
        platform::Locale::resetCurrent();
    }
    // Gives a controller that can download without the sign-in: both halves of the token are set,
    // and one alone would still need authorization. The clock refers back to the fixture, so the
    // controller must not be used after it.
    std::shared_ptr<BRFitbitAccessController> signedIn()
    {
        auto controller = std::make_shared<BRFitbitAccessController>(0, 0, configuration, &authorization);
        controller->setAuthorizationInfo({{QString::fromLatin1(BRFitbitAccessController::kTokenKeyKey), Value(QStringLiteral("TK"))},
                                          {QString::fromLatin1(BRFitbitAccessController::kTokenSecretKey), Value(QStringLiteral("TS"))}});
        controller->setClock([this] { return present; });
        return controller;
    }
    // The last second of a day, so that a path worked out twice would show it.
    const platform::Date present = berlin("2026-12-15 23:59:59");
    LocalHttpServer service;
    BRWebServiceConfiguration configuration;
    RecordingAuthorizationDelegate authorization;
};

// Flattens the entries into one line, each as Unix seconds, weight and, if present, fat. An entry
// with fat reads "<seconds> 72.5 18.7" and one without it "<seconds> 72.3", so a missing fat
// differs visibly from a zero. QString::number does not follow the locale, which keeps the text
// comparable.
QString describe(const ValueArray& history)
{
    QStringList entries;
    for (const Value& entry : history) {
        const ValueDictionary& d = entry.toDictionary();
        QString text = QString::number(d.value(QStringLiteral("date")).toDate().timeIntervalSince1970(), 'f', 0) + QLatin1Char(' ') +
                       QString::number(d.value(QStringLiteral("weight")).toDouble());
        if (d.contains(QStringLiteral("fatpct"))) text += QLatin1Char(' ') + QString::number(d.value(QStringLiteral("fatpct")).toDouble());
        entries << text;
    }
    return entries.join(QStringLiteral(", "));
}

} // namespace

TEST_F(FitbitTest, LogsBecomeEntries)
{
    const QByteArray weight = testsupport::readFixture(QStringLiteral("services/fitbit-weight.json"));
    const QByteArray fat = testsupport::readFixture(QStringLiteral("services/fitbit-fat.json"));
    const QString first = QString::number(berlin("2026-12-01 07:00:00").timeIntervalSince1970(), 'f', 0);
    const QString third = QString::number(berlin("2026-12-03 07:30:00").timeIntervalSince1970(), 'f', 0);
    struct Case {
        const char* name;
        // No value stands for a fat request that failed, which is different from an answer that
        // cannot be used.
        std::optional<QByteArray> fat;
        std::optional<platform::Date> cutOff;
        std::optional<QString> expected; // nothing: no entries at all
    };
    // Skipped: the entry without "time", the one whose time does not read, the one whose weight...
    // is there but whose logId is a text (it still counts: its fat is simply not looked up).
    const QString fifth = QString::number(berlin("2026-12-05 06:45:00").timeIntervalSince1970(), 'f', 0);
    // Two rules are easy to mix up here. A fat answer of valid JSON but the wrong shape voids the
    // whole result, weights included, while one that is no JSON at all is treated like a failed
    // request. For the cut-off, an entry must be later than it: at 07:30:00 the third entry goes
    // and only the fifth is left, at 07:29:59 the third stays.
    const Case cases[] = {
        {"the later of two fat entries wins; a fat id not in the weights is ignored; a fat text is no value", fat, std::nullopt,
         first + " 72.5 18.7, " + third + " 72.3, " + fifth + " 72"},
        {"the fat request failed: weights alone", std::nullopt, std::nullopt, first + " 72.5, " + third + " 72.3, " + fifth + " 72"},
        {"a cut-off exactly at an entry drops it", fat, berlin("2026-12-03 07:30:00"), fifth + " 72"},
        {"one second before keeps it", fat, berlin("2026-12-03 07:29:59"), third + " 72.3, " + fifth + " 72"},
        {"a fat answer that is JSON but no object: nothing", QByteArray("[1,2]"), std::nullopt, std::nullopt},
        {"a fat answer that is no JSON counts as missing", QByteArray("<html>"), std::nullopt,
         first + " 72.5, " + third + " 72.3, " + fifth + " 72"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ValueArray> history = BRFitbitAccessController::historyFromLogs(weight, c.fat, c.cutOff);
        // ASSERT rather than EXPECT, so that c.expected is not dereferenced below when only the
        // history has a value.
        ASSERT_EQ(history.has_value(), c.expected.has_value());
        if (history) { EXPECT_EQ(describe(*history), *c.expected); }
    }
    // A weight answer that is no object gives nothing.
    EXPECT_FALSE(BRFitbitAccessController::historyFromLogs("[]", fat, std::nullopt).has_value());
    EXPECT_FALSE(BRFitbitAccessController::historyFromLogs("3", fat, std::nullopt).has_value());

    // Under a locale with other digits the entries still read.
    platform::Locale::setCurrent(platform::Locale(QStringLiteral("ar_EG")));
    const std::optional<ValueArray> arabic = BRFitbitAccessController::historyFromLogs(weight, fat, std::nullopt);
    ASSERT_TRUE(arabic.has_value());
    EXPECT_EQ(arabic->size(), 3u);
    // The month runs from the same day of the month before, 2026-11-15 for 2026-12-15, and the
    // digits in the path must stay ASCII although the current locale writes others.
    EXPECT_TRUE(BRFitbitAccessController::logPath(BRFitbitAccessController::Log::Weight, berlin("2026-12-15 10:00:00")) ==
                QStringLiteral("/1/user/-/body/log/weight/date/2026-11-15/2026-12-15.json"));
}

TEST_F(FitbitTest, TheDownloadSignsBothLogRequestsIntoTheHeader)
{
    std::vector<LocalHttpServer::Request> requests;
    // Sets up both log routes for one round and empties the request list, so that the counts start
    // at zero. The paths are worked out from present, which the controllers from signedIn() also
    // use as their time; with another day the requests would miss the routes.
    const auto serve = [&](const QByteArray& weight, const QByteArray& fat) {
        requests.clear();
        for (const char* log : {"weight", "fat"}) {
            const QString path = BRFitbitAccessController::logPath(QLatin1String(log) == QLatin1String("weight")
                                                                       ? BRFitbitAccessController::Log::Weight
                                                                       : BRFitbitAccessController::Log::Fat,
                                                                   present);
            EXPECT_TRUE(path.endsWith(QStringLiteral("/2026-11-15/2026-12-15.json"))) << path.toStdString();
            const QByteArray body = QLatin1String(log) == QLatin1String("weight") ? weight : fat;
            // The body is captured by value because the handler runs long after this loop pass has
            // ended; the request list is captured by reference to collect across both routes.
            service.route(path, [&requests, body](const LocalHttpServer::Request& request) {
                requests.push_back(request);
                return fitbitJson(body);
            });
        }
    };
    serve(testsupport::readFixture(QStringLiteral("services/fitbit-weight.json")), testsupport::readFixture(QStringLiteral("services/fitbit-fat.json")));
    auto controller = signedIn();
    RecordingDownload recording;
    // True here means that the entries are waiting in outputDataObjects. They do not go through
    // the delegate, so recording.objects stays empty below.
    EXPECT_EQ(runDownload(*controller, recording), true);
    ASSERT_EQ(requests.size(), 2u);
    for (const LocalHttpServer::Request& request : requests) {
        EXPECT_EQ(request.method, "GET");
        // The OAuth values belong in the header, so the address must carry no query.
        EXPECT_FALSE(request.path.contains(QLatin1Char('?'))) << request.path.toStdString();
        EXPECT_TRUE(request.header("authorization").startsWith("OAuth oauth_token=\"TK\", oauth_consumer_key=\"client-7\""));
    }
    // Weight is asked for before fat, and the two checks rely on that order.
    EXPECT_TRUE(requests[0].path.contains(QStringLiteral("/body/log/weight/")));
    EXPECT_TRUE(requests[1].path.contains(QStringLiteral("/body/log/fat/")));
    EXPECT_EQ(controller->outputDataObjects().size(), 3u);
    EXPECT_TRUE(recording.objects.empty());

    // Nothing in the month: false and nothing handed over.
    serve(R"({"weight":[]})", R"({"fat":[]})");
    // The empty lists are valid answers, so this is a good download without content, and its
    // outcome is still false.
    auto empty = signedIn();
    RecordingDownload none;
    EXPECT_EQ(runDownload(*empty, none), false);
    EXPECT_TRUE(empty->outputDataObjects().empty());

    // Not authorised: nothing sent.
    requests.clear();
    // No authorization info is set on this one. The list was cleared just above, so requests from
    // the earlier rounds cannot be counted.
    auto unauthorised = std::make_shared<BRFitbitAccessController>(0, 0, configuration, &authorization);
    RecordingDownload refused;
    EXPECT_EQ(runDownload(*unauthorised, refused), false);
    EXPECT_TRUE(requests.empty());
}

TEST_F(FitbitTest, SignInNamesTheCallbackInTheRequestTokenHeader)
{
    BrowserScope scope;
    LocalHttpServer::Request requestTokenRequest;
    service.route(QStringLiteral("/oauth/request_token"), [&](const LocalHttpServer::Request& request) {
        requestTokenRequest = request;
        return LocalHttpServer::Answer{200, "oauth_token=T1&oauth_token_secret=S1", "text/plain", {}};
    });
    // Plays the user's consent: it takes the callback address out of the query, decodes it,
    // replaces its query with the token and the verifier VER1, and redirects there. The verifier
    // must turn up again in the access token request.
    service.route(QStringLiteral("/oauth/authorize"), [&](const LocalHttpServer::Request& request) {
        QUrl back(queryOf(request.path).queryItemValue(QStringLiteral("oauth_callback"), QUrl::FullyDecoded));
        back.setQuery(QStringLiteral("oauth_token=T1&oauth_verifier=VER1"));
        return LocalHttpServer::redirect(back.toEncoded());
    });
    LocalHttpServer::Request accessRequest;
    service.route(QStringLiteral("/oauth/access_token"), [&](const LocalHttpServer::Request& request) {
        accessRequest = request;
        return LocalHttpServer::Answer{200, "oauth_token=T2&oauth_token_secret=S2", "text/plain", {}};
    });
    testsupport::SteppedClock clock;
    auto controller = std::make_shared<BRFitbitAccessController>(0, 0, configuration, &authorization);
    controller->startAuthorization();
    // The browser has to be done with its one page before the clock is moved; the outcome is
    // awaited only after that.
    ASSERT_TRUE(testsupport::runUntil([&] { return scope.browser.idle() && scope.browser.statuses.size() == 1; }));
    clock.advance(0.5);
    ASSERT_TRUE(testsupport::runUntil([&] { return !authorization.outcome.isEmpty(); }));
    EXPECT_EQ(authorization.outcome, "finished");
    EXPECT_EQ(requestTokenRequest.path, "/oauth/request_token");
    // The callback is percent-encoded inside the header value. The compared start stops at the
    // encoded colon, which leaves the port out of the check.
    EXPECT_TRUE(requestTokenRequest.header("authorization").startsWith("OAuth oauth_callback=\"http%3A%2F%2F127.0.0.1%3A"));
    EXPECT_EQ(accessRequest.method, "POST");
    EXPECT_EQ(accessRequest.body, "oauth_verifier=VER1");
    // T2 and S2 come from the access token answer and must have replaced T1 and S1. The keys are
    // written out as text, so a change to the stored names shows up here.
    EXPECT_EQ(*controller->authorizationInfo(),
              ValueDictionary({{"kBRFitbitAccessInfoTokenKeyKey", "T2"}, {"kBRFitbitAccessInfoTokenSecretKey", "S2"}}));
    auto restored = std::make_shared<BRFitbitAccessController>(0, 0, configuration, &authorization);
    restored->setAuthorizationInfo(*controller->authorizationInfo());
    // What one controller gives out, another must take in unchanged, or a saved sign-in would be
    // lost.
    EXPECT_EQ(restored->authorizationInfo(), controller->authorizationInfo());
    auto incomplete = std::make_shared<BRFitbitAccessController>(0, 0, configuration, &authorization);
    // A token without its secret cannot sign anything, so this counts as not signed in.
    incomplete->setAuthorizationInfo({{QStringLiteral("kBRFitbitAccessInfoTokenKeyKey"), Value(QStringLiteral("T2"))}});
    EXPECT_TRUE(incomplete->needsAuthorization());
}
