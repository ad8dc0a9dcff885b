/*
 * Checks how a forecast answer reaches a weather record, and when a lookup is made at all. The
 * WeatherLookup fixture points the process-wide forecast client at a local server; its lookUp
 * method serves a prepared body, starts a request and runs the event loop until one of the two
 * callbacks reports back. The tests then compare the record with what the update mode allows:
 * replacing values or filling gaps. The last test starts from activities instead of records and
 * follows how their start location or city becomes the coordinate that is asked for.
 */
#include "src/core/model/Activity.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/core/region/ActivityRegion.h"
#include "src/core/weather/BRWeatherForecastManager.h"
#include "src/core/weather/KesaActivityWeather.h"
#include "src/core/weather/KesaWeatherLookup.h"
#include "platform/keyring/SecretStore.h"

#include "BRFramework/geo/BRMapCoordinate.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The service takes the key as part of the request path, so an address written to the log would
// reveal it; a test below searches the log for this text.
const QString kLookupKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const platform::Date kWhen = platform::Date::fromUnixTime(1500000000.0);

QByteArray fixture(const char* name)
{
    QFile file(testsupport::fixturePath(QStringLiteral("weather/") + QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Both callbacks set done, so a failure ends the wait as well; succeeded tells which of them was
// called.
struct LookupOutcome {
    bool done = false;
    bool succeeded = false;
};

// The shared forecast client pointed at a fake service on 127.0.0.1 for the test's duration.
class WeatherLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
        BRWeatherForecastManager::setAllowsPlainHTTPToLoopbackForTesting(true);
        client().setBaseURL(server.url(QStringLiteral("/forecast/")));
        client().setAPIKey(kLookupKey);
    }
    // The client outlives the fixture but the server does not. Without this reset, later code in
    // the process would still hold the address of a server that is gone.
    void TearDown() override
    {
        client().setAPIKey(QString());
        client().setBaseURL(QUrl());
    }
    static BRWeatherForecastManager& client() { return BRWeatherForecastManager::sharedManager(); }

    // Serves the body and looks the record up in the mode; waits for the answer.
    LookupOutcome lookUp(const KesaWeatherDataPtr& record, const QByteArray& body, KesaWeatherUpdateMode mode,
                   int status = 200)
    {
        server.status = status;
        server.body = body;
        // The callbacks write to this local variable through a reference, which is why the
        // function waits for the answer before it returns.
        LookupOutcome outcome;
        const auto coordinate = BRMapCoordinate::mapCoordinateWithLatitude(47.5, 8.25, 0);
        const bool sent = kesaweather::gatherWeatherInformationForLocation(
            record, *coordinate, kWhen, mode,
            [&outcome](const platform::Value&) { outcome = {true, true}; },
            [&outcome](const platform::Error&, const std::optional<BRHTTPResponse>&) { outcome = {true, false}; });
        // A lookup that is not sent calls neither callback, and the wait below would then have
        // nothing to wait for.
        EXPECT_TRUE(sent);
        EXPECT_TRUE(testsupport::runUntil([&] { return outcome.done; }));
        return outcome;
    }

    testsupport::LocalHttpServer server;
};

} // namespace

