/*
 * Checks how localized names are composed and ordered, and that the small descriptor objects give
 * back the fields they were made with. The prefix test computes its expectations with
 * platform::localized, the call the names are measured against, so it holds for whatever text the
 * table returns. The ordering test passes finished texts instead and needs no table. Each test
 * builds its own objects.
 */
#include "src/core/settings/KesaEnumDescriptionMapping.h"
#include "src/core/settings/KesaPrefsChartValueType.h"
#include "src/core/settings/KesaPrefsPrimaryChartType.h"
#include "src/core/settings/LocalizedNameMap.h"

#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Value.h"

#include <gtest/gtest.h>

TEST(LocalizedNameMap, PrefixedRecords)
{
    // With a null prefix the sort key is the localized text itself.
    const auto plain = LocalizedNameMap::localizedNameMapWithPrefix(QString(), "rain");
    EXPECT_EQ(plain->name(), "rain");
    EXPECT_EQ(plain->primarySortKey(), plain->localizedName());
    EXPECT_EQ(plain->localizedName(), platform::localized("rain"));

    // The prefix brings its own trailing space, so "light " and "rain" join to "light rain", which
    // is looked up as one phrase. The sort key is the localized "rain" alone, which lets variants
    // sort beside their base.
    const auto light = LocalizedNameMap::localizedNameMapWithPrefix("light ", "rain");
    EXPECT_EQ(light->name(), "light rain");
    EXPECT_EQ(light->localizedName(), platform::localized("light rain"));
    EXPECT_EQ(light->primarySortKey(), platform::localized("rain"));
    EXPECT_EQ(light->description(), light->localizedName());
    EXPECT_EQ(light->tag(), 0);
}

TEST(LocalizedNameMap, Orderings)
{
    using M = LocalizedNameMap;
    // All three rain entries share the key "Rain". By text alone "Heavy rain" would come before
    // "Rain", so the first two cases below hold only if the entry whose text equals the key goes
    // first.
    const auto base = M::localizedNameMapWithNameAndSortKey("rain", "Rain", "Rain");
    const auto heavy = M::localizedNameMapWithNameAndSortKey("heavy rain", "Heavy rain", "Rain");
    const auto light = M::localizedNameMapWithNameAndSortKey("light rain", "Light rain", "Rain");
    const auto fog = M::localizedNameMapWithNameAndSortKey("fog", "Fog", "Fog");
    const auto clear = M::localizedNameMapWithName("clear", "Clear");
    const auto snow = M::localizedNameMapWithName("snow", "snow"); // lower case: collation, not code points

    struct Case {
        LocalizedNameMapPtr a, b;
        int expected;
    } cases[] = {
        {base, heavy, -1}, {heavy, base, 1},  // the base before its variants
        {heavy, light, -1},                   // variants by their texts
        {fog, base, -1},                      // different keys decide
        {clear, fog, -1}, {fog, clear, 1},    // one key against a plain text
        {base, snow, -1}, {clear, clear, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->compareLocalizedName(*c.b), c.expected) << c.a->name().toStdString() << " vs "
                                                               << c.b->name().toStdString();
    }

    // The category outranks the text: "A" before "B" gives -1 although "Zulu" follows "Alpha".
    // Once both are in "A" the texts decide and the result turns to 1.
    const auto a = M::localizedNameMapWithName("x", "Zulu", QString(), "A");
    const auto b = M::localizedNameMapWithName("y", "Alpha", QString(), "B");
    EXPECT_EQ(a->compareCategoryAndLocalizedName(*b), -1);
    b->setCategory("A");
    EXPECT_EQ(a->compareCategoryAndLocalizedName(*b), 1);
    EXPECT_EQ(a->valueForKey("description"), platform::Value("Zulu"));
}

TEST(SettingValueDescriptors, FieldsAndNames)
{
    // Without a third argument the verbose name is null, not a copy of the short one.
    const auto duration = KesaPrefsPrimaryChartType::kesaPrefsPrimaryChartTypeWithType(KLDurationChartType, "Duration");
    EXPECT_FALSE(duration->supportsChartValueTypes());
    EXPECT_TRUE(duration->verboseName().isNull());
    const auto speed =
        KesaPrefsPrimaryChartType::kesaPrefsPrimaryChartTypeWithType(KLSpeedChartType, "Speed", "Speed over time");
    EXPECT_TRUE(speed->supportsChartValueTypes());
    EXPECT_EQ(speed->valueForKey("verboseName"), platform::Value("Speed over time"));

    const auto total = KesaPrefsChartValueType::kesaPrefsChartValueTypeWithType(KesaChartValueTypeTotal, "Total");
    EXPECT_EQ(total->type(), KesaChartValueTypeTotal);
    EXPECT_EQ(total->description(), "Total");
    const auto weekly = KesaEnumDescriptionMapping::mappingWithValue(1, "Weekly");
    EXPECT_EQ(weekly->valueForKey("value"), platform::Value(1));
    EXPECT_EQ(weekly->valueForKey("description"), platform::Value("Weekly"));
}
