/*
 * Checks a weather record from its sources to its derived values. Records are filled through
 * setters, from typed values, from text fields or from a forecast answer, with wind speeds kept in
 * metres per second and temperatures in Celsius. From these come the wind direction, the apparent
 * temperature and the notices to observers. A value that is missing or cannot be used must stay
 * absent rather than turn into zero, and the update mode decides whether new values replace those
 * already there.
 */
#include "src/core/model/KesaWeatherData.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Observable.h"

#include <cmath>
#include <gtest/gtest.h>

using platform::Value;
using platform::ValueDictionary;

namespace {

// Wraps the values in the "currently" block, the part of a forecast answer that the record reads.
Value answerWith(ValueDictionary currently)
{
    return Value(ValueDictionary{{QStringLiteral("currently"), Value(std::move(currently))}});
}

} // namespace

TEST(KesaWeatherData, WindDirectionForAngle)
{
    // A compass sector is 22.5 degrees wide and centred on its direction, so N begins at 360 -
    // 11.25 = 348.75. That edge belongs to N, and 348.74 still belongs to NNW. An angle that is
    // not a number gives NONE.
    const std::pair<double, const char*> cases[] = {
        {348.75, "N"}, {348.74, "NNW"}, {370, "N"}, {-30, "N"}, {-40, "NONE"}, {225, "SW"}, {NAN, "NONE"}, {90, "E"}};
    for (auto [angle, expected] : cases)
        EXPECT_EQ(KesaWeatherData::windDirectionForAngle(angle), QString::fromLatin1(expected)) << angle;

    KesaWeatherData w;
    w.setWindDirection(QStringLiteral("SW"));
    // No angle was set, so the displayed one is derived from the direction's name.
    EXPECT_EQ(w.displayWindAngle(), 225.0);
    w.setWindDirection(QStringLiteral("VARIABLE"));
    // VARIABLE names no point of the compass, so there is no angle to show and the record counts
    // as windless.
    EXPECT_FALSE(w.displayWindAngle());
    EXPECT_TRUE(w.isWindless());
    w.setWindDirection(QStringLiteral("N"));
    w.setDisplayWindAngle(90.0);
    // While a named direction is present, setting the displayed angle changes the name instead of
    // storing an angle: 90 becomes E.
    EXPECT_FALSE(w.windAngle());
    EXPECT_EQ(w.windDirection(), QStringLiteral("E"));
    w.setWindDirection(QString());
    w.setDisplayWindAngle(200.0);
    // With the name cleared, the same setter stores the angle itself. The effective direction is
    // then worked out from it: 200 lies in the sector centred on 202.5, which is SSW.
    EXPECT_EQ(w.windAngle(), 200.0);
    EXPECT_EQ(w.effectiveWindDirection(), QStringLiteral("SSW"));
    EXPECT_FALSE(w.isWindless());
}

TEST(KesaWeatherData, ApparentTemperature)
{
    struct Case {
        std::optional<double> temperature, windSpeed, humidity, expected;
    };
    // The wind chill formula for 10 °C and 5 m/s, written out with its products. The formula takes
    // km/h, hence 5 * 3.6 = 18, while 0.6215 * 10 and 0.3965 * 10 give 6.215 and 3.965. The result
    // is about 7.6 °C.
    const double chill = 13.12 + 6.215 - 11.37 * std::pow(18.0, 0.16) + 3.965 * std::pow(18.0, 0.16);
    const Case cases[] = {
        {10, 5, std::nullopt, chill},     // wind chill
        {10, 0.5, std::nullopt, 10},      // too little wind for a chill
        {16.5, 10, 90, 16.5},             // between the two corrections
        {30, 0, std::nullopt, 30},        // no humidity: no heat index correction
        {std::nullopt, 5, 50, std::nullopt},
    };
    for (const Case& c : cases) {
        KesaWeatherData w;
        w.setTemperature(c.temperature);
        w.setWindSpeed(c.windSpeed);
        w.setHumidity(c.humidity);
        const auto t = w.apparentTemperature();
        // Stops before either optional is read unless both or neither hold a value; a missing
        // temperature must give no result at all.
        ASSERT_EQ(t.has_value(), c.expected.has_value());
        if (t) {
            EXPECT_NEAR(*t, *c.expected, 1e-9) << c.temperature.value_or(-1);
        }
    }
    KesaWeatherData hot;
    hot.setTemperature(30);
    hot.setHumidity(70);
    ASSERT_TRUE(hot.apparentTemperature());
    EXPECT_NEAR(*hot.apparentTemperature(), 35.0, 1.0); // the heat index at 86 °F and 70 %
    hot.setHumidity(std::nullopt);
    EXPECT_TRUE(hot.heatIndex()); // still computed on its own, with R = 0
}

