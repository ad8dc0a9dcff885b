#include "platform/foundation/text/FixedText.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/Locale.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

struct Case {
    const char* format;
    ValueArray arguments;
    const char* expected;
};

// Restores the default QLocale and LC_NUMERIC when a test changed them.
struct LocaleGuard {
    QLocale saved = QLocale();
    ~LocaleGuard()
    {
        QLocale::setDefault(saved);
        std::setlocale(LC_ALL, "C.UTF-8");
    }
};

} // namespace

TEST(Format, CLocaleCases)
{
    const Case cases[] = {
        {"%d|%i|%ld|%lld", {42, -7, 1234567890123LL, -1LL}, "42|-7|1234567890123|-1"},
        {"%u|%lu|%llu", {-1, -1, 18LL}, "4294967295|18446744073709551615|18"},
        {"%x|%X|%#x|%lx", {255, 255, 255, -1}, "ff|FF|0xff|ffffffffffffffff"},
        {"%5d|%-5d|%05d|%+d|% d|%.3d|%.0d", {42, 42, -42, 5, 5, 7, 0}, "   42|42   |-0042|+5| 5|007|"},
        {"%.2ld:%.2ld", {5, 30}, "05:30"},
        {"%f|%.1f|%.0f|%8.2f|%-8.2f|%08.2f", {1.5, 2.25, 2.5, 3.14159, 3.14159, -3.14159},
         "1.500000|2.2|2|    3.14|3.14    |-0003.14"},
        {"%e|%.2E|%g|%g|%G", {12345.678, 0.000123, 0.0001, 1e20, 1e-10}, "1.234568e+04|1.23E-04|0.0001|1e+20|1E-10"},
        {"%.1f|%f", {std::numeric_limits<double>::infinity(), -0.0}, "inf|-0.000000"},
        {"%@ and %@", {"run", 3}, "run and 3"},
        {"%@|%@|%@|%@", {Value(), true, 0.1, 2.5}, "(null)|1|0.1|2.5"},
        {"%@", {Date(0.0)}, "2001-01-01 00:00:00 +0000"},
        // Dates from stored files need not fit the calendar's milliseconds.
        {"%@|%@", {Date(1e300), Date(9.3e15)}, "291538364-04-06 11:33:20 +0000|291538364-04-06 11:33:20 +0000"},
        {"%@|%@", {Date(-1e300), Date(std::numeric_limits<double>::quiet_NaN())}, "-291534426-09-27 12:26:40 +0000|date(nan)"},
        {"[%6@|%-6@]", {"ab", "cd"}, "[    ab|cd    ]"},
        {"%s|%.2s|%c|%C", {"text", "text", 65, 0x263A}, "text|te|A|\u263A"},
        {"100%% sure, %d%%", {5}, "100% sure, 5%"},
        // Positional arguments, reordered and repeated.
        {"%2$@ %1$@ %2$@", {"a", "b"}, "b a b"},
        {"%2$.1f km in %1$@", {"1:00", 12.345}, "12.3 km in 1:00"},
        // Missing arguments give no output; the rest still formats.
        {"a%@b%dc%fd", {"x"}, "axbcd"},
        {"%3$@|%1$@", {"one"}, "|one"},
        // Malformed specifiers are copied literally and take no argument.
        {"100% Height %d", {7}, "100% Height 7"},
        {"%*d|%n|%k|%", {3}, "%*d|%n|%k|%"},
        {"%0$@|%@", {"x"}, "%0$@|x"},
        {"%.2ld units", {3}, "03 units"},
        {"%hhd|%hd|%hu", {300, 70000, -1}, "44|4464|65535"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatWithArguments(QString::fromUtf8(c.format), c.arguments, FormatFlavour::C),
                  QString::fromUtf8(c.expected))
            << c.format;
    }
}

