/*
 * Checks how BROAuthRequestController builds, signs and sends requests and how BROAuthToken reads
 * answers. Signed and multipart requests are built without a network and compared with fixture
 * values, which works for the signed ones because nonce and clock are fixed before prepare(). The
 * network tests talk to a local server: the request runs on a worker thread while the test thread
 * keeps the event loop turning. Where one test sends several requests through the same controller,
 * the token and settings left by an earlier step are part of what the later steps check.
 */
#include "BRFramework/web/BROAuthRequestController.h"

#include "platform/foundation/values/JsonValue.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringEncoder>
#include <atomic>
#include <thread>

using platform::Value;
using testsupport::LocalHttpServer;

namespace {

// The vectors that tests/fixtures/oauth/signatures.py computed with Python's hmac.
const platform::ValueDictionary& vectors()
{
    // Parsed on the first call and kept until the program ends, so the reference returned below
    // stays valid for callers that loop over it.
    static const Value json = *platform::valueFromJson(testsupport::readFixture(QStringLiteral("oauth/signatures.json")));
    return json.toDictionary();
}

// Turns one fixture case into a controller that is ready to build its request. All settings come
// before prepare(), because the signature has to cover the URL, token, callback and user
// parameters of the case.
BROAuthRequestController controllerFor(const platform::ValueDictionary& c)
{
    BROAuthRequestController ctrl(c.value(QStringLiteral("consumerKey")).toString(), c.value(QStringLiteral("consumerSecret")).toString());
    const QString nonce = vectors().value(QStringLiteral("nonce")).toString();
    const qint64 timestamp = vectors().value(QStringLiteral("timestamp")).toString().toLongLong();
    // Nonce and timestamp go into the signature, so both are pinned to the fixture's values; with
    // real ones no precomputed signature could match. The lambdas capture by value because the
    // controller is returned and outlives these locals.
    ctrl.setNonceSource([nonce] { return nonce; });
    ctrl.setClockSource([timestamp] { return timestamp; });
    ctrl.setURLString(c.value(QStringLiteral("url")).toString());
    // The fixture stores a token as a pair of key and secret. Any other kind of value means the
    // case has no token, and setToken() is not called at all, which differs from setting one with
    // an empty key.
    if (const Value& token = c.value(QStringLiteral("token")); token.isArray())
        ctrl.setToken(BROAuthToken(token.toArray()[0].toString(), token.toArray()[1].toString()));
    if (const Value& callback = c.value(QStringLiteral("callback")); callback.isString())
        ctrl.setAuthorizationCallbackURL(callback.toString());
    ctrl.setUseHTTPPost(c.value(QStringLiteral("post")).toBool());
    ctrl.setUseOAuthHeaderForRequest(c.value(QStringLiteral("headerMode")).toBool());
    ctrl.setUseCallbackURLInOAuthRequestHeader(c.value(QStringLiteral("callbackInHeader")).toBool());
    for (const Value& pair : c.value(QStringLiteral("userParameters")).toArray())
        ctrl.setUserParameter(pair.toArray()[0].toString(), pair.toArray()[1].toString());
    ctrl.prepare();
    return ctrl;
}

// Holds the result of one request. Only the member that belongs to the chosen call is written; the
// other keeps its default, so a test must read the one that matches the flag it passed.
struct Exchange {
    std::optional<QString> body;
    bool tokenResult = false;
};

// Runs a request of ctrl on a worker while the main loop serves the fixture server.
Exchange sendOnWorker(BROAuthRequestController& ctrl, bool token)
{
    Exchange exchange;
    // Atomic because the worker writes it while the test thread polls it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        if (token) exchange.tokenResult = ctrl.requestToken();
        else exchange.body = ctrl.requestData();
        // Set last, after the result is stored, so that a true flag means the exchange is
        // complete.
        done = true;
    });
    // Turning the event loop here is what lets the server answer. Joining straight away would
    // block this thread, and the worker would wait for an answer nobody sends.
    EXPECT_TRUE(testsupport::runUntil([&] { return done.load(); }));
    // Reached even when the wait above failed, since EXPECT does not return. Destroying a thread
    // that is still joinable would end the whole test program.
    worker.join();
    return exchange;
}