TEST_F(WeatherLookup, AnswersBecomeConditionsAndValues)
{
    struct Case {
        const char* fixture;
        const char* condition; // nullptr: none
        std::optional<double> temperature, windAngle, humidity;
    };
    const Case cases[] = {
        {"clear.json", "clear", 17.25, 270, 63},
        {"light_showers_rain.json", "light showers rain", 12, std::nullopt, 90},
        {"heavy_rain.json", "heavy rain", 9.5, 180, 97},
        {"sleet_showers.json", "showers ice pellet", 0.5, std::nullopt, std::nullopt},
        {"precipitation_without_type.json", nullptr, 4, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        auto record = std::make_shared<KesaWeatherData>();
        // Starting values that differ from what the fixtures are expected to give, so that a value
        // left behind in replace mode shows up.
        record->setCondition(QStringLiteral("snow"));
        record->setWindAngle(45);
        record->setWindGust(12);
        ASSERT_TRUE(lookUp(record, fixture(c.fixture), KesaWeatherUpdateModeReplaceAll).succeeded);
        EXPECT_EQ(record->condition(), c.condition ? QString::fromLatin1(c.condition) : QString());
        EXPECT_EQ(record->temperature(), c.temperature);
        EXPECT_EQ(record->windAngle(), c.windAngle); // replaced, also by nothing
        // Presence is compared first, because the value may only be read when there is one, and it
        // is compared with a tolerance.
        ASSERT_EQ(record->humidity().has_value(), c.humidity.has_value());
        if (c.humidity) {
            EXPECT_NEAR(*record->humidity(), *c.humidity, 1e-9);
        }
        EXPECT_EQ(record->windGust(), 12.0); // never written by a lookup
    }
    ASSERT_FALSE(server.requests.isEmpty());
    // Coordinates are written with six decimals and the time as whole seconds, so 47.5 becomes
    // 47.500000.
    EXPECT_EQ(server.requests.first(),
              QStringLiteral("GET /forecast/") + kLookupKey +
                  QStringLiteral("/47.500000,8.250000,1500000000?exclude=minutely,hourly,daily,flags&lang=en&units=si "
                                 "HTTP/1.1"));
}

TEST_F(WeatherLookup, FillModeSetsOnlyMissingValues)
{
    auto record = std::make_shared<KesaWeatherData>();
    // Both values differ from those in the fixture (17.25 and 270), so an overwrite would be
    // noticed.
    record->setTemperature(5);
    record->setWindAngle(90);
    ASSERT_TRUE(lookUp(record, fixture("clear.json"), KesaWeatherUpdateModeFillMissing).succeeded);
    EXPECT_EQ(record->condition(), QStringLiteral("clear"));
    EXPECT_EQ(record->temperature(), 5.0);
    EXPECT_EQ(record->windAngle(), 90.0);
    EXPECT_EQ(record->windSpeed(), 3.5);

    // Precipitation of no known type gives no condition: filling keeps the one the record had.
    auto kept = std::make_shared<KesaWeatherData>();
    // The same answer clears the condition in replace mode, as the "snow" record above shows.
    kept->setCondition(QStringLiteral("fog"));
    ASSERT_TRUE(lookUp(kept, fixture("precipitation_without_type.json"), KesaWeatherUpdateModeFillMissing).succeeded);
    EXPECT_EQ(kept->condition(), QStringLiteral("fog"));
    EXPECT_EQ(kept->temperature(), 4.0);
}

TEST_F(WeatherLookup, AnAnswerWithoutCurrentWeatherIsAFailureAndChangesNothing)
{
    auto log = std::make_unique<testsupport::LogCapture>();
    struct Case {
        const char* what;
        QByteArray body;
        int status;
        bool succeeds;
    };
    // The server error comes with a body that would otherwise be accepted, so the status alone
    // makes it fail. The last row is a success that carries no values: even replace mode then
    // leaves the record as it was, whereas an answer with a temperature but no known precipitation
    // type clears the condition.
    const Case cases[] = {
        {"no currently block", fixture("without_currently.json"), 200, false},
        {"currently not an object", fixture("currently_not_an_object.json"), 200, false},
        {"an array", fixture("array.json"), 200, false},
        {"a server error", fixture("clear.json"), 500, false},
        {"the service knew nothing", fixture("time_only.json"), 200, true},
    };
    for (const KesaWeatherUpdateMode mode : {KesaWeatherUpdateModeReplaceAll, KesaWeatherUpdateModeFillMissing}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            auto record = std::make_shared<KesaWeatherData>();
            record->setCondition(QStringLiteral("overcast"));
            record->setTemperature(11);
            EXPECT_EQ(lookUp(record, c.body, mode, c.status).succeeded, c.succeeds);
            EXPECT_EQ(record->condition(), QStringLiteral("overcast"));
            EXPECT_EQ(record->temperature(), 11.0);
            // The record never had a humidity, so one found here would have come from a rejected
            // or empty answer.
            EXPECT_FALSE(record->hasHumidity());
        }
    }
    const QStringList logLines = log->lines;
    log.reset();
    // Four failing rows in two modes make eight messages; the row that succeeds logs none of them.
    EXPECT_EQ(logLines.filter(QStringLiteral("Weather Import: Something went wrong")).size(), 8);
    for (const QString& line : logLines) EXPECT_FALSE(line.contains(kLookupKey)) << qPrintable(line);
}

