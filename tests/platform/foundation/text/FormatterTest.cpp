/*
 * Checks that dates and numbers are turned into text and read back as each locale, time zone,
 * style and rounding mode demands. The small helpers turn literals into instants and zones, and
 * the tests feed these to formatters and compare the result with fixed texts. Many tests change
 * one formatter step by step, so a later expectation depends on the settings made above it. One
 * test also switches the process-wide numeric locale and puts it back at its end.
 */
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/NumberFormatter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using platform::Date;
using platform::DateFormatter;
using platform::Locale;
using platform::NumberFormatter;
using platform::TimeZone;

namespace {

// The result is unwrapped without a check, so the text must be a valid ISO 8601 time with its
// offset.
Date isoDate(const char* text)
{
    return Date::fromISO8601(QString::fromLatin1(text)).value();
}

// Takes names of the "Europe/Berlin" kind; an unknown name has no value to unwrap, so pass known
// ones.
TimeZone zoneNamed(const char* name)
{
    return TimeZone::fromName(QString::fromLatin1(name)).value();
}

} // namespace

TEST(DateFormatterTest, FixedPosixPatternsWriteAndReadTimeStamps)
{
    const Date tenUtc = isoDate("2014-05-01T10:00:00Z");
    // The quoted T and Z are plain letters in the pattern. The Z therefore converts nothing, and
    // the text is right because a formatter made without a zone is expected to write UTC.
    EXPECT_EQ(DateFormatter::posix(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).stringFromDate(tenUtc),
              "2014-05-01T10:00:00Z");
    // 23:30 at two hours behind UTC is 01:30 UTC on the next day, hence 2 May.
    EXPECT_EQ(DateFormatter::posix(QStringLiteral("yyyy-MM-dd")).stringFromDate(isoDate("2014-05-01T23:30:00-02:00")),
              "2014-05-02");

    // The xxxx field takes an offset without a colon, and that offset decides the instant: 12:00
    // at +0200 and 10:00 at +0000 are both tenUtc.
    const DateFormatter reader = DateFormatter::posix(QStringLiteral("yyyy-MM-dd HH:mm:ss xxxx"));
    EXPECT_EQ(reader.dateFromString(QStringLiteral("2014-05-01 12:00:00 +0200")), tenUtc);
    EXPECT_EQ(reader.dateFromString(QStringLiteral("2014-05-01 10:00:00 +0000")), tenUtc);
    // Reading is strict and covers the whole text. The entries have, in turn, a stray letter,
    // trailing text, a day that February lacks, no offset, nothing at all, and a T where the
    // pattern has a space.
    for (const char* bad : {"2014-05-01 10:00:00z +0000", "2014-05-01 10:00:00 +0000 trailing", "2014-02-30 10:00:00 +0000",
                            "2014-05-01 10:00:00", "", "2014-05-01T10:00:00 +0000"})
        EXPECT_FALSE(reader.dateFromString(QString::fromLatin1(bad))) << bad;

    // A zone-less pattern reads and writes wall-clock time in the formatter's zone.
    DateFormatter local = DateFormatter::posix(QStringLiteral("EEE, d MMM yyyy HH:mm:ss"), zoneNamed("Europe/Berlin"));
    // Berlin is two hours ahead of UTC in May, so noon there is 10:00 UTC.
    EXPECT_EQ(local.dateFromString(QStringLiteral("Thu, 1 May 2014 12:00:00")), tenUtc);
    // The zone can change after the pattern is set. New York is four hours behind UTC in May,
    // which turns 10:00 into 06:00.
    local.setTimeZone(zoneNamed("America/New_York"));
    EXPECT_EQ(local.stringFromDate(tenUtc), "Thu, 1 May 2014 06:00:00");
}

