/*
 * Checks how texts from import files become doubles, whole numbers and durations. Random plain
 * decimals are compared with `std::from_chars`, and tables cover exponents, blanks, malformed
 * texts and values out of range. The functions take UTF-8 views as well as `QString`, and both
 * must give the same answer whatever the user's locale. An unreadable number comes back as no
 * value, an unreadable duration as -1.
 */
#include "src/core/import/KesaImportNumbers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <charconv>
#include <clocale>
#include <cmath>
#include <string>
#include <string_view>

namespace {

// A user's locale with a decimal comma must not change how a file's numbers read.
class ScopedDecimalCommaLocale {
public:
    // Qt and the C library each have a locale of their own, so both are switched.
    ScopedDecimalCommaLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        testsupport::setGermanNumericLocale();
    }
    // Sets fixed values and not the ones found before, so later tests start from these.
    ~ScopedDecimalCommaLocale()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        std::setlocale(LC_NUMERIC, "C.UTF-8");
    }
};

} // namespace

TEST(KesaImportNumbers, PlainDecimalsReadToTheSameDoubleAsTheGeneralForm)
{
    // Plain decimals and whole numbers take a shorter way; every one must give the very number of
    // the general reading. Texts of every length up to 17 digits (past the shorter way's 15), with and without
    // sign and point, from a fixed sequence.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    // Unsigned arithmetic wraps, which this generator relies on. The uses below shift down to the
    // high bits, as the low bits of such a sequence repeat after short periods.
    const auto next = [&] { return state = state * 6364136223846793005ull + 1442695040888963407ull; };
    for (int i = 0; i < 200000; ++i) {
        // The top five bits give 0 to 31, the remainder 0 to 16, and so the length 1 to 17.
        const int length = 1 + int(next() >> 59) % 17;
        std::string text = (next() >> 63) ? "-" : "";
        for (int d = 0; d < length; ++d) text += char('0' + (next() >> 33) % 10);
        // Three in four texts of two or more digits get a point, with a digit on either side:
        // "-123" becomes "-12.3" or "-1.23".
        if ((next() >> 62) != 0 && length > 1) text.insert(text.size() - 1 - size_t((next() >> 40) % (length - 1)), ".");
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const std::optional<double> read = KesaImportDouble(std::string_view(text));
        ASSERT_TRUE(read) << text;
        // -0.0 equals 0.0 in a comparison, so a lost sign on "-0" would show only here.
        ASSERT_EQ(std::signbit(*read), std::signbit(expected)) << text;
        ASSERT_EQ(*read, expected) << text;
        // Plain whole numbers take a shorter way too: the general reading, truncated.
        ASSERT_EQ(KesaImportInteger(std::string_view(text)), KesaImportWholeNumber(expected)) << text;
    }
    for (const char* text : {".5", "5.", "-", "1.2.3", "-.5", "+7", "007.50"}) {
        SCOPED_TRACE(text);
        double expected = 0;
        const std::string_view view(text);
        // `std::from_chars` does not accept a leading plus, while the import does.
        const std::string_view unsigned_ = view.front() == '+' ? view.substr(1) : view;
        const auto result = std::from_chars(unsigned_.data(), unsigned_.data() + unsigned_.size(), expected);
        // The whole text must be used up: for "1.2.3" the reference stops after "1.2", so no value
        // is expected.
        const bool whole = result.ec == std::errc() && result.ptr == unsigned_.data() + unsigned_.size();
        EXPECT_EQ(KesaImportDouble(view), whole ? std::optional<double>(expected) : std::nullopt);
    }
}

TEST(KesaImportNumbers, NumbersReadInTheCLocaleAndMalformedOnesAreMissing)
{
    ScopedDecimalCommaLocale locale;
    struct Case {
        const char* text;
        std::optional<double> number;
        std::optional<int64_t> whole;
    };
    // Whole numbers are cut towards zero, -3.75 to -3. 1e19 fits a double but exceeds the 64-bit
    // range, so only the whole number is missing; 1e400 is too large even for a double.
    const Case cases[] = {
        {"12.5", 12.5, 12},
        {" -3.75\n", -3.75, -3},
        {"150.7", 150.7, 150},
        {"1e3", 1000, 1000},
        {"1,5", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt},
        {"1e19", 1e19, std::nullopt},
        {"-9223372036854775808", -9223372036854775808.0, INT64_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(KesaImportDouble(text), c.number);
        EXPECT_EQ(KesaImportInteger(text), c.whole);
        EXPECT_EQ(KesaImportDouble(std::string_view(c.text)), c.number);
        EXPECT_EQ(KesaImportInteger(std::string_view(c.text)), c.whole);
    }
    EXPECT_EQ(KesaImportDouble(QString()), std::nullopt);
}

// The UTF-8 texts of the XML readers and the UTF-16 texts of the other readers read alike.
TEST(KesaImportNumbers, TheTwoTextFormsAgree)
{
    const std::string longBlank(100, ' ');
    // 204 characters in all, so a limit on the length in either form would show.
    const std::string padded = longBlank + "42.5" + longBlank;
    for (const char* text : {"12", " 12.5 ", "-3", "+4.25", "1e3", "1.5E-2", ".5", "5.", "0", "-0", "  ", "", "abc",
                             "12abc", "1,5", "nan", "inf", "-inf", "1e999", "++1", "+-1", "0x10", "9223372036854775807",
                             "9223372036854775808", "-9223372036854775808", "150.7", "-150.7", "\t7\n", "\xC2\xA0" "12",
                             "1\xC2\xB7" "5", padded.c_str()}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(KesaImportDouble(std::string_view(text)), KesaImportDouble(QString::fromUtf8(text)));
        EXPECT_EQ(KesaImportInteger(std::string_view(text)), KesaImportInteger(QString::fromUtf8(text)));
    }
    // Agreement would also hold if both forms failed, so the value itself is checked once.
    EXPECT_EQ(KesaImportDouble(QString::fromStdString(padded)), 42.5);
    // A non-breaking space is not white space of a number.
    EXPECT_EQ(KesaImportDouble(QStringLiteral("\u00A012")), std::nullopt);
}

TEST(KesaImportNumbers, DurationTextsInHoursMinutesAndSeconds)
{
    struct Case {
        const char* text;
        double seconds;
    };
    // 1:02:03 is 3600 + 120 + 3 seconds. A text needs two or three parts, none of them empty, so
    // "90" and "1::2" give -1.
    const Case cases[] = {
        {"1:02:03", 3723}, {"5:00", 300}, {"4:30.5", 270.5}, {"0:05:00", 300},
        {"90", -1},        {"1:2:3:4", -1}, {"a:10", -1},     {"1::2", -1}, {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(timeIntervalFromTimestampString(QString::fromUtf8(c.text)), c.seconds);
    }
}
