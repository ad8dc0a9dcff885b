/*
 * Feeds the same texts, among them blanks, bad numbers, infinities and values just outside 64
 * bits, to the UTF-8 parsers and to the QString-based import functions and demands equal results,
 * so a rule changed on one side must change on the other.
 */
#include "src/core/import/xml/KesaXMLValues.h"

#include "src/core/import/KesaImportNumbers.h"

#include <gtest/gtest.h>

// The UTF-8 numbers of the XML readers follow the import's number rules exactly.
TEST(KesaXMLValues, NumbersAgreeWithTheImportRules)
{
    for (const char* text : {"12", " 12.5 ", "-3", "+4.25", "1e3", "1.5E-2", ".5", "5.", "0", "-0", "  ", "", "abc",
                             "12abc", "1,5", "nan", "inf", "-inf", "1e999", "++1", "+-1", "0x10", "9223372036854775807",
                             "9223372036854775808", "-9223372036854775808", "150.7", "-150.7", "\t7\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(KesaXMLValues::importDouble(text), KesaImportDouble(QString::fromUtf8(text)));
        EXPECT_EQ(KesaXMLValues::importInteger(text), KesaImportInteger(QString::fromUtf8(text)));
    }
}
