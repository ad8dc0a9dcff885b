/*
 * Checks CSV import by letting a delegate log its calls as text, so pairing, order and numbering
 * are compared as one list. The header is tested alone first, then a whole import, then input that
 * must answer false. Header names come out in lower case, so the mapping tables are keyed in lower
 * case too.
 */
#include "BRFramework/BRCSVReader.h"

#include <gtest/gtest.h>

namespace {

// Writes down every call, in order, as text.
class RecordingDelegate : public BRCSVReaderDelegate {
public:
    bool readerImportedCSVField(BRCSVReader&, const QString& field, const BRCSVReaderColumnMapping& mapping) override
    {
        calls << mapping.key() + u'=' + field;
        // Refusing this one key shows that a refusal does not stop the record: its "did" call
        // still follows in the log.
        return mapping.key() != u"refused";
    }
    void readerWillImportRecord(BRCSVReader&, int64_t n) override { calls << QStringLiteral("will %1").arg(n); }
    void readerDidImportRecord(BRCSVReader&, int64_t n) override { calls << QStringLiteral("did %1").arg(n); }
    QStringList calls;
};

// Each name serves as the table's key and as the mapping's own key, so the log shows which column
// matched.
BRCSVReaderMappings mappings(std::initializer_list<const char*> names)
{
    BRCSVReaderMappings result;
    for (const char* name : names)
        result.insert(QString::fromLatin1(name),
                      BRCSVReaderColumnMapping::columnMappingWithKey(QString::fromLatin1(name), false, true, false, 1));
    return result;
}

} // namespace

TEST(BRCSVReader, HeaderSeparatorIsTheOneGivingMostColumns)
{
    struct Case { const char* line; QChar separator; QStringList names; };
    // In "a,b;c;d" a comma gives two columns and a semicolon three, so the semicolon wins and the
    // comma stays inside a name.
    const Case cases[] = {
        {"Time,HR", u',', {"time", "hr"}},
        {"Time;HR;Speed", u';', {"time", "hr", "speed"}},
        {"a,b;c;d", u';', {"a,b", "c", "d"}},
        {"a;b,c", u',', {"a;b", "c"}}, // a tie keeps the earlier separator
        {"A\tB\tC;D", u'\t', {"a", "b", "c;d"}},
        {" Time , \"HR\"", u',', {" time ", " \"hr\""}}, // names are not trimmed
        {"single", u',', {"single"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QChar separator;
        EXPECT_EQ(BRCSVReader::importCSVHeader(QString::fromLatin1(c.line), &separator), c.names);
        EXPECT_EQ(separator, c.separator);
    }
}

TEST(BRCSVReader, FieldsPairWithTheirHeaderAndRecordsAreNumberedWithoutBlankLines)
{
    BRCSVReader reader;
    RecordingDelegate delegate;
    const auto known = mappings({"time", "hr", "refused"});
    // "Unknown" has no mapping and the fourth column has no name, so x and y cause no call. In the
    // last line the leading tab is dropped from "3", and "extra" has no header to pair with.
    const QStringList lines = {
        "Time;HR;Unknown;;Refused",
        "1;120;x;y;z",
        "   ",
        "2;;x", // empty field skipped, no column past the last field
        "\t3;130;x;y;z;extra\r",
    };
    EXPECT_TRUE(reader.importCSVLines(lines, known, &delegate));
    EXPECT_EQ(delegate.calls, (QStringList{"will 0", "time=1", "hr=120", "refused=z", "did 0",
                                           "will 1", "time=2", "did 1",
                                           "will 2", "time=3", "hr=130", "refused=z", "did 2"}));
    EXPECT_EQ(reader.delegate(), nullptr); // nothing of the caller's is kept after the call
}

TEST(BRCSVReader, WhatIsNotCSVOrNotUsedAnswersFalse)
{
    BRCSVReader reader;
    const auto known = mappings({"time", "hr"});
    RecordingDelegate recording;
    BRCSVReaderDelegate silent; // implements none of the calls

    EXPECT_FALSE(BRCSVReader::isCSVData({"one column", "1"}));
    EXPECT_FALSE(BRCSVReader::isCSVData({}));
    EXPECT_TRUE(BRCSVReader::isCSVData({"time,hr"}));

    EXPECT_FALSE(reader.importCSVLines({"one column", "1", "2"}, known, &recording));
    // A header alone passes isCSVData(), yet importing it answers false because no record follows.
    EXPECT_FALSE(reader.importCSVLines({"time,hr"}, known, &recording));
    EXPECT_FALSE(reader.importCSVLines({}, known, &recording));
    EXPECT_TRUE(recording.calls.isEmpty());

    EXPECT_FALSE(reader.importCSVLines({"time,hr", "1,120", "2,130"}, known, &silent));
    EXPECT_FALSE(reader.importCSVLines({"time,hr", "1,120"}, known, nullptr));
    EXPECT_FALSE(reader.importCSVLines({"time,hr", "1,120"}, mappings({"speed"}), &recording));
    // Only the last import adds to this log: its record is announced, but with no mapped column
    // nothing is imported and the answer is false.
    EXPECT_EQ(recording.calls, (QStringList{"will 0", "did 0"}));
}
