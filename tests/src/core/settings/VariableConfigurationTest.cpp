/*
 * Covers the store that files chart, zone and track settings under a key: an activity type, a
 * category, or the empty key for the default. Lookup goes from the type to the category to the
 * default and reports which of them matched. The tests build stores in memory, switch an activity
 * between these scopes while recording the posted notifications, and check that copies and
 * archives are independent of their source. The default item is present from the start and cannot
 * be removed.
 */
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"

#include "platform/foundation/dispatch/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

// Records the switch notifications of one store, by short name.
class SwitchRecorder {
public:
    // Only notifications sent by this store are recorded. The observers capture this, so the
    // recorder must stay at its address for as long as it is registered.
    explicit SwitchRecorder(const KesaDocumentVariableConfiguration* store)
    {
        auto& center = platform::NotificationCenter::defaultCenter();
        const std::pair<QString, const char*> names[] = {
            {kKesaDocumentVariableConfigurationWillSwitchConfigurationNotificationName, "will"},
            {kKesaDocumentVariableConfigurationDidSwitchConfigurationNotificationName, "did"},
            {kKesaDocumentVariableConfigurationDidApplyChangesWithSideEffectsNotificationName, "side"}};
        // The short name is captured through an initializer because C++17 does not let a lambda
        // capture a structured binding directly.
        for (const auto& [name, shortName] : names)
            m_tokens.push_back(center.addObserver(name, store, [this, shortName = shortName](const platform::Notification&) {
                posted.push_back(shortName);
            }));
    }
    ~SwitchRecorder()
    {
        // Without this, a later notification from the store would call a lambda that writes to the
        // destroyed posted list.
        for (auto token : m_tokens) platform::NotificationCenter::defaultCenter().removeObserver(token);
    }
    std::vector<std::string> posted;

private:
    std::vector<platform::NotificationCenter::Token> m_tokens;
};

using Kind = KesaVariableConfigurationKind;
// The first field is the activity type, the second its category.
const KesaVariableConfigurationActivity kRun{"Running", "Foot"};

TEST(VariableConfiguration, NewStoreAndLookUp)
{
    auto store = std::make_shared<KesaDocumentVariableConfiguration>();
    ASSERT_EQ(store->numberOfConfigurationItems(), 1);
    const auto def = store->defaultConfiguration();
    ASSERT_TRUE(def && def->chartConfiguration() && def->zonesConfiguration() && def->trackConfiguration());
    EXPECT_EQ(def->zonesConfiguration()->zones().size(), 7u);
    EXPECT_EQ(def->key(), QString(""));
    EXPECT_EQ(store->activeConfiguration(), def);

    Kind kind;
    // The cast names the overload for Activity, as the function also accepts pointers to
    // KesaVariableConfigurationActivity. No activity at all leads to the default.
    EXPECT_EQ(store->configurationForActivity(static_cast<const Activity*>(nullptr), &kind), def);
    EXPECT_EQ(kind, KesaVariableConfigurationKindDefault);
    const auto category = store->makeConfigurationForKey("Foot", def);
    const auto type = store->makeConfigurationForKey("Running", def);
    // A taken key gives null and leaves the filed item alone: the next lookup still finds the
    // first "Running" item.
    EXPECT_FALSE(store->makeConfigurationForKey("Running", def)); // key taken
    EXPECT_EQ(store->configurationForActivity(&kRun, &kind), type);
    EXPECT_EQ(kind, KesaVariableConfigurationKindActivityType);
    // No item is filed under "Walking", so the lookup falls back to the category "Foot".
    const KesaVariableConfigurationActivity walk{"Walking", "Foot"};
    EXPECT_EQ(store->configurationForActivity(&walk, &kind), category);
    EXPECT_EQ(kind, KesaVariableConfigurationKindCategory);
    // The default is itself filed under the empty key, yet an empty type must be reported as the
    // default kind, not as a match by type.
    const KesaVariableConfigurationActivity untyped{"", ""};
    EXPECT_EQ(store->configurationForActivity(&untyped, &kind), def);
    EXPECT_EQ(kind, KesaVariableConfigurationKindDefault);

    // The copy is independent of the default it was made from.
    EXPECT_NE(type->chartConfiguration(), def->chartConfiguration());
    EXPECT_NE(type->zonesConfiguration(), def->zonesConfiguration());
    EXPECT_NE(type->zonesConfiguration()->zonesForChartType(KLHeartRateChartType),
              def->zonesConfiguration()->zonesForChartType(KLHeartRateChartType));
    EXPECT_EQ(type->key(), QString("Running"));

    // Removing the empty key has no effect, so there is always a default to fall back on.
    store->removeConfigurationForKey("");
    EXPECT_EQ(store->defaultConfiguration(), def);
    store->setActiveConfigurationKey("Foot");
    EXPECT_EQ(store->activeConfiguration(), category);
    // Removing the active item makes the default active again, so the active key never points to a
    // missing item.
    store->removeConfigurationForKey("Foot");
    EXPECT_EQ(store->activeConfiguration(), def);
}

