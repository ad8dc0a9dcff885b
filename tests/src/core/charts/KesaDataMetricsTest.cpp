/*
 * Checks the texts that KesaDataMetrics makes for activities, laps and equipment. The fixture
 * supplies a run with round numbers and a document that names activity parts; a test changes a few
 * values, runs an update and compares either single texts or the whole set of keys. Comparing the
 * set also catches keys that should not be there. An update replaces the results of the one
 * before, and several tests reuse an object to show this. The last two tests cover time zones,
 * locales and date styles, on two threads and then across a series of updates on one.
 */
#include "src/core/charts/KesaDataMetrics.h"

#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/TimeZone.h"
#include "src/core/model/Activity.h"
#include "src/core/model/LapMetrics.h"

#include "support/FakeDocument.h"
#include "src/core/settings/ScopedPreferredUnits.h"

#include <gtest/gtest.h>

#include <thread>

using testsupport::FakeDocument;
using testsupport::makeFakeActivityType;

namespace {

// A hair space, not a normal one. It also stands on both sides of the slash in combined texts, so
// a typed space in an expected string would not match.
const QString hs = QStringLiteral("\u200A");  // between number and unit

// Gives every type a part name but only "Swimming" a group name, so that lap titles can be tested
// with and without the group. An empty id has no type, and callers must cope with the null
// pointer.
class NamedPartsDocument : public FakeDocument {
public:
    std::shared_ptr<KesaActivityType> activityTypeForId(const QString& typeId) const override
    {
        if (typeId.isEmpty()) return nullptr;
        auto type = makeFakeActivityType(typeId);
        type->setLocalizedActivityPartName(QStringLiteral("Length"));
        type->setLocalizedExerciseGroupName(typeId == QLatin1String("Swimming") ? QStringLiteral("Interval") : QString());
        return type;
    }
};

// Activities get a plain pointer to the document, which is safe because locals of a test body are
// destroyed before the fixture's members. GoogleTest builds a new fixture for each test, so
// changes to a run do not carry over.
class MetricsTest : public ::testing::Test {
protected:
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    NamedPartsDocument document;

    // A 10 km run of 50 minutes with every summary value.
    ActivityPtr makeRun()
    {
        auto a = Activity::activity();
        a->setKesaData(&document);
        a->setDate(platform::Date(800000000));
        a->setTimeZoneName(QStringLiteral("UTC"));
        // The surrounding spaces are deliberate: the expected text is "Park, Loop", so the place
        // has to be trimmed.
        a->setLocation(QStringLiteral("  Park "));
        a->setRoute(QStringLiteral("Loop"));
        a->setDuration(3000.0);
        // The raw values differ from the plain ones so that the total and the normal texts cannot
        // be swapped unnoticed: totalDistance shows 10.10 km, distance 10.00 km.
        a->setRawDuration(3100.0);
        a->setDistance(10000.0);
        a->setRawDistance(10100.0);
        a->setMinSpeed(2.5);
        a->setMaxSpeed(5.0);
        // 3.33 m/s is 12 km/h and 5:00 per kilometre, which keeps both forms easy to check.
        a->setAverageSpeed(10000.0 / 3000.0);
        a->setAscent(150.0);
        // A descent is stored as a negative number, and its sign appears in the text.
        a->setDescent(-140.0);
        a->setAverageHeartrate(int64_t(150));
        a->setCalories(int64_t(700));
        a->setAverageCadence(int64_t(88));
        a->setAveragePower(int64_t(250));
        a->setEffectivePower(260.0);
        a->setTotalEnergy(750000.0);
        a->weatherData()->setTemperature(21.0);
        a->weatherData()->setWindSpeed(5.0);
        return a;
    }

