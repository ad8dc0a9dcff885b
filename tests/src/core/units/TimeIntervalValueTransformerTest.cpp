/*
 * Checks how durations, paces and times of day turn into text and, for durations and paces, back
 * into numbers. Most tests walk a table of cases and set the transformer's flags per case. The
 * unit choices are not passed to a transformer but come from a process-wide source, so a
 * ScopedUnitOptionsSource has to be alive around conversions that depend on them.
 */
#include "src/core/units/ScopedUnitOptionsSource.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/units/FriendlyTimeOfDayValueTransformer.h"
#include "src/core/units/KesaValueTransformers.h"
#include "src/core/units/TimeIntervalValueTransformer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>

using platform::Value;

namespace {

// The order carries meaning: transformerWithStyle treats Compact and what follows it as long
// formats, so a new clock style belongs before Compact.
enum Style { Clock, ClockUnits, Compact, Major, Full, FullStandalone };

TimeIntervalValueTransformer transformerWithStyle(Style style)
{
    TimeIntervalValueTransformer t;
    t.setShortFormatUnits(style == ClockUnits);
    t.setLongFormat(style >= Compact);
    t.setCompactFormat(style == Compact);
    t.setMajorUnitOnly(style == Major);
    t.setStandaloneFormat(style == FullStandalone);
    return t;
}

constexpr int64_t kNoDays = kUnitOptionsAllMetric;
// Adds the day field: 90061 seconds read "1:01:01:01" with it and "25:01:01" without.
constexpr int64_t kDays = kUnitOptionsAllMetric | kUnitOptionDHMSTimeIntervals;

} // namespace

TEST(TimeIntervalValueTransformer, StylesCarriesSignAndDays)
{
    struct Case {
        Style style;
        int64_t options;
        double seconds;
        const char* text; // nullptr: no text
    };
    const double d25h1m1s = 25 * 3600 + 61;
    // Seconds are rounded before they are split, so a carry runs through: 59.6 becomes 60 and
    // reads "1:00", and 86399.5 becomes "24:00:00" or, with days, "1:00:00:00". Compact leaves out
    // zero parts and the minus sign. Full keeps both, as in "-1 hour 0 minutes 0 seconds". Major
    // gives no text at all for 0.
    const Case cases[] = {
        {Clock, kNoDays, 0, "0:00"},
        {Clock, kNoDays, 3725, "1:02:05"},
        {Clock, kNoDays, d25h1m1s, "25:01:01"},
        {Clock, kDays, d25h1m1s, "1:01:01:01"},
        {Clock, kDays, 3725, "1:02:05"},
        {Clock, kNoDays, 59.6, "1:00"},
        {Clock, kNoDays, 59 * 60 + 59.5, "1:00:00"},
        {Clock, kDays, 86399.5, "1:00:00:00"},
        {Clock, kNoDays, 86399.5, "24:00:00"},
        {Clock, kNoDays, 59.4, "0:59"},
        {Clock, kNoDays, -75, "-1:15"},
        {Clock, kDays, -d25h1m1s, "-1:01:01:01"},
        {ClockUnits, kNoDays, 300, "5:00 min"},
        {ClockUnits, kNoDays, 3725, "1:02:05 hrs"},
        {ClockUnits, kDays, d25h1m1s, "1:01:01:01 ds"},
        {Compact, kNoDays, 3600, "1 hour"},
        {Compact, kNoDays, 0, "0"},
        {Compact, kNoDays, 61, "1 minute 1 second"},
        {Compact, kNoDays, -7322, "2 hours 2 minutes 2 seconds"},
        {Compact, kDays, 2 * 86400 + 5, "2 days 5 seconds"},
        {Major, kNoDays, 7322, "2 hrs"},
        {Major, kNoDays, 0, nullptr},
        {Major, kNoDays, -45, "-45 sec"},
        {Major, kDays, d25h1m1s, "1 days"},
        {Full, kNoDays, 65, "1 minute 5 seconds"},
        {Full, kNoDays, 3725, "1 hour 2 minutes 5 seconds"},
        {Full, kDays, d25h1m1s, "1 day 1 hour 1 minute 1 second"},
        {Full, kNoDays, -3600, "-1 hour 0 minutes 0 seconds"},
        {FullStandalone, kNoDays, 60, "1 Minute 0 Seconds"},
        {FullStandalone, kNoDays, 7201, "2 Hours 0 Minutes 1 Second"},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop and must exist before the conversion, which looks up the
        // options at that moment.
        ScopedUnitOptionsSource options(c.options);
        const Value text = transformerWithStyle(c.style).transformedValue(Value(c.seconds));
        // A null text means that the result must be null, so it is tested before a Value is built
        // from it.
        if (c.text) EXPECT_EQ(text, Value(c.text)) << c.seconds << " style " << c.style;
        else EXPECT_TRUE(text.isNull()) << c.seconds;
    }
    // The ready-made variants bring their flags with them, and a number given as text is accepted
    // too. These durations are shorter than a day, so the day option in force does not matter.
    EXPECT_EQ(VerboseCompactTimeIntervalValueTransformer().transformedValue(Value(61)), Value("1 minute 1 second"));
    EXPECT_EQ(TimeIntervalDisplayValueTransformer().transformedValue(Value(61)), Value("1:01 min"));
    EXPECT_EQ(TimeIntervalValueTransformer().transformedValue(Value("3725")), Value("1:02:05"));
}

