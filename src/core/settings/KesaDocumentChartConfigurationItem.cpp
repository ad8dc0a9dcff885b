#include "src/core/settings/KesaDocumentChartConfigurationItem.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyTable.h"
#include "platform/graphics/ColorObject.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"

#include <mutex>

namespace {

// Reads a stored number object; none when absent or not a number.
std::optional<double> decodeOptionalNumber(platform::KeyedUnarchiver& coder, const char* key)
{
    const platform::Value v = coder.decodeObjectOfClass("NSNumber", key);
    if (!v.isNumber()) return std::nullopt;
    return v.toDouble();
}

} // namespace

KesaDocumentChartConfigurationItem::KesaDocumentChartConfigurationItem() = default;

KesaDocumentChartConfigurationItem::KesaDocumentChartConfigurationItem(KLChartType chartType, KesaChartItemKind kind,
                                                                       KesaChartValueType valueType,
                                                                       KesaChartDisplayType displayType,
                                                                       double smoothing)
    : m_chartType(chartType), m_kind(kind), m_legendKind(chartType == KLGearsChartType ? 1 : 0),
      m_valueType(valueType), m_displayType(displayType), m_smoothingLevel(smoothing)
{
}

KesaDocumentChartConfigurationItemPtr KesaDocumentChartConfigurationItem::itemWithChartType(
    KLChartType chartType, KesaChartItemKind kind, KesaChartValueType valueType, KesaChartDisplayType displayType,
    double smoothing)
{
    return std::make_shared<KesaDocumentChartConfigurationItem>(chartType, kind, valueType, displayType, smoothing);
}

void KesaDocumentChartConfigurationItem::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::ArchiveClassRegistry::registerClass<KesaDocumentChartConfigurationItem>(
            "KesaDocumentChartConfigurationItem");
        platform::ArchiveClassRegistry::registerClass<KesaDocumentChartConfiguration>("KesaDocumentChartConfiguration");
    });
}

const platform::PropertyTable& KesaDocumentChartConfigurationItem::staticPropertyTable()
{
    using C = KesaDocumentChartConfigurationItem;
    static const platform::PropertyTable table =
        platform::PropertyTable(platform::Observable::staticPropertyTable())
            .property("chartType", &C::chartType, &C::setChartType)
            .property("kind", &C::kind, &C::setKind)
            .property("distributionBasis", &C::distributionBasis, &C::setDistributionBasis)
            .property("legendKind", &C::legendKind, &C::setLegendKind)
            .property("valueType", &C::valueType, &C::setValueType)
            .property("displayType", &C::displayType, &C::setDisplayType)
            .property("smoothingLevel", &C::smoothingLevel, &C::setSmoothingLevel)
            .property("barSplitIndex", &C::barSplitIndex, &C::setBarSplitIndex)
            .property("zones", &C::zones, &C::setZones)
            .property("showAverage", &C::showAverage, &C::setShowAverage)
            .property("syncWithSelection", &C::syncWithSelection, &C::setSyncWithSelection)
            .property("groupByActivityType", &C::groupByActivityType, &C::setGroupByActivityType)
            .property("stackedGroups", &C::stackedGroups, &C::setStackedGroups)
            .property("showInactiveLengths", &C::showInactiveLengths, &C::setShowInactiveLengths)
            .property("showAnnotations", &C::showAnnotations, &C::setShowAnnotations)
            .property("minYAxisValue", &C::minYAxisValue, &C::setMinYAxisValue)
            .property("maxYAxisValue", &C::maxYAxisValue, &C::setMaxYAxisValue)
            .property("forecastDays", &C::forecastDays, &C::setForecastDays)
            .property("chartTypeName", &C::chartTypeName)
            .property("valueTypeName", &C::valueTypeName)
            .property("displayTypeName", &C::displayTypeName)
            .computed<C>("chartTypeColor",
                         [](const C& c) {
                             return platform::Value(std::make_shared<platform::ColorObject>(c.chartTypeColor()));
                         })
            .property("isStressChartItem", &C::isStressChartItem)
            .property("supportsAnnotations", &C::supportsAnnotations)
            .dependsOn("chartTypeName", {"chartType"})
            .dependsOn("chartTypeColor", {"chartType"})
            .dependsOn("isStressChartItem", {"chartType"})
            .dependsOn("valueTypeName", {"valueType"})
            .dependsOn("displayTypeName", {"displayType"})
            .dependsOn("supportsAnnotations", {"displayType"});
    return table;
}