// A missing header comes back as an empty array, just like an empty one. Tests that must tell the
// two apart ask hasRawHeader() instead.
QByteArray headerOf(const BRURLRequest& request, const char* name) { return request.request.rawHeader(name); }

} // namespace

TEST(BROAuthRequestController, SignsAsThePythonVectorsSay)
{
    // Pins the number of cases, so that an empty or shortened fixture cannot let the loop pass
    // without checking anything.
    ASSERT_EQ(vectors().value(QStringLiteral("cases")).toArray().size(), 9);
    for (const Value& entry : vectors().value(QStringLiteral("cases")).toArray()) {
        const platform::ValueDictionary& c = entry.toDictionary();
        SCOPED_TRACE(c.value(QStringLiteral("name")).toString().toStdString());
        BROAuthRequestController ctrl = controllerFor(c);
        EXPECT_EQ(ctrl.valueOfOAuthParameter(QStringLiteral("oauth_signature")), QString()); // not a protocol parameter
        EXPECT_EQ(ctrl.signatureParameter().value(), c.value(QStringLiteral("signature")).toString());
        const bool post = c.value(QStringLiteral("post")).toBool();
        // The GET request is given its URL by the caller, while the POST request takes it from the
        // controller. Both are then held against the same fixture fields.
        const BRURLRequest request = post ? ctrl.postRequest() : ctrl.getRequestWithURL(ctrl.requestURL());
        EXPECT_EQ(request.request.url().toString(QUrl::FullyEncoded), c.value(QStringLiteral("requestURL")).toString());
        const Value& authorization = c.value(QStringLiteral("authorization"));
        // A case without an authorization string expects no header content, which is how the modes
        // that sign elsewhere are covered.
        EXPECT_EQ(headerOf(request, "Authorization"), authorization.isString() ? authorization.toString().toLatin1() : QByteArray());
        EXPECT_EQ(request.body, c.value(QStringLiteral("body")).toString().toLatin1());
        if (post) {
            EXPECT_EQ(headerOf(request, "Content-Length"), QByteArray::number(request.body.size()));
            EXPECT_EQ(headerOf(request, "Content-Type"), "application/x-www-form-urlencoded");
        }
        // A token whose key is empty counts as no token. The array check comes first because
        // indexing is only meaningful for a pair.
        const bool hasTokenKey = c.value(QStringLiteral("token")).isArray() && !c.value(QStringLiteral("token")).toArray()[0].toString().isEmpty();
        // Asks isNull() rather than comparing with QString(), because Qt treats null and empty
        // strings as equal and an empty oauth_token would go unnoticed.
        EXPECT_EQ(ctrl.valueOfOAuthParameter(QStringLiteral("oauth_token")).isNull(), !hasTokenKey);
    }
}

TEST(BROAuthRequestController, MultipartBodyIsByteExact)
{
    const platform::ValueDictionary& m = vectors().value(QStringLiteral("multipart")).toDictionary();
    // prepare() is not called in this test, and the request is expected to carry no Authorization
    // header.
    BROAuthRequestController ctrl(QStringLiteral("key"), QStringLiteral("secret"));
    ctrl.setURLString(QStringLiteral("https://graph.example.com/me/photos"));
    ctrl.setUserAgent(QStringLiteral("agent"));
    for (const Value& pair : m.value(QStringLiteral("parameters")).toArray())
        ctrl.setUserParameter(pair.toArray()[0].toString(), pair.toArray()[1].toString());
    // File data and expected body are kept as Base64 in the fixture, because a JSON string cannot
    // hold arbitrary bytes. Both are decoded before use, so the comparison covers separators and
    // line ends too.
    const BRURLRequest request =
        ctrl.multipartPostRequest(QByteArray::fromBase64(m.value(QStringLiteral("data")).toString().toLatin1()), m.value(QStringLiteral("fileName")).toString());
    EXPECT_EQ(request.body, QByteArray::fromBase64(m.value(QStringLiteral("body")).toString().toLatin1()));
    EXPECT_EQ(headerOf(request, "Content-Type"), m.value(QStringLiteral("contentType")).toString().toLatin1());
    EXPECT_EQ(headerOf(request, "Content-Transfer-Encoding"), "8bit");
    EXPECT_FALSE(request.request.hasRawHeader("Authorization"));
    // The agent set above is expected not to appear among the raw headers of this request.
    EXPECT_FALSE(request.request.hasRawHeader("User-Agent"));
}

