/*
 * Gives the history charts, the dashboard and the training summary their default chart setups and
 * moves their settings to and from keyed archives. Each class has a nested table of rows tying a
 * key to a member; encoding, decoding and the property tables run over those rows. Constructors
 * fill in the defaults first, so reading an archive starts from a complete object: the defaults
 * are put aside, the rows are decoded, and readLegacySetup() brings the defaults back if no setups
 * were stored. The summary also keeps its interval, filter and group selection inside the active
 * setup, so those values change when another setup becomes active.
 */
#include "src/core/settings/KesaDocumentHistoryPreferences.h"

#include "src/core/settings/KesaDocumentChartConfigurationItem.h"
#include "src/core/settings/KesaPrefsPrimaryChartType.h"

#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Uuid.h"

namespace {

// Takes plain numbers so that the default setups below stay short; the order is chart type, kind,
// value type, display type. With the numbers used in buildChoiceLists(), historyItem(3, 0, 4, 0)
// is a distance chart (3) of totals (4) drawn as bars (0). The casts accept any number, so a wrong
// or swapped argument still compiles.
KesaDocumentChartConfigurationItemPtr historyItem(int chartType, int kind, int valueType, int displayType)
{
    return KesaDocumentChartConfigurationItem::itemWithChartType(KLChartType(chartType), KesaChartItemKind(kind),
                                                                KesaChartValueType(valueType),
                                                                KesaChartDisplayType(displayType));
}

// These keys name entries in the custom dictionary of a setup, which is stored along with it.
// Renaming one makes values saved earlier unreachable, and the getters then return their defaults.
const QString kSummaryIntervalKey = QStringLiteral("interval");
const QString kSummaryFilterSelectionIndexKey = QStringLiteral("filterSelectionIndex");
const QString kSummaryActivityGroupSelectionValuesKey = QStringLiteral("activityGroupSelectionValues");

// Classes named by the rows of the dashboard's untyped values: a container and the strings in it.
// The rows keep a pointer to these lists, so the lists need static lifetime.
const platform::ArchiveClassList kTypeIdSetClasses{"NSSet", "NSMutableSet", "NSString"};
const platform::ArchiveClassList kInfoKeyListClasses{"NSArray", "NSMutableArray", "NSString"};

// Written with every summary archive: the chart layouts saved before it was written were cleared once.
const char* const kSummaryLayoutsUpgradedKey = "upgraded_chartLayouts_400_2308";

} // namespace

// One row per property. Every class of the family stores its setups first; the view settings
// of the history rows are stored by the training summary only.
struct KesaDocumentHistoryPreferences::Declared {
    using C = KesaDocumentHistoryPreferences;
    // None read: the object keeps the setups of its class, to which an older version's single
    // setup is added (readLegacySetup).
    static constexpr platform::DeclaredProperty<C, KesaDocumentVariableConfigurationPtr> variableConfiguration{
        .key = "variableConfiguration", .member = &C::m_variableConfiguration,
        .objectClass = "KesaDocumentVariableConfiguration"};
    // These two rows are missing from the history's own archive list below. The summary lists them
    // in its archive, so there they survive saving, while a plain history or dashboard object
    // starts again with both false.
    static constexpr platform::DeclaredProperty<C, bool> hidesEmptyGroups{"hidesEmptyGroups", &C::m_hidesEmptyGroups};
    static constexpr platform::DeclaredProperty<C, bool> showGridLines{"showGridLines", &C::m_showGridLines};

    // The first list drives encode and decode, the second the property table. A row added to just
    // one of them is either stored without being in the table or in the table without being
    // stored.
    static constexpr platform::DeclaredProperties all{variableConfiguration};
    static constexpr platform::DeclaredProperties observed{hidesEmptyGroups, showGridLines};
};

// The archive list repeats the inherited setups row because this class encodes and decodes its own
// list instead of calling the history's methods. The property table list leaves that row out,
// since the history's table, which is copied first, already has it.
struct KesaDocumentDashboardPreferences::Declared {
    using C = KesaDocumentDashboardPreferences;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    using History = KesaDocumentHistoryPreferences::Declared;

