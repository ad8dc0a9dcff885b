/*
 * Checks how the Facebook and Twitter controllers take back stored sign-ins, handle callbacks and
 * post. A local server plays the service and records what it receives, so request bodies and
 * headers can be compared in full. The posting calls block until they are answered, while the
 * server answers from the test thread's event loop; posted() therefore runs them on a worker.
 * Sign-in outcomes and the answers passed on reach the tests through a delegate.
 */
#include "BRFramework/web/BRFacebookAccessController.h"
#include "BRFramework/web/BRTwitterAccessController.h"

#include "BRFramework/web/WebServiceTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::LocalHttpServer;
using namespace webtest;
using platform::Value;
using platform::ValueDictionary;

namespace {

// Keeps the answers a controller passed on.
class LoadedData : public RecordingAuthorizationDelegate {
public:
    void authorizationAccessControllerDidLoadData(BRAuthorizationAccessController&, const QString& text) override { loaded << text; }
    QStringList loaded;
};

class SocialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        configuration.apiHost = QStringLiteral("127.0.0.1:%1").arg(service.port());
        configuration.clientId = QStringLiteral("app-7");
        configuration.clientSecret = QStringLiteral("APPSECRET42");
    }
    // The expiry is counted from the wall clock at the moment of the call, so the time left
    // shrinks slightly before a controller looks at it.
    ValueDictionary facebookInfo(double secondsAhead) const
    {
        return {{QString::fromLatin1(BRFacebookAccessController::kAccessTokenKey), Value(QStringLiteral("FBTOKEN"))},
                {QString::fromLatin1(BRFacebookAccessController::kAccessExpiryKey),
                 Value(testsupport::WallClock::now().dateByAddingTimeInterval(secondsAhead))}};
    }
    // Runs a blocking post on a worker while the fixture server answers on this thread.
    template <class Post> bool posted(Post post)
    {
        std::optional<bool> result;
        std::thread worker([&] { result = post(); });
        const bool ended = testsupport::runUntil([&] { return result.has_value(); });
        // The worker writes to result and calls post by reference, so it must have ended before
        // this function returns, even when the wait above timed out.
        worker.join();
        EXPECT_TRUE(ended);
        return result.value_or(false);
    }

    LocalHttpServer service;
    BRWebServiceConfiguration configuration;
    LoadedData delegate;
};

} // namespace

TEST_F(SocialTest, AFacebookTokenRunningOutWithinTenMinutesIsNotTakenBack)
{
    // The lifetimes are 599, 600 and 3600 seconds. The middle one has fallen just below 600 by the
    // time it is checked, so it is refused like the first.
    struct Case {
        const char* name;
        double secondsAhead;
        bool authorised;
    };
    for (const Case c : {Case{"10 minutes", 600 - 1, false}, Case{"exactly 600 s (less by the time passing)", 600, false},
                         Case{"an hour", 3600, true}}) {
        SCOPED_TRACE(c.name);
        auto controller = std::make_shared<BRFacebookAccessController>(configuration, &delegate);
        controller->setAuthorizationInfo(facebookInfo(c.secondsAhead));
        EXPECT_EQ(controller->needsAuthorization(), !c.authorised);
        if (!c.authorised) {
            // Called on this thread rather than through posted(): without a usable token it
            // returns false before a request is sent, so there is no answer to wait for.
            EXPECT_FALSE(controller->postMessage(QStringLiteral("hello")));
            EXPECT_TRUE(service.received.empty());
        } else {
            EXPECT_EQ(controller->authorizationInfo()->value(QString::fromLatin1(BRFacebookAccessController::kAccessTokenKey)).toString(), "FBTOKEN");
        }
    }
}