TEST(BROAuthRequestController, BearerAndUnsignedRequests)
{
    BROAuthRequestController ctrl(QStringLiteral("client"), QStringLiteral("secret"));
    // With OAuth off, prepare() must leave the list of protocol parameters empty, as checked
    // below, and the user parameters alone form the query.
    ctrl.setUseOAuth(false);
    ctrl.setURLString(QStringLiteral("https://www.example.com/api/v3/athlete/activities"));
    ctrl.setUserParameter(QStringLiteral("page"), QStringLiteral("1"));
    ctrl.setUserParameter(QStringLiteral("per_page"), QStringLiteral("30"));
    ctrl.setUserParameter(QStringLiteral("page"), QStringLiteral("2")); // replaces, keeps its place
    // The type of the second argument picks the constructor: an optional date makes a token with
    // an expiry, here none, whereas a string would be taken as the secret.
    ctrl.setToken(BROAuthToken(QStringLiteral("a/b+c"), std::optional<platform::Date>()));
    ctrl.setUseBearerAuthorizationHeaderForRequest(true);
    ctrl.setAcceptHeader(QStringLiteral("application/json"));
    ctrl.prepare();
    EXPECT_TRUE(ctrl.oauthParameters().isEmpty());
    const BRURLRequest get = ctrl.getRequestWithURL(ctrl.requestURL());
    EXPECT_EQ(get.request.url().toString(), "https://www.example.com/api/v3/athlete/activities?page=2&per_page=30");
    // The token is percent-encoded in the header: the slash becomes %2F and the plus sign %2B.
    EXPECT_EQ(headerOf(get, "Authorization"), "Bearer a%2Fb%2Bc");
    EXPECT_EQ(headerOf(get, "Accept"), "application/json");
    // A POST never carries a bearer header.
    EXPECT_FALSE(ctrl.postRequest().request.hasRawHeader("Authorization"));
    EXPECT_EQ(BROAuthRequestController::URLParametersWithParameters(ctrl.userParameters(), false), "page=2&per_page=30");
    // No parameters give a null string, not merely an empty one.
    EXPECT_TRUE(BROAuthRequestController::URLParametersWithParameters({}, true).isNull());
}