    // -1 (none chosen) when absent.
    static constexpr Row<int64_t> intervalIndex{.key = "intervalIndex", .member = &C::m_intervalIndex,
                                                .archived = platform::Archived::YesIfPresent,
                                                .announced = platform::Announced::No};
    static constexpr Row<platform::Value> deselectedActivityTypeIds{.key = "deselectedActivityTypeIds",
                                                                    .member = &C::m_deselectedActivityTypeIds,
                                                                    .announced = platform::Announced::No,
                                                                    .classes = &kTypeIdSetClasses};
    static constexpr Row<platform::Value> infoKeys{.key = "infoKeys", .member = &C::m_infoKeys,
                                                   .announced = platform::Announced::No,
                                                   .classes = &kInfoKeyListClasses};

    // The setups row is typed on the history class and works here because a dashboard object
    // converts to its base. A row missing from this list is neither written nor read for the
    // dashboard.
    static constexpr platform::DeclaredProperties all{History::variableConfiguration, intervalIndex,
                                                      deselectedActivityTypeIds, infoKeys};
    // In the property table although marked Announced::No: the setters of these three in the
    // header assign the member directly and do not go through the row.
    static constexpr platform::DeclaredProperties table{intervalIndex, deselectedActivityTypeIds, infoKeys};
};

// Stores the inherited view settings as well as the summary's own. The rows marked Announced::No
// have plain setters or are edited in place; showLogTable is changed through its row.
struct KesaDocumentSummaryPreferences::Declared {
    using C = KesaDocumentSummaryPreferences;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    using History = KesaDocumentHistoryPreferences::Declared;

    // The sidebar's groups stay as they are when absent.
    static constexpr Row<platform::ValueArray> collapsedActivityGroups{
        .key = "collapsedActivityGroups", .member = &C::m_collapsedActivityGroups,
        .archived = platform::Archived::YesIfPresent, .announced = platform::Announced::No,
        .mutability = platform::KeyedArchiver::Mutability::Mutable};
    static constexpr Row<platform::Value> currentActivityTypes{.key = "currentActivityTypes",
                                                               .member = &C::m_currentActivityTypes,
                                                               .announced = platform::Announced::No};
    static constexpr Row<std::optional<platform::Date>> startDate{.key = "startDate", .member = &C::m_startDate,
                                                                  .announced = platform::Announced::No};
    static constexpr Row<std::optional<platform::Date>> endDate{.key = "endDate", .member = &C::m_endDate,
                                                                .announced = platform::Announced::No};
    static constexpr Row<bool> showLogTable{"showLogTable", &C::m_showLogTable};

    // The complete list of rows stored for a summary; the layout marker is written separately in
    // encodeWithCoder(). The three History rows must stay here, as the history's own encode is not
    // called.
    static constexpr platform::DeclaredProperties all{History::variableConfiguration,
                                                      History::hidesEmptyGroups,
                                                      History::showGridLines,
                                                      collapsedActivityGroups,
                                                      currentActivityTypes,
                                                      startDate,
                                                      endDate,
                                                      showLogTable};
};

// --- history ---

KesaDocumentHistoryPreferences::KesaDocumentHistoryPreferences()
{
    // While this constructor runs, virtual calls reach the history's own versions even if a
    // subclass object is being made. A subclass with other defaults must therefore build them
    // again in its own constructor.
    buildDefaultConfiguration();
}

const platform::PropertyTable& KesaDocumentHistoryPreferences::staticPropertyTable()
{
    using T = KesaDocumentHistoryPreferences;
    // Built once, on first use, from a copy of the base class's table, so the base table itself is
    // not changed by the additions.
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(KesaDocumentBaseChartPreferences::staticPropertyTable());
        // Registered with its getter alone, unlike the two view settings added through their rows
        // on the next line.
        t.property(QString::fromLatin1(Declared::variableConfiguration.key), &T::variableConfiguration);
        return Declared::observed.addTo(t);
    }();
    return table;
}

const platform::PropertyTable& KesaDocumentHistoryPreferences::propertyTable() const
{
    // The virtual method gives a caller holding a base pointer the table of the object's real
    // class. The static one needs no object, which lets subclasses start their tables from it.
    return staticPropertyTable();
}

