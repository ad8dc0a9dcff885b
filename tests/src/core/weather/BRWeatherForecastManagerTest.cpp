/*
 * Drives the forecast client against a small HTTP server on the same machine, so that real
 * requests, answers and cancellations pass through the event loop. A helper starts a request and
 * records in an Outcome which callback ran; the tests then run the loop until it is done. Besides
 * the address format and the error codes, the tests follow the key: it must appear in the request,
 * but not in the log or the settings file. The plain HTTP permission, the user defaults and the
 * secret store are shared by the whole process, so their state carries over between steps.
 */
#include "src/core/weather/BRWeatherForecastManager.h"
#include "platform/keyring/SecretStore.h"

#include "platform/foundation/files/UserDefaults.h"

#include "BRFramework/geo/BRMapCoordinate.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::Value;

namespace {

const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");

// The fake service: plain HTTP on 127.0.0.1, which the client takes only while a test allows it.
class FakeForecastServer : public testsupport::LocalHttpServer {
public:
    // The permission is static and is not withdrawn when the server object goes away, so it stays
    // on until someone switches it off.
    FakeForecastServer() { BRWeatherForecastManager::setAllowsPlainHTTPToLoopbackForTesting(true); }
    // There is no slash at the end. The client has to put one between this path and the key, as
    // the expected request line further down shows.
    QUrl baseURL() const { return url(QStringLiteral("/forecast")); }
};

// Collects the result of one request. done is kept apart from the other fields so that a test can
// wait for either callback without knowing which one will come.
struct Outcome {
    bool done = false;
    std::optional<Value> answer;
    std::optional<platform::Error> error;
    std::optional<BRHTTPResponse> response;
};

// Starts a request with fixed place, time and exclusions, and returns whether the client accepted
// it. Both callbacks keep a reference to outcome, so it must stay alive until done is set or the
// request can no longer report.
bool retrieve(BRWeatherForecastManager& client, Outcome& outcome)
{
    const auto coordinate = BRMapCoordinate::mapCoordinateWithLatitude(47.5, 8.25, 0);
    return client.retrieveWeatherForCoordinate(
        *coordinate, platform::Date::fromUnixTime(1500000000.0),
        {QStringLiteral("minutely"), QStringLiteral("hourly"), QStringLiteral("daily"), QStringLiteral("flags")},
        [&outcome](const Value& answer) {
            outcome.answer = answer;
            outcome.done = true;
        },
        [&outcome](const platform::Error& error, const std::optional<BRHTTPResponse>& response) {
            outcome.error = error;
            outcome.response = response;
            outcome.done = true;
        });
}

} // namespace

TEST(BRWeatherForecastManager, RequestAddress)
{
    BRWeatherForecastManager client;
    client.setAPIKey(kKey);
    // No exclusions give a null string rather than an empty one, and the address then has no
    // exclude parameter at all.
    EXPECT_TRUE(BRWeatherForecastManager::stringForExclusions({}).isNull());
    EXPECT_EQ(BRWeatherForecastManager::stringForExclusions({QStringLiteral("a")}), QStringLiteral("a"));
    // A time of 0 and empty texts are left out, while units=si is there even without any option.
    // Coordinates are written with six decimals.
    EXPECT_EQ(client.urlStringforLatitude(47.5, -8.25, 0, {}, QString(), QString()),
              kKey + QStringLiteral("/47.500000,-8.250000?units=si"));
    // The time is cut to whole seconds, so 1500000000.4 loses its .4. The order of the parameters
    // is fixed: exclude, extend, lang, units.
    EXPECT_EQ(client.urlStringforLatitude(1, 2, 1500000000.4, {QStringLiteral("a"), QStringLiteral("b")},
                                          QStringLiteral("hourly"), QStringLiteral("en")),
              kKey + QStringLiteral("/1.000000,2.000000,1500000000?exclude=a,b&extend=hourly&lang=en&units=si"));
    // Only the key is replaced. The rest of the line stays readable, so a log entry still tells
    // which request was made.
    EXPECT_EQ(client.redacted(QStringLiteral("GET /forecast/") + kKey + QStringLiteral("/1,2")),
              QStringLiteral("GET /forecast/<redacted>/1,2"));
}