TEST(DateFormatterTest, RoundTripsThroughPatternsAndStyles)
{
    // In Berlin this is 00:59:58 on 1 January 2015, so a zone mistake would change the day, month
    // and year too. It has whole seconds because the patterns below write no fraction, and the
    // round trip compares for equality.
    const Date date = isoDate("2014-12-31T23:59:58Z");
    struct Case {
        const char* locale;
        const char* pattern;
    } cases[] = {
        {"en_US_POSIX", "yyyy-MM-dd HH:mm:ss xxxx"},
        {"en_US_POSIX", "yyyyMMdd-HHmmss"},
        {"en_US_POSIX", "EEE, d MMM yyyy HH:mm:ss"},
        {"de_DE", "EEEE, d. MMMM y HH:mm:ss"},
        {"en_US", "MMMM d, y h:mm:ss a"},
    };
    // The compact pattern has no separators between its fields, so the field widths must split the
    // digits. The last one uses the 12-hour clock, where 00:59:58 is written as 12:59:58 AM and
    // needs its day-half marker to be read back correctly.
    for (const auto& c : cases) {
        DateFormatter formatter(Locale(QString::fromLatin1(c.locale)), zoneNamed("Europe/Berlin"));
        formatter.setDateFormat(QString::fromLatin1(c.pattern));
        const QString text = formatter.stringFromDate(date);
        EXPECT_EQ(formatter.dateFromString(text), date) << c.pattern << " " << text.toStdString();
    }

    DateFormatter styled(Locale(QStringLiteral("en_US")), zoneNamed("Europe/Berlin"));
    styled.setDateStyle(DateFormatter::Style::Short);
    EXPECT_EQ(styled.stringFromDate(date), "1/1/15");
    // The short text has lost the time, so reading it gives midnight in Berlin, not the original
    // instant.
    EXPECT_EQ(styled.dateFromString(QStringLiteral("1/1/15")), isoDate("2015-01-01T00:00:00+01:00"));
    // A pattern made from styles follows the locale; a fixed one does not.
    styled.setLocale(Locale(QStringLiteral("de_DE")));
    styled.setDateStyle(DateFormatter::Style::Medium);
    EXPECT_EQ(styled.stringFromDate(date), "01.01.2015");
    // With the date style off, just the time is left: 00:59:58 in Berlin, shown without its
    // seconds.
    styled.setDateStyle(DateFormatter::Style::None);
    styled.setTimeStyle(DateFormatter::Style::Short);
    EXPECT_EQ(styled.stringFromDate(date), "00:59");
    styled.setDateStyle(DateFormatter::Style::None);
    styled.setTimeStyle(DateFormatter::Style::None);
    // With both styles off there is no pattern to apply, so writing gives an empty text and
    // reading fails, even for a text that was valid a moment ago.
    EXPECT_EQ(styled.stringFromDate(date), "");
    EXPECT_FALSE(styled.dateFromString(QStringLiteral("00:59")));
}

TEST(DateFormatterTest, TemplatesFollowTheLocale)
{
    // A template names the wanted fields, while the locale picks their order and punctuation: dMMM
    // becomes "MMM d" in en_US and "d. MMM" in de_DE.
    struct Case {
        const char* locale;
        const char* templateText;
        const char* pattern;
        const char* text;
    } cases[] = {
        {"en_US", "dMMM", "MMM d", "Mar 5"},
        {"de_DE", "dMMM", "d. MMM", "5. März"},
        {"en_US", "dMMMMy", "MMMM d, y", "March 5, 2014"},
        {"de_DE", "dMMMMy", "d. MMMM y", "5. März 2014"},
        {"en_GB", "dMMMMy", "d MMMM y", "5 March 2014"},
    };
    for (const auto& c : cases) {
        const Locale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(DateFormatter::dateFormatFromTemplate(QString::fromLatin1(c.templateText), locale), c.pattern)
            << c.locale << " " << c.templateText;
        DateFormatter formatter(locale, zoneNamed("Europe/Berlin"));
        // Takes the locale from the formatter itself, so it must lead to the same pattern as the
        // static call above. Noon UTC is 13:00 in Berlin, which keeps the day at 5 March.
        formatter.setLocalizedDateFormatFromTemplate(QString::fromLatin1(c.templateText));
        EXPECT_EQ(formatter.stringFromDate(isoDate("2014-03-05T12:00:00Z")), QString::fromUtf8(c.text));
    }
}