TEST(BROAuthRequestController, TokenAnswers)
{
    // A fixed present moment, so that relative lifetimes turn into exact expiry values.
    const platform::Date now(1000.0);
    // A key of nullopt means that the token must report having no key. An expected secret of
    // QString() also matches an empty one.
    struct Case {
        const char* name;
        const char* body;
        std::optional<QString> key;
        QString secret;
    };
    // A skipped piece does not stop the parsing: oauth_token=a=b is dropped, yet the secret s
    // after it is still read.
    for (const Case& c : {Case{"plain", "oauth_token=abc&oauth_token_secret=def", QStringLiteral("abc"), QStringLiteral("def")},
                          Case{"a piece with two = is skipped", "oauth_token=a=b&oauth_token_secret=s", std::nullopt, QStringLiteral("s")},
                          Case{"percent-encoded value is decoded", "oauth_token=a%2Fb%20c&x=1", QStringLiteral("a/b c"), QString()},
                          Case{"names are case-sensitive", "OAUTH_TOKEN=abc", std::nullopt, QString()},
                          Case{"a later duplicate wins", "oauth_token=1&oauth_token=2", QStringLiteral("2"), QString()}}) {
        SCOPED_TRACE(c.name);
        const BROAuthToken token = BROAuthToken::tokenWithHTTPOAuthResponseBody(QString::fromUtf8(c.body));
        EXPECT_EQ(token.hasKey(), c.key.has_value());
        if (c.key) { EXPECT_EQ(token.key(), *c.key); }
        EXPECT_EQ(token.secret(), c.secret);
    }
    struct Expiry {
        const char* body;
        std::optional<double> expiry;
    };
    // The lifetime is added to the given moment, so 1000 plus 60 makes 1060. Zero, a negative
    // number and text that is no number give a token without expiry, but its key t is still kept.
    for (const Expiry& e : {Expiry{"access_token=t&expires=60", 1060.0}, Expiry{"access_token=t&expires=0", std::nullopt},
                            Expiry{"access_token=t&expires=x", std::nullopt}, Expiry{"access_token=t&expires=-5", std::nullopt}}) {
        SCOPED_TRACE(e.body);
        const BROAuthToken token = BROAuthToken::tokenWithHTTPFacebookResponseBody(QString::fromLatin1(e.body), now);
        EXPECT_EQ(token.key(), "t");
        EXPECT_EQ(token.expiry().has_value(), e.expiry.has_value());
        if (e.expiry) { EXPECT_EQ(token.expiry()->timeIntervalSinceReferenceDate, *e.expiry); }
    }
    struct Json {
        const char* body;
        std::optional<QString> key;
    };
    // A number is not converted to a string key. A bare string, an array around the object and
    // truncated JSON likewise give a token without a key.
    for (const Json& j : {Json{R"({"access_token":"xyz","token_type":"bearer"})", QStringLiteral("xyz")},
                          Json{R"({"access_token":12345})", std::nullopt}, Json{R"("access_token")", std::nullopt},
                          Json{R"([{"access_token":"x"}])", std::nullopt}, Json{R"({"access_token":)", std::nullopt}}) {
        SCOPED_TRACE(j.body);
        const BROAuthToken token = BROAuthToken::tokenWithJSONBody(QString::fromLatin1(j.body));
        EXPECT_EQ(token.hasKey(), j.key.has_value());
        if (j.key) { EXPECT_EQ(token.key(), *j.key); }
    }
}

TEST(BROAuthRequestController, AnswersOfAFixtureServer)
{
    LocalHttpServer server;
    server.route(QStringLiteral("/token"), [](const auto&) {
        return LocalHttpServer::Answer{200, R"({"access_token":12345})", "application/json", {}};
    });
    server.route(QStringLiteral("/denied"), [](const auto&) {
        return LocalHttpServer::Answer{401, "no", "text/plain", {{"WWW-Authenticate", "Bearer"}}};
    });
    server.route(QStringLiteral("/plain"), [](const auto&) { return LocalHttpServer::Answer{200, "gr\xc3\xbc\xc3\x9f", "text/plain", {}}; });
    // The charset is quoted here, so the quotes have to be removed before the encoding is looked
    // up. The bytes fc and df stand for ü and ß in ISO-8859-1.
    server.route(QStringLiteral("/latin1"), [](const auto&) {
        return LocalHttpServer::Answer{200, "gr\xfc\xdf", "text/plain; charset=\"ISO-8859-1\"", {}};
    });
    // The same two bytes are not valid UTF-8, so this answer cannot be decoded as its header
    // claims.
    server.route(QStringLiteral("/broken"), [](const auto&) { return LocalHttpServer::Answer{200, "gr\xfc\xdf", "text/plain; charset=utf-8", {}}; });
    server.route(QStringLiteral("/big"), [](const auto&) { return LocalHttpServer::Answer{200, QByteArray(100 * 1024, 'x'), "text/plain", {}}; });

    BROAuthRequestController ctrl(QStringLiteral("client"), QStringLiteral("secret"));
    ctrl.setUseOAuth(false);
    ctrl.setUsesJSONTokenResponse(true);
    ctrl.setUseHTTPPost(true);
    ctrl.setURLString(server.url(QStringLiteral("/token")).toString());
    // The later steps change only the URL and the method and do not call prepare() again.
    ctrl.prepare();
    // A numeric access token: the request worked, the token has no key.
    Exchange numeric = sendOnWorker(ctrl, true);
    EXPECT_TRUE(numeric.tokenResult);
    ASSERT_TRUE(ctrl.token());
    EXPECT_FALSE(ctrl.token()->hasKey());
    // An empty form POST says so in its length.
    EXPECT_EQ(server.received.back().method, "POST");
    EXPECT_EQ(server.received.back().header("content-length"), "0");

    ctrl.setUseHTTPPost(false);
    ctrl.setURLString(server.url(QStringLiteral("/denied")).toString());
    // An error status yields no body, but the status and the headers of the answer remain readable
    // afterwards.
    EXPECT_FALSE(sendOnWorker(ctrl, false).body);
    EXPECT_EQ(ctrl.lastHTTPResponseStatusCode(), 401);
    EXPECT_TRUE(std::any_of(ctrl.responseHeaders().begin(), ctrl.responseHeaders().end(),
                            [](const auto& h) { return h.first == "WWW-Authenticate" && h.second == "Bearer"; }));
    // A failed token request keeps the token it had.
    EXPECT_FALSE(sendOnWorker(ctrl, true).tokenResult);
    // What is kept is the token without a key from the first step, so only its presence is
    // checked.
    EXPECT_TRUE(ctrl.token());

    struct Decoding {
        const char* path;
        std::optional<QString> text;
    };
    // The first path names no charset and is read as UTF-8. The last one gives no text although
    // its status is 200, so a missing body does not imply a failed status.
    for (const Decoding& d : {Decoding{"/plain", QString::fromUtf8("grüß")}, Decoding{"/latin1", QString::fromUtf8("grüß")},
                              Decoding{"/broken", std::nullopt}}) {
        SCOPED_TRACE(d.path);
        ctrl.setURLString(server.url(QString::fromLatin1(d.path)).toString());
        EXPECT_EQ(sendOnWorker(ctrl, false).body, d.text);
        EXPECT_EQ(ctrl.lastHTTPResponseStatusCode(), 200);
    }
    // Token answers are small: a big one fails, a data answer of that size does not.
    ctrl.setURLString(server.url(QStringLiteral("/big")).toString());
    EXPECT_FALSE(sendOnWorker(ctrl, true).tokenResult);
    // The server did answer 200, but a token answer over the limit leaves -1 as the status
    // instead.
    EXPECT_EQ(ctrl.lastHTTPResponseStatusCode(), -1);
    EXPECT_EQ(sendOnWorker(ctrl, false).body->size(), 100 * 1024);
}

