/*
 * Checks zone sets: finding the zone of a value, converting heart rate bounds between units,
 * changing the number of zones, describing bounds as text, and archiving. A set keeps an ordered
 * list of zones, each with an upper bound, and a top zone index that says how many are in use;
 * zones above it stay in the list but are hidden. Lookup, colours and descriptions all depend on
 * that index. Zones point back to the set that owns them, so reading and copying have to restore
 * that link.
 */
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/graphics/ColorObject.h"
#include "src/core/units/SpeedValueTransformer.h"

#include "src/core/settings/SettingsTestSupport.h"
#include "src/core/settings/ScopedPreferredUnits.h"

#include <cmath>

using namespace settingstest;
using Zones = KesaDocumentZones;

namespace {

// An athlete log entry as the zone sets read it: two numbers by key.
class HistoryItem : public platform::Object {
public:
    // The zone code asks for heart rates by key, so this small class can take the place of a real
    // log entry.
    HistoryItem(double maximum, double resting) : m_maximum(maximum), m_resting(resting) {}
    const platform::PropertyTable& propertyTable() const override
    {
        // One table serves all instances. The getters receive the object as an argument and
        // capture nothing, so sharing the table is possible.
        static const platform::PropertyTable table =
            platform::PropertyTable()
                .computed<HistoryItem>("maximumHeartrate", [](const HistoryItem& h) { return platform::Value(h.m_maximum); })
                .computed<HistoryItem>("restingHeartrate", [](const HistoryItem& h) { return platform::Value(h.m_resting); });
        return table;
    }

private:
    double m_maximum, m_resting;
};

// Lists the upper bounds of all zones in order, including those above the top zone index that are
// not in use.
std::vector<double> bounds(const Zones& zones)
{
    std::vector<double> values;
    for (const auto& zone : zones.items()) values.push_back(zone->maxValue());
    return values;
}

class ZonesTest : public ::testing::Test {};

} // namespace

TEST_F(ZonesTest, ZoneLookup)
{
    auto heart = Zones::zonesForChartType(KLHeartRateChartType);
    struct Case {
        double value;
        int64_t index;
    };
    // An upper bound belongs to its own zone: 0.6 is still in zone 0 and 0.61 is in zone 1. NaN
    // compares false with every bound and so falls through to the top index 9; zoneOfValue answers
    // null for it instead.
    for (const Case& c : {Case{0.85, 5}, Case{0.5, 0}, Case{0.6, 0}, Case{0.61, 1}, Case{0.99, 9}, Case{NAN, 9}})
        EXPECT_EQ(heart->zoneIndexOfValue(c.value), c.index) << c.value;
    // Indexes count from 0 and the default names from 1, so index 5 is Zone 6.
    EXPECT_EQ(heart->zoneOfValue(0.85)->name(), "Zone 6");
    EXPECT_EQ(heart->zoneOfValue(0.85)->maxValue(), 0.88);

    auto gradient = Zones::zonesForChartType(KLGradientChartType);
    // Gradient zones are mirrored around zero: the lookup uses the size of the value, and -0.05
    // and 0.05 share index 2. The side has to be kept apart by the caller.
    EXPECT_EQ(gradient->zoneIndexOfValue(-0.05), 2);
    EXPECT_EQ(gradient->zoneIndexOfValue(0.05), 2);

    // Fewer zones in use: the top zone takes everything above the bound below it.
    heart->setNumberOfZones(4);
    EXPECT_EQ(heart->zoneIndexOfValue(0.99), 3);
    EXPECT_TRUE(heart->items()[3]->topZone());
    // Zones no longer in use stay in the list and are only hidden, so raising the number can bring
    // them back.
    EXPECT_FALSE(heart->items()[4]->visible());
}

