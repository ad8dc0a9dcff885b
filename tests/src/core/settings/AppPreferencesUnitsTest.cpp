/*
 * Checks how the single number of unit options serves as separate flags, unit names and change
 * notices. A flag setter changes one bit of the number, and the names are worked out from the
 * result, so a change must be announced under the flag, the number and the dependent names. A
 * recording observer shows which keys are announced and which stay silent. The last test goes
 * through the shared settings, whose number the units functions read as the choice in force.
 */
#include "src/core/settings/AppPreferences.h"

#include "platform/foundation/files/UserDefaults.h"
#include "src/core/units/Units.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct ChangeCounter : platform::KeyValueObserver {
    QStringList keys;
    void observeValueForKeyPath(const QString& keyPath, platform::Object*, const platform::ValueDictionary&,
                                const void*) override
    {
        keys.append(keyPath);
    }
};

} // namespace

TEST(AppPreferencesUnits, FlagsNamesAndTheirNotices)
{
    platform::UserDefaults defaults(testsupport::temporaryFolder() + QStringLiteral("/units.json"));
    AppPreferences prefs(defaults);
    prefs.setUnitOptions(kUnitOptionsAllMetric);
    EXPECT_TRUE(prefs.metricUnitsForDistance());
    EXPECT_FALSE(prefs.dhmsUnitsForTimeIntervals());
    EXPECT_EQ(prefs.timeIntervalUnitName(), QStringLiteral("h:m:s"));
    // An empty mask counts as included, whatever options are set.
    EXPECT_TRUE(prefs.isIncludedUnitFlag(0));

    ChangeCounter counter;
    for (const char* key : {"unitOptions", "metricUnitsForDistance", "distanceUnitName", "weightUnitName",
                            "nauticalDistanceUnitName", "nauticalSpeedUnitName"}) {
        prefs.addObserver(&counter, QString::fromLatin1(key));
    }
    // Clears bit 2, so 1982 becomes 1980. The weight name is announced although its own bit 32
    // stays set, because the unit names follow the number as a whole. The nautical names do not
    // depend on it and must stay silent.
    prefs.setMetricUnitsForDistance(false);
    EXPECT_EQ(prefs.unitOptions(), 1980);
    EXPECT_EQ(prefs.distanceUnitName(), QStringLiteral("mi"));
    EXPECT_TRUE(counter.keys.contains(QStringLiteral("unitOptions")));
    EXPECT_TRUE(counter.keys.contains(QStringLiteral("metricUnitsForDistance")));
    EXPECT_TRUE(counter.keys.contains(QStringLiteral("distanceUnitName")));
    EXPECT_TRUE(counter.keys.contains(QStringLiteral("weightUnitName")));
    EXPECT_FALSE(counter.keys.contains(QStringLiteral("nauticalDistanceUnitName")));
    EXPECT_FALSE(counter.keys.contains(QStringLiteral("nauticalSpeedUnitName")));

    // The same choice again changes nothing and tells nobody.
    counter.keys.clear();
    prefs.setMetricUnitsForDistance(false);
    EXPECT_EQ(prefs.unitOptions(), 1980);
    EXPECT_TRUE(counter.keys.isEmpty());

    // Every flag toggles its own bit, through key-value access as well.
    struct Flag {
        const char* key;
        int64_t bit;
    };
    const Flag flags[] = {{"metricUnitsForDistance", 2},     {"metricUnitsForSpeed", 4},
                          {"metricUnitsForElevation", 8},    {"metricUnitsForTemperature", 16},
                          {"metricUnitsForWeight", 32},      {"dhmsUnitsForTimeIntervals", 64},
                          {"metricUnitsForBodySize", 128},   {"metricUnitsForSwimDistance", 256},
                          {"metricUnitsForCholesterol", 512}, {"metricUnitsForBloodSugar", 1024}};
    for (const Flag& f : flags) {
        // Starting from 0 makes the comparison exact: a setter that touched a neighbouring bit
        // would give a sum and not the single bit, such as 4 for speed.
        prefs.setUnitOptions(0);
        prefs.setValueForKey(platform::Value(true), QString::fromLatin1(f.key));
        EXPECT_EQ(prefs.unitOptions(), f.bit) << f.key;
        EXPECT_EQ(prefs.valueForKey(QString::fromLatin1(f.key)), platform::Value(true)) << f.key;
    }
    prefs.setUnitOptions(0);
    EXPECT_EQ(prefs.valueForKey(QStringLiteral("temperatureUnitName")), platform::Value("°F"));
    EXPECT_EQ(prefs.nauticalSpeedUnitName(), QStringLiteral("kn"));
    // The counter is declared after the settings and so destroyed before them; it has to be
    // unregistered while it still exists.
    prefs.removeObserver(&counter);
}

// The shared settings install themselves as the source of the unit choices in force.
TEST(AppPreferencesUnits, SharedSettingsAreTheCurrentUnitChoices)
{
    AppPreferences& prefs = AppPreferences::sharedPreferences();
    // The shared object outlives this test, so its options are remembered and put back at the end.
    const int64_t before = prefs.unitOptions();
    prefs.setUnitOptions(0);
    EXPECT_EQ(units::currentUnitOptions(), 0);
    EXPECT_EQ(units::unitName(UnitName::Weight, units::currentUnitOptions()), QStringLiteral("lbs"));
    prefs.setUnitOptions(kUnitOptionsAllMetric);
    EXPECT_EQ(units::currentUnitOptions(), kUnitOptionsAllMetric);
    EXPECT_EQ(units::unitName(UnitName::Weight, units::currentUnitOptions()), QStringLiteral("kg"));
    prefs.setUnitOptions(before);
}