    // Collects only the keys. As a std::set is sorted, the order in which the metrics are listed
    // does not affect the comparison.
    static std::set<QString> keys(const KesaDataMetrics& m)
    {
        std::set<QString> k;
        for (const auto& [key, text] : m.metrics()) k.insert(key);
        return k;
    }
    static std::set<QString> set(std::initializer_list<const char*> names)
    {
        std::set<QString> s;
        for (const char* n : names) s.insert(QString::fromLatin1(n));
        return s;
    }
};

// Price and store can be set per test, while the rest is fixed. Ascent and descent are 0 rather
// than missing, to show that equipment gets no text for a zero.
class Gear : public KesaDataMetricsEquipment {
public:
    std::optional<double> thePrice;
    QString theStore;
    QString name() const override { return QStringLiteral("Racer"); }
    QString brand() const override { return QStringLiteral("Acme"); }
    QString nameAndBrand() const override { return QStringLiteral("Racer (Acme)"); }
    std::optional<platform::Date> date() const override { return platform::Date(800000000); }
    std::optional<double> distance() const override { return 1234567.0; }
    std::optional<double> duration() const override { return 7200.0; }
    std::optional<int64_t> usageCount() const override { return 42; }
    std::optional<double> ascent() const override { return 0.0; }
    std::optional<double> descent() const override { return 0.0; }
    std::optional<double> price() const override { return thePrice; }
    QString store() const override { return theStore; }
};

} // namespace

TEST_F(MetricsTest, EveryKeyOfAnActivity)
{
    auto run = makeRun();
    KesaDataMetrics metrics{kUnitOptionsAllMetric};
    metrics.updateForActivityOrLap(*run);
    EXPECT_EQ(keys(metrics),
              set({"location", "locationOnly", "date-inline", "date", "totalDuration", "duration", "timeOfDay", "time",
                   "totalDistance", "distance", "ascent", "descent", "minSpeed", "maxSpeed", "avgSpeed", "avgPace",
                   "minPace", "maxPace", "elevation", "avgSpeedPace", "avgPaceSpeed", "vitals", "heartrate",
                   "calories", "cadence", "power", "power_effective", "energy", "powerAndEnergy", "temperature",
                   "windSpeed"}));
    EXPECT_EQ(metrics.metric("location"), "Park, Loop");
    EXPECT_EQ(metrics.metric("date"), metrics.metric("date-inline"));
    EXPECT_EQ(metrics.metric("distance"), "10.00" + hs + "km");
    EXPECT_EQ(metrics.metric("totalDistance"), "10.10" + hs + "km");
    EXPECT_EQ(metrics.metric("avgSpeed"), "12.0" + hs + "km/h");
    EXPECT_EQ(metrics.metric("maxSpeed"), "18.0" + hs + "km/h");
    // Only the start is compared, which leaves the unit after the number open.
    EXPECT_TRUE(metrics.metric("avgPace").startsWith("5:00" + hs));
    // 1000 m at 2.5 m/s take 400 s, or 6:40. The smallest speed thus gives the slowest pace, not
    // the smallest number.
    EXPECT_TRUE(metrics.metric("minPace").startsWith("6:40" + hs));  // the pace of the minimum speed
    // In the combined texts the pace loses its unit and only the speed keeps one.
    EXPECT_EQ(metrics.metric("avgSpeedPace"), "5:00" + hs + "/" + hs + "12.0" + hs + "km/h");
    EXPECT_EQ(metrics.metric("avgPaceSpeed"), "12.0" + hs + "km/h" + hs + "/" + hs + "5:00");
    // The combined text shortens the units to "b" and "k", while heartrate alone uses "bpm".
    EXPECT_EQ(metrics.metric("vitals"), "150" + hs + "b" + hs + "/" + hs + "700" + hs + "k");
    EXPECT_EQ(metrics.metric("heartrate"), "150" + hs + "bpm");
    EXPECT_EQ(metrics.metric("cadence"), "88" + hs + "r");
    EXPECT_EQ(metrics.metric("power_effective"), "260" + hs + "W");
    // Energy is stored in joules, so 750000 becomes 750 kJ.
    EXPECT_EQ(metrics.metric("energy"), "750" + hs + "kJ");
    EXPECT_EQ(metrics.metric("powerAndEnergy"), "250" + hs + "W" + hs + "/" + hs + "750" + hs + "kJ");
    EXPECT_EQ(metrics.metric("elevation"), "150" + hs + "m" + hs + "/" + hs + "-140" + hs + "m");
    EXPECT_EQ(metrics.metric("windSpeed"), "18.0" + hs + "km/h");

    // The longer units take effect with the next update, which is why the same object is updated
    // again.
    metrics.setUseLongUnits(true);
    metrics.updateForActivityOrLap(*run);
    EXPECT_EQ(metrics.metric("cadence"), "88" + hs + "rpm");
}

