#include "src/core/settings/KesaDocumentZonesCounter.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/settings/KesaDocumentZones.h"

#include "support/GoldenArchive.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(KesaDocumentZonesCounter, KeysForBothSidesOfAZone)
{
    struct Case {
        int64_t zoneIndex;
        bool negative;
        int64_t key;
    };
    const Case cases[] = {{0, false, 0}, {2, false, 2}, {2, true, 1002}, {0, true, 1000}, {53011, false, 53011}};
    for (const auto& c : cases) EXPECT_EQ(KesaDocumentZonesCounter::keyForZoneIndex(c.zoneIndex, c.negative), c.key);

    // Zone 2 of mirrored zones: 30 s below zero, 40 s above.
    KesaDocumentZonesCounter counter(KesaChartBasisTime, KLGradientChartType);
    counter.addUnits(30, 2, true);
    counter.addUnits(40, 2, false);
    ASSERT_EQ(counter.counters().size(), 2u);
    EXPECT_EQ(counter.counters().at(1002)->units(), 30);
    EXPECT_TRUE(counter.counters().at(1002)->negative());
    EXPECT_EQ(counter.counters().at(2)->units(), 40);
    EXPECT_FALSE(counter.counters().at(2)->negative());
    EXPECT_EQ(counter.unitsInZoneWithIndex(2, true), 30);
    EXPECT_EQ(counter.sumOfUnits(), 70);
    EXPECT_EQ(counter.counterForZoneIndex(3, false, false), nullptr);
    EXPECT_TRUE(std::isnan(counter.unitsInZoneWithIndex(3, false)));

    // Merging keeps the sides apart and copies what is missing.
    KesaDocumentZonesCounter other(KesaChartBasisTime, KLGradientChartType);
    other.addUnits(5, 2, true);
    other.addUnits(7, 4, false);
    const auto merged = counter.copy();
    merged->addCountersFrom(other);
    EXPECT_EQ(merged->unitsInZoneWithIndex(2, true), 35);
    EXPECT_EQ(merged->unitsInZoneWithIndex(2, false), 40);
    EXPECT_EQ(merged->unitsInZoneWithIndex(4, false), 7);
    EXPECT_EQ(counter.unitsInZoneWithIndex(2, true), 30); // the copy is deep
    EXPECT_NE(merged->counters().at(4), other.counters().at(4));
}

TEST(KesaDocumentZonesCounter, NaNRules)
{
    // A reset counter holds NaN, is left out of the sum, and takes the next amount as it is.
    auto zone = KesaDocumentZoneCounter::initWithZoneIndex(1);
    EXPECT_EQ(zone->units(), 0);
    zone->reset();
    EXPECT_TRUE(std::isnan(zone->units()));
    zone->addUnits(12);
    EXPECT_EQ(zone->units(), 12);

    KesaDocumentZonesCounter counter(KesaChartBasisDistance, KLSpeedChartType);
    counter.addUnits(10, 1, false);
    counter.counterForZoneIndex(3, false, true)->reset();
    EXPECT_EQ(counter.sumOfUnits(), 10);
    counter.reset();
    EXPECT_TRUE(counter.isEmpty());

    // A value that is no number falls in no zone (the index search alone answers the top zone).
    KesaDocumentZones zones(KLHeartRateChartType);
    KesaDocumentZones::Zones items;
    for (double bound : {120.0, 140.0, 160.0})
        items.push_back(std::make_shared<KesaDocumentZone>(QStringLiteral("Z"), bound, platform::Color()));
    zones.setItems(items);
    EXPECT_EQ(zones.zoneOfValue(std::nan("")), nullptr);
    EXPECT_EQ(zones.zoneOfValue(130)->maxValue(), 140);
}

TEST(KesaDocumentZonesCounter, ArchivesWithNumberKeys)
{
    auto counter = KesaDocumentZonesCounter::initWithBasis(KesaChartBasisTime, KLGradientChartType);
    counter->addUnits(30, 2, true);
    counter->addUnits(40.5, 2, false);
    platform::KeyedArchiver archiver;
    archiver.encodeObject(platform::Value(counter), "root");
    const QByteArray bytes = archiver.encodedData();

    platform::KeyedUnarchiver unarchiver(bytes);
    const auto read = unarchiver.decodeObjectOfClass<KesaDocumentZonesCounter>("KesaDocumentZonesCounter", "root");
    ASSERT_TRUE(read) << unarchiver.error().description().toStdString();
    EXPECT_EQ(read->chartBasis(), KesaChartBasisTime);
    EXPECT_EQ(read->chartType(), KLGradientChartType);
    ASSERT_EQ(read->counters().size(), 2u);
    EXPECT_EQ(read->counters().at(1002)->units(), 30);
    EXPECT_TRUE(read->counters().at(1002)->negative());
    EXPECT_EQ(read->counters().at(2)->units(), 40.5);
    read->addUnits(1, 2, false); // the read set takes more
    EXPECT_EQ(read->unitsInZoneWithIndex(2, false), 41.5);

    // The stored dictionary is keyed by numbers.
    const QByteArray numberKey = QByteArrayLiteral("\x10\x02"); // bplist int 2 (one byte)
    EXPECT_FALSE(bytes.contains("1002"));
    EXPECT_TRUE(bytes.contains(numberKey));
    EXPECT_TRUE(bytes.contains("NSMutableDictionary"));
}

// Counters with both sides, a reset (NaN) counter and gear keys, written and read again: the bytes
// are the ones the hand-written archiving produced.
TEST(KesaDocumentZonesCounter, ArchivesStayByteIdentical)
{
    auto zones = KesaDocumentZonesCounter::initWithBasis(KesaChartBasisTime, KLGradientChartType);
    zones->addUnits(30, 2, true);
    zones->addUnits(40.5, 2, false);
    zones->counterForZoneIndex(7, false, true)->reset();
    auto gears = KesaDocumentZonesCounter::initWithBasis(KesaChartBasisDistance, KLGearsChartType);
    gears->addUnits(1200, 53011, false);
    gears->addUnits(800, 39025, false);
    auto single = KesaDocumentZoneCounter::initWithZoneIndex(4, true);
    single->addUnits(12.25);
    const std::vector<std::pair<QString, platform::ObjectPtr>> objects{
        {QStringLiteral("zones"), zones},
        {QStringLiteral("gears"), gears},
        {QStringLiteral("empty"), std::make_shared<KesaDocumentZonesCounter>()},
        {QStringLiteral("counter"), single},
        {QStringLiteral("newCounter"), std::make_shared<KesaDocumentZoneCounter>()}};
    testsupport::expectArchivesAsGolden<platform::Object>(nullptr, "", objects,
                                                          "settings/zones-counters.golden.archive");

    // Sets and single counters side by side: any archived class.
    testsupport::expectGoldenReadsBackUnchanged("settings/zones-counters.golden.archive", "NSObject");
}
