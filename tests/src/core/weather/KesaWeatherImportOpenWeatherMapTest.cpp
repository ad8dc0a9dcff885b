/*
 * Exercises the OpenWeatherMap import at three levels: the functions that turn codes and JSON
 * entries into records, the nodes that describe nearby places, and the client as a whole against a
 * local HTTP server. For the client tests, FakeStationService answers the searches for places and
 * the requests for history, while weatherHoursAgo runs the blocking lookup on a worker thread. The
 * age of the requested moment then decides which answers end up in the record. Two settings are
 * shared by the whole process, the secret store and the permission for plain HTTP to loopback, so
 * the service's constructor sets both before a lookup.
 */
#include "src/core/weather/KesaWeatherImportOpenWeatherMap.h"

#include "platform/foundation/values/JsonValue.h"
#include "src/core/weather/BRWeatherForecastManager.h"
#include "src/core/weather/KesaWeatherStations.h"
#include "platform/keyring/SecretStore.h"
#include "support/SteppedClock.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using platform::Value;
using platform::ValueDictionary;

namespace {

// Looked for in two places later: the request line has to contain it and no captured log line may.
const QString kServiceKey = QStringLiteral("fedcba9876543210fedcba9876543210");

// Text that does not parse is reported as a failure but does not stop the test: the caller goes on
// with an empty dictionary.
ValueDictionary json(const char* text)
{
    const std::optional<Value> value = platform::valueFromJson(QByteArray(text));
    EXPECT_TRUE(value && value->isDictionary()) << text;
    return value ? value->toDictionary() : ValueDictionary();
}

// Moments are counted back from now because the client chooses its source by age; fixed timestamps
// would drift across its limits.
double unixNow()
{
    return testsupport::WallClock::now().timeIntervalSince1970();
}

} // namespace

TEST(KesaWeatherStations, ConditionCodes)
{
    struct Case {
        int64_t code;
        const char* condition;
    };
    // "unknown" (905) is a condition in its own right, while 799 and -1 give no condition at all,
    // written here as nullptr and compared as an empty string.
    const Case codes[] = {{310, "heavy drizzle"}, {311, "light rain"}, {905, "unknown"},  {799, nullptr},
                          {800, "clear"},         {906, "hail"},       {531, "showers snow"}, {-1, nullptr},
                          {202, "heavy thunderstorms and rain"},       {612, "showers ice pellet"}};
    for (const Case& c : codes)
        EXPECT_EQ(KesaWeatherConditionFromOpenWeatherMapCode(c.code),
                  c.condition ? QString::fromLatin1(c.condition) : QString())
            << c.code;
    struct Cloud {
        const char* code;
        const char* condition;
    };
    const Cloud clouds[] = {{"SKC", "clear"}, {"few", "partly cloudy"}, {"BKN", "mostly cloudy"},
                            {"CAVOK", "overcast"}, {"vv", "fog"}, {"xyz", nullptr}};
    for (const Cloud& c : clouds)
        EXPECT_EQ(KesaWeatherConditionFromCloudCode(QString::fromLatin1(c.code)),
                  c.condition ? QString::fromLatin1(c.condition) : QString())
            << c.code;
}

TEST(KesaWeatherStations, EntriesBecomeRecords)
{
    // A plain entry: kelvin to degrees, speeds kept in metres per second.
    const auto plain = kesaweather::weatherDataWithOpenWeatherMapJSON(
        json(R"({"dt":1500000000,"main":{"temp":280.15,"humidity":71},"wind":{"speed":5,"deg":200,"gust":9},
                "weather":[{"id":501,"main":"Rain"}],"clouds":{"condition":"ovc"}})"),
        false);
    ASSERT_TRUE(plain);
    // 280.15 K less 273.15 is 7.0 degrees.
    EXPECT_NEAR(*plain->temperature(), 7.0, 1e-9);
    // The weather element takes precedence over the cloud code "ovc". Id 501 and the main text
    // "Rain" would both lead to this result, so the rows below separate the two.
    EXPECT_EQ(plain->condition(), QStringLiteral("rain"));
    EXPECT_NEAR(*plain->windSpeed(), 5.0, 1e-9);
    EXPECT_NEAR(*plain->windGust(), 9.0, 1e-9);
    EXPECT_EQ(plain->windAngle(), 200.0);
    EXPECT_EQ(plain->humidity(), 71.0);
    EXPECT_EQ(plain->date(), platform::Date::fromUnixTime(1500000000));

    struct Case {
        const char* what;
        const char* entry;
        bool grouped;
        bool made;
        const char* condition;
    };
    // A record needs a date and at least one usable value or condition; a temperature given as
    // text and a wind given as an array do not count. The grouped row expects no condition
    // although its id 800 means "clear" in the code table above.
    const Case cases[] = {
        {"without weather: the cloud code", R"({"dt":1,"clouds":{"condition":"SCT"}})", false, true, "scattered clouds"},
        {"a weather element without id or main: nothing, clouds or not",
         R"({"dt":1,"weather":[{"description":"x"}],"clouds":{"condition":"SCT"},"main":{"temp":280}})", false, true,
         nullptr},
        {"an unknown code: its main text", R"({"dt":1,"weather":[{"id":799,"main":"Squall"}]})", false, true, "squall"},
        {"a fractional code counts as none", R"({"dt":1,"weather":[{"id":800.5,"main":"Odd"}]})", false, true, "odd"},
        {"grouped values", R"({"dt":1,"temp":{"v":273.15},"wind":{"speed":{"v":2}},"weather":[{"id":800}]})", true,
         true, nullptr},
        {"no date", R"({"main":{"temp":280}})", false, false, nullptr},
        {"no values", R"({"dt":1,"main":{"temp":"warm"},"wind":[]})", false, false, nullptr},
    };
    for (const Case& c : cases) {
        const auto record = kesaweather::weatherDataWithOpenWeatherMapJSON(json(c.entry), c.grouped);
        ASSERT_EQ(bool(record), c.made) << c.what;
        if (record) { EXPECT_EQ(record->condition(), c.condition ? QString::fromLatin1(c.condition) : QString()) << c.what; }
    }
}