TEST_F(MetricsTest, TextsFollowTheMakersUnitChoicesWhateverTheSettingsSay)
{
    // An update may run on a worker, so it must not read the settings: every text, value and
    // unit name alike, follows the choices the metrics were made with.
    auto run = makeRun();
    struct Case {
        int64_t settings, maker;
        const char *distance, *avgSpeed, *ascent, *temperature, *equipmentDistance;
    };
    // The settings are the opposite of the maker's choice in both cases, so any text that reads
    // them comes out in the wrong unit. For example, 10 km are 6.21 mi, 150 m are 492 ft and 21 *
    // 1.8 + 32 = 69.8 °F.
    const Case cases[] = {
        {kUnitOptionsAllMetric, 0, "6.21 mi", "7.5 mph", "492 ft", "69.8 °F", "767.12 mi"},
        {0, kUnitOptionsAllMetric, "10.00 km", "12.0 km/h", "150 m", "21.0 °C", "1,234.57 km"},
    };
    // Lets the table use normal spaces and puts in the hair spaces afterwards. The text has to be
    // read as UTF-8 because of the degree sign.
    const auto spaced = [](const char* text) { return QString::fromUtf8(text).replace(u' ', hs); };
    for (const Case& c : cases) {
        ScopedPreferredUnits settings(c.settings);
        KesaDataMetrics metrics{c.maker};
        metrics.updateForActivityOrLap(*run);
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(metrics.metric("distance"), spaced(c.distance));
        EXPECT_EQ(metrics.metric("avgSpeed"), spaced(c.avgSpeed));
        EXPECT_EQ(metrics.metric("ascent"), spaced(c.ascent));
        EXPECT_EQ(metrics.metric("temperature"), spaced(c.temperature));
        EXPECT_TRUE(metrics.metric("avgSpeedPace").endsWith(spaced(c.avgSpeed)));

        Gear gear;
        // The equipment update runs on the object that just served the activity, so the distance
        // text must be replaced and the unit choice kept.
        metrics.updateForEquipment(gear);
        EXPECT_EQ(metrics.metric("distance"), spaced(c.equipmentDistance));
    }
}

