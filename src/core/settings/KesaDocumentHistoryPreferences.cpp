#include "src/core/settings/KesaDocumentHistoryPreferences.h"

#include "src/core/settings/KesaDocumentChartConfigurationItem.h"
#include "src/core/settings/KesaPrefsPrimaryChartType.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyTable.h"
#include "platform/foundation/TextTable.h"
#include "platform/foundation/Uuid.h"

namespace {

KesaDocumentChartConfigurationItemPtr historyItem(int chartType, int kind, int valueType, int displayType)
{
    return KesaDocumentChartConfigurationItem::itemWithChartType(KLChartType(chartType), KesaChartItemKind(kind),
                                                                KesaChartValueType(valueType),
                                                                KesaChartDisplayType(displayType));
}

const QString kSummaryIntervalKey = QStringLiteral("interval");
const QString kSummaryFilterSelectionIndexKey = QStringLiteral("filterSelectionIndex");
const QString kSummaryActivityGroupSelectionValuesKey = QStringLiteral("activityGroupSelectionValues");

} // namespace

// --- history ---

KesaDocumentHistoryPreferences::KesaDocumentHistoryPreferences()
{
    buildDefaultConfiguration();
}

const platform::PropertyTable& KesaDocumentHistoryPreferences::staticPropertyTable()
{
    using T = KesaDocumentHistoryPreferences;
    static const platform::PropertyTable table =
        platform::PropertyTable(KesaDocumentBaseChartPreferences::staticPropertyTable())
            .property("hidesEmptyGroups", &T::hidesEmptyGroups, &T::setHidesEmptyGroups)
            .property("showGridLines", &T::showGridLines, &T::setShowGridLines)
            .property("variableConfiguration", &T::variableConfiguration);
    return table;
}

const platform::PropertyTable& KesaDocumentHistoryPreferences::propertyTable() const
{
    return staticPropertyTable();
}

void KesaDocumentHistoryPreferences::setHidesEmptyGroups(bool value)
{
    changeValue(QStringLiteral("hidesEmptyGroups"), m_hidesEmptyGroups, value);
}

void KesaDocumentHistoryPreferences::setShowGridLines(bool value)
{
    changeValue(QStringLiteral("showGridLines"), m_showGridLines, value);
}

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
    return {historyItem(0, 0, 0, 0), historyItem(3, 0, 4, 0), historyItem(2, 0, 4, 0)};
}

KesaChartConfigurationItems KesaDocumentHistoryPreferences::defaultConditionsConfigurationItems() const
{
    return {historyItem(58, 0, 4, 1), historyItem(57, 0, 4, 1), historyItem(62, 0, 4, 1)};
}

KesaChartConfigurationItems KesaDocumentHistoryPreferences::defaultTrainingStressConfigurationItems() const
{
    return {historyItem(22, 0, 4, 1), historyItem(23, 0, 4, 1), historyItem(24, 0, 4, 1)};
}

KesaChartConfigurationItems KesaDocumentHistoryPreferences::defaultAthleteLogConfigurationItems() const
{
    return {historyItem(37, 4, 4, 1), historyItem(38, 4, 4, 1), historyItem(45, 4, 4, 1)};
}

std::vector<platform::ValueDictionary> KesaDocumentHistoryPreferences::defaultChartConfigurationInfos() const
{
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
    m_variableConfiguration = KesaDocumentVariableConfiguration::initEmpty();
    for (const platform::ValueDictionary& info : defaultChartConfigurationInfos())
        m_variableConfiguration->addChartConfigurationWithInfo(info);
}

void KesaDocumentHistoryPreferences::encodeHistoryWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(platform::Value(m_variableConfiguration), u"variableConfiguration");
}

bool KesaDocumentHistoryPreferences::initHistoryWithCoder(platform::KeyedUnarchiver& coder)
{
    // The object already holds the defaults of its class.
    if (auto stored = coder.decodeObjectOfClass<KesaDocumentVariableConfiguration>("KesaDocumentVariableConfiguration",
                                                                                   u"variableConfiguration")) {
        m_variableConfiguration = stored;
    } else if (auto legacy = coder.decodeObjectOfClass<KesaDocumentVariableConfigurationItem>(
                   "KesaDocumentVariableConfigurationItem", u"historyConfiguration")) {
        // A single setup of an older version joins the defaults under a new key; its layouts survive
        // the one-time layout reset.
        auto item = m_variableConfiguration->addChartConfigurationWithInfo(chartConfigurationInitInfoWithConfig(
            legacy->chartConfiguration(), platform::uuidString(),
            platform::localized(QStringLiteral("TrainingSummary:Configuration:New Config"))));
        item->setDontResetLayoutIndex(true);
    }
    return !coder.hasFailed();
}

void KesaDocumentHistoryPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    encodeHistoryWithCoder(coder);
}

bool KesaDocumentHistoryPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    return initHistoryWithCoder(coder);
}

// --- dashboard ---

KesaDocumentDashboardPreferences::KesaDocumentDashboardPreferences()
{
    buildDefaultConfiguration(); // with this class's standard setup
}

const platform::PropertyTable& KesaDocumentDashboardPreferences::staticPropertyTable()
{
    using T = KesaDocumentDashboardPreferences;
    static const platform::PropertyTable table =
        platform::PropertyTable(KesaDocumentHistoryPreferences::staticPropertyTable())
            .property("intervalIndex", &T::intervalIndex, &T::setIntervalIndex)
            .property("deselectedActivityTypeIds", &T::deselectedActivityTypeIds, &T::setDeselectedActivityTypeIds)
            .property("infoKeys", &T::infoKeys, &T::setInfoKeys);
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
    for (const auto& item : {duration, distance}) {
        item->setGroupByActivityType(true);
        item->setStackedGroups(true);
    }
    return {duration, distance, historyItem(19, 2, 0, 0)};
}

KesaEnumDescriptionMappingPtr KesaDocumentDashboardPreferences::currentInterval() const
{
    return KesaEnumDescriptionMapping::mappingWithValue(1, platform::localized(QStringLiteral("UI-WRKS:Weekly")));
}

void KesaDocumentDashboardPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    encodeHistoryWithCoder(coder);
    coder.encodeInt64(m_intervalIndex, u"intervalIndex");
    coder.encodeObject(m_deselectedActivityTypeIds, u"deselectedActivityTypeIds");
    coder.encodeObject(m_infoKeys, u"infoKeys");
}

bool KesaDocumentDashboardPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!initHistoryWithCoder(coder)) return false;
    m_intervalIndex = coder.containsValueForKey(u"intervalIndex") ? coder.decodeInt64ForKey(u"intervalIndex") : -1;
    m_deselectedActivityTypeIds =
        coder.decodeObjectOfClasses({"NSSet", "NSMutableSet", "NSString"}, u"deselectedActivityTypeIds");
    m_infoKeys = coder.decodeObjectOfClasses({"NSArray", "NSMutableArray", "NSString"}, u"infoKeys");
    return !coder.hasFailed();
}

// --- summary ---

KesaDocumentSummaryPreferences::KesaDocumentSummaryPreferences()
{
    buildChoiceLists();
}

void KesaDocumentSummaryPreferences::buildChoiceLists()
{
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
    m_additionalPrimaryChartTypes = {chartType(KLChartType(22), "CT:LTS"), chartType(KLChartType(23), "CT:STS"),
                                     chartType(KLChartType(24), "CT:SB"), chartType(KLChartType(36), "CT:CS"),
                                     chartType(KLChartType(17), "CT:Trimp"), chartType(KLChartType(18), "CT:TSL")};
    const std::pair<int, const char*> athlete[] = {
        {37, "CT:ATHLETE:Weight"}, {38, "CT:ATHLETE:BMI"},       {39, "CT:ATHLETE:HR"},
        {40, "CT:ATHLETE:VO2max"}, {41, "CT:ATHLETE:Intake"},    {45, "CT:ATHLETE:Metabolism"},
        {42, "CT:ATHLETE:Fat"},    {43, "CT:ATHLETE:Fat %"},     {44, "CT:ATHLETE:Water"},
        {46, "CT:ATHLETE:M. Age"}, {47, "CT:ATHLETE:Bone"},      {48, "CT:ATHLETE:Muscle"},
        {49, "CT:ATHLETE:V. Fat"}, {50, "CT:ATHLETE:V. Fat %"},  {51, "CT:ATHLETE:Skin"},
        {52, "CT:ATHLETE:BP"},     {53, "CT:ATHLETE:Sleep"},     {54, "CT:LTP"},
        {55, "CT:LTPow"},          {56, "CT:LTTrimp"},           {64, "CT:LTSwimP"},
        {59, "CT:ATHLETE:Cholesterol"}, {60, "CT:ATHLETE:Blood Sugar"}, {61, "CT:ATHLETE:Bone Density"}};
    m_athleteChartTypes.clear();
    for (const auto& [type, key] : athlete) m_athleteChartTypes.push_back(chartType(KLChartType(type), key));

    m_totalChartValueType = valueType(KesaChartValueType(4), "CVT:Total");
    m_deltaChartValueType = valueType(KesaChartValueType(3), "CVT:Delta");
    m_chartValueTypesForBars = {m_totalChartValueType, valueType(KesaChartValueType(0), "CVT:Average"),
                                valueType(KesaChartValueType(1), "CVT:Minimum"),
                                valueType(KesaChartValueType(2), "CVT:Maximum"), m_deltaChartValueType};
    m_chartValueTypesForLines = m_chartValueTypesForBars;
    m_chartDisplayTypes = {displayType(KesaChartDisplayType(0), "CDT:Bar"), displayType(KesaChartDisplayType(1), "CDT:Line"),
                           displayType(KesaChartDisplayType(2), "CDT:Dot")};
}

