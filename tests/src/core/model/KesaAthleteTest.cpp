#include "src/core/model/KesaAthlete.h"

#include "platform/foundation/values/ArchiveTypes.h"
#include "support/GoldenArchive.h"

#include <gtest/gtest.h>

namespace {

using Item = KesaAthleteWeightHistoryItem;
constexpr double kDay = 86400;

std::shared_ptr<Item> entry(double day, std::optional<double> weight, std::optional<double> rest = {},
                            std::optional<double> max = {}, std::optional<double> vo2 = {})
{
    return std::make_shared<Item>(platform::Date(day * kDay), weight, rest, max, vo2);
}

TEST(KesaAthleteLog, PlainNotesAreTheTextOfTheNotesOrEmpty)
{
    auto item = entry(1, 70.0);
    EXPECT_TRUE(item->plainNotes().isEmpty());
    item->setNotes(platform::Value(std::make_shared<platform::AttributedString>(QStringLiteral("Felt tired"))));
    EXPECT_EQ(item->plainNotes(), QStringLiteral("Felt tired"));
    item->setNotes(platform::Value(QStringLiteral("Rest day")));
    EXPECT_EQ(item->plainNotes(), QStringLiteral("Rest day"));
}

TEST(KesaAthleteLog, EntriesArchiveAsTheGoldenFile)
{
    // Every value present: each a different number, so that a value stored under another's key shows.
    auto full = std::make_shared<Item>(platform::Date(700000000.0));
    for (int k = 0; k < Item::NumberKeyCount; ++k) full->setValue(Item::NumberKey(k), 10.0 + k + 0.25);
    full->setFlags(Item::Injured | Item::Pain | 0x100); // a bit of a later version, kept as it is
    full->setFlagNotes(QStringLiteral("Knee"));
    full->setNotes(platform::Value(std::make_shared<platform::AttributedString>(QStringLiteral("Felt tired"))));
    full->setPicturePng(QByteArray("\x89PNG not decoded when stored\0B", 30)); // a NUL inside, as pictures have
    full->setThresholdSourceActivityTypeId(QStringLiteral("Running"));
    // Only some values; plain-text notes as older files kept them.
    auto some = entry(2, 71.5, 48.0);
    some->setValue(Item::KeyBoneDensity, 1.2);
    some->setNotes(platform::Value(QStringLiteral("Rest day")));
    testsupport::expectArchivesAsGolden<Item>(
        nullptr, "KesaAthleteWeightHistoryItem",
        {{QStringLiteral("full"), full}, {QStringLiteral("some"), some},
         {QStringLiteral("empty"), std::make_shared<Item>(platform::Date(700086400.0))},
         {QStringLiteral("undated"), std::make_shared<Item>(std::nullopt)}},
        "model/log-entries.golden.archive");
    testsupport::expectGoldenReadsBackUnchanged("model/log-entries.golden.archive", "KesaAthleteWeightHistoryItem");
}

TEST(KesaAthleteLog, InterpolatedEntryTakesThresholdsFromTheEarlierOnly)
{
    Item earlier(platform::Date(0), 70.0, 50.0, 180.0, 50.0);
    Item later(platform::Date(kDay), 71.0, 61.0, std::nullopt, std::nullopt);
    later.setLactateThresholdPower(250.0);
    earlier.setValue(Item::KeyBodyFatPercent, 12.0);

    auto half = Item::interpolatedHistoryItemWithDate(platform::Date(kDay / 2), earlier, later, 0.5);
    EXPECT_EQ(half->restingHeartrate(), 55.0); // 55.5 truncated
    EXPECT_EQ(half->maximumHeartrate(), 180.0);
    EXPECT_EQ(half->VO2max(), 50.0);
    EXPECT_FALSE(half->lactateThresholdPower());
    EXPECT_FALSE(half->value(Item::KeyBodyFatPercent)); // never interpolated
    auto quarter = Item::interpolatedHistoryItemWithDate(platform::Date(kDay / 4), earlier, later, 0.25);
    EXPECT_DOUBLE_EQ(*quarter->weight(), 70.25);
}

TEST(KesaAthleteLog, ValuesInEffectAtADate)
{
    KesaAthlete athlete;
    EXPECT_EQ(athlete.historyItemForDate(platform::Date(0)), nullptr);

    // Added out of order: the log is sorted by date for lookups.
    athlete.addNewItem(entry(10, 72.0, std::nullopt, 185.0));
    athlete.addNewItem(entry(0, 70.0, 50.0, std::nullopt, 48.0));
    auto lateOnlyVo2 = entry(20, std::nullopt, std::nullopt, std::nullopt, 55.0);
    athlete.addNewItem(lateOnlyVo2);

    struct Case {
        double day;
        int offset;
        std::optional<double> weight, rest, max, vo2;
    } cases[] = {
        {-5, 0, 70.0, 50.0, 185.0, 48.0}, // before the first: its copy, filled forward
        {0, 0, 70.0, 50.0, 185.0, 48.0},  // exactly on an entry: filled from both sides
        {5, 0, 71.0, 50.0, 185.0, 48.0},  // between: interpolated, then filled
        {6, -1, 71.0, 50.0, 185.0, 48.0}, // one calendar day earlier
        {30, 0, 72.0, 50.0, 185.0, 55.0}, // after the last: filled backward
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        auto item = athlete.historyItemForDate(platform::Date(c.day * kDay), c.offset);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->weight(), c.weight);
        EXPECT_EQ(item->restingHeartrate(), c.rest);
        EXPECT_EQ(item->maximumHeartrate(), c.max);
        EXPECT_EQ(item->VO2max(), c.vo2);
    }
    // No date: the latest entry's values.
    EXPECT_EQ(athlete.historyItemForDate(std::nullopt)->VO2max(), 55.0);

