/*
 * Describes one chart series and keeps its properties in a single set of rows that drives
 * archiving, copying and the property table alike. The setters write through those rows; switching
 * the display type can also replace the value type, so that a bar series turned into lines or dots
 * falls back to its chart type's default. Names, colour and the smoothing window are worked out on
 * request from the stored fields.
 */
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/graphics/ColorObject.h"

// One row per property, in archive order. A stored item takes the archive's values: absent keys
// read as 0 / false, which differs from the defaults of a new item.
struct KesaDocumentChartConfigurationItem::Declared {
    using C = KesaDocumentChartConfigurationItem;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    using Archived = platform::Archived;

    static constexpr Row<KLChartType> chartType{"chartType", &C::m_chartType};
    // Older items stored a switch for distributions instead, read in initWithCoder.
    static constexpr Row<KesaChartItemKind> kind{"kind", &C::m_kind};
    static constexpr Row<int32_t> distributionBasis{"distributionBasis", &C::m_distributionBasis};
    static constexpr Row<int32_t> legendKind{"legendKind", &C::m_legendKind};
    // Both setters keep the value type fitting the display type.
    static constexpr Row<KesaChartValueType> valueType{.key = "valueType", .member = &C::m_valueType,
                                                       .setter = &C::setValueType};
    static constexpr Row<KesaChartDisplayType> displayType{.key = "displayType", .member = &C::m_displayType,
                                                           .setter = &C::setDisplayType};
    static constexpr Row<double> smoothingLevel{"smoothingLevel", &C::m_smoothingLevel};
    // Holds a position in the split table, not a split length, so its meaning shifts when entries
    // are inserted there; KesaDocumentChartConfiguration::initWithCoder moves the positions of
    // older archives.
    static constexpr Row<int64_t> barSplitIndex{"barSplitIndex", &C::m_barSplitIndex};
    // Stored inverted under a key of its own: zones being shown is written as hideZones false.
    static constexpr Row<bool> zones{"zones", &C::m_zones, Archived::Negated, "hideZones"};
    static constexpr Row<bool> showAverage{"showAverage", &C::m_showAverage};
    static constexpr Row<bool> syncWithSelection{"syncWithSelection", &C::m_syncWithSelection};
    static constexpr Row<bool> groupByActivityType{"groupByActivityType", &C::m_groupByActivityType};
    static constexpr Row<bool> stackedGroups{"stackedGroups", &C::m_stackedGroups};
    static constexpr Row<bool> showInactiveLengths{"showInactiveLengths", &C::m_showInactiveLengths};
    static constexpr Row<bool> showAnnotations{"showAnnotations", &C::m_showAnnotations};
    // An unset limit is left out of the archive, so having no limit stays distinct from a limit of
    // 0.
    static constexpr Row<std::optional<double>> minYAxisValue{"minYAxisValue", &C::m_minYAxisValue, Archived::IfSet};
    static constexpr Row<std::optional<double>> maxYAxisValue{"maxYAxisValue", &C::m_maxYAxisValue, Archived::IfSet};
    // Written only when above 0, by hand in encodeWithCoder.
    static constexpr Row<int64_t> forecastDays{"forecastDays", &C::m_forecastDays, Archived::No};

    // Encoding, decoding, copying and the property table all work from this list. A new member
    // needs both a row and a place here, or copies keep its default and archives lack it.
    static constexpr platform::DeclaredProperties all{
        chartType,     kind,           distributionBasis, legendKind,          valueType,
        displayType,   smoothingLevel, barSplitIndex,     zones,               showAverage,
        syncWithSelection, groupByActivityType, stackedGroups, showInactiveLengths, showAnnotations,
        minYAxisValue, maxYAxisValue,  forecastDays};
};

KesaDocumentChartConfigurationItem::KesaDocumentChartConfigurationItem() = default;

// Only the legend kind is derived: 1 for gears, 0 otherwise. Fields not set here keep the initial
// values from the class, such as bar split index 3 and zones on.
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

const platform::PropertyTable& KesaDocumentChartConfigurationItem::staticPropertyTable()
{
    using C = KesaDocumentChartConfigurationItem;
    // Runs once, on first use. The dependsOn entries tie derived keys to the stored ones they are
    // computed from: a new chartType also counts as a change of chartTypeName, chartTypeColor and
    // isStressChartItem. A derived property added without such an entry would leave its observers
    // with a stale value.
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        Declared::all.addTo(t)
            .property("chartTypeName", &C::chartTypeName)
            .property("valueTypeName", &C::valueTypeName)
            .property("displayTypeName", &C::displayTypeName)
            .computed<C>("chartTypeColor",
                         [](const C& c) {
                             // Each read wraps the colour in a new object, so equal colours cannot
                             // be recognised by comparing pointers.
                             return platform::Value(std::make_shared<platform::ColorObject>(c.chartTypeColor()));
                         })
            .property("isStressChartItem", &C::isStressChartItem)
            .property("supportsAnnotations", &C::supportsAnnotations)
            .dependsOn("chartTypeName", platform::declaredKeys(Declared::chartType))
            .dependsOn("chartTypeColor", platform::declaredKeys(Declared::chartType))
            .dependsOn("isStressChartItem", platform::declaredKeys(Declared::chartType))
            .dependsOn("valueTypeName", platform::declaredKeys(Declared::valueType))
            .dependsOn("displayTypeName", platform::declaredKeys(Declared::displayType))
            .dependsOn("supportsAnnotations", platform::declaredKeys(Declared::displayType));
        return t;
    }();
    return table;
}

