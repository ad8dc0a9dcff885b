/*
 * Checks that chart configurations, their items and the chart preferences keep their values
 * through keyed archiving, and that derived values follow the ones they come from. Objects are
 * either built here and sent through roundTrip, or read by key from stored archives, which shows
 * where a missing key reads differently from the default of a new object. A configuration owns an
 * ordered list of items, so many checks address an item by its position. The last test compares
 * whole archives byte for byte, so a change to the stored form shows there even when the values
 * still read back equal.
 */
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaPrefsPrimaryChartType.h"

#include "src/core/settings/SettingsTestSupport.h"

using namespace settingstest;
using Item = KesaDocumentChartConfigurationItem;

namespace {

// Holds no state; each test builds or reads its own objects, so the tests can run in any order.
class ChartSettings : public ::testing::Test {};

} // namespace

TEST_F(ChartSettings, NewConfigurationArchivesAndReadsBackEqual)
{
    auto configuration = KesaDocumentChartConfiguration::defaultForActivities();
    auto item = configuration->items()[3];
    item->setMinYAxisValue(40.0);
    item->setMaxYAxisValue(200.5);
    item->setShowAnnotations(true);
    item->setZones(false);
    // No value type is passed here. The configuration picks it from the chart type, which is why
    // the item reads back with the total type below.
    configuration->addChartConfigurationItemForType(KLLTSChartType, KesaChartItemKindPlain, KesaChartDisplayTypeLine)
        ->setForecastDays(14);
    configuration->layoutIndex().insert("speed|pace", platform::ValueDictionary{{"height", 120}});

    auto back = roundTrip(configuration, "KesaDocumentChartConfiguration");
    // A failed read gives a null pointer, so the test has to stop here before the lines below
    // dereference it.
    ASSERT_TRUE(back);
    // Ten default items plus the one added above. The size is asserted, not just expected, because
    // the checks below index up to 10.
    ASSERT_EQ(back->items().size(), 11u);
    EXPECT_EQ(back->items()[3]->minYAxisValue(), 40.0);
    EXPECT_EQ(back->items()[3]->maxYAxisValue(), 200.5);
    EXPECT_FALSE(back->items()[3]->zones());
    // Item 0 was left alone. Its true beside the false of item 3 shows that the flag is stored for
    // each item and not replaced by a common default on reading.
    EXPECT_TRUE(back->items()[0]->zones());
    EXPECT_EQ(back->items()[0]->barSplitIndex(), 3); // not moved: the marker was written
    // The added item was appended, so it sits at index 10 behind the default items 0 to 9.
    EXPECT_EQ(back->items()[10]->forecastDays(), 14);
    EXPECT_EQ(back->items()[10]->valueType(), KesaChartValueTypeTotal);
    EXPECT_EQ(back->layoutIndex(), configuration->layoutIndex());
}

TEST_F(ChartSettings, StoredItemsUseMissingKeyDefaultsAndLegacyKinds)
{
    const QByteArray bytes = readFixture("settings/chart-configuration.archive");
    // Decodes a single item that stands in the archive under its own key, outside any
    // configuration.
    auto only = fixtureObject<Item>(bytes, "KesaDocumentChartConfigurationItem", "onlyChartType");
    ASSERT_TRUE(only);
    EXPECT_EQ(only->chartType(), KLHeartRateChartType);
    EXPECT_TRUE(only->zones());
    // Absent flags do not share one rule: zones reads as true, while these two read as false and
    // the split index as 0. Using the constructor's defaults (true, true and 3) for missing keys
    // would change how stored items look.
    EXPECT_FALSE(only->syncWithSelection());
    EXPECT_FALSE(only->showInactiveLengths());
    EXPECT_EQ(only->kind(), KesaChartItemKindPlain);
    EXPECT_EQ(only->barSplitIndex(), 0);
    // An axis bound that was never stored stays empty instead of becoming 0, since 0 is a bound
    // that can be set on purpose.
    EXPECT_FALSE(only->minYAxisValue().has_value());

    // A new item differs where its defaults say so.
    Item fresh(KLHeartRateChartType, KesaChartItemKindPlain, KesaChartValueTypeAverage, KesaChartDisplayTypeLine);
    EXPECT_TRUE(fresh.syncWithSelection());
    EXPECT_TRUE(fresh.showInactiveLengths());
    EXPECT_EQ(fresh.barSplitIndex(), 3);

    // The kind is worked out on reading for these two older entries: the No entry becomes a plain
    // item and the Yes entry a distribution.
    EXPECT_EQ(fixtureObject<Item>(bytes, "KesaDocumentChartConfigurationItem", "zoneDistributionNo")->kind(), KesaChartItemKindPlain);
    EXPECT_EQ(fixtureObject<Item>(bytes, "KesaDocumentChartConfigurationItem", "zoneDistributionYes")->kind(),
              KesaChartItemKindDistribution);
}