TEST(TimeIntervalValueTransformer, ReadsClockTexts)
{
    TimeIntervalValueTransformer t;
    struct Case {
        const char* text;
        double seconds;
    };
    // Fields count from the right as seconds, minutes, hours and days, and a fifth one is again
    // worth 86400: 2 * 86400 + 86400. The minus belongs to its own field, so "-1:30" is -60 + 30.
    // A unit after the time is ignored, and empty text is 0.
    for (const Case& c : {Case{"1:02:03", 3723}, Case{"90", 90}, Case{"1:00:00:00", 86400}, Case{"2:1:00:00:00", 2 * 86400 + 86400},
                          Case{"-1:30", -30}, Case{"", 0}, Case{"5:00 min", 300}}) {
        EXPECT_EQ(t.reverseTransformedValue(Value(c.text)), Value(c.seconds)) << c.text;
    }
    // Reading back takes text: a number or a null value gives null.
    EXPECT_TRUE(t.reverseTransformedValue(Value(90)).isNull());
    EXPECT_TRUE(t.reverseTransformedValue(Value()).isNull());
}

TEST(TimeIntervalValueTransformer, Paces)
{
    struct Case {
        const char* what;
        int64_t options;
        bool swim;
        double speed;
        const char* text;
    };
    // A pace is the unit's distance divided by the speed in metres per second: 1000 / 4 = 250 s,
    // or "4:10", and 1000 / 0.25 = 4000 s, or "1:06:40". Options of 0 select miles and yards. A
    // speed of 0 reads "0:00" and is not divided by.
    const Case cases[] = {
        {"per km", kNoDays, false, 4, "4:10"},          // 250 s
        {"per mile", 0, false, 4, "6:42"},              // 402.336 s
        {"per 100 m", kNoDays, true, 1, "1:40"},
        {"per 100 yd", 0, true, 1, "1:31"},             // 91.44 s
        {"standing", kNoDays, false, 0, "0:00"},
        {"slow", kNoDays, false, 0.25, "1:06:40"},
    };
    for (const Case& c : cases) {
        ScopedUnitOptionsSource options(c.options);
        PaceValueTransformer t;
        t.setUsesSwimUnits(c.swim);
        EXPECT_EQ(t.transformedValue(Value(c.speed)), Value(c.text)) << c.what;
        // Standing still is left out, as "0:00" does not convert back to a speed.
        if (c.speed > 0) {
            // Back from the whole-second text: close to the speed, not exact.
            EXPECT_NEAR(t.reverseTransformedValue(Value(c.text)).toDouble(), c.speed, c.speed * 0.01) << c.what;
        }
    }
    ScopedUnitOptionsSource metric(kNoDays);
    EXPECT_DOUBLE_EQ(PaceValueTransformer().reverseTransformedValue(Value("4:10")).toDouble(), 4);
    EXPECT_DOUBLE_EQ(SwimPaceValueTransformer().reverseTransformedValue(Value("1:40")).toDouble(), 1);
    // A pace of 0 has no finite speed.
    EXPECT_TRUE(PaceValueTransformer().reverseTransformedValue(Value("0:00")).isNull());

    // A hair space separates the number from the unit; an ordinary space would not compare equal.
    const QString hair = QStringLiteral("\u200A");
    EXPECT_EQ(PaceDisplayValueTransformer().transformedValue(Value(4)), Value(QStringLiteral("4:10") + hair + QStringLiteral("/km")));
    EXPECT_EQ(ZonesPaceValueTransformer().transformedValue(Value(300)), Value(QStringLiteral("5:00") + hair + QStringLiteral("/km")));
    // Takes over from the metric source above until the end of the test. The zone transformer
    // starts from seconds per kilometre, not from a speed: 300 * 1.609344 = 482.8 s, or "8:03".
    ScopedUnitOptionsSource imperial(0);
    EXPECT_EQ(ZonesPaceValueTransformer().transformedValue(Value(300)), Value(QStringLiteral("8:03") + hair + QStringLiteral("/mi")));
}