void KesaDocumentChartConfigurationItem::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
    // The row is marked Archived::No, so the general encode passes over it. Zero and negative
    // counts leave no key, and both read back as 0.
    if (m_forecastDays > 0) coder.encodeInt64(m_forecastDays, Declared::forecastDays.key);
}

bool KesaDocumentChartConfigurationItem::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::all.decode(*this, coder);
    // Follows decode because decode also sets the kind, from a key that older archives may lack.
    // When the old switch is present it wins: true gives a distribution, false a plain item.
    if (const char* legacy = "zoneDistribution"; coder.containsValueForKey(legacy))
        m_kind = coder.decodeBoolForKey(legacy) ? KesaChartItemKindDistribution : KesaChartItemKindPlain;
    m_forecastDays = coder.decodeInt64ForKey(Declared::forecastDays.key);
    return !coder.hasFailed();
}

KesaDocumentChartConfigurationItemPtr KesaDocumentChartConfigurationItem::copy() const
{
    auto item = std::make_shared<KesaDocumentChartConfigurationItem>();
    Declared::all.copy(*this, *item);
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
    // The rule reads the item's present display and value types, so it must be asked before either
    // is changed. With a default of Average, bars showing Maximum become Average as lines, while
    // Delta survives the switch.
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
    // Stress and athlete types are tested first and ignore the basis, their windows being in
    // seconds: level 0.5 on a stress type gives 604800, or 7 days. For other types a basis that is
    // neither distance nor time leaves the width at 0, and level 0 gives 0 for every type.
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

// The one-line setters here and below hand the value to its row as given, with no range check and
// no adjustment of other fields, unlike setDisplayType.
void KesaDocumentChartConfigurationItem::setChartType(KLChartType value) { Declared::chartType.set(*this, value); }
void KesaDocumentChartConfigurationItem::setKind(KesaChartItemKind value) { Declared::kind.set(*this, value); }
void KesaDocumentChartConfigurationItem::setDistributionBasis(int32_t value) { Declared::distributionBasis.set(*this, value); }
void KesaDocumentChartConfigurationItem::setLegendKind(int32_t value) { Declared::legendKind.set(*this, value); }

void KesaDocumentChartConfigurationItem::setValueType(KesaChartValueType value)
{
    // The item's own display type is passed in, so the rule for bars turning into lines cannot
    // match and the value comes back as given. A value equal to the current one never reaches the
    // row.
    const KesaChartValueType adjusted = adjustedValueTypeForDisplayType(m_displayType, value);
    if (adjusted != m_valueType) Declared::valueType.set(*this, adjusted);
}

void KesaDocumentChartConfigurationItem::setDisplayType(KesaChartDisplayType value)
{
    if (value == m_displayType) return;
    // Worked out before the display type is stored, since the rule compares the old type with the
    // new one. Asked afterwards, the item would no longer count as bars, and Maximum would stay on
    // a line series.
    const KesaChartValueType adjusted = adjustedValueTypeForDisplayType(value, m_valueType);
    Declared::displayType.set(*this, value);
    // The adjusted type differs only when bars became lines or dots, and that change is already
    // stored, so setValueType accepts the default without adjusting it again.
    if (adjusted != m_valueType) setValueType(adjusted);
}

void KesaDocumentChartConfigurationItem::setSmoothingLevel(double value) { Declared::smoothingLevel.set(*this, value); }
void KesaDocumentChartConfigurationItem::setBarSplitIndex(int64_t value) { Declared::barSplitIndex.set(*this, value); }
void KesaDocumentChartConfigurationItem::setZones(bool value) { Declared::zones.set(*this, value); }
void KesaDocumentChartConfigurationItem::setShowAverage(bool value) { Declared::showAverage.set(*this, value); }
void KesaDocumentChartConfigurationItem::setSyncWithSelection(bool value) { Declared::syncWithSelection.set(*this, value); }
void KesaDocumentChartConfigurationItem::setGroupByActivityType(bool value) { Declared::groupByActivityType.set(*this, value); }
void KesaDocumentChartConfigurationItem::setStackedGroups(bool value) { Declared::stackedGroups.set(*this, value); }
void KesaDocumentChartConfigurationItem::setShowInactiveLengths(bool value) { Declared::showInactiveLengths.set(*this, value); }
void KesaDocumentChartConfigurationItem::setShowAnnotations(bool value) { Declared::showAnnotations.set(*this, value); }
void KesaDocumentChartConfigurationItem::setMinYAxisValue(std::optional<double> value) { Declared::minYAxisValue.set(*this, value); }
void KesaDocumentChartConfigurationItem::setMaxYAxisValue(std::optional<double> value) { Declared::maxYAxisValue.set(*this, value); }
void KesaDocumentChartConfigurationItem::setForecastDays(int64_t value) { Declared::forecastDays.set(*this, value); }

// Looked up afresh on each call, so observers depend on the dependsOn entries in
// staticPropertyTable to learn when to ask again.
QString KesaDocumentChartConfigurationItem::chartTypeName() const { return KLMakeChartTypeTitle(m_chartType); }
QString KesaDocumentChartConfigurationItem::valueTypeName() const { return KLMakeChartValueTypeTitle(m_valueType); }
QString KesaDocumentChartConfigurationItem::displayTypeName() const
{
    return KLMakeChartDisplayTypeTitle(m_displayType);
}

platform::Color KesaDocumentChartConfigurationItem::chartTypeColor() const
{
    // The first colour of the list stands for the type. Calling front() on an empty vector is
    // undefined, so a type without colours gets a default-constructed Color instead.
    const std::vector<platform::Color> colors = BRColors::colorsForChartType(m_chartType);
    return colors.empty() ? platform::Color() : colors.front();
}
