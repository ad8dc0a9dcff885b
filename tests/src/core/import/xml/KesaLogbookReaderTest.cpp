/*
 * Checks that a logbook's dated history entries end up as weight history items on the collector's
 * athlete, and that this import creates no activities. The test parses a fixture, passes its
 * History node to the reader and reads the log back through the collector, comparing a full entry,
 * one with flags and an unreadable weight, and a third in turn.
 */
#include "src/core/import/xml/KesaLogbookReader.h"

#include "XMLReaderTestSupport.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "platform/foundation/values/ArchiveTypes.h"

#include <gtest/gtest.h>

using namespace xmltest;

TEST(KesaLogbookReader, DatedEntriesReachTheAthleteLog)
{
    auto collector = makeCollector();
    const BRXMLDocument document = parse(fixture("logbook/logbook.xml"));
    KesaLogbookReader(*collector).importLogBookHistory(
        document.rootElement().findNodeWithPath({"Logbook", "Athlete", "History"}));
    EXPECT_TRUE(collector->activities().empty());

    // The entry without a date is left out.
    const auto& log = collector->athlete()->weightHistory();
    // Stops the test on a wrong count, since log[0] to log[2] are indexed below.
    ASSERT_EQ(log.size(), 3u);

    const KesaAthleteWeightHistoryItem& full = *log[0];
    EXPECT_EQ(full.date(), utc("2014-02-01T06:00:00Z"));
    using Item = KesaAthleteWeightHistoryItem;
    const std::pair<Item::NumberKey, double> values[] = {
        {Item::KeyWeight, 72.5},         {Item::KeyBodyFatPercent, 14.2},        {Item::KeySkinfold, 30},
        {Item::KeyRestingHeartrate, 48}, {Item::KeyMaximumHeartrate, 188},       {Item::KeyBloodPressureSystolic, 120},
        {Item::KeyBloodPressureDiastolic, 80}, {Item::KeyCalorieIntake, 2400}, {Item::KeyMood, 4},
        {Item::KeySleepHours, 7.5},      {Item::KeySleepQuality, 3},
    };
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(Item::nameOfNumberKey(key).toStdString());
        EXPECT_EQ(full.value(key), value);
    }
    EXPECT_TRUE(full.sick());
    EXPECT_FALSE(full.injured());
    EXPECT_EQ(full.flagNotes(), u"Cold");
    auto notes = full.notes().toObject<platform::AttributedString>();
    // The notes are stored as an archived attributed string, so a failed decode must end the test
    // before the pointer is used.
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->string(), u"Easy day");

    // Flag notes joined in their order; "72,1" is not a weight.
    const KesaAthleteWeightHistoryItem& flags = *log[1];
    EXPECT_EQ(flags.flagNotes(), u"Travel; Knee");
    EXPECT_TRUE(flags.injured());
    // Unreadable text leaves the weight absent, neither 0 nor a truncated 72.
    EXPECT_EQ(flags.weight(), std::nullopt);
    EXPECT_TRUE(flags.notes().isNull());

    EXPECT_EQ(log[2]->date(), utc("2014-02-03T06:00:00Z"));
    EXPECT_EQ(log[2]->weight(), 71);
}