// Reads an older configuration, whose split indexes are moved while it is read, then writes it and
// reads it again. The second pass must find the marker left by the first write, or the indexes
// would move twice.
TEST_F(ChartSettings, OlderConfigurationsMoveBarSplitIndexesOnce)
{
    auto old = fixtureObject<KesaDocumentChartConfiguration>(readFixture("settings/chart-configuration.archive"),
                                                              "KesaDocumentChartConfiguration", "beforeBarSplitMove");
    ASSERT_TRUE(old);
    std::vector<int64_t> indexes;
    for (const auto& item : old->items()) indexes.push_back(item->barSplitIndex());
    EXPECT_EQ(indexes, (std::vector<int64_t>{0, 2, 4, 7}));
    EXPECT_EQ(old->layoutIndex().value("speed|pace").toDictionary().value("height").toInt(), 120);

    // The object written here already has moved indexes, so the same four numbers must come back.
    auto again = roundTrip(old, "KesaDocumentChartConfiguration");
    ASSERT_TRUE(again);
    indexes.clear();
    for (const auto& item : again->items()) indexes.push_back(item->barSplitIndex());
    EXPECT_EQ(indexes, (std::vector<int64_t>{0, 2, 4, 7}));

    // Extreme stored indexes stay at the ends of the range instead of overflowing.
    auto extreme = fixtureObject<KesaDocumentChartConfiguration>(readFixture("settings/chart-configuration.archive"),
                                                                  "KesaDocumentChartConfiguration", "extremeBarSplits");
    ASSERT_TRUE(extreme);
    indexes.clear();
    for (const auto& item : extreme->items()) indexes.push_back(item->barSplitIndex());
    // Signed overflow is undefined in C++, so the range has to be tested before the arithmetic of
    // the move; a check on the result would come too late.
    EXPECT_EQ(indexes, (std::vector<int64_t>{INT64_MAX, INT64_MAX, INT64_MIN}));
}

// Covers the rule that setDisplayType may replace the value type, and that the replacement depends
// on both the old value type and the new display type.
TEST_F(ChartSettings, DisplayTypeChangesAdjustTheValueType)
{
    struct Case {
        KesaChartValueType from;
        KesaChartDisplayType to;
        KesaChartValueType expected;
    };
    // Maximum and minimum become average when the chart turns into lines or dots. Delta survives a
    // change to lines, and maximum survives a change to a pie, so neither the value type nor the
    // display type decides alone.
    const Case cases[] = {
        {KesaChartValueTypeMaximum, KesaChartDisplayTypeLine, KesaChartValueTypeAverage},
        {KesaChartValueTypeMinimum, KesaChartDisplayTypeDot, KesaChartValueTypeAverage},
        {KesaChartValueTypeDelta, KesaChartDisplayTypeLine, KesaChartValueTypeDelta},
        {KesaChartValueTypeMaximum, KesaChartDisplayTypePie, KesaChartValueTypeMaximum},
    };
    for (const Case& c : cases) {
        // Each case starts as a bar chart, which is none of the target types, so setDisplayType
        // has a real change to make.
        Item item(KLHeartRateChartType, KesaChartItemKindPlain, c.from, KesaChartDisplayTypeBar);
        item.setDisplayType(c.to);
        EXPECT_EQ(item.displayType(), c.to);
        EXPECT_EQ(item.valueType(), c.expected) << c.from << " -> " << c.to;
    }
    // Setting a value type directly is never adjusted.
    Item lines(KLHeartRateChartType, KesaChartItemKindPlain, KesaChartValueTypeAverage, KesaChartDisplayTypeLine);
    // A line chart can therefore hold the maximum, a pair that setDisplayType would have turned
    // into average. Code that reads an item must not take that pair to be impossible.
    lines.setValueType(KesaChartValueTypeMaximum);
    EXPECT_EQ(lines.valueType(), KesaChartValueTypeMaximum);
}