TEST(KesaWeatherData, CopyApplyAndStoredForm)
{
    auto a = KesaWeatherData::weatherDataWithDate(platform::Date(1000.0), 12.0, QStringLiteral("rain"),
                                                  QStringLiteral("NW"), 36.0, std::nullopt, 72.0, 80.0);
    // The factory takes wind and gust in km/h and the record keeps m/s: 36 / 3.6 = 10 and 72 / 3.6
    // = 20.
    EXPECT_DOUBLE_EQ(*a->windSpeed(), 10.0);
    EXPECT_DOUBLE_EQ(*a->windGust(), 20.0);

    KesaWeatherData b;
    b.setHumidity(55);
    b.setTemperature(20);
    KesaWeatherData other;
    other.setTemperature(25);
    // With false, values the other record has overwrite those here, so 20 becomes 25, but its
    // missing humidity does not erase the 55.
    b.applyValuesSelectivelyFrom(&other, false);
    EXPECT_EQ(b.humidity(), 55.0); // the other record has none
    EXPECT_EQ(b.temperature(), 25.0);
    other.setTemperature(30);
    other.setCondition(QStringLiteral("clear"));
    // With true, only gaps are filled: the temperature stays at 25 although the other record now
    // has 30, while the missing condition is taken over.
    b.applyValuesSelectivelyFrom(&other, true);
    EXPECT_EQ(b.temperature(), 25.0);
    EXPECT_EQ(b.condition(), QStringLiteral("clear"));

    platform::KeyedArchiver archiver;
    archiver.encodeObject(Value(a), u"root");
    platform::KeyedUnarchiver reader(archiver.encodedData());
    auto back = reader.decodeObjectOfClass<KesaWeatherData>("KesaWeatherData", u"root");
    ASSERT_TRUE(back);
    // Comparing the descriptions checks in one step whatever they print, without a line for each
    // field.
    EXPECT_EQ(back->debugDescription(), a->debugDescription());
    // A missing angle must come back missing, not as 0, which would read as a north wind.
    EXPECT_FALSE(back->windAngle());

    KesaWeatherData copy;
    // Set before the copy and the clear, to show that neither of them resets it.
    copy.setForceHasWeatherInformation(true);
    copy.copyValuesFrom(back.get());
    copy.clear();
    EXPECT_FALSE(copy.hasTemperature());
    EXPECT_TRUE(copy.hasWeatherInformation()); // the force flag stays
}

