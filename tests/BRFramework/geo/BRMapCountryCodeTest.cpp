/*
 * Pins down the shared country table and its lookup index: the table's size and order, the codes
 * that lead to a record, how absent fields stay absent, and where display names come from. The
 * table is static data handed out by reference, while two tests build a made-up XX record so that
 * they can choose its fields freely.
 */
#include "BRFramework/geo/BRMapCountryIndex.h"

#include <gtest/gtest.h>

namespace {

TEST(BRMapCountryCode, TableHoldsTheAssignedCodesKosovoAndTheLegacyAntilles)
{
    const auto& codes = BRMapCountryIndex::countryCodes();
    ASSERT_EQ(codes.size(), 251u);
    // Equal addresses mean that both calls hand out one table, not a fresh copy per call.
    EXPECT_EQ(&codes, &BRMapCountryIndex::countryCodes());
    EXPECT_EQ(codes.front()->ISOCode(), "AD");

    // Position counts here, not just presence: SS directly follows SD, and XK sits between KR and
    // KW, so the table is not in strict code order.
    QStringList order;
    for (const auto& code : codes) order.append(code->ISOCode());
    EXPECT_EQ(order.indexOf("SS"), order.indexOf("SD") + 1);
    EXPECT_EQ(order.indexOf("XK"), order.indexOf("KR") + 1);
    EXPECT_EQ(order.indexOf("KW"), order.indexOf("XK") + 1);
    EXPECT_EQ(order.indexOf("CS"), -1);

    const auto& antilles = codes.back();
    EXPECT_EQ(antilles->ISOCode(), "AN");
    EXPECT_EQ(antilles->geonameId(), INT64_MAX);
    EXPECT_EQ(antilles->neighbors(), QStringList{"GP"});
    EXPECT_EQ(antilles->currencyCode(), "ANG");

    const auto& index = BRMapCountryIndex::countryISOIndex();
    // 502 is 2 × 251: a record is reachable by its two-letter and its three-letter code, and both
    // keys lead to the same object.
    EXPECT_EQ(index.size(), 502);
    EXPECT_EQ(index.value("DE"), index.value("DEU"));
    EXPECT_EQ(index.value("AN"), index.value("ANT"));
    const auto germany = index.value("DE");
    EXPECT_EQ(germany->name(), "Germany");
    EXPECT_EQ(germany->geonameId(), 2921044);
    EXPECT_EQ(germany->neighbors()->size(), 9);
    EXPECT_EQ(index.value("BY")->currencyCode(), "BYR");

    // Antarctica's continent code "AN" is not the legacy country AN.
    const auto antarctica = index.value("AQ");
    EXPECT_EQ(antarctica->continent(), "AN");
    EXPECT_FALSE(antarctica->currencyCode());
    EXPECT_FALSE(antarctica->languages());
    EXPECT_FALSE(antarctica->neighbors());
}

TEST(BRMapCountryCode, SplittingConstructorKeepsAbsentListsAbsent)
{
    const auto record = BRMapCountryCode::countryWithISOCode("XX", "XXX", "Test", "EU", std::nullopt,
                                                             QString("de-CH,fr"), 1, std::nullopt);
    EXPECT_EQ(record->languages(), (QStringList{"de-CH", "fr"}));
    EXPECT_FALSE(record->neighbors());
    EXPECT_FALSE(record->currencyCode());
}

TEST(BRMapCountryCode, DisplayNamesComeFromTheCountriesTable)
{
    const auto& index = BRMapCountryIndex::countryISOIndex();
    EXPECT_EQ(index.value("ALA")->localizedName(), QString::fromUtf8("Åland Islands"));
    EXPECT_EQ(index.value("DE")->localizedName(), "Germany");

    // Without an entry the English name is shown and nothing is cached.
    const auto record = BRMapCountryCode::countryWithISOCode("XX", "XXX", "Testland", "EU", {}, {}, 1, {});
    EXPECT_EQ(record->localizedName(), "Testland");
    record->setLocalizedName("Cached");
    EXPECT_EQ(record->localizedName(), "Cached");

    const auto sorted = BRMapCountryIndex::countryCodesSortedByLocalizedName();
    ASSERT_EQ(sorted.size(), 251u);
    // The unsorted table starts with AD, so AF in front shows that the sort goes by name and not
    // by code.
    EXPECT_EQ(sorted.front()->ISOCode(), "AF");
}

} // namespace