TEST_F(ChartSettings, ItemDefaultsAndSmoothingWidths)
{
    EXPECT_EQ(Item(KLGearsChartType, KesaChartItemKindDistribution, KesaChartValueTypeAverage, KesaChartDisplayTypePie)
                  .legendKind(),
              1);
    // The default depends on the chart type: athlete weight gives the total, speed the average.
    EXPECT_EQ(Item::defaultChartValueTypeForChartType(KLAthleteWeightChartType), KesaChartValueTypeTotal);
    EXPECT_EQ(Item::defaultChartValueTypeForChartType(KLSpeedChartType), KesaChartValueTypeAverage);

    Item speed(KLSpeedChartType, KesaChartItemKindPlain, KesaChartValueTypeAverage, KesaChartDisplayTypeLine, 0.25);
    // One smoothing level gives a different width for each basis: 0.25 means 50 over distance and
    // 30 over time for this chart.
    EXPECT_EQ(speed.smoothingWidthForBasis(KesaChartBasisDistance), 50.0);
    EXPECT_EQ(speed.smoothingWidthForBasis(KesaChartBasisTime), 30.0);
    Item lts(KLLTSChartType, KesaChartItemKindPlain, KesaChartValueTypeTotal, KesaChartDisplayTypeLine, 1.0);
    // For this chart type the basis makes no difference, and both calls answer the same width.
    EXPECT_EQ(lts.smoothingWidthForBasis(0), 1209600.0);
    EXPECT_EQ(lts.smoothingWidthForBasis(1), 1209600.0);
    EXPECT_TRUE(lts.isStressChartItem());
}

// Observes two keys that have no setter of their own and changes the values they are computed
// from. An observer of a derived key is told only if the item declares which stored key it depends
// on.
TEST_F(ChartSettings, DerivedNamesFollowTheirSourceKeys)
{
    Item item(KLSpeedChartType, KesaChartItemKindPlain, KesaChartValueTypeAverage, KesaChartDisplayTypeBar);
    QStringList changed;
    auto handle = item.addObserver(
        [&](const QString& key, platform::Object*, const platform::ValueDictionary&, const void*) { changed << key; },
        "supportsAnnotations");
    auto handle2 = item.addObserver(
        [&](const QString& key, platform::Object*, const platform::ValueDictionary&, const void*) { changed << key; },
        "chartTypeName");
    // The item starts as a bar chart, so this is a change and announces supportsAnnotations.
    item.setDisplayType(KesaChartDisplayTypeLine);
    item.setChartType(KLPaceChartType);
    // Exactly two entries: changing the display type does not announce the chart name, and going
    // from speed to pace does not announce supportsAnnotations.
    EXPECT_EQ(changed, (QStringList{"supportsAnnotations", "chartTypeName"}));
    EXPECT_TRUE(item.supportsAnnotations());
    // The callbacks refer to the local list, which is destroyed before the item, so they are
    // detached first.
    item.removeObserver(handle.get());
    item.removeObserver(handle2.get());
}