TEST_F(ZonesTest, HeartRateConversions)
{
    auto zones = Zones::zonesForChartType(KLHeartRateChartType);
    std::vector<QString> posted;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The set is given as the sender, so notifications from other zone sets do not reach the list.
    auto will = center.addObserver(kKesaDocumentZonesWillChangeZonesOptionsNotificationName, zones.get(),
                                   [&](const platform::Notification& n) { posted.push_back(n.name); });
    auto did = center.addObserver(kKesaDocumentZonesDidChangeZonesOptionsNotificationName, zones.get(),
                                  [&](const platform::Notification& n) { posted.push_back(n.name); });

    const HistoryItem athlete(190, 50);
    zones->convertHeartrateZonesToOption(KesaHeartrateZonesOptionBpm, &athlete);
    // Each fraction is multiplied by the maximum of 190 and rounded: 0.6 gives 114, and 0.88 gives
    // 167.2, stored as 167. The last two bounds may be equal, because the top zone takes
    // everything above the bound below it.
    EXPECT_EQ(bounds(*zones), (std::vector<double>{114, 129, 141, 150, 160, 167, 173, 179, 184, 184}));
    EXPECT_EQ(posted, (std::vector<QString>{kKesaDocumentZonesWillChangeZonesOptionsNotificationName,
                                            kKesaDocumentZonesDidChangeZonesOptionsNotificationName}));
    EXPECT_TRUE(zones->valueIsInteger());
    // Bounds in beats are whole numbers, so neighbouring zones must differ by at least 1.
    EXPECT_EQ(zones->minimumDifference(), 1.0);

    zones->convertHeartrateZonesToOption(KesaHeartrateZonesOptionBpm, &athlete); // unchanged: nothing
    EXPECT_EQ(posted.size(), 2u);

    zones->convertHeartrateZonesToOption(KesaHeartrateZonesOptionPercentHRmax, &athlete);
    EXPECT_DOUBLE_EQ(zones->items()[0]->maxValue(), 114.0 / 190.0);
    // Converting back starts from the rounded beats. The second bound is now 129 / 190, about
    // 0.679, so a trip through beats does not bring back the exact earlier fraction.
    EXPECT_DOUBLE_EQ(zones->items()[1]->maxValue(), 129.0 / 190.0);

    zones->convertHeartrateZonesToOption(KesaHeartrateZonesOptionPercentHRres, &athlete);
    // The reserve is the maximum less the resting rate, 190 - 50 = 140. The bound of 114 beats
    // becomes 64 / 140, about 0.457.
    EXPECT_DOUBLE_EQ(zones->items()[0]->maxValue(), (114.0 - 50.0) / 140.0);
    double constant = -1;
    // Factor and constant turn a stored bound into beats: bound x 140 + 50, so 64 / 140 gives 114
    // again. The constant starts at -1 to show that the call writes it.
    EXPECT_EQ(zones->heartrateFactorWithHistoryItem(&athlete, &constant), 140.0);
    EXPECT_EQ(constant, 50.0);

    // Without usable heart rates the option's default bounds are set, whatever the bounds were.
    const HistoryItem restAboveMaximum(150, 160);
    // The cast gives both list entries the same type; a plain nullptr beside a pointer would not
    // let the compiler deduce the list.
    for (const HistoryItem* item : {static_cast<const HistoryItem*>(nullptr), &restAboveMaximum}) {
        auto fresh = Zones::zonesForChartType(KLHeartRateChartType);
        // This unusual bound must leave no trace. The first result below is the default 115, not
        // something computed from 0.1.
        fresh->setZoneValue(0.1, 0);
        fresh->convertHeartrateZonesToOption(KesaHeartrateZonesOptionBpm, item);
        EXPECT_EQ(bounds(*fresh), (std::vector<double>{115, 130, 140, 150, 160, 167, 173, 180, 185, 185}));
    }

    auto power = Zones::zonesForChartType(KLPowerChartType);
    power->convertHeartrateZonesToOption(KesaHeartrateZonesOptionBpm, &athlete);
    // Only heart rate sets convert. For other chart types the call leaves the options at 0.
    EXPECT_EQ(power->zonesOptions(), 0);
    constant = 7;
    EXPECT_EQ(power->heartrateFactorWithHistoryItem(&athlete, &constant), 0.0);
    // With no factor to give, the method answers 0 and does not write the constant, so a caller
    // must check the factor before using it.
    EXPECT_EQ(constant, 7.0);
    // The default center outlives this test and the callbacks refer to a local list, so they must
    // be removed before the test ends.
    center.removeObserver(will);
    center.removeObserver(did);
}