void KesaDocumentChartConfigurationItem::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeInt64(m_chartType, "chartType");
    coder.encodeInt64(m_kind, "kind");
    coder.encodeInt64(m_distributionBasis, "distributionBasis");
    coder.encodeInt64(m_legendKind, "legendKind");
    coder.encodeInt64(m_valueType, "valueType");
    coder.encodeInt64(m_displayType, "displayType");
    coder.encodeDouble(m_smoothingLevel, "smoothingLevel");
    coder.encodeInt64(m_barSplitIndex, "barSplitIndex");
    coder.encodeBool(!m_zones, "hideZones");
    coder.encodeBool(m_showAverage, "showAverage");
    coder.encodeBool(m_syncWithSelection, "syncWithSelection");
    coder.encodeBool(m_groupByActivityType, "groupByActivityType");
    coder.encodeBool(m_stackedGroups, "stackedGroups");
    coder.encodeBool(m_showInactiveLengths, "showInactiveLengths");
    coder.encodeBool(m_showAnnotations, "showAnnotations");
    if (m_minYAxisValue) coder.encodeObject(platform::Value(*m_minYAxisValue), "minYAxisValue");
    if (m_maxYAxisValue) coder.encodeObject(platform::Value(*m_maxYAxisValue), "maxYAxisValue");
    if (m_forecastDays > 0) coder.encodeInt64(m_forecastDays, "forecastDays");
}

bool KesaDocumentChartConfigurationItem::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // A stored item takes the archive's values; absent keys read as 0 / NO, which differs from
    // the defaults of a new item.
    m_chartType = KLChartType(coder.decodeInt32ForKey("chartType"));
    if (coder.containsValueForKey("zoneDistribution"))
        m_kind = coder.decodeBoolForKey("zoneDistribution") ? KesaChartItemKindDistribution : KesaChartItemKindPlain;
    else
        m_kind = KesaChartItemKind(coder.decodeInt32ForKey("kind"));
    m_distributionBasis = coder.decodeInt32ForKey("distributionBasis");
    m_legendKind = coder.decodeInt32ForKey("legendKind");
    m_valueType = KesaChartValueType(coder.decodeInt32ForKey("valueType"));
    m_displayType = KesaChartDisplayType(coder.decodeInt32ForKey("displayType"));
    m_smoothingLevel = coder.decodeDoubleForKey("smoothingLevel");
    m_barSplitIndex = coder.decodeInt64ForKey("barSplitIndex");
    m_zones = !coder.decodeBoolForKey("hideZones");
    m_showAverage = coder.decodeBoolForKey("showAverage");
    m_syncWithSelection = coder.decodeBoolForKey("syncWithSelection");
    m_groupByActivityType = coder.decodeBoolForKey("groupByActivityType");
    m_stackedGroups = coder.decodeBoolForKey("stackedGroups");
    m_showInactiveLengths = coder.decodeBoolForKey("showInactiveLengths");
    m_showAnnotations = coder.decodeBoolForKey("showAnnotations");
    m_minYAxisValue = decodeOptionalNumber(coder, "minYAxisValue");
    m_maxYAxisValue = decodeOptionalNumber(coder, "maxYAxisValue");
    m_forecastDays = coder.decodeInt64ForKey("forecastDays");
    return !coder.hasFailed();
}

KesaDocumentChartConfigurationItemPtr KesaDocumentChartConfigurationItem::copy() const
{
    auto item = std::make_shared<KesaDocumentChartConfigurationItem>();
    item->m_chartType = m_chartType;
    item->m_kind = m_kind;
    item->m_distributionBasis = m_distributionBasis;
    item->m_legendKind = m_legendKind;
    item->m_valueType = m_valueType;
    item->m_displayType = m_displayType;
    item->m_smoothingLevel = m_smoothingLevel;
    item->m_barSplitIndex = m_barSplitIndex;
    item->m_zones = m_zones;
    item->m_showAverage = m_showAverage;
    item->m_syncWithSelection = m_syncWithSelection;
    item->m_groupByActivityType = m_groupByActivityType;
    item->m_stackedGroups = m_stackedGroups;
    item->m_showInactiveLengths = m_showInactiveLengths;
    item->m_showAnnotations = m_showAnnotations;
    item->m_minYAxisValue = m_minYAxisValue;
    item->m_maxYAxisValue = m_maxYAxisValue;
    item->m_forecastDays = m_forecastDays;
    return item;
}

KesaChartValueType KesaDocumentChartConfigurationItem::defaultChartValueTypeForChartType(KLChartType chartType)
{
    return (KLIsTrainingStressChartType(chartType) || KLIsAthleteChartType(chartType)) ? KesaChartValueTypeTotal
                                                                                       : KesaChartValueTypeAverage;
}