// Both setters change the member through its row, where the announcing of changes is declared;
// assigning the member directly would bypass that.
void KesaDocumentHistoryPreferences::setHidesEmptyGroups(bool value) { Declared::hidesEmptyGroups.set(*this, value); }
void KesaDocumentHistoryPreferences::setShowGridLines(bool value) { Declared::showGridLines.set(*this, value); }

KesaDocumentChartConfigurationPtr KesaDocumentHistoryPreferences::chartConfigurationWithItems(
    const KesaChartConfigurationItems& items)
{
    return KesaDocumentChartConfiguration::configurationWithItems(items);
}

platform::ValueDictionary KesaDocumentHistoryPreferences::chartConfigurationInitInfoWithConfig(
    const KesaDocumentChartConfigurationPtr& config, const QString& key, const QString& name)
{
    platform::ValueDictionary info;
    info.insert(kKesaDocumentVariableConfigurationChartConfigurationsInitConfigurationInfoKey, platform::Value(config));
    info.insert(kKesaDocumentVariableConfigurationChartConfigurationsInitKeyInfoKey, platform::Value(key));
    // The name is optional: a null string leaves the entry out, whereas an empty string that is
    // not null is still inserted. The configuration and the key are inserted in either case.
    if (!name.isNull()) info.insert(kKesaDocumentVariableConfigurationChartConfigurationsInitNameInfoKey, name);
    return info;
}

platform::ValueDictionary KesaDocumentHistoryPreferences::chartConfigurationInitInfoWithItems(
    const KesaChartConfigurationItems& items, const QString& key, const QString& name)
{
    return chartConfigurationInitInfoWithConfig(chartConfigurationWithItems(items), key, name);
}

KesaChartConfigurationItems KesaDocumentHistoryPreferences::defaultStandardConfigurationItems() const
{
    // By the numbers in buildChoiceLists(): average speed, total distance and total duration, all
    // as bars. The dashboard overrides this method and so replaces this one setup while keeping
    // the other three.
    return {historyItem(0, 0, 0, 0), historyItem(3, 0, 4, 0), historyItem(2, 0, 4, 0)};
}

KesaChartConfigurationItems KesaDocumentHistoryPreferences::defaultConditionsConfigurationItems() const
{
    // Apparent temperature (58), humidity (57) and wind speed (62), drawn as lines because the
    // last argument is 1.
    return {historyItem(58, 0, 4, 1), historyItem(57, 0, 4, 1), historyItem(62, 0, 4, 1)};
}

KesaChartConfigurationItems KesaDocumentHistoryPreferences::defaultTrainingStressConfigurationItems() const
{
    // Value type 4, the total, is one of the two that the summary's
    // allowedValueTypesForChartType() permits for 22, 23 and 24; another default should stay
    // within that pair.
    return {historyItem(22, 0, 4, 1), historyItem(23, 0, 4, 1), historyItem(24, 0, 4, 1)};
}

KesaChartConfigurationItems KesaDocumentHistoryPreferences::defaultAthleteLogConfigurationItems() const
{
    // Weight (37), BMI (38) and metabolism (45) as lines. They use kind 4, unlike the other
    // history defaults, and the total, which is the one value type the summary permits for these
    // charts.
    return {historyItem(37, 4, 4, 1), historyItem(38, 4, 4, 1), historyItem(45, 4, 4, 1)};
}

std::vector<platform::ValueDictionary> KesaDocumentHistoryPreferences::defaultChartConfigurationInfos() const
{
    // Names are looked up in the text table and follow the language, while the keys below are
    // fixed strings. Keep it so: a setup is found again by its key, which must not change with the
    // language.
    auto name = [](const char* key) { return platform::localized(QString::fromLatin1(key)); };
    return {
        chartConfigurationInitInfoWithItems(defaultStandardConfigurationItems(), QString(""),
                                            name("TrainingSummary:Configuration:Standard")),
        chartConfigurationInitInfoWithItems(defaultConditionsConfigurationItems(), QStringLiteral("Conditions"),
                                            name("TrainingSummary:Configuration:Conditions")),
        chartConfigurationInitInfoWithItems(defaultTrainingStressConfigurationItems(), QStringLiteral("Training"),
                                            name("TrainingSummary:Configuration:Training")),
        chartConfigurationInitInfoWithItems(defaultAthleteLogConfigurationItems(), QStringLiteral("Log"),
                                            name("TrainingSummary:Configuration:Athlete Log")),
    };
}