TEST_F(MetricsTest, ConfigurationsAndOptionalTexts)
{
    auto run = makeRun();
    KesaDataMetrics configured(kUnitOptionsAllMetric, QSet<QString>{QStringLiteral("distance"), QStringLiteral("duration")});
    configured.updateForActivityOrLap(*run);
    // The chosen keys do not limit everything: the location and date texts appear anyway, and
    // totalDuration comes along with duration. Only distance is left of the remaining metrics.
    EXPECT_EQ(keys(configured), set({"location", "locationOnly", "date-inline", "date", "totalDuration", "duration",
                                     "distance"}));

    KesaDataMetrics skipping{kUnitOptionsAllMetric};
    skipping.setSkipCombinedMetrics(true);
    skipping.updateForActivityOrLap(*run);
    // Only texts joining two values are dropped. Their parts stay available one by one, as the
    // check on power shows.
    for (const char* key : {"elevation", "avgSpeedPace", "avgPaceSpeed", "vitals", "powerAndEnergy"})
        EXPECT_TRUE(skipping.metric(QString::fromLatin1(key)).isNull()) << key;
    EXPECT_FALSE(skipping.metric("power").isNull());

    // Calories without heart rate; no calories at all; ascent 0 with a descent.
    run->setAverageHeartrate(std::nullopt);
    run->setCalories(int64_t(500));
    run->setAscent(0.0);
    run->setDescent(-120.0);
    run->setLocation(QString());
    run->setRoute(QString());
    KesaDataMetrics metrics{kUnitOptionsAllMetric};
    metrics.updateForActivityOrLap(*run);
    // With one of the two values missing, vitals falls back to the other with its full unit,
    // "kcal" instead of "k".
    EXPECT_EQ(metrics.metric("vitals"), "500" + hs + "kcal");
    EXPECT_TRUE(metrics.metric("heartrate").isNull());
    // An ascent of 0 is still shown here, next to a descent of -120 m.
    EXPECT_EQ(metrics.metric("ascent"), "0" + hs + "m");
    EXPECT_EQ(metrics.metric("descent"), "-120" + hs + "m");
    // When the date has moved into the location text, date-inline is left out so that the date is
    // not shown twice.
    EXPECT_EQ(metrics.metric("location"), metrics.metric("date"));  // no location: the date
    EXPECT_TRUE(metrics.metric("date-inline").isNull());
    // Zero calories count as no value. The second update on the same object also shows that texts
    // from the first one do not linger.
    run->setCalories(int64_t(0));
    metrics.updateForActivityOrLap(*run);
    EXPECT_TRUE(metrics.metric("calories").isNull());
    EXPECT_TRUE(metrics.metric("vitals").isNull());
}

TEST_F(MetricsTest, SwimmingLaps)
{
    auto swim = makeRun();
    swim->setActivityTypeId(QStringLiteral("Swimming"));
    struct Case {
        bool active;
        const char* strokes;
        bool hasDistance;
    };
    // Both laps get the same distance and stroke count; only the active flag differs. So the
    // missing distance and pace of the rest lap come from the flag, not from missing data.
    for (const Case& c : {Case{true, "24 Strokes", true}, Case{false, "Inactive", false}}) {
        auto lap = LapMetrics::lapMetricsWithActivity(swim.get(), -1, -1, 3);
        lap->setDuration(60.0);
        lap->setDistance(50.0);
        lap->setAverageSpeed(50.0 / 60);
        lap->setIsActiveExercise(c.active);
        lap->setNumberOfExerciseUnits(24.0);
        lap->setExerciseGroup(int64_t(1));
        lap->setExerciseDescription(QStringLiteral("Freestyle"));
        KesaDataMetrics metrics{kUnitOptionsAllMetric};
        metrics.updateForActivityOrLap(*lap);
        SCOPED_TRACE(c.strokes);
        EXPECT_EQ(metrics.metric("swimStrokes"), QString::fromLatin1(c.strokes));
        EXPECT_EQ(metrics.metric("swimStrokeType").isNull(), !c.active);
        // The lap number is shown as it is, but the exercise group counts from 0, so group 1 reads
        // "Interval 2".
        EXPECT_EQ(metrics.metric("laps"), "Length 3/Interval 2");
        EXPECT_EQ(!metrics.metric("distance").isNull(), c.hasDistance);
        EXPECT_EQ(!metrics.metric("avgPace").isNull(), c.hasDistance);
        if (c.hasDistance) {
            // A swim lap is shown in metres, where the 1000 m running lap further down reads 1.00
            // km.
            EXPECT_EQ(metrics.metric("distance"), "50.00" + hs + "m");
        }
    }
    // A lap of a type with a part name only: the lap's own values (no minimum or maximum speed
    // here), the activity's place and weather.
    auto run = makeRun();
    run->setActivityTypeId(QStringLiteral("Running"));
    auto lap = LapMetrics::lapMetricsWithActivity(run.get(), -1, -1, 2);
    lap->setDuration(300.0);
    lap->setRawDuration(310.0);
    lap->setDistance(1000.0);
    lap->setAverageSpeed(1000.0 / 300);
    lap->setAverageHeartrate(int64_t(155));
    KesaDataMetrics metrics{kUnitOptionsAllMetric};
    metrics.updateForActivityOrLap(*lap);
    // "Running" has an empty group name, so the slash and the second part disappear.
    EXPECT_EQ(metrics.metric("laps"), "Length 2");
    // No raw distance was set, so totalDistance is missing, while the raw duration of 310 s brings
    // in totalDuration. Both paces are listed even though minSpeed and maxSpeed are not.
    EXPECT_EQ(keys(metrics), set({"location", "locationOnly", "laps", "date-inline", "date", "totalDuration",
                                  "duration", "timeOfDay", "time", "distance", "avgSpeed",
                                  "avgPace", "minPace", "maxPace", "avgSpeedPace", "avgPaceSpeed", "vitals",
                                  "heartrate", "temperature", "windSpeed"}));
    EXPECT_EQ(metrics.metric("distance"), "1.00" + hs + "km");
    EXPECT_EQ(metrics.metric("location"), "Park, Loop");
    // No pointer to the lap may remain once the update has returned, since the lap can be
    // destroyed before the metrics.
    EXPECT_EQ(metrics.currentLap(), nullptr);
}