TEST(KesaWeatherData, RecordFromTextFields)
{
    struct Case {
        const char* name;
        const char *date, *temperature, *speed, *gust, *humidity;
        double offset;
        bool fahrenheit, mph;
        std::optional<double> expectedDate, expectedTemperature, expectedSpeed, expectedGust, expectedHumidity;
    } cases[] = {
        // 2014-05-01T10:00:00Z is 420631200 s after the reference date.
        {"metric", "2014-05-01T10:00:00Z", "12.5", "36", "72", "80", 7200, false, false, 420624000.0, 12.5, 10.0,
         20.0, 80.0},
        {"imperial", "2014-05-01T10:00:00Z", "50", "10", "", "40", -3600, true, true, 420634800.0, 10.0,
         10.0 / 0.621371192237334 / 3.6, std::nullopt, 40.0},
        {"empty and negative", "", "", "-5", "-1", "-20", 0, false, false, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt},
    };
    // The offset is subtracted from the parsed time: 420631200 - 7200 = 420624000, and an offset
    // of -3600 adds an hour. In the imperial row 50 °F becomes 10 °C, and 10 mph becomes about
    // 16.09 km/h, or 4.47 m/s. Empty texts, and negative speed, gust and humidity, leave their
    // values absent.
    for (const Case& c : cases) {
        const auto w = KesaWeatherData::weatherDataDecodedWithDate(
            QString::fromLatin1(c.date), c.offset, QString::fromLatin1(c.temperature), QStringLiteral("rain"),
            QString(), QString::fromLatin1(c.speed), c.fahrenheit, c.mph, QString::fromLatin1(c.gust),
            QString::fromLatin1(c.humidity));
        ASSERT_TRUE(w) << c.name;
        EXPECT_EQ(w->date().has_value(), c.expectedDate.has_value()) << c.name;
        if (w->date() && c.expectedDate) { EXPECT_EQ(w->date()->timeIntervalSinceReferenceDate, *c.expectedDate) << c.name; }
        // A failed ASSERT inside a lambda leaves only the lambda, so the checks of the other
        // values still run.
        const auto expectNear = [&c](std::optional<double> got, std::optional<double> want, const char* what) {
            ASSERT_EQ(got.has_value(), want.has_value()) << c.name << " " << what;
            if (got) { EXPECT_NEAR(*got, *want, 1e-9) << c.name << " " << what; }
        };
        expectNear(w->temperature(), c.expectedTemperature, "temperature");
        expectNear(w->windSpeed(), c.expectedSpeed, "speed");
        expectNear(w->windGust(), c.expectedGust, "gust");
        expectNear(w->humidity(), c.expectedHumidity, "humidity");
        EXPECT_FALSE(w->windAngle()) << c.name;
        EXPECT_EQ(w->condition(), QStringLiteral("rain"));
        EXPECT_FALSE(w->hasWindDirection()) << c.name; // an empty text is no direction
    }
}

TEST(KesaWeatherData, ObserversSeeDerivedKeys)
{
    KesaWeatherData w;
    int notices = 0;
    // Counts notices for a value that is computed rather than set. The lambda holds a reference to
    // the local counter, so the observer is removed before the test ends.
    auto handle = w.addObserver([&notices](const QString&, platform::Object*, const platform::ValueDictionary&,
                                           const void*) { ++notices; },
                                QStringLiteral("apparentTemperature"));
    w.setHumidity(50);
    w.setWindDirection(QStringLiteral("N"));
    // Humidity goes into the apparent temperature and gives one notice; wind direction does not,
    // so the second setter adds none.
    EXPECT_EQ(notices, 1);
    w.removeObserver(handle.get());
}