KesaChartValueType KesaDocumentChartConfigurationItem::adjustedValueTypeForDisplayType(
    KesaChartDisplayType displayType, KesaChartValueType valueType) const
{
    const KesaChartValueType defaultType = defaultChartValueTypeForChartType(m_chartType);
    if (m_displayType == KesaChartDisplayTypeBar
        && (displayType == KesaChartDisplayTypeLine || displayType == KesaChartDisplayTypeDot)
        && m_valueType != defaultType && valueType != KesaChartValueTypeDelta)
        return defaultType;
    return valueType;
}

double KesaDocumentChartConfigurationItem::smoothingWidthForBasis(int32_t basis) const
{
    double base = 0.0;
    if (KLIsTrainingStressChartType(m_chartType))
        base = 1209600.0; // 14 days
    else if (KLIsAthleteChartType(m_chartType))
        base = 2592000.0; // 30 days
    else if (basis == KesaChartBasisDistance)
        base = 200.0;
    else if (basis == KesaChartBasisTime)
        base = 120.0;
    return base * m_smoothingLevel;
}

void KesaDocumentChartConfigurationItem::setChartType(KLChartType value) { changeValue("chartType", m_chartType, value); }
void KesaDocumentChartConfigurationItem::setKind(KesaChartItemKind value) { changeValue("kind", m_kind, value); }
void KesaDocumentChartConfigurationItem::setDistributionBasis(int32_t value)
{
    changeValue("distributionBasis", m_distributionBasis, value);
}
void KesaDocumentChartConfigurationItem::setLegendKind(int32_t value) { changeValue("legendKind", m_legendKind, value); }

void KesaDocumentChartConfigurationItem::setValueType(KesaChartValueType value)
{
    const KesaChartValueType adjusted = adjustedValueTypeForDisplayType(m_displayType, value);
    if (adjusted != m_valueType) changeValue("valueType", m_valueType, adjusted);
}

void KesaDocumentChartConfigurationItem::setDisplayType(KesaChartDisplayType value)
{
    if (value == m_displayType) return;
    const KesaChartValueType adjusted = adjustedValueTypeForDisplayType(value, m_valueType);
    changeValue("displayType", m_displayType, value);
    if (adjusted != m_valueType) setValueType(adjusted);
}

void KesaDocumentChartConfigurationItem::setSmoothingLevel(double value)
{
    changeValue("smoothingLevel", m_smoothingLevel, value);
}
void KesaDocumentChartConfigurationItem::setBarSplitIndex(int64_t value)
{
    changeValue("barSplitIndex", m_barSplitIndex, value);
}
void KesaDocumentChartConfigurationItem::setZones(bool value) { changeValue("zones", m_zones, value); }
void KesaDocumentChartConfigurationItem::setShowAverage(bool value) { changeValue("showAverage", m_showAverage, value); }
void KesaDocumentChartConfigurationItem::setSyncWithSelection(bool value)
{
    changeValue("syncWithSelection", m_syncWithSelection, value);
}
void KesaDocumentChartConfigurationItem::setGroupByActivityType(bool value)
{
    changeValue("groupByActivityType", m_groupByActivityType, value);
}
void KesaDocumentChartConfigurationItem::setStackedGroups(bool value)
{
    changeValue("stackedGroups", m_stackedGroups, value);
}
void KesaDocumentChartConfigurationItem::setShowInactiveLengths(bool value)
{
    changeValue("showInactiveLengths", m_showInactiveLengths, value);
}
void KesaDocumentChartConfigurationItem::setShowAnnotations(bool value)
{
    changeValue("showAnnotations", m_showAnnotations, value);
}
void KesaDocumentChartConfigurationItem::setMinYAxisValue(std::optional<double> value)
{
    changeValue("minYAxisValue", m_minYAxisValue, value);
}
void KesaDocumentChartConfigurationItem::setMaxYAxisValue(std::optional<double> value)
{
    changeValue("maxYAxisValue", m_maxYAxisValue, value);
}
void KesaDocumentChartConfigurationItem::setForecastDays(int64_t value)
{
    changeValue("forecastDays", m_forecastDays, value);
}

QString KesaDocumentChartConfigurationItem::chartTypeName() const { return KLMakeChartTypeTitle(m_chartType); }
QString KesaDocumentChartConfigurationItem::valueTypeName() const { return KLMakeChartValueTypeTitle(m_valueType); }
QString KesaDocumentChartConfigurationItem::displayTypeName() const
{
    return KLMakeChartDisplayTypeTitle(m_displayType);
}

platform::Color KesaDocumentChartConfigurationItem::chartTypeColor() const
{
    const std::vector<platform::Color> colors = BRColors::colorsForChartType(m_chartType);
    return colors.empty() ? platform::Color() : colors.front();
}