TEST_F(MetricsTest, EquipmentItems)
{
    struct Case {
        std::optional<double> price;
        const char* store;
        bool priceInText;
        const char* storeInText;
    };
    // Price and store share one text. A price of 0 counts as none, so the first case shows the
    // shop alone, and the second, with neither, gives no text.
    const Case cases[] = {{0.0, "Bike Shop", false, "Bike Shop"},
                          {std::nullopt, "", false, nullptr},
                          {12.5, "", true, nullptr},
                          {12.5, "Bike Shop", true, "Bike Shop"}};
    for (const auto& c : cases) {
        Gear gear;
        gear.thePrice = c.price;
        gear.theStore = QString::fromLatin1(c.store);
        KesaDataMetrics metrics{kUnitOptionsAllMetric};
        metrics.updateForEquipment(gear);
        const QString price = metrics.metric("price");
        SCOPED_TRACE(price.toStdString());
        // Looking for the digits alone keeps the check independent of the currency sign and the
        // decimal separator.
        EXPECT_EQ(price.contains("12"), c.priceInText);
        // The expected store serves only as a yes or no here: a null pointer means that the shop
        // must not appear.
        EXPECT_EQ(c.storeInText != nullptr, price.contains("Bike Shop"));
        if (!c.price.value_or(0) && gear.theStore.isEmpty()) {
            EXPECT_TRUE(price.isNull());
        }
    }
    Gear gear;
    KesaDataMetrics metrics{kUnitOptionsAllMetric};
    metrics.updateForEquipment(gear);
    // This gear has no price or store, and its ascent and descent are 0, so none of these four has
    // a key.
    EXPECT_EQ(keys(metrics), set({"name", "brand", "nameAndBrand", "date", "distance", "duration", "usageCount"}));
    EXPECT_EQ(metrics.metric("usageCount"), "42x");
    EXPECT_EQ(metrics.metric("distance"), "1,234.57" + hs + "km");
}

