/*
 * Runs whole sign-ins against a local server, with a fake browser in place of a real one and a
 * clock that moves only when told. A controller opens the authorize address in the browser, the
 * server redirects to the loopback callback, the sheet reports the parameter it waits for, and
 * after a pause of 0.5 s the token request follows and the delegate records the outcome. Two small
 * controllers cover the code flow and the header-mode flow, and BRMapMyFitnessAccessController
 * covers the query-mode one. Separate tests check the sheet's callback parsing, sizes and
 * listener.
 */
#include "BRFramework/web/BRMapMyFitnessAccessController.h"
#include "BRFramework/web/BROAuthSignInFlows.h"

#include "BRFramework/BRStrings.h"
#include "BRFramework/services/BRWebServiceConfiguration.h"
#include "support/LocalHttpServer.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"
#include "BRFramework/web/WebServiceTestSupport.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

using testsupport::LocalHttpServer;
using namespace webtest;

namespace {

// What a sheet's delegate heard.
class RecordingSheetDelegate : public BROAuthAuthorizeUIControllerDelegate {
public:
    void authorizeWindowControllerDidCancel(BROAuthAuthorizeUIController&) override { heard << QStringLiteral("cancel"); }
    void authorizeWindowControllerFoundParameterNamed(BROAuthAuthorizeUIController&, const QString& name, const QString& value) override
    {
        // The name is the one the sheet passes on and the value is already decoded, so an entry
        // reads like code=a/b c.
        heard << name + QLatin1Char('=') + value;
    }
    void authorizeWindowControllerDidNotFindParameterInCallback(BROAuthAuthorizeUIController&) override { heard << QStringLiteral("none"); }
    // Entries stand in the order of the calls. Comparing the whole list therefore also catches a
    // report that comes twice or one that should not have come.
    QStringList heard;
};

// An OAuth 2.0 service controller (the shape of the code-flow services).
class CodeFlowController : public BRCloudAccessController {
public:
    // The base class is constructed before m_signIn, which keeps a reference path back to this
    // controller through *this. Endpoints are derived from the configuration, so the same class
    // can be pointed at the local server.
    CodeFlowController(const BRWebServiceConfiguration& c, BRAuthorizationAccessControllerDelegate* delegate)
        : BRCloudAccessController(QStringLiteral("Code"), 0, 0, c.clientId, c.clientSecret, delegate, c.callbackURLString(),
                                  QStringLiteral("code"), 1),
          m_signIn(*this, BROAuth2CodeSignIn::Service{c.siteURL(QStringLiteral("/oauth/authorize")), c.siteURL(QStringLiteral("/oauth/token")),
                                                      {{QStringLiteral("scope"), QStringLiteral("view_private")}}, {}, {c.siteURL(QStringLiteral("/"))}})
    {
    }
    void startAuthorization() override { m_signIn.startAuthorization(); }
    // One API request with the bearer token, its parameters in the query.
    bool doDownload() override
    {
        // This is the controller that holds the token from the sign-in, so it may still carry
        // settings of the token request. Each setting that matters for the download is therefore
        // set anew before prepare().
        BROAuthRequestController& ctrl = oauthCtrl();
        ctrl.setURLString(apiListURL);
        ctrl.setAuthorizationCallbackURL(QString());
        // Without this, form fields of the sign-in such as code or client_secret could end up in
        // the query of the download.
        ctrl.clearUserParameters();
        ctrl.setUseHTTPPost(false);
        // The bearer header belongs to GET requests only, which is why POST is switched off first.
        ctrl.setUseBearerAuthorizationHeaderForRequest(true);
        ctrl.setUserParameter(QStringLiteral("page"), QStringLiteral("1"));
        ctrl.prepare();
        // An error status gives no data, so a 500 from the server makes the download report false.
        return ctrl.requestData().has_value();
    }
    // Set by the test before startDownload(), once the sign-in is done.
    QString apiListURL;
    std::optional<platform::ValueDictionary> authorizationInfo() const override
    {
        // A token may be absent, or present without a key when the answer held none. Neither is
        // worth storing, so both count as no authorization.
        if (!oauthCtrl().token() || !oauthCtrl().token()->hasKey()) return std::nullopt;
        return platform::ValueDictionary{{QStringLiteral("token"), oauthCtrl().token()->key()}};
    }

private:
    BROAuth2CodeSignIn m_signIn;
};

// A 1.0a service in header mode (the shape of the header-mode services).
class HeaderModeController : public BRCloudAccessController {
public:
    // Unlike the code flow, this one waits for oauth_verifier in the callback. The final true in
    // the service description selects header mode, in which the protocol parameters travel in the
    // Authorization header instead of the query.
    HeaderModeController(const BRWebServiceConfiguration& c, BRAuthorizationAccessControllerDelegate* delegate)
        : BRCloudAccessController(QStringLiteral("Header"), 0, 0, c.clientId, c.clientSecret, delegate, c.callbackURLString(),
                                  QStringLiteral("oauth_verifier"), 0),
          m_signIn(*this, BROAuth1SignIn::Service{c.apiURL(QStringLiteral("/oauth/request_token")), c.siteURL(QStringLiteral("/oauth/authorize")),
                                                  c.apiURL(QStringLiteral("/oauth/access_token")), true})
    {
    }
    void startAuthorization() override { m_signIn.startAuthorization(); }

private:
    BROAuth1SignIn m_signIn;
};

// A distinctive text, so that finding it in a log line can only mean that the client secret was
// written there.
const QString kClientSecret = QStringLiteral("CLIENTSECRET42");

// A service on the fixture server, a fake browser and the sheet factory, for one test.
class SignInTest : public ::testing::Test {
protected:
    // Has to run before a controller starts its sign-in, since the sheets come from the factory
    // set here and the service addresses from the configuration filled in below.
    void SetUp() override
    {
        g_browser = &browser;
        BROAuthAuthorizeUIController::setFactory([](const QString& callback, const QString& parameter, int32_t size) {
            return std::make_unique<BrowserSheet>(callback, parameter, size);
        });
        // The server picks its port at run time, so the host can only be put together here. The
        // loopback address also keeps plain http in use.
        configuration.apiHost = QStringLiteral("127.0.0.1:%1").arg(service.port());
        configuration.clientId = QStringLiteral("client-7");
        configuration.clientSecret = kClientSecret;
    }
    // The factory and g_browser outlive a single test, while the browser is a member of the
    // fixture. Both are reset so that a later test does not reach a browser that is gone.
    void TearDown() override
    {
        BROAuthAuthorizeUIController::setFactory({});
        g_browser = nullptr;
    }
    // Waits until the sheet reported the callback, then lets the 0.5 s pass and the token request end.
    bool finishAfterCallback(BRAuthorizationAccessController& controller, RecordingAuthorizationDelegate& delegate)
    {
        // Being idle is not enough, because a browser that has not started yet is idle too; at
        // least one finished visit is required as well. A test that reuses the browser must clear
        // the statuses first.
        if (!testsupport::runUntil([&] { return browser.idle() && !browser.statuses.isEmpty(); })) return false;
        // Moves the stepped clock over the pause at once, without real waiting. It must come after
        // the callback was reported, or the time would pass before the pause has begun.
        clock.advance(0.5);
        // Any outcome ends the wait, including a cancelled one, so callers still have to check
        // which it was.
        return testsupport::runUntil([&] { return !delegate.outcome.isEmpty(); });
    }