TEST(VariableConfiguration, ScopeSwitchesPostInOrder)
{
    struct Case {
        const char* name;
        std::vector<const char*> setup; // keys filed before the switch (besides the default)
        KesaVariableConfigurationActivity activity;
        Kind requested;
        std::vector<std::string> posted;
        std::vector<QString> keysAfter;
        Kind kindAfter;
    };
    // In the case names 0 stands for the default, 1 for the category and 2 for the activity type.
    // "will" and "did" frame every real switch, and "side" follows only when a filed item is given
    // up, as in 2 to 0. Copying the default or moving an item to a free key gives nothing up and
    // posts no "side". Without a category there is no key to file under, so nothing changes and
    // nothing is posted.
    const Case cases[] = {
        {"0 to 2 copies the default", {}, kRun, KesaVariableConfigurationKindActivityType, {"will", "did"},
         {"", "Running"}, KesaVariableConfigurationKindActivityType},
        {"0 to 1 copies to the category", {}, kRun, KesaVariableConfigurationKindCategory, {"will", "did"},
         {"", "Foot"}, KesaVariableConfigurationKindCategory},
        {"0 to 1 without category", {}, {"Running", ""}, KesaVariableConfigurationKindCategory, {}, {""},
         KesaVariableConfigurationKindDefault},
        {"1 to 0 removes the category", {"Foot"}, kRun, KesaVariableConfigurationKindDefault,
         {"will", "did", "side"}, {""}, KesaVariableConfigurationKindDefault},
        {"2 to 1 moves to a free category", {"Running"}, kRun, KesaVariableConfigurationKindCategory,
         {"will", "did"}, {"", "Foot"}, KesaVariableConfigurationKindCategory},
        {"2 to 1 onto a used category", {"Running", "Foot"}, kRun, KesaVariableConfigurationKindCategory,
         {"will", "did", "side"}, {"", "Foot"}, KesaVariableConfigurationKindCategory},
        {"2 to 0 removes the type", {"Running"}, kRun, KesaVariableConfigurationKindDefault,
         {"will", "did", "side"}, {""}, KesaVariableConfigurationKindDefault},
        {"same kind", {"Running"}, kRun, KesaVariableConfigurationKindActivityType, {}, {"", "Running"},
         KesaVariableConfigurationKindActivityType},
    };
    for (const Case& c : cases) {
        auto store = std::make_shared<KesaDocumentVariableConfiguration>();
        for (const char* key : c.setup) store->makeConfigurationForKey(key, store->defaultConfiguration());
        // Fetched before the switch, because a move leaves nothing under "Running" to compare with
        // afterwards.
        const auto typeItem = store->configurationWithKey("Running");
        // Created after the setup items are filed, so that only the switch itself can be recorded.
        SwitchRecorder recorder(store.get());
        const auto result = store->makeConfigurationForActivity(&c.activity, c.requested);
        EXPECT_EQ(recorder.posted, c.posted) << c.name;
        // The comparison includes the order of the keys, with the default's empty key first.
        EXPECT_EQ(store->store().keys(), QList<QString>(c.keysAfter.begin(), c.keysAfter.end())) << c.name;
        Kind kind;
        // The returned item must be the one a fresh lookup finds, also when the request could not
        // be met.
        EXPECT_EQ(result, store->configurationForActivity(&c.activity, &kind)) << c.name;
        EXPECT_EQ(kind, c.kindAfter) << c.name;
        if (QString(c.name) == "2 to 1 moves to a free category") {
            // A move keeps the object and changes its key, so changes made to the type's settings
            // carry over to the category.
            EXPECT_EQ(result, typeItem);
            EXPECT_EQ(result->key(), QString("Foot"));
        }
    }
}