TEST_F(ZonesTest, NumberOfZonesRaisesBoundsWhenMoreComeIntoUse)
{
    auto power = Zones::zonesForChartType(KLPowerChartType);
    power->setNumberOfZones(1);
    // At least three zones stay in use, so a request for 1 gives 3. The top zone index is the
    // number less one.
    EXPECT_EQ(power->numberOfZones(), 3);
    EXPECT_EQ(power->topZoneIndex(), 2);

    power->setZoneValue(50, 0);
    // Makes all bounds from index 1 on equal, including those of zones not in use at this point.
    for (int i = 1; i < 10; ++i) power->setZoneValue(100, i);
    power->setNumberOfZones(6);
    EXPECT_EQ(power->topZoneIndex(), 5);
    // Going from 3 to 6 zones walks up the list and lifts each bound that is not above the one
    // before it by the minimum difference of 1. 100 at index 1 is already above 50 and stays,
    // index 2 becomes 101, and so on to 108 at index 9. The zones still hidden are raised too.
    EXPECT_EQ(bounds(*power), (std::vector<double>{50, 100, 101, 102, 103, 104, 105, 106, 107, 108}));

    power->setZoneValue(100, 2); // lowering changes no bound
    power->setNumberOfZones(4);
    EXPECT_EQ(power->topZoneIndex(), 3);
    // Still equal to its neighbour at index 1, since bounds are put in order only when the number
    // grows.
    EXPECT_EQ(power->items()[2]->maxValue(), 100.0);
    power->setNumberOfZones(25);
    // The set has ten zones, so 25 is cut to 10 and the top index is 9.
    EXPECT_EQ(power->topZoneIndex(), 9);
}

TEST_F(ZonesTest, DescriptionsOfBounds)
{
    const int64_t metric = kUnitOptionsAllMetric;
    auto gradient = Zones::zonesForChartType(KLGradientChartType);
    const QString first = gradient->valueDescriptionOfZoneAtIndex(0, 0, metric);
    // An empty text would make the comparisons below pass without showing a bound.
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(gradient->valueBoundsDescriptionOfZoneAtIndex(0, 0, metric), "0 - " + first);
    // The second argument 1 asks for the side below zero. The range is then written from its lower
    // end, so the bound comes first, with a minus sign, and 0 last.
    EXPECT_EQ(gradient->valueBoundsDescriptionOfZoneAtIndex(0, 1, metric), "-" + first + " - 0");
    // A zone in between starts at the bound of the zone below it, as zones store only their upper
    // end.
    EXPECT_EQ(gradient->valueBoundsDescriptionOfZoneAtIndex(1, 0, metric),
              first + " - " + gradient->valueDescriptionOfZoneAtIndex(1, 0, metric));

    auto heart = Zones::zonesForChartType(KLHeartRateChartType);
    EXPECT_EQ(heart->valueBoundsDescriptionOfZoneAtIndex(0, 0, metric),
              "≤ " + heart->valueDescriptionOfZoneAtIndex(0, 0, metric));
    // The top zone is open, so its text uses the bound of zone 8 below it and leaves out its own
    // stored bound.
    EXPECT_EQ(heart->valueBoundsDescriptionOfZoneAtIndex(9, 0, metric),
              "> " + heart->valueDescriptionOfZoneAtIndex(8, 0, metric));

    // Sets without a transformer print one decimal.
    auto cadence = Zones::zonesForChartType(KLCadenceChartType);
    // 87.25 is exact in binary and lies halfway between 87.2 and 87.3; the tie goes to the even
    // digit.
    EXPECT_EQ(cadence->descriptionOfValue(87.25, 0, metric), "87.2");
    EXPECT_EQ(cadence->valueUnit(), "rpm");
}