TEST(BRWeatherForecastManager, AgainstALocalServer)
{
    FakeForecastServer server;
    BRWeatherForecastManager client;
    client.setBaseURL(server.baseURL());

    // No key: no request, no callback.
    Outcome none;
    EXPECT_FALSE(retrieve(client, none));
    EXPECT_EQ(client.runningRequestCount(), 0);
    // Gives a callback that was queued by mistake the chance to run, so that the check on done
    // means something.
    testsupport::runPendingEvents();
    EXPECT_FALSE(none.done);
    EXPECT_TRUE(server.requests.isEmpty());

    client.setAPIKey(kKey);
    // Starts recording once the key is known and before the first request, so the log covers
    // success, failures and cancellation. The pointer lets the test end the recording early.
    auto log = std::make_unique<testsupport::LogCapture>();

    struct Case {
        int status;
        QByteArray body;
        bool succeeds;
        int errorCode;
    };
    // The 404 row has a valid JSON body, so its error must come from the status alone. The last
    // row is the reverse: a good status with a body that cannot be decoded.
    const Case cases[] = {
        {200, R"({"latitude":47.5,"currently":{"time":1500000000,"temperature":17.5,"humidity":0.6}})", true, 0},
        {404, R"({"error":"not found"})", false, BRWeatherForecastManager::ErrorBadStatus},
        {200, "not json", false, BRWeatherForecastManager::ErrorCannotDecode},
    };
    for (const Case& c : cases) {
        // The server answers with whatever these fields hold, so they are set before the request
        // starts.
        server.status = c.status;
        server.body = c.body;
        Outcome outcome;
        ASSERT_TRUE(retrieve(client, outcome));
        ASSERT_TRUE(testsupport::runUntil([&] { return outcome.done; }));
        EXPECT_EQ(outcome.answer.has_value(), c.succeeds) << c.status;
        if (c.succeeds) {
            const auto& currently = outcome.answer->toDictionary().value(QStringLiteral("currently")).toDictionary();
            EXPECT_EQ(currently.value(QStringLiteral("temperature")), Value(17.5));
            EXPECT_EQ(currently.value(QStringLiteral("time")), Value(1500000000));
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code, c.errorCode);
            // A failure still hands over the response when the server has answered. For
            // undecodable text that means an error together with status 200.
            ASSERT_TRUE(outcome.response);
            EXPECT_EQ(outcome.response->statusCode, c.status);
        }
    }
    ASSERT_FALSE(server.requests.isEmpty());
    // The helper passes no language, so lang=en is added by the client itself. The list of
    // exclusions leaves out currently, the part that the success case reads.
    EXPECT_EQ(server.requests.first(),
              QStringLiteral("GET /forecast/") + kKey +
                  QStringLiteral("/47.500000,8.250000,1500000000?exclude=minutely,hourly,daily,flags&lang=en&units=si "
                                 "HTTP/1.1"));

    // Cancellation: the server never answers; cancelling reports through the failure callback.
    server.status = 0;
    Outcome cancelled;
    ASSERT_TRUE(retrieve(client, cancelled));
    // Three requests came from the table and this is the fourth. Waiting until it has reached the
    // server makes sure that a running request is cancelled, not one that was never sent.
    ASSERT_TRUE(testsupport::runUntil([&] { return server.requests.size() == 4; }));
    EXPECT_EQ(client.runningRequestCount(), 1);
    client.invalidateAndCancel();
    // The failure is awaited through the event loop, since the callback need not have run when the
    // cancelling call returns.
    ASSERT_TRUE(testsupport::runUntil([&] { return cancelled.done; }));
    ASSERT_TRUE(cancelled.error);
    EXPECT_EQ(cancelled.error->code, BRWeatherForecastManager::ErrorCancelled);
    EXPECT_EQ(client.runningRequestCount(), 0);

    // The lines are copied first because the reset destroys the recorder. The check that there are
    // some keeps the loop below from passing on an empty log.
    const QStringList logLines = log->lines;
    log.reset();
    EXPECT_FALSE(logLines.isEmpty());
    for (const QString& line : logLines) EXPECT_FALSE(line.contains(kKey)) << qPrintable(line);
}