TEST(KesaWeatherStations, PlacesAndTheirDistances)
{
    const GeoCoordinate asked(47.0, 8.0, 0, 0);
    using Node = KesaWeatherImportOpenWeatherMapNode;
    const auto station = Node::stationOpenWeatherMapNodeForCoordinate(
        asked, json(R"({"station":{"id":42,"name":"Airfield"},"distance":2.5})"));
    ASSERT_TRUE(station);
    EXPECT_EQ(station->nodeId(), QStringLiteral("42"));
    EXPECT_FALSE(station->isCity());
    // A station's own distance arrives in kilometres and is kept in metres: 2.5 becomes 2500.
    EXPECT_EQ(station->distance(), 2500.0);
    const auto placed = Node::stationOpenWeatherMapNodeForCoordinate(
        asked, json(R"({"station":{"id":43,"name":"Hill","coord":{"lat":47.01,"lon":8.0}},"distance":99})"));
    ASSERT_TRUE(placed);
    // 0.01 degrees of latitude, at about 111.2 km a degree, make 1112 m; taking the 99 from the
    // answer would have given 99000.
    EXPECT_NEAR(*placed->distance(), 1112, 5); // measured, not taken
    const auto city = Node::cityOpenWeatherMapNodeForCoordinate(asked, json(R"({"id":7,"name":"Town","distance":3.5})"));
    ASSERT_TRUE(city);
    // A city's distance, unlike a station's, is not multiplied by 1000.
    EXPECT_EQ(city->distance(), 3.5);
    EXPECT_FALSE(Node::cityOpenWeatherMapNodeForCoordinate(asked, json(R"({"name":"Nameless"})")));
    EXPECT_FALSE(Node::stationOpenWeatherMapNodeForCoordinate(asked, json(R"({"station":{"id":1}})")));
    EXPECT_TRUE(city->description().startsWith(QStringLiteral("7 - Town - ")));
}

namespace {

// The service on 127.0.0.1: two places near the coordinate, the nearer one a station; hourly
// history of both as the test sets it.
struct FakeStationService {
    testsupport::LocalHttpServer server;
    // The handler reads both histories anew for each request, so a test can replace them between
    // two lookups. An empty list means that the place has no history.
    QByteArray cityHistory = R"({"list":[]})";
    QByteArray stationHistory = R"({"list":[]})";
    KesaWeatherImportOpenWeatherMap client;

