#include "src/core/import/line/KesaLineImportReader.h"
#include "src/core/import/line/KesaLineValues.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(KesaLineValues, NumbersAreReadInTheCLocaleAndAnythingElseIsMissing)
{
    // A decimal comma locale must not change what a file's number means.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // when the system has it
    struct Case { const char* text; std::optional<double> value; };
    const Case cases[] = {
        {"12", 12},        {" -0.5 ", -0.5}, {"+3", 3},       {"1e3", 1000},  {"545.4", 545.4},
        {"1,5", {}},       {"12abc", {}},    {"", {}},        {"  ", {}},     {"nan", {}},
        {"inf", {}},       {"1e999", {}},    {"+-1", {}},     {"0x10", {}},   {"١٢", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KesaLineDouble(QString::fromUtf8(c.text)), c.value) << c.text;
    std::setlocale(LC_NUMERIC, "C");

    EXPECT_EQ(KesaLineInteger(u"120.7"), 120);
    EXPECT_EQ(KesaLineInteger(u"-120.7"), -120);
    EXPECT_EQ(KesaLineInteger(u"1e30"), std::nullopt); // beyond 64 bits: missing, never undefined
    EXPECT_EQ(KesaLineRoundedInteger(2.5), 3);
    EXPECT_EQ(KesaLineRoundedInteger(-2.5), -3);
    EXPECT_EQ(KesaLineDigits(u"0705", 4), 705);
    EXPECT_EQ(KesaLineDigits(u"07a5", 4), std::nullopt);
    EXPECT_EQ(KesaLineDigits(u"-705", 4), std::nullopt);
}

TEST(KesaLineValues, TimeIntervals)
{
    struct Case { const char* text; double seconds; };
    const Case cases[] = {{"0:10:00.0", 600}, {"1:02:03", 3723}, {"02:30", 150},  {" 0:00:05.5 ", 5.5},
                          {"600", -1},        {"a:00", -1},      {"1:2:3:4", -1}, {"-1:00", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(KesaLineTimeInterval(QString::fromLatin1(c.text)), c.seconds) << c.text;
}

TEST(KesaLineImportReader, LinesAreSplitAtEveryBreakAndLeadingBlankLinesDropped)
{
    struct Case { QByteArray bytes; QStringList lines; };
    const Case cases[] = {
        {"a\r\nb", {"a", "", "b"}},
        {"a\nb\n", {"a", "b", ""}},
        {"a\rb\xe2\x80\xa8" "c", {"a", "b", "c"}},
        {"\xef\xbb\xbfhead", {"head"}}, // the byte-order mark is not part of the first line
        {"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KesaLineImportReader::linesFromData(c.bytes), c.lines) << c.bytes.toStdString();
    // Latin-1 and broken sequences are no text.
    EXPECT_EQ(KesaLineImportReader::linesFromData("caf\xe9"), std::nullopt);
    EXPECT_EQ(KesaLineImportReader::linesFromData("ab\xe2\x80"), std::nullopt);

    EXPECT_EQ(KesaLineImportReader::cleanLinesData({"", " \t", "head", "", "row"}), (QStringList{"head", "", "row"}));
    EXPECT_EQ(KesaLineImportReader::cleanLinesData({"", " "}), (QStringList{"", " "}));
    EXPECT_EQ(KesaLineImportReader::cleanLinesData({}), QStringList());
}