void KesaDocumentHistoryPreferences::buildDefaultConfiguration()
{
    // Starts a new configuration instead of emptying the old one, so a second call does not pile
    // up duplicates and a pointer taken earlier still refers to the old setups. The infos are
    // added in list order, and the virtual call picks the defaults of the class whose constructor
    // is running or has finished.
    m_variableConfiguration = KesaDocumentVariableConfiguration::initEmpty();
    for (const platform::ValueDictionary& info : defaultChartConfigurationInfos())
        m_variableConfiguration->addChartConfigurationWithInfo(info);
}

void KesaDocumentHistoryPreferences::readLegacySetup(platform::KeyedUnarchiver& coder,
                                                     KesaDocumentVariableConfigurationPtr defaults)
{
    // A member that is set at this point means the archive held setups; they win, the defaults are
    // dropped and an older single setup is not looked for.
    if (m_variableConfiguration) return;
    // From here on the object has a configuration again, whether or not an older setup is found.
    // The older one is then added to these defaults, not put in their place: four default setups
    // become five.
    m_variableConfiguration = std::move(defaults);
    if (auto legacy = coder.decodeObjectOfClass<KesaDocumentVariableConfigurationItem>(
            "KesaDocumentVariableConfigurationItem", u"historyConfiguration")) {
        // A single setup of an older version joins the defaults under a new key; its layouts survive
        // the one-time layout reset.
        auto item = m_variableConfiguration->addChartConfigurationWithInfo(chartConfigurationInitInfoWithConfig(
            legacy->chartConfiguration(), platform::uuidString(),
            platform::localized(QStringLiteral("TrainingSummary:Configuration:New Config"))));
        // Has to be set here, because the summary's initWithCoder() may clear the layouts right
        // after this method returns.
        item->setDontResetLayoutIndex(true);
    }
}

void KesaDocumentHistoryPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
}

bool KesaDocumentHistoryPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Decoding writes to the member, so the constructor's setups are held in a second shared
    // pointer; without it they would be lost when the archive has none.
    KesaDocumentVariableConfigurationPtr defaults = m_variableConfiguration;
    Declared::all.decode(*this, coder);
    readLegacySetup(coder, std::move(defaults));
    // A failed read is reported only at the end, and nothing is rolled back: members decoded up to
    // then keep their new values, so the caller must check the result.
    return !coder.hasFailed();
}

// --- dashboard ---

KesaDocumentDashboardPreferences::KesaDocumentDashboardPreferences()
{
    // The base constructor has already made the history's setups; this call discards them and
    // builds again, now that virtual calls reach the dashboard's override.
    buildDefaultConfiguration(); // with this class's standard setup
}

const platform::PropertyTable& KesaDocumentDashboardPreferences::staticPropertyTable()
{
    // Copies the history's table, not the base chart's, so the dashboard's table also holds the
    // setups and the two view settings.
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(KesaDocumentHistoryPreferences::staticPropertyTable());
        return Declared::table.addTo(t);
    }();
    return table;
}

const platform::PropertyTable& KesaDocumentDashboardPreferences::propertyTable() const
{
    return staticPropertyTable();
}

KesaChartConfigurationItems KesaDocumentDashboardPreferences::defaultStandardConfigurationItems() const
{
    auto duration = historyItem(2, 0, 4, 0);
    auto distance = historyItem(3, 0, 4, 0);
    // The braces copy the shared pointers, not the items, so the flags set in the loop show up in
    // the two items returned below.
    for (const auto& item : {duration, distance}) {
        item->setGroupByActivityType(true);
        item->setStackedGroups(true);
    }
    // Duration comes before distance here, the reverse of the history's order. The third item,
    // best speed (19) of kind 2, is made after the loop and so gets neither grouping nor stacking.
    return {duration, distance, historyItem(19, 2, 0, 0)};
}