    FakeStationService()
    {
        // Installed before the client receives its key, so that a key put into the shared store
        // stays in memory.
        platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
        BRWeatherForecastManager::setAllowsPlainHTTPToLoopbackForTesting(true);
        client.setBaseURL(server.url(QStringLiteral("/")));
        client.setAPIKey(kServiceKey);
        // The handler holds a pointer to this object, which therefore has to stay where it was
        // built.
        server.handler = [this](const QString& line) -> std::pair<int, QByteArray> {
            if (line.contains(QStringLiteral("/data/2.5/find?")))
                return {200, R"({"list":[{"id":7,"name":"Town","coord":{"lat":47.1,"lon":8.0},
                                 "dt":1500000000,"main":{"temp":283.15},"weather":[{"id":804}]}]})"};
            // The station lies about 76 m from the coordinate and the city about 11 km. They
            // report 11 and 10 degrees, so the temperature tells which one was used. The station
            // sends no weather element, hence a condition can only come from the city's code 804.
            if (line.contains(QStringLiteral("/data/2.5/station/find?")))
                return {200, R"([{"station":{"id":42,"name":"Airfield","coord":{"lat":47.0,"lon":8.001}},
                                  "last":{"dt":1500000000,"main":{"temp":284.15}}}])"};
            if (line.contains(QStringLiteral("/history/city?"))) return {200, cityHistory};
            if (line.contains(QStringLiteral("/history/station?"))) return {200, stationHistory};
            return {404, "{}"};
        };
    }

    // The client blocks its thread: it runs on a worker while the main loop serves.
    KesaWeatherDataPtr weatherHoursAgo(double hours)
    {
        KesaWeatherDataPtr result;
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            const GeoCoordinate asked(47.0, 8.0, 0, 0);
            result = client.weatherForCoordinate(asked, platform::Date::fromUnixTime(unixNow() - hours * 3600), false);
            finished = true;
        });
        // A timeout must not leave the function before the join, since destroying a thread that is
        // still joinable terminates the program.
        EXPECT_TRUE(testsupport::runUntil([&] { return finished.load(); }));
        worker.join();
        return result;
    }
};

// Builds two records around the moment: one two hours earlier at -3 degrees and one ten minutes
// later at 17 degrees, so that picking the nearest gives 17. A non-empty extra has to begin with a
// comma, as it is spliced in behind the temperature of both.
QByteArray historyAround(double hoursAgo, const char* extra)
{
    const long t = long(unixNow() - hoursAgo * 3600);
    return QStringLiteral(R"({"list":[{"dt":%1,"temp":{"v":270.15}%3},{"dt":%2,"temp":{"v":290.15}%3}]})")
        .arg(t - 7200)
        .arg(t + 600)
        .arg(QString::fromLatin1(extra))
        .toUtf8();
}

} // namespace

TEST(KesaWeatherStations, TheAgeOfTheMomentDecidesBetweenCurrentWeatherAndHistory)
{
    FakeStationService service;
    auto log = std::make_unique<testsupport::LogCapture>();

    // Five hours ago: the nearest place's report, with the condition of the nearest place that has one.
    KesaWeatherDataPtr recent = service.weatherHoursAgo(5);
    ASSERT_TRUE(recent);
    EXPECT_NEAR(*recent->temperature(), 11.0, 1e-9); // the station's report
    EXPECT_EQ(recent->condition(), QStringLiteral("overcast")); // the city's condition

    // Thirty hours ago: the station's history record nearest the moment.
    service.stationHistory = historyAround(30, "");
    KesaWeatherDataPtr past = service.weatherHoursAgo(30);
    ASSERT_TRUE(past);
    EXPECT_NEAR(*past->temperature(), 17.0, 1e-9);
    EXPECT_FALSE(past->hasCondition());

    // Ten hours ago a history record without condition takes the current one; twenty hours ago not.
    service.stationHistory = historyAround(10, "");
    EXPECT_EQ(service.weatherHoursAgo(10)->condition(), QStringLiteral("overcast"));
    service.stationHistory = historyAround(20, "");
    EXPECT_FALSE(service.weatherHoursAgo(20)->hasCondition());

    // Without history: the current weather up to 48 hours, nothing for three days ago.
    service.stationHistory = R"({"list":[]})";
    EXPECT_TRUE(service.weatherHoursAgo(30));
    EXPECT_FALSE(service.weatherHoursAgo(72));

    // Copied out first because the lines belong to the capture, which ends before the checks run.
    const QStringList logLines = log->lines;
    log.reset();
    ASSERT_FALSE(service.server.requests.isEmpty());
    EXPECT_TRUE(service.server.requests.first().contains(QStringLiteral("&APPID=") + kServiceKey));
    for (const QString& line : logLines) EXPECT_FALSE(line.contains(kServiceKey)) << qPrintable(line);
}

TEST(KesaWeatherStations, WithoutKeyOrWithAPlainAddressNothingIsAsked)
{
    FakeStationService service;
    service.client.setAPIKey(QString());
    EXPECT_FALSE(service.weatherHoursAgo(1));
    service.client.setAPIKey(kServiceKey);
    BRWeatherForecastManager::setAllowsPlainHTTPToLoopbackForTesting(false);
    EXPECT_FALSE(service.weatherHoursAgo(1));
    // The permission is static and outlasts this test, so it is switched on again.
    BRWeatherForecastManager::setAllowsPlainHTTPToLoopbackForTesting(true);
    EXPECT_TRUE(service.server.requests.isEmpty());
}
