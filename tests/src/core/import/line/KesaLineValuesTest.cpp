/*
 * Checks the helpers that turn numbers and text into integers or INI contents, and the two steps
 * that make lines of a file's bytes: linesFromData decodes and splits, cleanLinesData drops blank
 * lines at the front. Input without a value yields std::nullopt, or false from the INI helper,
 * never a made-up 0.
 */
#include "src/core/import/line/KesaLineImportReader.h"
#include "src/core/import/line/KesaLineValues.h"

#include <gtest/gtest.h>


TEST(KesaLineValues, WholeNumbersAndDigits)
{
    EXPECT_EQ(KesaLineTruncatedInteger(120.7), 120);
    EXPECT_EQ(KesaLineTruncatedInteger(-120.7), -120);
    // Halves round away from zero on both sides; rounding half up would turn -2.5 into -2.
    EXPECT_EQ(KesaLineRoundedInteger(2.5), 3);
    EXPECT_EQ(KesaLineRoundedInteger(-2.5), -3);
    // Beyond 64 bits a number has no integer: missing, never undefined.
    EXPECT_EQ(KesaLineTruncatedInteger(1e30), std::nullopt);
    EXPECT_EQ(KesaLineRoundedInteger(-1e30), std::nullopt);
    EXPECT_EQ(KesaLineRoundedInteger(std::nullopt), std::nullopt);
    EXPECT_EQ(KesaLineDigits(u"0705", 4), 705);
    EXPECT_EQ(KesaLineDigits(u"07a5", 4), std::nullopt);
    EXPECT_EQ(KesaLineDigits(u"-705", 4), std::nullopt);
    EXPECT_EQ(KesaLineDigits(u"705", 4), std::nullopt);

    QString content;
    EXPECT_TRUE(parameterContentInINIParametersLine(QStringLiteral("NAME=Run"), u"NAME=", &content));
    EXPECT_EQ(content, QStringLiteral("Run"));
    // A key with nothing after it counts as no match.
    EXPECT_FALSE(parameterContentInINIParametersLine(QStringLiteral("NAME="), u"NAME=", &content));
    EXPECT_FALSE(parameterContentInINIParametersLine(QStringLiteral(" NAME=Run"), u"NAME=", &content));
}

TEST(KesaLineImportReader, LinesAreSplitAtEveryBreakAndLeadingBlankLinesDropped)
{
    struct Case { QByteArray bytes; QStringList lines; };
    // Carriage return and line feed each count as a break, so a CRLF pair leaves an empty line
    // between its neighbours, and a break at the end leaves an empty last line.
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
    // With no line of text to start from, the list comes back unchanged, not empty.
    EXPECT_EQ(KesaLineImportReader::cleanLinesData({"", " "}), (QStringList{"", " "}));
    EXPECT_EQ(KesaLineImportReader::cleanLinesData({}), QStringList());
}