TEST_F(ChartSettings, ActivityConfigurationsDropSpeedOrPace)
{
    auto pace = KesaDocumentChartConfiguration::forActivity(true);
    // One fewer than the ten items of defaultForActivities: speed and pace show the same quantity,
    // and only the wanted one is kept, in first place.
    ASSERT_EQ(pace->items().size(), 9u);
    EXPECT_EQ(pace->items().front()->chartType(), KLPaceChartType);
    auto speed = KesaDocumentChartConfiguration::forActivity(false);
    ASSERT_EQ(speed->items().size(), 9u);
    EXPECT_EQ(speed->items().front()->chartType(), KLSpeedChartType);
    // Looking up a chart type that the configuration lacks gives a null item.
    EXPECT_FALSE(speed->chartConfigurationItemForType(KLPaceChartType));

    // Adding and removing are seen as insertion and removal of "items".
    std::vector<int> kinds;
    auto handle = speed->addObserver(
        [&](const QString&, platform::Object*, const platform::ValueDictionary& change, const void*) {
            kinds.push_back(int(change.value(platform::kKeyValueChangeKindKey).toInt()));
        },
        "items");
    auto added = speed->addChartConfigurationItemForType(KLPowerChartType, KesaChartItemKindBests,
                                                         KesaChartDisplayTypeLine);
    // Removal takes the very item that the add call returned.
    speed->removeChartConfigurationItem(added);
    // 2 is the insertion and 3 the removal, in the order of the two calls. An observer can then
    // update single rows instead of reloading the list.
    EXPECT_EQ(kinds, (std::vector<int>{2, 3}));
    speed->removeObserver(handle.get());

    // Copies are deep.
    auto copy = speed->copy();
    copy->items()[0]->setSmoothingLevel(3);
    // With a shared item the 3 set through the copy would appear here; the original keeps its
    // default level of 0.25.
    EXPECT_EQ(speed->items()[0]->smoothingLevel(), 0.25);
}

TEST_F(ChartSettings, ChartPreferencesListsSplitsAndLegacySubdivision)
{
    KesaDocumentChartPreferences prefs;
    EXPECT_EQ(prefs.primaryChartTypes().size(), 21u);
    EXPECT_EQ(prefs.distributionChartTypesConstants(),
              (std::vector<KLChartType>{KLSpeedChartType, KLPaceChartType, KLElevationChartType, KLHeartRateChartType,
                                        KLCadenceChartType, KLPowerChartType, KLGradientChartType, KLGearsChartType}));
    EXPECT_EQ(prefs.chartValueTypesForLines().size(), 2u);
    EXPECT_TRUE(prefs.athleteChartTypes().empty());

    struct Split {
        int32_t basis;
        int64_t index;
        double value;
    };
    // The same index means a different split in each basis: index 4 is 0.5 in basis 0 and 120 in
    // basis 1. Indexes 14 and -1 lie outside the list and answer -1. Index 13 is within range but
    // also answers -1 in basis 1, so that result alone does not prove a bad index.
    for (const Split& s : {Split{0, 4, 0.5}, Split{1, 4, 120}, Split{1, 13, -1}, Split{0, 14, -1}, Split{0, -1, -1}})
        EXPECT_EQ(prefs.chartSplitValueForBasis(s.basis, s.index), s.value) << s.basis << "/" << s.index;
    // The highest index of the 14 possible split values, counted from 0.
    EXPECT_EQ(prefs.maximumBarSplitIndex(), 13);

    // A base object whose subclass left the distribution list empty answers the primary list.
    struct OnlyPrimary : KesaDocumentBaseChartPreferences {
        OnlyPrimary() { m_primaryChartTypes = {chartType(KLSpeedChartType, "CT:Speed")}; }
    } base;
    // Only the primary list was filled, with one entry, so a size of 1 here can come only from the
    // fallback.
    EXPECT_EQ(base.distributionChartTypes().size(), 1u);

    const QByteArray bytes = readFixture("settings/chart-preferences.archive");
    // Older entries get their subdivision on reading: hidden sections become none, and an entry
    // without a subdivision gets sections.
    EXPECT_EQ(fixtureObject<KesaDocumentChartPreferences>(bytes, "KesaDocumentChartPreferences", "sectionsHidden")
                  ->subdivision(),
              KesaChartSubdivisionNone);
    EXPECT_EQ(fixtureObject<KesaDocumentChartPreferences>(bytes, "KesaDocumentChartPreferences", "noSubdivision")
                  ->subdivision(),
              KesaChartSubdivisionSections);
    auto basis = fixtureObject<KesaDocumentChartPreferences>(bytes, "KesaDocumentChartPreferences", "onlyChartBasis");
    // A missing grid line flag reads as false, although a new object starts with true, as the
    // round trip further down shows.
    EXPECT_FALSE(basis->showGridLines());
    EXPECT_EQ(basis->chartBasis(), KesaChartBasisTime);
    // The chart type and split lists are complete after reading even this small entry, so reading
    // must fill them just as construction does.
    EXPECT_EQ(basis->primaryChartTypes().size(), 21u);
    EXPECT_EQ(basis->possibleSplitValues().size(), 14u);

    auto fresh = std::make_shared<KesaDocumentChartPreferences>();
    fresh->setSubdivision(KesaChartSubdivisionSegments);
    auto back = roundTrip(fresh, "KesaDocumentChartPreferences");
    EXPECT_TRUE(back->showGridLines());
    EXPECT_EQ(back->subdivision(), KesaChartSubdivisionSegments);
}