TEST(NumberFormatterTest, StylesDigitsAndRounding)
{
    const Locale us(QStringLiteral("en_US")), german(QStringLiteral("de_DE"));
    // No fraction is shown in this style, and the exact tie 1234.5 goes to the even neighbour
    // 1234.
    EXPECT_EQ(NumberFormatter(NumberFormatter::Style::None, us).stringFromNumber(1234.5), "1234");
    EXPECT_EQ(NumberFormatter(NumberFormatter::Style::Decimal, us).stringFromNumber(1234.5678), "1,234.568");
    EXPECT_EQ(NumberFormatter(NumberFormatter::Style::Decimal, german).stringFromNumber(1234.5678), "1.234,568");
    // The value is multiplied by 100 first, and the tie 12.5 then rounds to the even 12.
    EXPECT_EQ(NumberFormatter(NumberFormatter::Style::Percent, us).stringFromNumber(0.125), "12%");
    // This is 2^53 + 1, which a double cannot hold; passing through one would end the text in 992.
    // Integers must keep their own path.
    EXPECT_EQ(NumberFormatter(NumberFormatter::Style::Decimal, us).stringFromNumber(int64_t(9007199254740993)),
              "9,007,199,254,740,993");

    // Currency with at most one fraction digit: the currency's two digits give way.
    NumberFormatter currency(NumberFormatter::Style::Currency, us);
    currency.setCurrencyCode(QStringLiteral("USD"));
    EXPECT_EQ(currency.stringFromNumber(1234.5), "$1,234.50");
    currency.setMaximumFractionDigits(1);
    // Lowering the maximum below the minimum pulls the minimum down with it, from two to one. That
    // is why 12.0 below still shows one digit.
    EXPECT_EQ(currency.minimumFractionDigits(), 1);
    EXPECT_EQ(currency.stringFromNumber(1234.56), "$1,234.6");
    EXPECT_EQ(currency.stringFromNumber(12.0), "$12.0");
    NumberFormatter euro(NumberFormatter::Style::Currency, german);
    euro.setCurrencyCode(QStringLiteral("EUR"));
    euro.setMaximumFractionDigits(1);
    // The German form puts the sign after the number, separated by a no-break space (U+00A0),
    // which an ordinary space would not match.
    EXPECT_EQ(euro.stringFromNumber(1234.56), QString::fromUtf8("1.234,6\u00a0€"));

    // Equal minimum and maximum fix the fraction at two digits, and the integer part is padded
    // with zeros, so 7.0 becomes 007.00.
    NumberFormatter digits(NumberFormatter::Style::Decimal, us);
    digits.setUsesGroupingSeparator(false);
    digits.setMinimumIntegerDigits(3);
    digits.setMinimumFractionDigits(2);
    digits.setMaximumFractionDigits(2);
    EXPECT_EQ(digits.stringFromNumber(1234.5), "1234.50");
    EXPECT_EQ(digits.stringFromNumber(7.0), "007.00");
    // 0.125 is exact in binary and so a true tie at two digits, which tells the three half modes
    // apart. Ceiling and Floor follow the number line, giving -0.12 and -0.13 for -0.121, while Up
    // and Down move away from zero and towards it.
    struct Case {
        NumberFormatter::RoundingMode mode;
        double value;
        const char* text;
    } cases[] = {
        {NumberFormatter::RoundingMode::HalfEven, 0.125, "0.12"}, {NumberFormatter::RoundingMode::HalfUp, 0.125, "0.13"},
        {NumberFormatter::RoundingMode::HalfDown, 0.125, "0.12"}, {NumberFormatter::RoundingMode::Ceiling, -0.121, "-0.12"},
        {NumberFormatter::RoundingMode::Floor, -0.121, "-0.13"},  {NumberFormatter::RoundingMode::Up, 0.121, "0.13"},
        {NumberFormatter::RoundingMode::Down, 0.129, "0.12"},
    };
    // One formatter serves all cases, so each new mode must fully replace the one before.
    NumberFormatter rounding(NumberFormatter::Style::Decimal, us);
    rounding.setMaximumFractionDigits(2);
    for (const auto& c : cases) {
        rounding.setRoundingMode(c.mode);
        EXPECT_EQ(rounding.stringFromNumber(c.value), c.text) << c.value;
    }
}