TEST(BRWeatherForecastManager, AddressAndKeyComeFromTheSettings)
{
    // An in-memory store takes the place of the shared one, so the test can look at the stored
    // secrets directly. It is swapped before a client reads the settings.
    auto secrets = std::make_shared<platform::InMemorySecretStore>();
    platform::SecretStore::setShared(secrets);
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    const QString urlKey = QString::fromLatin1(BRWeatherForecastManager::kServiceURLDefaultsKey);
    FakeForecastServer server;

    BRWeatherForecastManager client;
    // With neither address nor key stored, the client reports that it is not configured.
    EXPECT_FALSE(client.configureFromSettings());
    ASSERT_TRUE(client.storeConfiguration(server.baseURL(), kKey));
    // The address is a user default, the key lives in the keyring only.
    EXPECT_EQ(defaults.stringForKey(urlKey), server.baseURL().toString());
    EXPECT_EQ(secrets->secrets(), QList<QByteArray>{kKey.toUtf8()});
    // Writes the defaults to disk first; otherwise the file read below might not yet contain what
    // was just stored, and the absence of the key would prove nothing.
    ASSERT_TRUE(defaults.synchronize());
    QFile file(platform::UserDefaults::defaultFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(kKey.toUtf8()));

    // A client made later reads both and can ask the service.
    BRWeatherForecastManager later;
    EXPECT_TRUE(later.configureFromSettings());
    EXPECT_EQ(later.APIKey(), kKey);
    Outcome outcome;
    server.body = R"({"currently":{}})";
    ASSERT_TRUE(retrieve(later, outcome));
    ASSERT_TRUE(testsupport::runUntil([&] { return outcome.done; }));
    EXPECT_TRUE(outcome.answer);

    // The key is never sent in the clear to another computer: such addresses are refused when
    // stored and ignored when found in the settings file.
    struct Case { const char* url; bool usable; };
    // Plain HTTP is accepted for the three spellings of the local machine only. Other schemes, an
    // https address without a host and text that is no address are all refused.
    const Case cases[] = {{"https://weather.example/forecast/", true}, {"http://127.0.0.1:8080/f/", true},
                          {"http://localhost/f/", true},              {"http://[::1]/f/", true},
                          {"http://weather.example/forecast/", false}, {"ftp://weather.example/", false},
                          {"https:///forecast/", false},               {"not a url", false}};
    for (const Case& c : cases) EXPECT_EQ(BRWeatherForecastManager::isUsableServiceURL(QUrl(c.url)), c.usable) << c.url;
    // Outside tests plain HTTP is refused even to this computer.
    BRWeatherForecastManager::setAllowsPlainHTTPToLoopbackForTesting(false);
    for (const Case& c : cases) {
        // Only the http rows are tried again, as they are the ones the switch is about; all of
        // them must now be refused.
        if (QUrl(c.url).scheme() == u"http") {
            EXPECT_FALSE(BRWeatherForecastManager::isUsableServiceURL(QUrl(c.url))) << c.url;
        }
    }
    // Switched on again so that the refusals below are due to the address itself and not to the
    // missing permission.
    BRWeatherForecastManager::setAllowsPlainHTTPToLoopbackForTesting(true);
    platform::Error error;
    EXPECT_FALSE(later.storeConfiguration(QUrl("http://weather.example/forecast/"), kKey, &error));
    EXPECT_EQ(error.code, BRWeatherForecastManager::ErrorUnsupportedURL);
    // A refused address must not damage what was stored before: the earlier one is still in place.
    EXPECT_EQ(defaults.stringForKey(urlKey), server.baseURL().toString());
    // Writes past the check in storeConfiguration, as an edit of the settings file would.
    defaults.setObject(Value(QStringLiteral("http://weather.example/forecast/")), urlKey);
    EXPECT_FALSE(later.configureFromSettings());
    Outcome refused;
    // This client had a working address until now. Finding an unusable one must also keep it from
    // carrying on with the old one.
    EXPECT_FALSE(retrieve(later, refused));
    // An address set directly passes through neither the settings nor storeConfiguration, so the
    // request itself has to refuse it.
    later.setBaseURL(QUrl("http://weather.example/forecast/"));
    EXPECT_FALSE(retrieve(later, refused));

    // Clearing removes both settings.
    ASSERT_TRUE(later.storeConfiguration(QUrl(), QString()));
    EXPECT_TRUE(defaults.objectForKey(urlKey).isNull());
    EXPECT_EQ(secrets->count(), 0);
    EXPECT_TRUE(later.APIKey().isEmpty());
    // Leaves an empty store behind, so that later tests in the same process do not meet this one.
    platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
}