TEST(TimeIntervalValueTransformer, ArchivedFlags)
{
    // The classes must be registered before the archive is read, since it names them.
    registerValueTransformerClasses();
    auto original = std::make_shared<TimeIntervalDisplayValueTransformer>();
    original->setLongFormat(true);
    original->setStandaloneFormat(true);
    original->setMajorUnitOnly(true);
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(original));
    // The permitted class is TimeIntervalValueTransformer, while the archived object is a
    // TimeIntervalDisplayValueTransformer: it must be let through and come back as its own class.
    const auto decoded = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"TimeIntervalValueTransformer"}, data);
    ASSERT_TRUE(decoded);
    const auto t = decoded->toObject<TimeIntervalDisplayValueTransformer>();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->longFormat());
    EXPECT_FALSE(t->compactFormat());
    EXPECT_TRUE(t->standaloneFormat());
    EXPECT_TRUE(t->majorUnitOnly());
    EXPECT_FALSE(t->shortFormatUnits()); // not archived
}

TEST(FriendlyTimeOfDayValueTransformer, HoursInLocalTime)
{
    struct Case {
        int hour;
        int minute;
        const char* text;
    };
    // The times sit on the borders: 4:59 is still night and 5:00 morning, 13:59 still noon and
    // 14:00 afternoon. Night runs across midnight, from 21:00 to 4:59.
    const Case cases[] = {
        {4, 59, "Night"},   {5, 0, "Morning"},    {8, 59, "Morning"},  {9, 0, "Late Morning"},
        {12, 0, "Noon"},    {13, 59, "Noon"},     {14, 0, "Afternoon"}, {17, 0, "Evening"},
        {20, 59, "Evening"}, {21, 0, "Night"},    {0, 0, "Night"},
    };
    FriendlyTimeOfDayValueTransformer t;
    for (const Case& c : cases) {
        // Local (Berlin) summer time: the hour is taken in the local zone, not in UTC.
        const QDateTime local(QDate(2024, 6, 1), QTime(c.hour, c.minute), Qt::LocalTime);
        // The date holds a moment and no zone: 5:00 in Berlin's summer is 3:00 UTC, which would
        // read "Night" if the hour were taken in UTC.
        const Value date(platform::Date::fromUnixTime(double(local.toSecsSinceEpoch())));
        EXPECT_EQ(t.transformedValue(date), Value(c.text)) << c.hour << ":" << c.minute;
    }
    EXPECT_TRUE(t.transformedValue(Value()).isNull());
#ifdef NDEBUG
    // Compiled just where NDEBUG turns assert() off; a build with assertions does not pass a
    // number in place of a date.
    EXPECT_TRUE(t.transformedValue(Value(3.0)).isNull());
#endif
}