const platform::PropertyTable& KesaDocumentSummaryPreferences::staticPropertyTable()
{
    using T = KesaDocumentSummaryPreferences;
    static const platform::PropertyTable table =
        platform::PropertyTable(KesaDocumentHistoryPreferences::staticPropertyTable())
            .property("showLogTable", &T::showLogTable, &T::setShowLogTable);
    return table;
}

const platform::PropertyTable& KesaDocumentSummaryPreferences::propertyTable() const
{
    return staticPropertyTable();
}

void KesaDocumentSummaryPreferences::setShowLogTable(bool value)
{
    changeValue(QStringLiteral("showLogTable"), m_showLogTable, value);
}

void KesaDocumentSummaryPreferences::setActiveCustomConfigurationSettingWithKey(const QString& key,
                                                                                const platform::Value& object)
{
    const auto item = m_variableConfiguration->activeConfiguration();
    if (!item) return;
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
    setActiveCustomConfigurationSettingWithKey(key, platform::Value(static_cast<long long>(value)));
}

int64_t KesaDocumentSummaryPreferences::activeCustomConfigurationSettingWithKey(const QString& key,
                                                                                int64_t defaultValue) const
{
    const platform::Value value = activeCustomConfigurationSettingWithKey(key);
    return value.isNumber() ? value.toInt() : defaultValue;
}

int32_t KesaDocumentSummaryPreferences::activeConfigurationInterval() const
{
    return int32_t(activeCustomConfigurationSettingWithKey(kSummaryIntervalKey, int64_t(2)));
}

void KesaDocumentSummaryPreferences::setActiveConfigurationInterval(int32_t interval)
{
    setActiveCustomConfigurationSettingWithKey(kSummaryIntervalKey, int64_t(interval));
}

int64_t KesaDocumentSummaryPreferences::activeConfigurationFilterSelectionIndex() const
{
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
    if ((t >= 37 && t <= 56) || t == 59 || t == 60 || t == 61 || t == 64) return ValueTypes{m_totalChartValueType};
    if (t == 22 || t == 23 || t == 24 || t == 36) return ValueTypes{m_totalChartValueType, m_deltaChartValueType};
    return std::nullopt;
}

void KesaDocumentSummaryPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    encodeHistoryWithCoder(coder);
    coder.encodeBool(m_hidesEmptyGroups, u"hidesEmptyGroups");
    coder.encodeBool(m_showGridLines, u"showGridLines");
    coder.encodeObject(platform::Value(m_collapsedActivityGroups), u"collapsedActivityGroups",
                       platform::KeyedArchiver::Mutability::Mutable);
    coder.encodeObject(m_currentActivityTypes, u"currentActivityTypes");
    coder.encodeObject(m_startDate ? platform::Value(*m_startDate) : platform::Value(), u"startDate");
    coder.encodeObject(m_endDate ? platform::Value(*m_endDate) : platform::Value(), u"endDate");
    coder.encodeBool(m_showLogTable, u"showLogTable");
    coder.encodeBool(true, u"upgraded_chartLayouts_400_2308");
}

bool KesaDocumentSummaryPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!initHistoryWithCoder(coder)) return false;
    m_hidesEmptyGroups = coder.decodeBoolForKey(u"hidesEmptyGroups");
    m_showGridLines = coder.decodeBoolForKey(u"showGridLines");
    if (coder.containsValueForKey(u"collapsedActivityGroups"))
        m_collapsedActivityGroups = coder.decodeAnyObject(u"collapsedActivityGroups").toArray();
    m_currentActivityTypes = coder.decodeAnyObject(u"currentActivityTypes");
    const platform::Value start = coder.decodeObjectOfClass("NSDate", u"startDate");
    m_startDate = start.isDate() ? std::optional(start.toDate()) : std::nullopt;
    const platform::Value end = coder.decodeObjectOfClass("NSDate", u"endDate");
    m_endDate = end.isDate() ? std::optional(end.toDate()) : std::nullopt;
    m_showLogTable = coder.decodeBoolForKey(u"showLogTable");
    // Chart layouts saved before this version do not fit the charts any more: cleared once.
    if (!coder.containsValueForKey(u"upgraded_chartLayouts_400_2308")) m_variableConfiguration->resetAllChartLayoutIndexes();
    return !coder.hasFailed();
}