TEST_F(SocialTest, FacebookCallbacksWithTheTokenInTheFragment)
{
    testsupport::SteppedClock clock;
    struct Case {
        const char* name;
        const char* parameters;
        const char* outcome;
    };
    // The first two forms carry the same values and must both finish. A lifetime of 0 or a missing
    // token cancels the sign-in, even though the other value is there.
    const Case cases[] = {
        {"\"#\" right after \"?\"", "?#access_token=T0K&expires_in=3600", "finished"},
        {"the fragment asked again as query", "?access_token=T0K&expires_in=3600", "finished"},
        {"no lifetime", "?access_token=T0K&expires_in=0", "cancelled"},
        {"no token", "?expires_in=3600", "cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A delegate of its own for each case, so the outcome of the case before cannot be taken
        // for this one.
        LoadedData outcome;
        auto controller = std::make_shared<BRFacebookAccessController>(configuration, &outcome);
        BROAuthAuthorizeUIController& sheet = controller->oauthAuthorizeController();
        // No browser or server takes part; the address is handed straight to the sheet as if the
        // page had called back.
        sheet.processCallbackAddress(sheet.callbackURLString() + QLatin1String(c.parameters));
        // The outcome is not read straight after the callback: the clock is moved and the pending
        // events are run first.
        clock.advance(0.5);
        testsupport::runPendingEvents();
        EXPECT_EQ(outcome.outcome, c.outcome);
        if (outcome.outcome == QLatin1String("finished")) {
            const ValueDictionary info = *controller->authorizationInfo();
            EXPECT_EQ(info.value(QString::fromLatin1(BRFacebookAccessController::kAccessTokenKey)).toString(), "T0K");
            // The lifetime of 3600 seconds is stored as a date. Five seconds of leeway cover the
            // time between the callback and this comparison.
            EXPECT_NEAR(info.value(QString::fromLatin1(BRFacebookAccessController::kAccessExpiryKey))
                            .toDate()
                            .timeIntervalSinceDate(testsupport::WallClock::now()),
                        3600, 5);
        }
    }
}

TEST_F(SocialTest, FacebookSignInThroughTheBrowserChecksTheState)
{
    BrowserScope scope;
    QUrlQuery dialog;
    service.route(QStringLiteral("/dialog/oauth"), [&](const LocalHttpServer::Request& request) {
        // Kept for later: the callbacks below need the redirect address and the state that the
        // controller put into this request.
        dialog = queryOf(request.path);
        return LocalHttpServer::Answer{200, "<html>sign in</html>", "text/html", {}};
    });
    testsupport::SteppedClock clock;
    auto controller = std::make_shared<BRFacebookAccessController>(configuration, &delegate);
    controller->startAuthorization();
    // The dialog's query is filled in when the server handles the request, so it must not be read
    // before the page has loaded.
    ASSERT_TRUE(testsupport::runUntil([&] { return scope.browser.idle() && scope.browser.statuses.size() == 1; }));
    for (const char* name : {"client_id", "redirect_uri", "scope", "response_type", "type", "display", "state"})
        EXPECT_TRUE(dialog.hasQueryItem(QLatin1String(name))) << name;
    EXPECT_EQ(dialog.queryItemValue(QStringLiteral("scope")), "publish_stream");
    EXPECT_EQ(dialog.queryItemValue(QStringLiteral("response_type")), "token");
    // The page's script asks again with the fragment as query; a forged state is refused.
    const QString callback = dialog.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    // Goes first on purpose: the refusal must not end the sign-in, because the genuine callback
    // after it still has to succeed.
    scope.browser.visit(QUrl(callback + QStringLiteral("?access_token=EVIL&expires_in=3600&state=forged")));
    scope.browser.visit(QUrl(callback + QStringLiteral("?access_token=T0K&expires_in=3600&state=") + dialog.queryItemValue(QStringLiteral("state"))));
    // One status for the sign-in page and one for each of the two callbacks.
    ASSERT_TRUE(testsupport::runUntil([&] { return scope.browser.idle() && scope.browser.statuses.size() == 3; }));
    clock.advance(0.5);
    ASSERT_TRUE(testsupport::runUntil([&] { return !delegate.outcome.isEmpty(); }));
    EXPECT_EQ(delegate.outcome, "finished");
    // The token comes from the second callback; nothing of the forged one was kept.
    EXPECT_EQ(controller->oauthCtrl().token()->key(), "T0K");
    EXPECT_TRUE(scope.browser.statuses.contains(400));
}

TEST_F(SocialTest, FacebookPostsAFormAndAMultipartWithTheImage)
{
    // The handlers capture this list and the status by reference, so changing the status later in
    // the test changes the answers that follow.
    std::vector<LocalHttpServer::Request> requests;
    int status = 200;
    for (const char* path : {"/feed", "/me/photos"})
        service.route(QLatin1String(path), [&](const LocalHttpServer::Request& request) {
            requests.push_back(request);
            return LocalHttpServer::Answer{status, status == 200 ? R"({"id":"1"})" : R"({"error":{"message":"denied"}})", "application/json", {}};
        });
    auto controller = std::make_shared<BRFacebookAccessController>(configuration, &delegate);
    controller->setAuthorizationInfo(facebookInfo(3600));
    EXPECT_TRUE(posted([&] { return controller->postMessage(QStringLiteral("Ran 10 km & more")); }));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The ampersand in the message is sent as %26; left as it is, it would end the field and start
    // a new one. Comparing the whole body also fixes the order of the fields.
    EXPECT_EQ(requests[0].body, "access_token=FBTOKEN&method=post&message=Ran%2010%20km%20%26%20more");
    EXPECT_EQ(requests[0].header("content-type"), "application/x-www-form-urlencoded");
    // The token travels in the body, so no authorization header is expected beside it.
    EXPECT_TRUE(requests[0].header("authorization").isEmpty());
    EXPECT_EQ(delegate.loaded, QStringList{R"({"id":"1"})"});

    // The length is given because the data contains a zero byte, at which a plain C string would
    // end and cut off the last two bytes.
    const QByteArray image("\x89PNG\r\n\x1a\n\0\1", 10);
    EXPECT_TRUE(posted([&] { return controller->postImageData(image, QStringLiteral("My chart")); }));
    ASSERT_EQ(requests.size(), 2u);
    const QByteArray boundary = BROAuthRequestController::kMultipartBoundary;
    // Comparing the whole body fixes the order of the parts and shows that the image bytes go in
    // unencoded, zero byte included.
    const QByteArray expected = "--" + boundary + "\nContent-Disposition: form-data; name=\"access_token\"\n\nFBTOKEN\n" +
                                "--" + boundary + "\nContent-Disposition: form-data; name=\"method\"\n\npost\n" +
                                "--" + boundary + "\nContent-Disposition: form-data; name=\"message\"\n\nMy chart\n" +
                                "--" + boundary + "\nContent-Disposition: form-data; name=\"source\"; filename=\"chart\"\n\n" + image +
                                "\n--" + boundary + "--\n\n";
    EXPECT_EQ(requests[1].body, expected);
    EXPECT_EQ(requests[1].header("content-type"), "multipart/form-data; boundary=" + boundary);

    // An answer that is no success: false.
    status = 403;
    EXPECT_FALSE(posted([&] { return controller->postMessage(QStringLiteral("again")); }));
    // Still the two answers from the successful posts: the text of the 403 was not passed on.
    EXPECT_EQ(delegate.loaded.size(), 2);
}

TEST_F(SocialTest, TwitterSendsCoordinatesOnlyAsAPair)
{
    std::vector<LocalHttpServer::Request> requests;
    int status = 200;
    service.route(QStringLiteral("/1.1/statuses/update.json"), [&](const LocalHttpServer::Request& request) {
        requests.push_back(request);
        return LocalHttpServer::Answer{status, R"({"id":1})", "application/json", {}};
    });
    auto controller = std::make_shared<BRTwitterAccessController>(configuration, &delegate);
    // Made directly on this thread, since a controller without a token returns false without
    // waiting for the server.
    EXPECT_FALSE(controller->updateStatus(QStringLiteral("x"), std::nullopt, std::nullopt)); // not signed in
    controller->setAuthorizationInfo({{QString::fromLatin1(BRTwitterAccessController::kTokenKeyKey), Value(QStringLiteral("TWK"))},
                                      {QString::fromLatin1(BRTwitterAccessController::kTokenSecretKey), Value(QStringLiteral("TWS"))}});
    // The key names are spelled out so that renaming a constant's text, which would make stored
    // sign-ins unreadable, fails here.
    EXPECT_EQ(controller->authorizationInfo(),
              ValueDictionary({{"kBRTwitterAccessInfoTokenKeyKey", "TWK"}, {"kBRTwitterAccessInfoTokenSecretKey", "TWS"}}));
    struct Case {
        const char* name;
        std::optional<double> latitude;
        std::optional<double> longitude;
        QByteArray body;
    };
    // A latitude alone is dropped and the status is still posted. With both values the pair goes
    // out together with display_coordinates.
    const Case cases[] = {
        {"only a latitude", 48.137, std::nullopt, "status=Done&trim_user=true"},
        {"both", 48.137, 11.575, "status=Done&trim_user=true&lat=48.137&long=11.575&display_coordinates=true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler appends to the list, so without this the second case would find two requests
        // and compare its body with the first one's.
        requests.clear();
        EXPECT_TRUE(posted([&] { return controller->updateStatus(QStringLiteral("Done"), c.latitude, c.longitude); }));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].body, c.body);
        // Only the start is compared, because an OAuth 1.0 header also carries a timestamp, a
        // nonce and a signature that change from call to call.
        EXPECT_TRUE(requests[0].header("authorization").startsWith("OAuth oauth_token=\"TWK\", oauth_consumer_key=\"app-7\""));
    }
    // The handler reads this value when a request arrives, so the same kind of post that succeeded
    // above now gets a 401 and must report false.
    status = 401;
    EXPECT_FALSE(posted([&] { return controller->updateStatus(QStringLiteral("Done"), std::nullopt, std::nullopt); }));
}