// Every stored form read and written again, new objects and ones with every value changed: the
// bytes are the ones the hand-written archiving produced.
TEST_F(ChartSettings, ArchivesStayByteIdentical)
{
    auto changedPreferences = std::make_shared<KesaDocumentChartPreferences>();
    changedPreferences->setShowGridLines(false);
    changedPreferences->setSelectionMetricsHidden(true);
    changedPreferences->setSubdivision(KesaChartSubdivisionNone);
    changedPreferences->setChartBasis(1);
    // Writes the stored entries and the two named objects and compares the result with the golden
    // archive. Renaming a key, changing a number's type or encoding in another order is enough to
    // fail here.
    expectArchivesAsGolden<KesaDocumentChartPreferences>(
        "settings/chart-preferences.archive", "KesaDocumentChartPreferences",
        {{QStringLiteral("new"), std::make_shared<KesaDocumentChartPreferences>()},
         {QStringLiteral("changed"), changedPreferences}},
        "settings/chart-preferences.golden.archive");

    auto changedItem = Item::itemWithChartType(KLPowerChartType, KesaChartItemKindDistribution,
                                               KesaChartValueTypeMaximum, KesaChartDisplayTypeDot, 0.5);
    changedItem->setDistributionBasis(1);
    changedItem->setLegendKind(1);
    // 7 differs from the 3 of a new item, so the bytes show that the item's own index was written.
    changedItem->setBarSplitIndex(7);
    changedItem->setZones(false);
    changedItem->setShowAverage(true);
    changedItem->setSyncWithSelection(false);
    changedItem->setGroupByActivityType(true);
    changedItem->setStackedGroups(true);
    changedItem->setShowInactiveLengths(false);
    changedItem->setShowAnnotations(true);
    changedItem->setMinYAxisValue(-12.5);
    changedItem->setMaxYAxisValue(400.0);
    changedItem->setForecastDays(21);
    auto negativeForecast = Item::itemWithChartType(KLLTSChartType, KesaChartItemKindPlain, KesaChartValueTypeTotal,
                                                    KesaChartDisplayTypeLine);
    // A negative count checks that the sign is kept in the stored integer.
    negativeForecast->setForecastDays(-3);
    // A bound of 0.0 counts as set and must be told apart from the minimum, which stays empty on
    // this item.
    negativeForecast->setMaxYAxisValue(0.0);
    // The archive holds whole configurations beside single items, so the entries that can be read
    // as items are named in the last argument.
    expectArchivesAsGolden<Item>("settings/chart-configuration.archive", "KesaDocumentChartConfigurationItem",
                                 {{QStringLiteral("new"), std::make_shared<Item>()},
                                  {QStringLiteral("changed"), changedItem},
                                  {QStringLiteral("negativeForecast"), negativeForecast}},
                                 "settings/chart-configuration-items.golden.archive",
                                 {"onlyChartType", "zoneDistributionNo", "zoneDistributionYes"});
}