KesaEnumDescriptionMappingPtr KesaDocumentDashboardPreferences::currentInterval() const
{
    // The value must match activeConfigurationInterval(), which is fixed at 1 for the dashboard;
    // the text is what is shown for it.
    return KesaEnumDescriptionMapping::mappingWithValue(1, platform::localized(QStringLiteral("UI-WRKS:Weekly")));
}

void KesaDocumentDashboardPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
}

bool KesaDocumentDashboardPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Same order as in the history class, but the setups put aside are the dashboard's, so an
    // archive without setups keeps the grouped duration and distance charts.
    KesaDocumentVariableConfigurationPtr defaults = m_variableConfiguration;
    Declared::all.decode(*this, coder);
    readLegacySetup(coder, std::move(defaults));
    return !coder.hasFailed();
}

// --- summary ---

KesaDocumentSummaryPreferences::KesaDocumentSummaryPreferences()
{
    // The setups need no rebuilding here, since this class overrides none of the methods that
    // supply the defaults; only the choice lists are its own.
    buildChoiceLists();
}

void KesaDocumentSummaryPreferences::buildChoiceLists()
{
    // The numbers are chart type values and the list order is deliberate, not numeric: 12 and 13
    // follow 3, and 8 comes near the end. Each number must stay paired with its text key, as the
    // default setups and allowedValueTypesForChartType() refer to the same numbers.
    m_primaryChartTypes = {chartType(KLChartType(0), "CT:Speed"), chartType(KLChartType(1), "CT:Pace"),
                           chartType(KLChartType(2), "CT:Duration"), chartType(KLChartType(3), "CT:Distance"),
                           chartType(KLChartType(12), "CT:Climb"), chartType(KLChartType(13), "CT:Rate of Climb"),
                           chartType(KLChartType(6), "CT:Heart Rate"), chartType(KLChartType(9), "CT:Calories"),
                           chartType(KLChartType(14), "CT:Number of Activities"), chartType(KLChartType(15), "CT:Energy"),
                           chartType(KLChartType(16), "CT:Temperature"),
                           chartType(KLChartType(58), "CT:Temperature (apparent)"),
                           chartType(KLChartType(57), "CT:Humidity"), chartType(KLChartType(62), "CT:Wind Speed"),
                           chartType(KLChartType(65), "CT:Heart Rate Variability"), chartType(KLChartType(8), "CT:Power"),
                           chartType(KLChartType(66), "CT:Effective Power")};
    m_distributionChartTypes = {chartType(KLChartType(0), "CT:Speed"), chartType(KLChartType(1), "CT:Pace"),
                                chartType(KLChartType(6), "CT:Heart Rate"), chartType(KLChartType(7), "CT:Cadence"),
                                chartType(KLChartType(8), "CT:Power")};
    m_bestsChartTypes = {chartType(KLChartType(19), "CT:Best Speed"), chartType(KLChartType(20), "CT:Best Pace"),
                         chartType(KLChartType(21), "CT:Best Power"), chartType(KLChartType(31), "CT:Best Duration")};
    // The value types of 22, 23, 24 and 36 are restricted in allowedValueTypesForChartType(); 17
    // and 18 are not.
    m_additionalPrimaryChartTypes = {chartType(KLChartType(22), "CT:LTS"), chartType(KLChartType(23), "CT:STS"),
                                     chartType(KLChartType(24), "CT:SB"), chartType(KLChartType(36), "CT:CS"),
                                     chartType(KLChartType(17), "CT:Trimp"), chartType(KLChartType(18), "CT:TSL")};
    // clang-format off
    const std::pair<int, const char*> athlete[] = {
        {37, "CT:ATHLETE:Weight"}, {38, "CT:ATHLETE:BMI"},       {39, "CT:ATHLETE:HR"},
        {40, "CT:ATHLETE:VO2max"}, {41, "CT:ATHLETE:Intake"},    {45, "CT:ATHLETE:Metabolism"},
        {42, "CT:ATHLETE:Fat"},    {43, "CT:ATHLETE:Fat %"},     {44, "CT:ATHLETE:Water"},
        {46, "CT:ATHLETE:M. Age"}, {47, "CT:ATHLETE:Bone"},      {48, "CT:ATHLETE:Muscle"},
        {49, "CT:ATHLETE:V. Fat"}, {50, "CT:ATHLETE:V. Fat %"},  {51, "CT:ATHLETE:Skin"},
        {52, "CT:ATHLETE:BP"},     {53, "CT:ATHLETE:Sleep"},     {54, "CT:LTP"},
        {55, "CT:LTPow"},          {56, "CT:LTTrimp"},           {64, "CT:LTSwimP"},
        {59, "CT:ATHLETE:Cholesterol"}, {60, "CT:ATHLETE:Blood Sugar"}, {61, "CT:ATHLETE:Bone Density"}};
    // clang-format on
    m_athleteChartTypes.clear();
    // Appends entry by entry, unlike the other lists, which are assigned whole; the list is
    // therefore cleared first, or a second call would double it. A type added to the table also
    // needs a place in allowedValueTypesForChartType() if it is to be limited to the total.
    for (const auto& [type, key] : athlete) m_athleteChartTypes.push_back(chartType(KLChartType(type), key));

    // Total and delta are made before the lists because the lists hold these same objects.
    // allowedValueTypesForChartType() returns them too, so its results are identical to the list
    // entries, not merely equal.
    m_totalChartValueType = valueType(KesaChartValueType(4), "CVT:Total");
    m_deltaChartValueType = valueType(KesaChartValueType(3), "CVT:Delta");
    m_chartValueTypesForBars = {m_totalChartValueType, valueType(KesaChartValueType(0), "CVT:Average"),
                                valueType(KesaChartValueType(1), "CVT:Minimum"),
                                valueType(KesaChartValueType(2), "CVT:Maximum"), m_deltaChartValueType};
    // A copy of the list, so one can be changed later without the other, though both point to the
    // same value type objects.
    m_chartValueTypesForLines = m_chartValueTypesForBars;
    m_chartDisplayTypes = {displayType(KesaChartDisplayType(0), "CDT:Bar"), displayType(KesaChartDisplayType(1), "CDT:Line"),
                           displayType(KesaChartDisplayType(2), "CDT:Dot")};
}