TEST(Format, VariadicFormsAndHugeRequestsStayBounded)
{
    EXPECT_EQ(formatC("%@: %.2f%@", QStringLiteral("Distance"), 4.0, "\u200Akm"), QStringLiteral("Distance: 4.00\u200Akm"));
    EXPECT_EQ(format("no arguments %%"), QStringLiteral("no arguments %"));
    EXPECT_LE(formatC("%999999999d", 1).size(), 5000);
    EXPECT_LE(formatC("%.999999f", 1.0).size(), 1000);
    EXPECT_EQ(formatC("%.400f", 1.0).size(), 2 + 350);
}

TEST(Format, LocalizedUsesTheUserDecimalSeparatorAndCFlavourNeverDoes)
{
    LocaleGuard guard;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A German LC_NUMERIC must not leak into either flavour.
    const bool germanNumeric = testsupport::setGermanNumericLocale();
    if (germanNumeric) { ASSERT_EQ(std::localeconv()->decimal_point, std::string(",")); }

    const Case cases[] = {
        {"%.1f km", {12.25}, "12.2 km"},
        {"%@", {0.5}, "0.5"},
        {"%e", {1500.0}, "1.500000e+03"},
        {"%d", {1234567}, "1234567"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatWithArguments(QString::fromUtf8(c.format), c.arguments, FormatFlavour::C),
                  QString::fromUtf8(c.expected))
            << c.format;
        QString localized = QString::fromUtf8(c.expected);
        localized.replace(u'.', u',');
        EXPECT_EQ(formatWithArguments(QString::fromUtf8(c.format), c.arguments, FormatFlavour::Localized), localized)
            << c.format;
    }
    EXPECT_EQ(format("%2$.2f / %1$@", "x", 3.14159), QStringLiteral("3,14 / x"));
    // A shown value that rounds to nothing has no sign; the C flavour writes what printf writes.
    EXPECT_EQ(format("%.0f ft", -0.4), QStringLiteral("0 ft"));
    EXPECT_EQ(format("%.1f", -0.04), QStringLiteral("0,0"));
    EXPECT_EQ(format("%.1f", -0.06), QStringLiteral("-0,1"));
    EXPECT_EQ(formatC("%.0f", -0.4), QStringLiteral("-0"));
    if (!germanNumeric) GTEST_SKIP() << "no German C locale installed; a leak of LC_NUMERIC was not checked";
}

