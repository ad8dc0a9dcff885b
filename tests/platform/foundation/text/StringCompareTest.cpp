/*
 * Pins down how texts are ordered, matched, folded and changed in case, by comparing each function
 * with fixed answers. Sorting a mixed word list shows the orders as a whole, and tables of pairs
 * then show where the comparisons disagree. Non-ASCII literals pass through one UTF-8 helper
 * before they reach the functions.
 */
#include "platform/foundation/text/StringCompare.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

using namespace platform;

namespace {

// Stable, so words that compare as equal would keep their input order. The words are taken by
// value, which leaves the caller's list untouched for the next comparison.
QStringList sorted(QStringList words, int (*compare)(const QString&, const QString&))
{
    std::stable_sort(words.begin(), words.end(), [&](const QString& a, const QString& b) { return compare(a, b) < 0; });
    return words;
}

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(StringCompareTest, LocalizedOrders)
{
    const QStringList words{utf8("zebra"), utf8("Äpfel"), utf8("apfel"), utf8("Apfel"), utf8("Birne"), utf8("éclair"),
                            utf8("Eclair"), utf8("file10"), utf8("file2")};
    // Collation: diacritics and case only break ties between equal letters.
    EXPECT_EQ(sorted(words, localizedCompare),
              QStringList({utf8("apfel"), utf8("Apfel"), utf8("Äpfel"), utf8("Birne"), utf8("Eclair"), utf8("éclair"),
                           utf8("file10"), utf8("file2"), utf8("zebra")}));
    // File-list order: numbers by value.
    EXPECT_EQ(sorted(words, localizedStandardCompare),
              QStringList({utf8("apfel"), utf8("Apfel"), utf8("Äpfel"), utf8("Birne"), utf8("Eclair"), utf8("éclair"),
                           utf8("file2"), utf8("file10"), utf8("zebra")}));
    // Plain code points put upper case and accented letters apart.
    EXPECT_LT(QString::compare(utf8("Birne"), utf8("apfel")), 0);

    struct Case {
        const char* a;
        const char* b;
        // Exact results, not just signs. For file2 and file10 the digit 2 sorts after 1, giving 1,
        // while the standard order compares 2 with 10 and gives -1. Straße equals STRASSE only for
        // the plain comparison without case.
        int localized, caseInsensitive, standard, plainCaseInsensitive;
    } cases[] = {
        {"apfel", "Apfel", -1, 0, -1, 0},
        {"Straße", "STRASSE", 1, 1, 1, 0},
        {"résumé", "resume", 1, 1, 1, 1},
        {"file2", "file10", 1, 1, -1, 1},
        {"File2", "file2", 1, 0, 1, 0},
        {"b", "a", 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        const QString a = utf8(c.a), b = utf8(c.b);
        SCOPED_TRACE(c.a);
        EXPECT_EQ(localizedCompare(a, b), c.localized);
        EXPECT_EQ(localizedCaseInsensitiveCompare(a, b), c.caseInsensitive);
        EXPECT_EQ(localizedStandardCompare(a, b), c.standard);
        EXPECT_EQ(caseInsensitiveCompare(a, b), c.plainCaseInsensitive);
        // Swapping the arguments must flip the sign; a comparison that breaks this cannot be used
        // for sorting.
        EXPECT_EQ(localizedStandardCompare(b, a), -c.standard);
    }
}

TEST(StringCompareTest, OptionsAndFolding)
{
    const Locale german(QStringLiteral("de_DE"));
    struct Case {
        const char* a;
        const char* b;
        StringCompareOptions options;
        int expected;
    } cases[] = {
        {"Crème", "creme", CaseInsensitive | DiacriticInsensitive, 0},
        {"Crème", "creme", DiacriticInsensitive, 1}, // lower case sorts first
        {"Crème", "Creme", DiacriticInsensitive, 0},
        {"Crème", "crème", CaseInsensitive, 0},
        {"Crème", "creme", CaseInsensitive, 1},
        {"run 9", "run 10", NumericCompare, -1},
        {"run 010", "run 10", NumericCompare, 0},
    };
    for (const auto& c : cases) {
        const QString a = utf8(c.a), b = utf8(c.b);
        // Names both texts, since Crème opens several rows.
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // Without a locale only equal or unequal is checked; the exact sign is checked with the
        // German locale below.
        EXPECT_EQ(compareStrings(a, b, c.options) == 0, c.expected == 0);
        EXPECT_EQ(compareStrings(a, b, c.options, german), c.expected);
    }
    EXPECT_EQ(foldedString(utf8("Crème Brûlée"), CaseInsensitive | DiacriticInsensitive), "creme brulee");
    EXPECT_EQ(foldedString(utf8("Crème"), DiacriticInsensitive), "Creme");
    // Folding can lengthen a text: ß becomes ss, so positions in the folded text need not fit the
    // original.
    EXPECT_EQ(foldedString(utf8("Straße"), CaseInsensitive), "strasse");
    // With no options the text comes back unchanged.
    EXPECT_EQ(foldedString(utf8("Crème"), 0), utf8("Crème"));
    // Only the searched text is folded here, so the needle must already be written in folded form.
    EXPECT_TRUE(foldedString(utf8("Über Köln"), CaseInsensitive | DiacriticInsensitive).contains(u"koln"));
}

TEST(StringCompareTest, CaseMapping)
{
    // Turkish pairs i with İ and ı with I, so the same letters map differently from English.
    const Locale english(QStringLiteral("en_US")), turkish(QStringLiteral("tr_TR"));
    EXPECT_EQ(localizedUppercaseString(utf8("straße"), english), utf8("STRASSE"));
    EXPECT_EQ(localizedUppercaseString(utf8("istanbul"), turkish), utf8("İSTANBUL"));
    EXPECT_EQ(localizedLowercaseString(utf8("ISTANBUL"), turkish), utf8("ıstanbul"));
    EXPECT_EQ(localizedLowercaseString(utf8("ÄPFEL"), english), utf8("äpfel"));
    // Letters after the first are lowered, and the apostrophe does not start a new word: it's
    // becomes It's, not It'S.
    EXPECT_EQ(localizedCapitalizedString(utf8("hELLO wORLD, it's me"), english), utf8("Hello World, It's Me"));
    EXPECT_EQ(capitalizedString(utf8("élan vital")), utf8("Élan Vital"));
}