TEST(VariableConfiguration, ArchiveRoundTripAndIndependentCopy)
{
    auto store = std::make_shared<KesaDocumentVariableConfiguration>();
    auto item = store->makeConfigurationForKey("Cycling", store->defaultConfiguration());
    // Each part of the item gets a value that differs from the default, so a part lost in the
    // archive shows up below.
    item->setCustomConfiguration(platform::Value(platform::ValueDictionary{{"interval", 1}}));
    item->chartConfiguration()->layoutIndex().insert("speed", platform::Value(platform::ValueDictionary{{"h", 3}}));
    item->zonesConfiguration()->zonesForChartType(KLHeartRateChartType)->items().front()->setMaxValue(0.42);
    // Renaming changes only the displayed name. The item stays filed under "Cycling", which is the
    // key used from here on.
    store->renameConfigurationWithKey("Cycling", "Bike");
    store->setActiveConfigurationKey("Cycling");

    const auto copy = KesaDocumentVariableConfiguration::decodeFromArchive(store->encodeInArchive());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->store().keys(), store->store().keys());
    EXPECT_EQ(copy->nameOfConfigurationWithKey("Cycling"), QString("Bike"));
    EXPECT_TRUE(copy->isConfigurationNameInUse("Bike"));
    EXPECT_EQ(copy->activeConfigurationKey(), QString("Cycling"));
    const auto back = copy->configurationWithKey("Cycling");
    EXPECT_EQ(back->customConfiguration(), item->customConfiguration());
    EXPECT_EQ(back->chartConfiguration()->items().size(), item->chartConfiguration()->items().size());
    EXPECT_EQ(back->chartConfiguration()->layoutIndex(), item->chartConfiguration()->layoutIndex());
    // The zone sets come back typed, with their bounds.
    ASSERT_TRUE(back->zonesConfiguration());
    EXPECT_EQ(back->zonesConfiguration()->zones().size(), 7u);
    // Exact equality is intended: the bound has to survive archiving without rounding.
    EXPECT_EQ(back->zonesConfiguration()->zonesForChartType(KLHeartRateChartType)->items().front()->maxValue(), 0.42);
    EXPECT_NE(back, item);
    // The store holds two items, the default and "Cycling", but the info lists just one.
    EXPECT_EQ(copy->configurationInfo().size(), 1u);

    // The layout reset spares a protected item.
    back->setDontResetLayoutIndex(true);
    copy->defaultConfiguration()->chartConfiguration()->layoutIndex().insert("x", 1);
    copy->resetAllChartLayoutIndexes();
    EXPECT_TRUE(copy->defaultConfiguration()->chartConfiguration()->layoutIndex().isEmpty());
    EXPECT_FALSE(back->chartConfiguration()->layoutIndex().isEmpty());
}

TEST(VariableConfiguration, ActiveConfigurationIsAnnouncedWithItsKey)
{
    auto store = std::make_shared<KesaDocumentVariableConfiguration>();
    // Filed before the observer is added, so only the change of the active key can reach it.
    store->makeConfigurationForKey("Log", store->defaultConfiguration());
    std::vector<QString> seen;
    auto handle = store->addObserver(
        [&](const QString& key, platform::Object*, const platform::ValueDictionary&, const void*) { seen.push_back(key); },
        "activeConfiguration");
    store->setActiveConfigurationKey("Log");
    // The key is what gets set, but observers of the configuration itself must hear of it, and
    // exactly once.
    EXPECT_EQ(seen, std::vector<QString>{"activeConfiguration"});
    store->removeObserver(handle.get());
}

} // namespace