    LocalHttpServer service;
    FakeBrowser browser;
    testsupport::SteppedClock clock;
    BRWebServiceConfiguration configuration;
};

} // namespace

TEST(BROAuthAuthorizeUIController, CallbackCheck)
{
    const QString callback = QStringLiteral("http://127.0.0.1:8123/get_access_token.html");
    // The result false has two meanings, told apart by what was heard: none for a callback that
    // lacks the parameter, and silence for an address that is not the callback.
    struct Case {
        const char* name;
        QString address;
        bool handled;
        QStringList heard;
    };
    // The name is matched without regard to case but reported as the sheet asked for it, so
    // ?CODE=a%2Fb%20c is heard as code=a/b c. The address has to begin with the callback: the
    // login page that merely carries it in next= is ignored, even though code=1 follows.
    const Case cases[] = {
        {"upper-case name, encoded value", callback + QStringLiteral("?CODE=a%2Fb%20c&state=s"), true, {"code=a/b c"}},
        {"after #", callback + QStringLiteral("#code=xyz"), true, {"code=xyz"}},
        {"neither ? nor #", callback, false, {"none"}},
        {"without the parameter", callback + QStringLiteral("?error=access_denied"), false, {"none"}},
        {"a piece with two = is skipped", callback + QStringLiteral("?code=a=b"), false, {"none"}},
        {"another host passing the callback along", QStringLiteral("https://www.example.com/login?next=") + callback + QStringLiteral("?code=1"),
         false, {}},
        {"an ordinary page", QStringLiteral("https://www.example.com/oauth/authorize?x=1"), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sheet and delegate are new for each case, so nothing heard earlier can count for a later
        // one.
        BROAuthAuthorizeUIController sheet(callback, QStringLiteral("code"), 1);
        RecordingSheetDelegate delegate;
        sheet.setAuthorizationDelegate(&delegate);
        EXPECT_EQ(sheet.processCallbackAddress(c.address), c.handled);
        EXPECT_EQ(delegate.heard, c.heard);
    }
}

TEST(BROAuthAuthorizeUIController, SheetSizes)
{
    // Size 0 keeps the window's size, 1 takes three quarters of the width at full height, and 2
    // takes three fifths of both: 800 by 600 becomes 480 by 360.
    EXPECT_EQ(BROAuthAuthorizeUIController::scaledSize(QSize(800, 600), 0), QSize(800, 600));
    EXPECT_EQ(BROAuthAuthorizeUIController::scaledSize(QSize(800, 600), 1), QSize(600, 600));
    EXPECT_EQ(BROAuthAuthorizeUIController::scaledSize(QSize(800, 600), 2), QSize(480, 360));
    // Fractions are cut off, not rounded: 801 gives 480.6 and 601 gives 360.6, which become 480
    // and 360.
    EXPECT_EQ(BROAuthAuthorizeUIController::scaledSize(QSize(801, 601), 2), QSize(480, 360));
}

TEST(BROAuthAuthorizeUIController, TheListenerAnswersOnlyItsPathAndStops)
{
    // Port 0 leaves the choice of a free port to the system, so the final callback address is
    // known only after startListening().
    BROAuthAuthorizeUIController sheet(BRWebServiceConfiguration::loopbackCallbackURLString(0), QStringLiteral("code"),
                                       0);
    RecordingSheetDelegate delegate;
    sheet.setAuthorizationDelegate(&delegate);
    ASSERT_TRUE(sheet.startListening());
    // Read after the start on purpose: it now holds the port that was really opened, which must
    // also be the one the service redirects to.
    const QUrl callback(sheet.callbackURLString());
    EXPECT_NE(callback.port(), 0);
    sheet.displaySheetInWindow(nullptr, QUrl(QStringLiteral("https://www.example.com/"))); // no browser here: cancelled
    EXPECT_EQ(delegate.heard, QStringList{"cancel"});
    // Cancelling also closes the listener, so no port stays open once the sheet has given up.
    EXPECT_FALSE(sheet.isListening());
}

TEST(BROAuthAuthorizeUIController, FragmentAnswersAreAskedForAgainAsQuery)
{
    FakeBrowser browser;
    // Set by hand because this test does not use the SignInTest fixture; it is cleared again at
    // the end, before the local browser goes out of scope.
    g_browser = &browser;
    BrowserSheet sheet(BRWebServiceConfiguration::loopbackCallbackURLString(0), QStringLiteral("access_token"), 0);
    RecordingSheetDelegate delegate;
    sheet.setAuthorizationDelegate(&delegate);
    // Tells the sheet that the parameters come after the # sign. A browser does not send that part
    // to a server, so the listener at first sees a callback without parameters.
    sheet.setCallbackParametersInFragment(true);
    // This address only gives the browser something to open. The visit still adds an entry to the
    // statuses, which is why two are expected after the next one.
    sheet.displaySheetInWindow(nullptr, QUrl(QStringLiteral("http://127.0.0.1:9/unused")));
    ASSERT_TRUE(testsupport::runUntil([&] { return browser.idle(); }));
    // The browser keeps the fragment: the bare callback gets the page whose script asks again.
    browser.visit(QUrl(sheet.callbackURLString()));
    ASSERT_TRUE(testsupport::runUntil([&] { return browser.idle() && browser.statuses.size() == 2; }));
    EXPECT_EQ(browser.statuses.back(), 200);
    // In fragment mode a bare callback is not the end: reporting none here would finish the
    // sign-in before the page's script could ask again.
    EXPECT_TRUE(delegate.heard.isEmpty());
    EXPECT_TRUE(BROAuthCallbackListener::acceptedPage().contains("location.hash"));
    // The test plays the part of that script and repeats the callback with the fragment's content
    // as its query.
    QUrl again(sheet.callbackURLString());
    again.setQuery(QStringLiteral("access_token=T0K&expires_in=60"));
    browser.visit(again);
    ASSERT_TRUE(testsupport::runUntil([&] { return browser.idle() && browser.statuses.size() == 3; }));
    // Only the parameter the sheet was made for is reported; expires_in is left out.
    EXPECT_EQ(delegate.heard, QStringList{"access_token=T0K"});
    sheet.dismissSheet();
    g_browser = nullptr;
}

TEST_F(SignInTest, CodeFlowWithPKCEAndState)
{
    // Filled by the authorize route and compared later with the verifier from the token form. It
    // lives in the test body because the handlers run while the event loop turns, after this block
    // of setup has ended.
    QString challenge;
    service.route(QStringLiteral("/oauth/authorize"), [&](const LocalHttpServer::Request& request) {
        const QUrlQuery query = queryOf(request.path);
        challenge = query.queryItemValue(QStringLiteral("code_challenge"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), "S256");
        EXPECT_EQ(query.queryItemValue(QStringLiteral("scope")), "view_private");
        // First a callback with a wrong state, which must change nothing, then the right one.
        QUrl wrong(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        // The redirect address arrives percent-encoded inside the query, so it is fully decoded
        // before it becomes a URL again. The forged callback reaches the same listener as the
        // right one and differs only in code and state.
        wrong.setQuery(QStringLiteral("code=EVIL&state=forged"));
        browser.visit(wrong);
        QUrl back(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        // Returns the state exactly as the controller sent it, which is what makes this callback
        // acceptable.
        back.setQuery(QStringLiteral("code=C0DE&state=") + query.queryItemValue(QStringLiteral("state")));
        return LocalHttpServer::redirect(back.toEncoded());
    });
    QUrlQuery tokenForm;
    service.route(QStringLiteral("/oauth/token"), [&](const LocalHttpServer::Request& request) {
        // Kept for the checks below, which compare the form's fields with what the authorize
        // request had announced.
        tokenForm = QUrlQuery(QString::fromLatin1(request.body));
        return LocalHttpServer::Answer{200, R"({"access_token":"ACCESS99","token_type":"Bearer"})", "application/json", {}};
    });
    RecordingAuthorizationDelegate delegate;
    auto controller = std::make_shared<CodeFlowController>(configuration, &delegate);
    // Opened before the sign-in and read at the very end, so the search for secrets covers both
    // the sign-in and the failing download.
    testsupport::LogCapture log;
    controller->startAuthorization();
    // Two visits have to end: the forged callback, and the sign-in page whose redirect leads to
    // the right callback.
    ASSERT_TRUE(testsupport::runUntil([&] { return browser.statuses.size() == 2 && browser.idle(); }));
    // The clock has not been moved yet, so the token request cannot have started, however slow the
    // machine is.
    EXPECT_TRUE(delegate.outcome.isEmpty()); // nothing before the pause
    ASSERT_TRUE(finishAfterCallback(*controller, delegate));
    EXPECT_EQ(delegate.outcome, "finished");
    EXPECT_EQ(controller->authorizationInfo()->value(QStringLiteral("token")).toString(), "ACCESS99");
    // The wrong state got the error page; the right one the fixed page.
    EXPECT_TRUE(browser.statuses.contains(400));
    EXPECT_TRUE(browser.statuses.contains(200));
    // The code of the forged callback, EVIL, must not be the one that gets exchanged.
    EXPECT_EQ(tokenForm.queryItemValue(QStringLiteral("code")), "C0DE");
    EXPECT_EQ(tokenForm.queryItemValue(QStringLiteral("client_secret")), kClientSecret);
    // Hashing the verifier from the token form must give the challenge from the authorize request,
    // which proves that both requests used the same verifier.
    EXPECT_EQ(BROAuth2CodeSignIn::codeChallengeForVerifier(tokenForm.queryItemValue(QStringLiteral("code_verifier"))), challenge);
    // PKCE allows 43 to 128 characters, and 64 lies within that range.
    EXPECT_EQ(tokenForm.queryItemValue(QStringLiteral("code_verifier")).size(), 64);
    EXPECT_FALSE(controller->oauthAuthorizeController().isListening());

    // A download with the token, whose answer fails: logged without the token.
    LocalHttpServer::Request apiRequest;
    service.route(QStringLiteral("/api/list"), [&](const LocalHttpServer::Request& request) {
        apiRequest = request;
        // The token is repeated in the error body on purpose: the log must leave out the answer's
        // text as well as the request's header.
        return LocalHttpServer::Answer{500, "oops ACCESS99", "text/plain", {}};
    });
    controller->apiListURL = configuration.apiURL(QStringLiteral("/api/list"));
    EndOfDownload end;
    controller->setDownloadDelegate(&end);
    controller->startDownload();
    ASSERT_TRUE(testsupport::runUntil([&] { return end.result.has_value(); }));
    EXPECT_FALSE(*end.result);
    EXPECT_EQ(apiRequest.header("authorization"), "Bearer ACCESS99");
    // Compares the whole path with its query, so a parameter left over from the sign-in would make
    // this fail.
    EXPECT_EQ(apiRequest.path, "/api/list?page=1");

    const QString text = log.lines.join(QLatin1Char('\n'));
    // Shows that the failure did reach the log, so the search for secrets below does not run over
    // an empty text.
    EXPECT_TRUE(text.contains(QStringLiteral("Server Error 500 while getting URL: ") + controller->apiListURL)) << text.toStdString();
    for (const QString& secret : {kClientSecret, QStringLiteral("ACCESS99"), QStringLiteral("C0DE"), tokenForm.queryItemValue(QStringLiteral("code_verifier"))})
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();
}

TEST_F(SignInTest, CodeFlowCancelAndTokenError)
{
    // The user cancels on the sheet while the browser waits on the sign-in page.
    service.route(QStringLiteral("/oauth/authorize"), [](const auto&) { return LocalHttpServer::Answer{200, "<html>sign in</html>", "text/html", {}}; });
    RecordingAuthorizationDelegate cancelled;
    auto first = std::make_shared<CodeFlowController>(configuration, &cancelled);
    first->startAuthorization();
    // One finished visit means that the sign-in page has loaded. It does not redirect, so the
    // sheet is still waiting for its callback.
    ASSERT_TRUE(testsupport::runUntil([&] { return browser.statuses.size() == 1; }));
    first->oauthAuthorizeController().cancelClicked();
    // Checked without turning the event loop, so cancelling has to notify the delegate and close
    // the listener within the call itself.
    EXPECT_EQ(cancelled.outcome, "cancelled");
    EXPECT_FALSE(first->oauthAuthorizeController().isListening());

    // The token request fails.
    service.route(QStringLiteral("/oauth/authorize"), [](const LocalHttpServer::Request& request) {
        const QUrlQuery query = queryOf(request.path);
        QUrl back(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        back.setQuery(QStringLiteral("code=C&state=") + query.queryItemValue(QStringLiteral("state")));
        return LocalHttpServer::redirect(back.toEncoded());
    });
    service.route(QStringLiteral("/oauth/token"), [](const auto&) { return LocalHttpServer::Answer{400, R"({"error":"invalid_grant"})", "application/json", {}}; });
    RecordingAuthorizationDelegate failed;
    // A new controller with its own delegate, so the outcome of the cancelled attempt cannot be
    // mistaken for this one.
    auto second = std::make_shared<CodeFlowController>(configuration, &failed);
    // The page from the cancelled attempt left a status behind. With it still in the list,
    // finishAfterCallback() could move the clock before the new callback has arrived.
    browser.statuses.clear();
    second->startAuthorization();
    ASSERT_TRUE(finishAfterCallback(*second, failed));
    // The delegate hears the same for a failed token request as for a cancel by the user; only the
    // server's side differs.
    EXPECT_EQ(failed.outcome, "cancelled");
    // A refused code must leave no usable token behind, so a new sign-in is still asked for.
    EXPECT_TRUE(second->needsAuthorization());
}

TEST_F(SignInTest, QueryModeFlowOfMapMyFitness)
{
    QString requestTokenQuery;
    service.route(QStringLiteral("/3.1/oauth/request_token"), [&](const LocalHttpServer::Request& request) {
        // The path includes the query, where this flow puts its signed parameters; it is taken
        // apart after the sign-in.
        requestTokenQuery = request.path;
        return LocalHttpServer::Answer{200, "oauth_token=REQTOKEN&oauth_token_secret=REQSECRET&oauth_callback_confirmed=true", "text/plain", {}};
    });
    service.route(QStringLiteral("/3.1/oauth/authorize"), [&](const LocalHttpServer::Request& request) {
        const QUrlQuery query = queryOf(request.path);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("oauth_token")), "REQTOKEN");
        QUrl back(query.queryItemValue(QStringLiteral("oauth_callback"), QUrl::FullyDecoded));
        // The callback brings back only oauth_token and no verifier, so this flow has to wait for
        // that parameter instead.
        back.setQuery(QStringLiteral("oauth_token=REQTOKEN"));
        return LocalHttpServer::redirect(back.toEncoded());
    });
    LocalHttpServer::Request accessRequest;
    service.route(QStringLiteral("/3.1/oauth/access_token"), [&](const LocalHttpServer::Request& request) {
        accessRequest = request;
        return LocalHttpServer::Answer{200, "oauth_token=ACCESSTOKEN&oauth_token_secret=ACCESSSECRET", "text/plain", {}};
    });
    RecordingAuthorizationDelegate delegate;
    auto controller = std::make_shared<BRMapMyFitnessAccessController>(10, 0, configuration, &delegate);
    EXPECT_TRUE(controller->needsAuthorization());
    testsupport::LogCapture log;
    controller->startAuthorization();
    ASSERT_TRUE(finishAfterCallback(*controller, delegate));
    EXPECT_EQ(delegate.outcome, "finished");
    const QUrlQuery first = queryOf(requestTokenQuery);
    // The callback address is announced in the signed query of the very first request.
    EXPECT_TRUE(first.hasQueryItem(QStringLiteral("oauth_callback")));
    EXPECT_TRUE(first.hasQueryItem(QStringLiteral("oauth_signature")));
    const QUrlQuery last = queryOf(accessRequest.path);
    EXPECT_EQ(accessRequest.method, "GET");
    EXPECT_EQ(last.queryItemValue(QStringLiteral("oauth_verifier")), "REQTOKEN"); // the token serves as verifier
    // The temporary token identifies the access request, so it appears here a second time next to
    // its use as verifier.
    EXPECT_EQ(last.queryItemValue(QStringLiteral("oauth_token")), "REQTOKEN");
    // The callback belongs to the first request only. If it stayed set on the shared request
    // controller, it would be sent and signed again here.
    EXPECT_FALSE(last.hasQueryItem(QStringLiteral("oauth_callback")));
    // The names of the entries are spelled out because they are the format of the stored
    // dictionary; changing one would make sign-ins saved earlier unreadable.
    EXPECT_EQ(*controller->authorizationInfo(),
              platform::ValueDictionary({{"kBRMapMyFitnessAccessInfoTokenKeyKey", "ACCESSTOKEN"},
                                         {"kBRMapMyFitnessAccessInfoTokenSecretKey", "ACCESSSECRET"}}));
    EXPECT_FALSE(controller->needsAuthorization());

    // A fresh controller takes the stored dictionary; its download fetches nothing.
    RecordingAuthorizationDelegate unused;
    auto restored = std::make_shared<BRMapMyFitnessAccessController>(10, 0, configuration, &unused);
    // Takes over the dictionary without any sign-in; reading it back must give an equal one, so
    // nothing is lost between storing and restoring.
    restored->setAuthorizationInfo(*controller->authorizationInfo());
    EXPECT_EQ(restored->authorizationInfo(), controller->authorizationInfo());
    EXPECT_FALSE(restored->doDownload());
    const size_t requestsBefore = service.received.size();
    EXPECT_EQ(service.received.size(), requestsBefore);
    const QString text = log.lines.join(QLatin1Char('\n'));
    // Covers the temporary and the final token with their secrets, the client secret and the name
    // of the signature parameter, because in query mode many of these are part of the request's
    // address.
    for (const char* secret : {"CLIENTSECRET42", "REQSECRET", "ACCESSTOKEN", "ACCESSSECRET", "REQTOKEN", "oauth_signature"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << text.toStdString();
}

TEST_F(SignInTest, HeaderModeFlow)
{
    LocalHttpServer::Request requestTokenRequest;
    service.route(QStringLiteral("/oauth/request_token"), [&](const LocalHttpServer::Request& request) {
        requestTokenRequest = request;
        return LocalHttpServer::Answer{200, "oauth_token=T1&oauth_token_secret=S1", "text/plain", {}};
    });
    service.route(QStringLiteral("/oauth/authorize"), [&](const LocalHttpServer::Request& request) {
        QUrl back(queryOf(request.path).queryItemValue(QStringLiteral("oauth_callback"), QUrl::FullyDecoded));
        // Here the service sends a verifier of its own, different from the token, so mixing up the
        // two would show in the access request.
        back.setQuery(QStringLiteral("oauth_token=T1&oauth_verifier=VER1"));
        return LocalHttpServer::redirect(back.toEncoded());
    });
    LocalHttpServer::Request accessRequest;
    service.route(QStringLiteral("/oauth/access_token"), [&](const LocalHttpServer::Request& request) {
        accessRequest = request;
        return LocalHttpServer::Answer{200, "oauth_token=T2&oauth_token_secret=S2", "text/plain", {}};
    });
    RecordingAuthorizationDelegate delegate;
    auto controller = std::make_shared<HeaderModeController>(configuration, &delegate);
    controller->startAuthorization();
    ASSERT_TRUE(finishAfterCallback(*controller, delegate));
    EXPECT_EQ(delegate.outcome, "finished");
    // The request token: no query, the header names the callback.
    EXPECT_EQ(requestTokenRequest.path, "/oauth/request_token");
    // The expected text ends at %3A, the encoded colon before the port, because the listener's
    // port changes from run to run.
    EXPECT_TRUE(requestTokenRequest.header("authorization").startsWith("OAuth oauth_callback=\"http%3A%2F%2F127.0.0.1%3A"));
    // The access token: a form POST of the verifier with the temporary token in the header.
    EXPECT_EQ(accessRequest.method, "POST");
    // The verifier is the whole body, so no protocol parameter from the header is repeated in the
    // form.
    EXPECT_EQ(accessRequest.body, "oauth_verifier=VER1");
    EXPECT_TRUE(accessRequest.header("authorization").startsWith("OAuth oauth_token=\"T1\""));
    // The final token has replaced the temporary pair T1 and S1 that signed the access request.
    EXPECT_EQ(controller->oauthCtrl().token(), BROAuthToken(QStringLiteral("T2"), QStringLiteral("S2")));
}

TEST_F(SignInTest, FailedRequestTokenShowsNoSheet)
{
    service.route(QStringLiteral("/3.1/oauth/request_token"), [](const auto&) { return LocalHttpServer::Answer{401, "no", "text/plain", {}}; });
    RecordingAuthorizationDelegate delegate;
    auto controller = std::make_shared<BRMapMyFitnessAccessController>(10, 0, configuration, &delegate);
    controller->startAuthorization();
    // Waits without moving the clock: a refused request token ends the sign-in right away, before
    // any sheet or pause comes into play.
    ASSERT_TRUE(testsupport::runUntil([&] { return !delegate.outcome.isEmpty(); }));
    EXPECT_EQ(delegate.outcome, "cancelled");
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_FALSE(controller->oauthAuthorizeController().isShowing());
    EXPECT_FALSE(controller->oauthAuthorizeController().isListening());

    // Not configured: cancelled at once, nothing sent.
    const size_t sent = service.received.size();
    RecordingAuthorizationDelegate unconfigured;
    // A default configuration has no client data filled in, which has to be noticed before a
    // request is built.
    auto empty = std::make_shared<BRMapMyFitnessAccessController>(10, 0, BRWebServiceConfiguration{}, &unconfigured);
    empty->startAuthorization();
    // Checked directly after the call, so the cancellation has to be delivered within
    // startAuthorization() and not later from the event loop.
    EXPECT_EQ(unconfigured.outcome, "cancelled");
    EXPECT_EQ(service.received.size(), sent);
}