    // A changed value shows once the caches are dropped.
    lateOnlyVo2->setWeight(80.0);
    athlete.clearCachedSortedWeightHistory();
    EXPECT_EQ(athlete.historyItemForDate(platform::Date(30 * kDay))->weight(), 80.0);
}

TEST(KesaAthleteLog, LatestEntryWithAValueAndAvailability)
{
    KesaAthlete athlete;
    athlete.addNewItem(entry(0, 70.0, 0.0));
    athlete.addNewItem(entry(10, std::nullopt, 52.0));
    athlete.addNewItem(entry(20, 71.0));

    EXPECT_EQ(athlete.itemWithValueForKey(u"weight", std::nullopt)->date(), platform::Date(20 * kDay));
    EXPECT_EQ(athlete.itemWithValueForKey(u"weight", platform::Date(15 * kDay))->date(), platform::Date(0));
    // An entry at the same instant counts as on or before.
    EXPECT_EQ(athlete.itemWithValueForKey(u"restingHeartrate", platform::Date(10 * kDay))->date(),
              platform::Date(10 * kDay));
    EXPECT_EQ(athlete.itemWithValueForKey(u"VO2max", std::nullopt), nullptr);
    EXPECT_EQ(athlete.itemWithValueForKey(u"noSuchKey", std::nullopt), nullptr);

    EXPECT_TRUE(athlete.historyAvailableForKey(u"restingHeartrate"));
    EXPECT_FALSE(athlete.historyAvailableForKey(u"VO2max"));
}

TEST(KesaAthleteLog, AgeOnADate)
{
    KesaAthlete athlete;
    athlete.setBirthDay(platform::Date(0));
    EXPECT_DOUBLE_EQ(athlete.ageOn(platform::Date(31557600.0 * 30)), 30.0);
    EXPECT_EQ(athlete.ageOn(std::nullopt), 0.0);
    athlete.setBirthDay(std::nullopt);
    EXPECT_EQ(athlete.ageOn(platform::Date(1e9)), 0.0);
}

} // namespace