// Texts of bounds are in the units the caller passes, whatever the settings say; the nautical
// option of one call leaves the set's own transformer (that bindings use) as it was.
TEST_F(ZonesTest, DescriptionsUseTheCallersUnits)
{
    // Keeps the settings metric for the whole test, so miles can appear only because the caller
    // asked for them.
    const ScopedPreferredUnits settings(kUnitOptionsAllMetric);
    // The cast comes before the complement, which makes the mask 64 bits wide, so only the speed
    // flag is cleared.
    const int64_t imperial = kUnitOptionsAllMetric & ~int64_t(kUnitOptionMetricSpeed);
    auto speed = Zones::zonesForChartType(KLSpeedChartType); // metric bounds: 10 km/h is zone 1
    const QString mph = units::unitName(UnitName::Speed, imperial);
    const QString kmh = units::unitName(UnitName::Speed, kUnitOptionsAllMetric);
    // If both units had the same name, the checks below could not tell whose units were used.
    ASSERT_NE(mph, kmh);
    // 10 km/h is 6.21 mph, shown with one decimal. A hair space separates the number from the
    // unit.
    EXPECT_EQ(speed->valueDescriptionOfZoneAtIndex(1, 0, imperial), QStringLiteral("6.2\u200A") + mph);
    EXPECT_EQ(speed->valueDescriptionOfZoneAtIndex(1, 0, kUnitOptionsAllMetric), QStringLiteral("10.0\u200A") + kmh);
    // The range starts at the bound of zone 1, the 6.2 above. The single arg call fills both
    // places marked %1.
    EXPECT_EQ(speed->items()[2]->valueBoundsDescriptionWithOptions(0, imperial),
              QStringLiteral("6.2\u200A%1 - 9.3\u200A%1").arg(mph));
    EXPECT_EQ(speed->items()[1]->valueDescription(), QStringLiteral("10.0\u200A") + kmh); // bindings: the settings

    const QString knots = units::unitName(UnitName::NauticalSpeed, imperial);
    // Speeds are held in metres per second, hence the division by 3.6. 10 km/h is 5.4 knots, and
    // the nautical option 2 goes before the unit flags passed with it.
    EXPECT_EQ(speed->descriptionOfValue(10 / 3.6, 2, imperial), QStringLiteral("5.4\u200A") + knots);
    const auto shared = std::dynamic_pointer_cast<SpeedValueTransformer>(speed->valueTransformer());
    ASSERT_TRUE(shared);
    // Switching the shared transformer for one text would leave every binding of this set showing
    // knots afterwards.
    EXPECT_FALSE(shared->usesNauticalUnits());

    auto pace = Zones::zonesForChartType(KLPaceChartType); // 5:00 per km
    // 300 s per km times 1.609 is about 483 s per mile, or 8:03. Only the first four characters
    // are compared, which leaves out the unit.
    EXPECT_EQ(pace->valueDescriptionOfZoneAtIndex(2, 0, imperial).left(4), QStringLiteral("8:03"));
}

TEST_F(ZonesTest, ZoneColoursSpreadOverTheZonesInUse)
{
    auto power = Zones::zonesForChartType(KLPowerChartType);
    power->setNumberOfZones(3);
    // Must come after the number of zones is set, because the colours are spread over the range up
    // to the top zone index.
    power->reassignZoneColors();
    EXPECT_EQ(power->items()[0]->color(), BRColors::zoneColorWithIndex(0));
    EXPECT_EQ(power->items()[1]->color(), BRColors::zoneColorWithIndex(5)); // 1/2 x 9 = 4.5, rounded up
    EXPECT_EQ(power->items()[2]->color(), BRColors::zoneColorWithIndex(9));

    // Only the first zone in use: no division by a top index of 0.
    auto single = std::make_shared<Zones>(KLPowerChartType);
    // The zone starts with colour 3, so finding colour 0 below proves that the colours were
    // assigned anew.
    single->setItems({std::make_shared<KesaDocumentZone>("only", 10, BRColors::zoneColorWithIndex(3))});
    EXPECT_EQ(single->topZoneIndex(), 0);
    single->reassignZoneColors();
    EXPECT_EQ(single->items()[0]->color(), BRColors::zoneColorWithIndex(0));
}