const platform::PropertyTable& KesaDocumentSummaryPreferences::staticPropertyTable()
{
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(KesaDocumentHistoryPreferences::staticPropertyTable());
        // The only row added here; the summary's groups, activity types and dates are stored but
        // are not part of the property table.
        Declared::showLogTable.addTo(t);
        return t;
    }();
    return table;
}

const platform::PropertyTable& KesaDocumentSummaryPreferences::propertyTable() const
{
    return staticPropertyTable();
}

void KesaDocumentSummaryPreferences::setShowLogTable(bool value) { Declared::showLogTable.set(*this, value); }

void KesaDocumentSummaryPreferences::setActiveCustomConfigurationSettingWithKey(const QString& key,
                                                                                const platform::Value& object)
{
    // Without an active setup there is nowhere to keep the value, and the call does nothing. A
    // caller that needs the value stored must make sure a setup is active.
    const auto item = m_variableConfiguration->activeConfiguration();
    if (!item) return;
    // Works on a local dictionary, so the insertion takes effect only through
    // setCustomConfiguration() below. Starting from the current contents keeps the other settings
    // of the setup.
    platform::ValueDictionary custom = item->customConfiguration().toDictionary();
    custom.insert(key, object);
    item->setCustomConfiguration(platform::Value(std::move(custom)));
}

platform::Value KesaDocumentSummaryPreferences::activeCustomConfigurationSettingWithKey(const QString& key) const
{
    const auto item = m_variableConfiguration->activeConfiguration();
    return item ? item->customConfiguration().toDictionary().value(key) : platform::Value();
}