TEST(BROAuthRequestController, PlainHttpOnlyToTheLoopbackAndLogsWithoutQueries)
{
    // An http address of a remote host is raised to https, while the loopback address keeps http.
    // The local servers of these tests depend on that exception.
    EXPECT_EQ(BROAuthRequestController::secureURL(QUrl(QStringLiteral("http://api.example.com/3.1/oauth/request_token"))).scheme(), "https");
    EXPECT_EQ(BROAuthRequestController::secureURL(QUrl(QStringLiteral("http://127.0.0.1:80/x"))).scheme(), "http");
    // User name, password, query and fragment are all cut off, leaving scheme, host and path.
    EXPECT_EQ(BROAuthRequestController::loggableAddress(QUrl(QStringLiteral("https://u:p@h.example/p?code=SECRET#access_token=T"))),
              "https://h.example/p");

    LocalHttpServer server;
    server.status = 500;
    // Key and parameter value both contain the word SECRET, so one search of the log covers the
    // two.
    BROAuthRequestController ctrl(QStringLiteral("client"), QStringLiteral("SECRETKEY"));
    ctrl.setURLString(server.url(QStringLiteral("/x")).toString());
    ctrl.setUserParameter(QStringLiteral("code"), QStringLiteral("SECRETCODE"));
    ctrl.prepare();
    // Created just before the request, so the captured lines belong to the sending and not to the
    // setup.
    testsupport::LogCapture log;
    EXPECT_FALSE(sendOnWorker(ctrl, false).body);
    const QString text = log.lines.join(QLatin1Char('\n'));
    // Also proves that the failure was logged at all; without it the two negative checks below
    // would pass on an empty log.
    EXPECT_TRUE(text.contains(QStringLiteral("Server Error 500 while getting URL: ") + server.url(QStringLiteral("/x")).toString())) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SECRET"))) << text.toStdString();
    // OAuth is not switched off for this controller, so a logged query or header could show
    // parameter names with this prefix.
    EXPECT_FALSE(text.contains(QStringLiteral("oauth_"))) << text.toStdString();
}