TEST(KesaWeatherData, RecordFromForecastAnswer)
{
    struct Case {
        ValueDictionary currently;
        const char* condition; // nullptr: none
    };
    const auto c = [](double cover, double intensity, double probability, const char* type) {
        ValueDictionary d{{QStringLiteral("time"), Value(1)},
                          {QStringLiteral("cloudCover"), Value(cover)},
                          {QStringLiteral("precipIntensity"), Value(intensity)},
                          {QStringLiteral("precipProbability"), Value(probability)}};
        // Without a type the key is left out altogether, which is not the same as an empty text.
        if (type) d.insert(QStringLiteral("precipType"), Value(QString::fromLatin1(type)));
        return d;
    };
    // Neighbouring rows differ in the value that decides. At intensity 0.05 a probability of 0.2
    // is ignored and the cloud cover decides, while 0.5 gives drizzle. Rain at cover 0.5 is a
    // shower and at 0.8 steady, and intensity 12 makes it heavy. The type is matched whatever its
    // case. Precipitation without a type gives no condition, and a block with just a temperature
    // counts as clear.
    const Case cases[] = {
        {c(0.3, 0, 0, nullptr), "scattered clouds"},
        {c(0.9, 0, 0, nullptr), "overcast"},
        {c(0.2, 0.05, 0.2, "rain"), "partly cloudy"},
        {c(0.2, 0.05, 0.5, "rain"), "drizzle"},
        {c(0.9, 0.3, 1, "rain"), "drizzle"},
        {c(0.5, 0.5, 1, "rain"), "light showers rain"},
        {c(0.8, 5, 1, "rain"), "rain"},
        {c(0.8, 12, 1, "Rain"), "heavy rain"},
        {c(0.8, 3, 1, "sleet"), "ice pellets"},
        {c(0.2, 3, 1, "sleet"), "showers ice pellet"},
        {c(0.8, 3, 1, nullptr), nullptr},
        {ValueDictionary{{QStringLiteral("temperature"), Value(4)}}, "clear"},
    };
    for (const Case& k : cases) {
        KesaWeatherData w;
        // Starts from a condition that no row expects, so that one left in place shows. The row
        // without a condition must have it removed.
        w.setCondition(QStringLiteral("old"));
        w.setForecastIOWeatherInformation(answerWith(k.currently), KesaWeatherUpdateModeReplaceAll);
        EXPECT_EQ(w.condition(), k.condition ? QString::fromLatin1(k.condition) : QString())
            << (k.condition ? k.condition : "none");
    }

    const Value full = answerWith(ValueDictionary{
        {QStringLiteral("time"), Value(1500000000)}, {QStringLiteral("temperature"), Value(17.25)},
        {QStringLiteral("windBearing"), Value(270)}, {QStringLiteral("windSpeed"), Value(3.5)},
        {QStringLiteral("humidity"), Value(0.63)}, {QStringLiteral("cloudCover"), Value(0.05)}});
    KesaWeatherData replace;
    replace.setWindGust(9.0);
    replace.setForecastIOWeatherInformation(full, KesaWeatherUpdateModeReplaceAll);
    EXPECT_EQ(replace.condition(), QStringLiteral("clear"));
    EXPECT_EQ(replace.temperature(), 17.25);
    EXPECT_EQ(replace.windAngle(), 270.0);
    EXPECT_EQ(replace.windSpeed(), 3.5);
    // The answer gives humidity as a fraction and the record keeps percent: 0.63 becomes 63.
    EXPECT_DOUBLE_EQ(*replace.humidity(), 63.0);
    EXPECT_EQ(replace.windGust(), 9.0); // not written by an answer
    EXPECT_TRUE(replace.hasAllForecastIOSuppliedWeatherData());

    KesaWeatherData fill;
    fill.setTemperature(5);
    // Fill-missing mode leaves the temperature of 5 alone and takes the condition, which was not
    // set.
    fill.setForecastIOWeatherInformation(full, KesaWeatherUpdateModeFillMissing);
    EXPECT_EQ(fill.temperature(), 5.0);
    EXPECT_EQ(fill.condition(), QStringLiteral("clear"));

    KesaWeatherData unchanged;
    unchanged.setCondition(QStringLiteral("snow"));
    // A block holding nothing but a time is accepted, hence true, but says nothing about the
    // weather, so even replace-all keeps the old condition.
    EXPECT_TRUE(unchanged.setForecastIOWeatherInformation(answerWith({{QStringLiteral("time"), Value(1)}}),
                                                          KesaWeatherUpdateModeReplaceAll));
    EXPECT_EQ(unchanged.condition(), QStringLiteral("snow"));

    // An answer without its "currently" block is no answer: nothing becomes "clear", nothing is wiped.
    const Value noBlocks[] = {Value(ValueDictionary{{QStringLiteral("hourly"), Value(ValueDictionary{})}}),
                              Value(ValueDictionary{{QStringLiteral("currently"), Value(QStringLiteral("clear"))}}),
                              Value(platform::ValueArray{}), Value()};
    // The four answers are a block under another key, "currently" holding text instead of a
    // dictionary, an array at the top, and no value at all. All are refused before anything is
    // written, even in replace-all mode.
    for (const Value& answer : noBlocks) {
        KesaWeatherData kept;
        kept.setCondition(QStringLiteral("snow"));
        kept.setTemperature(-2);
        EXPECT_FALSE(kept.setForecastIOWeatherInformation(answer, KesaWeatherUpdateModeReplaceAll));
        EXPECT_EQ(kept.condition(), QStringLiteral("snow"));
        EXPECT_EQ(kept.temperature(), -2.0);
    }
}