void KesaDocumentSummaryPreferences::setActiveCustomConfigurationSettingWithKey(const QString& key, int64_t value)
{
    // Wrapping the number in a Value selects the other overload, so this does not call itself. The
    // cast names one fixed type because int64_t is long on some platforms and long long on others.
    setActiveCustomConfigurationSettingWithKey(key, platform::Value(static_cast<long long>(value)));
}

int64_t KesaDocumentSummaryPreferences::activeCustomConfigurationSettingWithKey(const QString& key,
                                                                                int64_t defaultValue) const
{
    const platform::Value value = activeCustomConfigurationSettingWithKey(key);
    // The default stands in for a missing setup, a missing entry and an entry that is not a number
    // alike. A stored 0 is a number and is returned as 0.
    return value.isNumber() ? value.toInt() : defaultValue;
}

int32_t KesaDocumentSummaryPreferences::activeConfigurationInterval() const
{
    // Falls back to 2, monthly, the same value the history class returns. After
    // setActiveConfigurationInterval(0) the result is 0, but only while that setup is active;
    // another setup without the entry still gives 2.
    return int32_t(activeCustomConfigurationSettingWithKey(kSummaryIntervalKey, int64_t(2)));
}

void KesaDocumentSummaryPreferences::setActiveConfigurationInterval(int32_t interval)
{
    setActiveCustomConfigurationSettingWithKey(kSummaryIntervalKey, int64_t(interval));
}

int64_t KesaDocumentSummaryPreferences::activeConfigurationFilterSelectionIndex() const
{
    // With no number stored for the active setup the index is 9, so a caller cannot tell that case
    // from a stored 9.
    return activeCustomConfigurationSettingWithKey(kSummaryFilterSelectionIndexKey, int64_t(9));
}

void KesaDocumentSummaryPreferences::setActiveConfigurationFilterSelectionIndex(int64_t index)
{
    setActiveCustomConfigurationSettingWithKey(kSummaryFilterSelectionIndexKey, index);
}

platform::Value KesaDocumentSummaryPreferences::activeConfigurationActivityGroupSelectionValues() const
{
    return activeCustomConfigurationSettingWithKey(kSummaryActivityGroupSelectionValuesKey);
}

void KesaDocumentSummaryPreferences::setActiveConfigurationActivityGroupSelectionValues(const platform::Value& values)
{
    setActiveCustomConfigurationSettingWithKey(kSummaryActivityGroupSelectionValuesKey, values);
}

std::optional<KesaDocumentBaseChartPreferences::ValueTypes>
KesaDocumentSummaryPreferences::allowedValueTypesForChartType(KLChartType chartType) const
{
    const int t = int(chartType);
    // Covers every type of the athlete list: 37 to 56 as a range and 59, 60, 61 and 64 singly. The
    // gaps matter: 57, 58 and 62 are humidity, apparent temperature and wind speed and must stay
    // unrestricted. So 38 yields the total alone, 24 yields total and delta, and 57 falls through
    // to nullopt.
    if ((t >= 37 && t <= 56) || t == 59 || t == 60 || t == 61 || t == 64) return ValueTypes{m_totalChartValueType};
    if (t == 22 || t == 23 || t == 24 || t == 36) return ValueTypes{m_totalChartValueType, m_deltaChartValueType};
    return std::nullopt;
}

void KesaDocumentSummaryPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
    // Reading checks only that the key is present, not its value. Without this line the chart
    // layouts would be cleared again each time a saved summary is read.
    coder.encodeBool(true, kSummaryLayoutsUpgradedKey);
}

bool KesaDocumentSummaryPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    KesaDocumentVariableConfigurationPtr defaults = m_variableConfiguration;
    Declared::all.decode(*this, coder);
    // Must run before the reset below, which uses the member without a check: after decoding an
    // archive with no setups, this call is what puts a configuration back.
    readLegacySetup(coder, std::move(defaults));
    // Chart layouts saved before this version do not fit the charts any more: cleared once.
    if (!coder.containsValueForKey(kSummaryLayoutsUpgradedKey)) m_variableConfiguration->resetAllChartLayoutIndexes();
    // The marker check above does not affect the result; an archive without the marker loads
    // normally, with its layouts reset.
    return !coder.hasFailed();
}