// The ' flag parts the thousands of a shown number with the locale's separator; the C flavour,
// whose texts machines read, never parts them, and neither flavour parts a fraction or hex digits.
TEST(Format, TheGroupingFlagPartsThousandsInTheLocalizedFlavourOnly)
{
    LocaleGuard guard;
    const struct {
        const char* locale;
        const char* format;
        ValueArray arguments;
        const char* expected;
    } cases[] = {
        {"en_US", "%'.2f\u200Ami", {16396.44}, "16,396.44\u200Ami"},
        {"en_US", "%'ld kcal|%'d|%'d", {118010, 999, -1234567}, "118,010 kcal|999|-1,234,567"},
        {"en_US", "%'.0f|%'.0f|%'.4f|%'x", {-30349.4, -0.4, 1234.56789, 65535}, "-30,349|0|1,234.5679|ffff"},
        {"en_US", "%'8.0f|", {1234.0}, "   1,234|"},
        {"de_DE", "%'.2f km", {16396.44}, "16.396,44 km"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(formatWithArguments(QString::fromUtf8(c.format), c.arguments), QString::fromUtf8(c.expected));
    }
    QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
    EXPECT_EQ(format("%'.2f", 16396.44), QStringLiteral("16") + Locale::current().groupingSeparator() + "396,44");
    EXPECT_EQ(formatC("%'.2f|%'ld", 16396.44, 118010), QStringLiteral("16396.44|118010"));
}

TEST(Format, FixedBytesMatchTheFormattedText)
{
    const double values[] = {
        0.0, -0.0, 0.125, 2.5, -3.255, 1e-300, -1e-9, 47.37690000000001, 8.5417, 1e22, 123456789.987654321,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max(),
        std::numeric_limits<double>::denorm_min(), 0.5, 1.5, 99.995, 9.99999999995, 18446744073709551615.0,
        // near ties, where the text turns on the last bits of the double
        0.005, 0.015, 1.005, 2.675, 5e-7, 5e-10, std::nextafter(0.125, 0.0), std::nextafter(0.125, 1.0),
        std::nextafter(2.5, 0.0), std::nextafter(2.5, 3.0), 0.30000000000000004, 0x1p-60, 0x1p-1074 * 3,
        // at the edges of the magnitudes whose digits are worked out in one 64-bit word
        0x1p-11, std::nextafter(0x1p-11, 0.0), 0x1p52 - 0.5, 0x1p52 - 1, 0x1p52, 0x1p52 + 1, 0x1p51 - 0.5,
        std::nextafter(0x1p64 / 1e9, 0.0), 0x1p64 / 1e7, 0x1p53 / 1e9,
        // around eight digits in all, the most that are written from one word
        0.05, -0.04, 9.9999999, 9.99999995, 99999.995, 999999.99, 999999.995, 1000000.0, 9999999.9, 9999999.95,
        10000000.0, 1234.5678, 0.0000001};
    for (const double v : values)
        for (const int precision : {0, 1, 2, 3, 5, 7}) {
            std::string bytes = "x";
            platform::appendFixedC(bytes, v, precision);
            const QString text = platform::formatC(QStringLiteral("x%.") + QString::number(precision) + u'f', v);
            EXPECT_EQ(QString::fromStdString(bytes), text) << v << " " << precision;
        }
    // Written into a buffer of exactly the room stated (the sanitizers see any byte beyond it): the
    // longest text at each kind of precision, and a short one.
    for (const double v : {-std::numeric_limits<double>::max(), 0.5})
        for (const int precision : {0, 2, 9, 10, 350}) {
            std::vector<char> room(platform::fixedCTextRoom(precision));
            const char* end = platform::writeFixedC(room.data(), v, precision);
            EXPECT_EQ(QString::fromLatin1(room.data(), end - room.data()),
                      platform::formatC(QStringLiteral("%.") + QString::number(precision) + u'f', v))
                << v << " " << precision;
        }
    // Values of every size, exact binary ties among them, and values as devices' records give
    // them (whole numbers over a power of ten, positions in degrees), against the formatted text.
    constexpr double kPowersForPoints[] = {5, 10, 100, 1000};
    std::mt19937_64 generator(7);
    for (int i = 0; i < 200000; ++i) {
        const int precision = int(generator() % 10);
        double v = std::ldexp(double(generator() >> 11), int(generator() % 120) - 100);
        if (i % 4 == 0) v = std::ldexp(double(generator() % 4096), -int(generator() % 12)); // ties
        if (i % 2) v = -v;
        if (i % 8 == 1) v = double(int64_t(generator() >> 32) - 0x80000000LL) * (180.0 / 2147483647.0); // a position
        if (i % 8 == 3) v = double(generator() % 5000000) / double(kPowersForPoints[generator() % 4]);   // a channel
        std::string bytes;
        platform::appendFixedC(bytes, v, precision);
        ASSERT_EQ(QString::fromStdString(bytes), platform::formatC(QStringLiteral("%.") + QString::number(precision) + u'f', v))
            << v << " " << precision;
    }
}

namespace {

// snprintf's "%.<precision>f" in the C locale.
std::string cLibraryFixedText(double v, int precision)
{
    const char* const saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string savedName = saved ? saved : "C";
    std::setlocale(LC_NUMERIC, "C");
    std::vector<char> text(size_t(std::snprintf(nullptr, 0, "%.*f", precision, v)) + 1);
    std::snprintf(text.data(), text.size(), "%.*f", precision, v);
    std::setlocale(LC_NUMERIC, savedName.c_str());
    return text.data();
}

template <int Precision>
std::string inlineFixedText(double v)
{
    std::vector<char> room(fixedCTextRoom(Precision)); // exactly the room stated
    return std::string(room.data(), writeFixedC<Precision>(room.data(), v));
}

// The texts of the form for a precision known when compiling, at each precision it takes.
constexpr std::string (*kInlineFixedTexts[])(double) = {
    inlineFixedText<0>, inlineFixedText<1>, inlineFixedText<2>, inlineFixedText<3>, inlineFixedText<4>,
    inlineFixedText<5>, inlineFixedText<6>, inlineFixedText<7>, inlineFixedText<8>, inlineFixedText<9>};

} // namespace

// The inline form decides for itself which values it writes and hands the rest on: the texts of
// both forms are the C library's, at the edges of the inline range, at ties, for the signs of zero
// and of tiny values that round to zero, near powers of ten, and for positions and channel values.
TEST(Format, FixedTextForAKnownPrecisionIsTheCLibrarys)
{
    using limits = std::numeric_limits<double>;
    const double values[] = {
        0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, -0.125, 0.005, 0.015, 1.005, 2.675, -3.255, 99.995, 9.99999999995,
        // tiny values, which round to zero with the sign kept
        5e-8, -5e-8, 4.9e-8, -4.9e-8, 5e-10, -1e-9, -1e-300, 1e-300, limits::denorm_min(), -limits::denorm_min(),
        // near powers of ten, where the text grows a digit
        9.5, 99.5, 999.95, 9999999.5, 0.95, 0.995, 9.9999999, 9.99999995, 99999999.5, 999999999.5, 1e15, 1e16, 1e22,
        -1e22, 123456789.987654321,
        // positions
        47.37690000000001, 8.5417, -179.9999999, 179.99999995, -90.00000005,
        // at the edges of the magnitudes written inline
        0x1p-11, std::nextafter(0x1p-11, 0.0), -0x1p-11, 0x1p-12, 0x1p52, std::nextafter(0x1p52, 0.0),
        -std::nextafter(0x1p52, 0.0), 0x1p52 + 1, 0x1p51 + 0.5, 0x1p53, std::nextafter(0x1p64 / 1e9, 0.0), 0x1p64 / 1e9,
        0x1p64 / 1e7, 0x1p64 / 100, 0x1p53 / 1e9,
        // next to exact binary ties
        std::nextafter(0.125, 0.0), std::nextafter(0.125, 1.0), std::nextafter(2.5, 0.0), std::nextafter(2.5, 3.0),
        // no everyday numbers
        limits::max(), -limits::max(), limits::quiet_NaN(), -limits::quiet_NaN(), limits::infinity(),
        -limits::infinity()};
    const auto expectSame = [](double v, int precision) {
        // Unlike the C library, formatC gives a value that is no number no sign.
        const std::string expected = std::isnan(v) ? "nan" : cLibraryFixedText(v, precision);
        ASSERT_EQ(kInlineFixedTexts[precision](v), expected) << v << " " << precision;
        std::string bytes;
        appendFixedC(bytes, v, precision);
        ASSERT_EQ(bytes, expected) << v << " " << precision;
    };
    for (const double v : values)
        for (int precision = 0; precision <= 9; ++precision) expectSame(v, precision);
    // Where the inline form hands large magnitudes on (it depends on the precision), with a
    // fraction that rounds.
    for (int exponent = 30; exponent <= 53; ++exponent)
        for (const double v : {std::ldexp(1.0, exponent), std::nextafter(std::ldexp(1.0, exponent), 0.0),
                               std::ldexp(1.0, exponent) - 0.375, -std::ldexp(1.0, exponent) + 0.625})
            for (int precision = 0; precision <= 9; ++precision) expectSame(v, precision);
    // Values of every size, exact binary ties among them, and values as devices' records give them
    // (positions in degrees, whole numbers over a power of ten), of either sign.
    constexpr double kPowersForPoints[] = {5, 10, 100, 1000};
    std::mt19937_64 generator(11);
    for (int i = 0; i < 100000; ++i) {
        double v = std::ldexp(double(generator() >> 11), int(generator() % 120) - 100);
        if (i % 4 == 0) v = std::ldexp(double(generator() % 4096), -int(generator() % 12)); // ties
        if (i % 8 == 1) v = double(int64_t(generator() >> 32) - 0x80000000LL) * (180.0 / 2147483647.0);
        if (i % 8 == 3) v = double(generator() % 5000000) / double(kPowersForPoints[generator() % 4]);
        if (i % 2) v = -v;
        expectSame(v, int(generator() % 10));
    }
}