TEST_F(ZonesTest, ConfigurationsArchiveReadBackAndMigrate)
{
    auto prefs = std::make_shared<KesaDocumentZonesPreferences>();
    ASSERT_EQ(prefs->zones().size(), 7u);
    // This is the set held by the preferences, not a copy, so the changes made to it are archived
    // with them.
    auto heart = prefs->zonesForChartType(KLHeartRateChartType);
    // Without an athlete the default bounds in beats are used.
    heart->convertHeartrateZonesToOption(KesaHeartrateZonesOptionBpm, nullptr);
    heart->setNumberOfZones(5);
    auto back = roundTrip(prefs, "KesaDocumentZonesPreferences");
    ASSERT_TRUE(back);
    auto heartBack = back->zonesForChartType(KLHeartRateChartType);
    EXPECT_EQ(heartBack->zonesOptions(), KesaHeartrateZonesOptionBpm);
    EXPECT_EQ(heartBack->topZoneIndex(), 4);
    EXPECT_EQ(bounds(*heartBack), bounds(*heart));
    // Each zone must again point to the set that was read and know its place in it; descriptions
    // and visibility depend on both.
    EXPECT_EQ(heartBack->items()[2]->owner(), heartBack);
    EXPECT_EQ(heartBack->items()[2]->index(), 2);
    EXPECT_TRUE(heartBack->valueIsInteger());

    const QByteArray bytes = readFixture("settings/zones.archive");
    auto old = fixtureObject<KesaDocumentZonesPreferences>(bytes, "KesaDocumentZonesPreferences", "beforeVersion3");
    // The older configuration also ends up with seven sets, the gradient set last.
    ASSERT_EQ(old->zones().size(), 7u);
    EXPECT_EQ(old->zones()[6]->type(), KLGradientChartType);

    auto set = fixtureObject<Zones>(bytes, "KesaDocumentZones", "withoutTopZoneIndex");
    // Without a stored top zone index all ten zones count as in use, so the index is that of the
    // last one.
    EXPECT_EQ(set->topZoneIndex(), 9);
    EXPECT_EQ(set->items()[9]->index(), 9);
    EXPECT_EQ(set->items()[9]->owner(), set);
    EXPECT_EQ(set->minimumDifference(), 1.0);
    EXPECT_EQ(set->items()[0]->color(), platform::Color::calibratedRGB(1, 0, 0));

    // Copies are deep and keep their zones to themselves.
    auto copy = set->copy();
    copy->setZoneValue(1, 0);
    EXPECT_EQ(set->items()[0]->maxValue(), 100.0);
    // A copied zone must belong to the copied set; keeping the old owner would tie it to the
    // original's other bounds.
    EXPECT_EQ(copy->items()[0]->owner(), copy);
}

// The key-value tables: a zone's stored values are settable and announced with what derives from
// them (a colour set to null keeps its colour); a set's type and zones are read-only.
TEST_F(ZonesTest, KeyValueTables)
{
    auto power = Zones::zonesForChartType(KLPowerChartType);
    const auto zone = power->items()[1];
    QStringList changed;
    // Notes each key only once, so the list shows which keys were announced and in what order, not
    // how often.
    const auto note = [&](const QString& key, platform::Object*, const platform::ValueDictionary&, const void*) {
        if (!changed.contains(key)) changed << key;
    };
    auto description = zone->addObserver(note, "valueDescription");
    auto colour = zone->addObserver(note, "color");
    auto visible = zone->addObserver(note, "visible");
    // Sets the bound through its key; the observed description is derived from it and must be
    // announced too.
    zone->setValueForKey(platform::Value(120.0), QStringLiteral("maxValue"));
    const platform::Color red = platform::Color::calibratedRGB(1, 0, 0);
    zone->setValueForKey(platform::Value(std::make_shared<platform::ColorObject>(red)), QStringLiteral("color"));
    zone->setValueForKey(platform::Value(), QStringLiteral("color"));
    // Visibility depends on the zone's index against the top zone index, so changing the index
    // announces it.
    zone->setIndex(4);
    EXPECT_EQ(changed, (QStringList{"valueDescription", "color", "visible"}));
    EXPECT_EQ(zone->maxValue(), 120.0);
    EXPECT_EQ(zone->color(), red);
    EXPECT_EQ(zone->valueForKey(QStringLiteral("color")).toObject<platform::ColorObject>()->color(), red);
    zone->removeObserver(description.get());
    zone->removeObserver(colour.get());
    zone->removeObserver(visible.get());

    // Writes to a read-only key are ignored without an error, and the checks below find the type
    // and the ten zones as they were.
    power->setValueForKey(platform::Value(int64_t(KLSpeedChartType)), QStringLiteral("type"));
    power->setValueForKey(platform::Value(platform::ValueArray{}), QStringLiteral("items"));
    EXPECT_EQ(power->type(), KLPowerChartType);
    EXPECT_EQ(power->valueForKey(QStringLiteral("items")).toArray().size(), 10u);
    power->setValueForKey(platform::Value(4), QStringLiteral("numberOfZones"));
    // The number of zones is writable and the top zone index follows it: 4 gives 3.
    EXPECT_EQ(power->valueForKey(QStringLiteral("topZoneIndex")), platform::Value(3));
    EXPECT_EQ(power->valueForKey(QStringLiteral("minimumDifference")), platform::Value(1.0));
}