TEST_F(MetricsTest, UpdatesOnSeveralThreadsKeepTheirOwnTimeZones)
{
    // Tokyo and New York activities formatted at the same time on two threads: each keeps its
    // own zone and style.
    auto east = makeRun();
    east->setTimeZoneName(QStringLiteral("Asia/Tokyo"));
    auto west = makeRun();
    west->setTimeZoneName(QStringLiteral("America/New_York"));
    // The expected texts are made before any thread starts, so nothing can disturb them.
    KesaDataMetrics eastAlone{kUnitOptionsAllMetric}, westAlone{kUnitOptionsAllMetric};
    eastAlone.updateForActivityOrLap(*east);
    westAlone.setUseShortDateStyle(true);
    westAlone.updateForActivityOrLap(*west);
    // If both zones gave the same time text, a mix-up between the threads would go unnoticed.
    ASSERT_NE(eastAlone.metric("time"), westAlone.metric("time"));

    std::atomic<int> mismatches{0};
    // Each round makes its own metrics object, so any interference must come from what lies
    // beneath it, such as shared formatters. Differences are counted in an atomic because both
    // threads may add to it.
    const auto work = [&mismatches](Activity* activity, const KesaDataMetrics* expected, bool shortStyle) {
        for (int k = 0; k < 200; ++k) {
            KesaDataMetrics metrics{kUnitOptionsAllMetric};
            metrics.setUseShortDateStyle(shortStyle);
            metrics.updateForActivityOrLap(*activity);
            if (metrics.metric("time") != expected->metric("time") ||
                metrics.metric("date") != expected->metric("date"))
                ++mismatches;
        }
    };
    std::thread a(work, east.get(), &eastAlone, false);
    std::thread b(work, west.get(), &westAlone, true);
    // Both joins must come before the count is read and before the activities and expected metrics
    // that the threads point to go out of scope.
    a.join();
    b.join();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(MetricsTest, DateTextsFollowTheCurrentLocaleTheZoneAndTheStyleOfEachUpdate)
{
    // One thread's formatters are kept between updates: whatever was made before, each text is
    // the one a formatter made just for it gives.
    struct Case {
        const char* locale;
        const char* zone;
        bool shortStyle;
    };
    // Neighbouring cases often differ in one property only: the locale from the first to the
    // second, the zone from the fourth to the fifth, the style from the fifth to the sixth. A kept
    // formatter that overlooks one of these gives the previous text. The first case returns as the
    // fourth, after others have been used.
    const Case cases[] = {{"en_US", "Asia/Tokyo", false},       {"de_DE", "Asia/Tokyo", false},
                          {"de_DE", "America/New_York", true},  {"en_US", "Asia/Tokyo", false},
                          {"en_US", "America/New_York", false}, {"en_US", "America/New_York", true},
                          {"fr_FR", "America/New_York", true},  {"en_US", "Nowhere/Unknown", false}};
    auto run = makeRun();
    run->setDate(platform::Date(800000000 - 3600 * 10));  // a different day in Tokyo and New York
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.zone + (c.shortStyle ? " short" : " medium"));
        const platform::Locale locale{QString::fromLatin1(c.locale)};
        // Replaces the current locale outside this test too, so it has to be reset after the loop.
        platform::Locale::setCurrent(locale);
        // An unknown zone name, as in the last case, falls back to the local zone, and the metrics
        // are expected to do the same.
        const platform::TimeZone zone =
            platform::TimeZone::fromName(QString::fromLatin1(c.zone)).value_or(platform::TimeZone::local());
        platform::DateFormatter date(locale, zone), time(locale, zone);
        date.setDateStyle(c.shortStyle ? platform::DateFormatter::Style::Short : platform::DateFormatter::Style::Medium);
        time.setTimeStyle(platform::DateFormatter::Style::Short);

        run->setTimeZoneName(QString::fromLatin1(c.zone));
        KesaDataMetrics metrics{kUnitOptionsAllMetric};
        metrics.setUseShortDateStyle(c.shortStyle);
        metrics.updateForActivityOrLap(*run);
        EXPECT_EQ(metrics.metric("date"), date.stringFromDate(*run->date()));
        // The time text is made from startDate(), while the date text above uses date().
        EXPECT_EQ(metrics.metric("time"), time.stringFromDate(*run->startDate()));
    }
    platform::Locale::resetCurrent();
}