TEST(NumberFormatterTest, ParsesWholeTextsAndOptionallyEmptyOnes)
{
    const Locale us(QStringLiteral("en_US")), german(QStringLiteral("de_DE"));
    NumberFormatter decimal(NumberFormatter::Style::Decimal, us);
    EXPECT_EQ(decimal.numberFromString(QStringLiteral("1,234.5")), 1234.5);
    EXPECT_EQ(decimal.numberFromString(QStringLiteral("-0.25")), -0.25);
    EXPECT_EQ(NumberFormatter(NumberFormatter::Style::Decimal, german).numberFromString(QStringLiteral("1.234,5")),
              1234.5);
    // Percent reading undoes the scaling of writing: 12% comes back as 0.12.
    EXPECT_EQ(NumberFormatter(NumberFormatter::Style::Percent, us).numberFromString(QStringLiteral("12%")), 0.12);
    // A number at the start is not enough: "12abc" is refused rather than read as 12.
    for (const char* bad : {"", "abc", "12abc", "1.2.3"})
        EXPECT_FALSE(decimal.numberFromString(QString::fromLatin1(bad))) << bad;

    // Starts with a number, so that the empty value expected further down must come from the
    // calls.
    std::optional<double> value = 5.0;
    platform::Error error;
    EXPECT_FALSE(decimal.getNumber(QString(), &value, &error));
    EXPECT_TRUE(error.isSet());
    decimal.setEmptyInputIsValid(true);
    // Success no longer means that there is a number: an accepted empty text returns true and
    // leaves the value empty. Callers have to look at both.
    EXPECT_TRUE(decimal.getNumber(QString(), &value));
    EXPECT_FALSE(value);
    EXPECT_FALSE(decimal.getNumber(QStringLiteral("x"), &value));
    EXPECT_TRUE(decimal.getNumber(QStringLiteral("2.5"), &value));
    EXPECT_EQ(value, 2.5);
}

// The POSIX locale's texts do not depend on the process locale (LC_NUMERIC), only the ICU locale
// of a formatter changes separators.
TEST(FormatterTest, PosixFormattingIgnoresTheProcessNumericLocale)
{
    const Date date = isoDate("2014-05-01T10:00:00.25Z");
    // Builds new formatters at each call, so the second call would also notice a process locale
    // picked up during construction.
    auto texts = [&] {
        DateFormatter dates = DateFormatter::posix(QStringLiteral("yyyy-MM-dd HH:mm:ss.SSS"));
        NumberFormatter numbers(NumberFormatter::Style::Decimal, Locale::posix());
        return dates.stringFromDate(date) + u'|' + numbers.stringFromNumber(1234.5);
    };
    const QString reference = texts();
    EXPECT_EQ(reference, "2014-05-01 10:00:00.250|1234.5");
    EXPECT_EQ(NumberFormatter(NumberFormatter::Style::Decimal, Locale(QStringLiteral("de_DE"))).stringFromNumber(1234.5),
              "1.234,5");
    EXPECT_EQ(Locale(QStringLiteral("de_DE")).decimalSeparator(), ",");
    EXPECT_EQ(Locale::posix().decimalSeparator(), ".");

    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // The skip leaves the test here, so the lines below run just where the German locale was set.
    if (!testsupport::setGermanNumericLocale()) GTEST_SKIP() << "no German C locale installed; checked the ICU locales only";
    // Proves that the C library now uses a comma; without that, the equal texts below would show
    // nothing.
    EXPECT_EQ(std::localeconv()->decimal_point, std::string(","));
    EXPECT_EQ(texts(), reference);
    // The setting belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(DateFormatterTest, WeekdaySymbolSetsStartOnSundayInEveryWidth)
{
    struct Case {
        const char* locale;
        const char* standalone;
        const char* shortName;
        const char* veryShort;
        const char* shortStandalone;
    } cases[] = {
        {"en_US", "Monday", "Mon", "M", "Mon"},
        {"de_DE", "Montag", "Mo.", "M", "Mo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const DateFormatter formatter{Locale(QString::fromLatin1(c.locale))};
        // The order must match that of the monday array below, as both are read with the same
        // index. German shows why the sets are separate: "Mo." within a date but "Mo" standing
        // alone.
        const QStringList sets[] = {formatter.standaloneWeekdaySymbols(), formatter.shortWeekdaySymbols(),
                                    formatter.veryShortWeekdaySymbols(), formatter.shortStandaloneWeekdaySymbols()};
        const char* monday[] = {c.standalone, c.shortName, c.veryShort, c.shortStandalone};
        for (int i = 0; i < 4; ++i) {
            // Stops the test on a wrong size, before the element at index 1 is read. Index 0 is
            // Sunday, so Monday is at 1.
            ASSERT_EQ(sets[i].size(), 7) << i;
            EXPECT_EQ(sets[i][1], QString::fromUtf8(monday[i])) << i;
        }
    }
    // Kept names follow a change of locale.
    DateFormatter formatter{Locale(QStringLiteral("en_US"))};
    // Asks for the names before the locale changes, so that names kept from this call would show
    // up as a wrong answer afterwards.
    EXPECT_EQ(formatter.standaloneWeekdaySymbols().first(), "Sunday");
    formatter.setLocale(Locale(QStringLiteral("de_DE")));
    EXPECT_EQ(formatter.standaloneWeekdaySymbols().first(), "Sonntag");
}