// Stored zone sets and configurations read and written again, with new ones and ones with every
// stored value changed (zones with colours of every space): the bytes are the ones the
// hand-written archiving produced.
TEST_F(ZonesTest, ArchivesStayByteIdentical)
{
    const ScopedPreferredUnits metric(kUnitOptionsAllMetric); // the default sets' bounds follow the settings
    std::vector<std::pair<QString, KesaDocumentZonesPtr>> sets;
    for (KLChartType type : {KLSpeedChartType, KLPaceChartType, KLElevationChartType, KLHeartRateChartType,
                             KLCadenceChartType, KLPowerChartType, KLGradientChartType})
        sets.emplace_back(QStringLiteral("new%1").arg(int(type)), Zones::zonesForChartType(type));
    auto changed = Zones::zonesForChartType(KLHeartRateChartType);
    changed->convertHeartrateZonesToOption(KesaHeartrateZonesOptionBpm, nullptr);
    changed->setNumberOfZones(5);
    changed->items()[0]->setName(QStringLiteral("Recovery"));
    // The next four colours use different colour spaces, most with an alpha of their own. Each has
    // to be stored in its own space, as converting it to a common one would change the bytes.
    changed->items()[1]->setColor(platform::Color::deviceWhite(0.5, 0.75));
    changed->items()[2]->setColor(platform::Color::deviceRGB(0.1, 0.2, 0.3, 0.4));
    changed->items()[3]->setColor(platform::Color::calibratedWhite(0.25));
    changed->items()[4]->setColor(platform::Color::calibratedHSB(0.62, 0.8, 0.9, 0.7));
    // A fraction in a set of whole beats shows that the bound is stored as a floating-point
    // number.
    changed->items()[4]->setMaxValue(171.5);
    sets.emplace_back(QStringLiteral("changed"), changed);
    sets.emplace_back(QStringLiteral("empty"), std::make_shared<Zones>(KLPowerChartType));
    auto unnamed = std::make_shared<Zones>(KLCadenceChartType);
    // A zone built without arguments covers one that was never given a name, bound or colour.
    unnamed->setItems({std::make_shared<KesaDocumentZone>()});
    sets.emplace_back(QStringLiteral("unnamedZone"), unnamed);
    // The archive also holds whole configurations, so the entry that is a single zone set is
    // named.
    expectArchivesAsGolden<Zones>("settings/zones.archive", "KesaDocumentZones", sets, "settings/zones.golden.archive",
                                  {QStringLiteral("withoutTopZoneIndex")});

    using Configuration = KesaDocumentZonesPreferences;
    // Reuses the two sets archived above, so the same zones are also checked inside a
    // configuration. The entry called none has an empty list, which must stay empty and not be
    // filled with the default sets.
    auto custom = std::make_shared<Configuration>(Configuration::ZoneSets{changed, unnamed});
    expectArchivesAsGolden<Configuration>(
        "settings/zones.archive", "KesaDocumentZonesPreferences",
        {{QStringLiteral("new"), std::make_shared<Configuration>()},
         {QStringLiteral("custom"), custom},
         {QStringLiteral("none"), std::make_shared<Configuration>(Configuration::ZoneSets{})}},
        "settings/zones-preferences.golden.archive", {QStringLiteral("beforeVersion3")});
    // Reads the golden archives themselves and writes them again, which shows that reading the
    // current form loses nothing.
    testsupport::expectGoldenReadsBackUnchanged("settings/zones.golden.archive", "KesaDocumentZones");
    testsupport::expectGoldenReadsBackUnchanged("settings/zones-preferences.golden.archive",
                                                "KesaDocumentZonesPreferences");
}