TEST_F(WeatherLookup, WithoutARecordOrAKeyNoRequestIsMade)
{
    const auto coordinate = BRMapCoordinate::mapCoordinateWithLatitude(47.5, 8.25, 0);
    EXPECT_FALSE(kesaweather::gatherWeatherInformationForLocation(nullptr, *coordinate, kWhen,
                                                                  KesaWeatherUpdateModeReplaceAll));
    client().setAPIKey(QString());
    auto record = std::make_shared<KesaWeatherData>();
    bool called = false;
    EXPECT_FALSE(kesaweather::gatherWeatherInformationForLocation(
        record, *coordinate, kWhen, KesaWeatherUpdateModeReplaceAll, [&](const platform::Value&) { called = true; },
        [&](const platform::Error&, const std::optional<BRHTTPResponse>&) { called = true; }));
    EXPECT_EQ(client().runningRequestCount(), 0);
    // Gives a callback that was merely postponed the chance to arrive, so that the check below
    // covers late calls too.
    testsupport::runPendingEvents();
    EXPECT_FALSE(called);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(WeatherLookup, ActivitiesAskAtTheirStartOrTheirCityAndOnlyWhenSomethingIsMissing)
{
    server.body = fixture("clear.json");
    ActivityPtr activity = Activity::activity();
    activity->setDate(kWhen);
    EXPECT_FALSE(kesaweather::gatherWeatherInformation(*activity)); // nowhere
    // Start and end differ slightly so that the request line shows which of them was used.
    activity->setStartLocation(GeoCoordinate::geoCoordinateWithLatitude(46.95, 7.45, 540));
    activity->setEndLocation(GeoCoordinate::geoCoordinateWithLatitude(46.96, 7.46, 540));
    ASSERT_TRUE(kesaweather::gatherWeatherInformation(*activity));
    ASSERT_TRUE(testsupport::runUntil([&] { return activity->weatherData()->hasCondition(); }));
    EXPECT_TRUE(server.requests.last().contains(QStringLiteral("/46.950000,7.450000,1500000000?")));
    EXPECT_TRUE(activity->weatherData()->hasAllForecastIOSuppliedWeatherData());
    EXPECT_FALSE(kesaweather::completeMissingWeatherInformation(*activity)); // complete already

    // One missing value is enough to make a complete record ask again.
    activity->weatherData()->setHumidity(std::nullopt);
    ASSERT_TRUE(kesaweather::completeMissingWeatherInformation(*activity));
    ASSERT_TRUE(testsupport::runUntil([&] { return activity->weatherData()->hasHumidity(); }));

    // Without start and end locations: the city of the region, found in the region index.
    ActivityRegion::updateRegionInformation(*activity, true);
    ASSERT_TRUE(ActivityRegion::hasFullRegionInformation(*activity));
    ActivityPtr indoors = Activity::activity();
    indoors->setDate(kWhen);
    indoors->setRegionInfoCountryCode(activity->regionInfoCountryCode());
    indoors->setRegionInfoDivision(activity->regionInfoDivision());
    indoors->setRegionInfoCity(activity->regionInfoCity());
    const BRMapCoordinatePtr city = kesaweather::mapCoordinateForWeatherInformation(*indoors);
    ASSERT_TRUE(city);
    // The index supplies the city's own point rather than the activity's start, hence the wide
    // tolerance of half a degree.
    EXPECT_NEAR(city->latitude(), 46.95, 0.5);
    EXPECT_FALSE(kesaweather::completeMissingWeatherInformation(*indoors)); // fills only at a start location
    // An unknown city gives no coordinate, even though the country and division are still set.
    indoors->setRegionInfoCity(QStringLiteral("No such place"));
    EXPECT_FALSE(kesaweather::mapCoordinateForWeatherInformation(*indoors));
}
