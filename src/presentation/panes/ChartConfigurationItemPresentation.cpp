/*
 * Works out what a series' configuration popover shows and writes the chosen display and value
 * type back to the chart item. The variant table fixes which rows a form has; the presentation
 * object then tells from the item and the shared preferences which controls are hidden, what the
 * texts say and how much height the missing rows free. Nothing is cached, so an answer holds for
 * the item as it is at the call and must be asked for again after a change. The display menu only
 * reports a choice through its callback, while setDisplayType and setValueTypeIndex change the
 * item directly.
 */
#include "src/presentation/panes/ChartConfigurationItemPresentation.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentBaseChartPreferences.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/settings/KesaPrefsChartValueType.h"
#include "src/core/units/TimeIntervalValueTransformer.h"

#include <algorithm>
#include <cmath>

namespace {

using Row = ChartConfigurationRow;
using Variant = ChartConfigurationVariant;

} // namespace

const std::vector<ChartConfigurationVariantInfo>& chartConfigurationVariants()
{
    // Built once, on the first call, and kept until the program ends, so references and pointers
    // into the table stay valid.
    static const std::vector<ChartConfigurationVariantInfo> variants = {
        {Variant::Default, "ChartConfigurationDefaultItemView",
         {Row::Display, Row::BarSplit, Row::Average, Row::GearChange, Row::Zones,
          Row::YAxis, Row::Buttons}},
        {Variant::History, "ChartConfigurationHistoryItemView",
         {Row::Display, Row::HistoryGroup, Row::HistorySmoothing, Row::HistoryForecast, Row::Average, Row::YAxis,
          Row::Buttons}},
        {Variant::Distribution, "ChartConfigurationDistributionItemView",
         {Row::SyncWithSelection, Row::Legend, Row::ZonesLink, Row::Buttons}},
        {Variant::HistoryDistribution, "ChartConfigurationHistoryDistributionItemView",
         {Row::Display, Row::Average, Row::YAxis, Row::Buttons}},
        {Variant::Bests, "ChartConfigurationBestsItemView", {Row::BestsBasis, Row::Average, Row::YAxis, Row::Buttons}},
        {Variant::Swim, "ChartConfigurationSwimItemView",
         {Row::Display, Row::InactiveLengths, Row::Average, Row::YAxis, Row::Buttons}},
        {Variant::Athlete, "ChartConfigurationAthleteItemView",
         {Row::Display, Row::Smoothing, Row::Average, Row::YAxis, Row::Buttons}},
    };
    return variants;
}

const ChartConfigurationVariantInfo& chartConfigurationVariantNamed(const QString& interfaceName)
{
    const auto& variants = chartConfigurationVariants();
    for (const auto& info : variants)
        if (interfaceName == QLatin1String(info.interfaceName)) return info;
    // The fallback is the first entry by position, so the Default variant must stay at the front
    // of the table.
    return variants.front();
}

bool chartConfigurationVariantHasRow(const ChartConfigurationVariantInfo& info, ChartConfigurationRow row)
{
    return std::find(info.rows.begin(), info.rows.end(), row) != info.rows.end();
}

ChartConfigurationItemPresentation::ChartConfigurationItemPresentation(
    KesaDocumentChartConfigurationItemPtr item, std::shared_ptr<KesaDocumentBaseChartPreferences> chartPreferences,
    std::shared_ptr<KesaDocumentZonesPreferences> zonesPreferences, bool removeButtonHidden, bool renameLineAverage)
    : m_item(std::move(item)), m_chartPreferences(std::move(chartPreferences)),
      m_zonesPreferences(std::move(zonesPreferences)), m_removeButtonHidden(removeButtonHidden),
      m_renameLineAverage(renameLineAverage)
{
}

// ---- Display popup ----

platform::PopupMenu ChartConfigurationItemPresentation::displayTypeMenu(const Choose& choose) const
{
    platform::PopupMenu menu;
    if (!m_chartPreferences || !m_item) return menu;
    // An empty optional means no limit, while an empty list inside it rejects every entry. The one
    // result filters all the groups.
    const std::optional<ValueTypes> allowed = m_chartPreferences->allowedValueTypesForChartType(m_item->chartType());
    // Athlete items get no bar group, so their menu begins with the lines.
    if (m_item->kind() != KesaChartItemKindAthlete)
        addDisplayType(menu, KesaChartDisplayTypeBar, m_chartPreferences->chartValueTypesForBars(), allowed, choose);
    addDisplayType(menu, KesaChartDisplayTypeLine, m_chartPreferences->chartValueTypesForLines(), allowed, choose);
    // Dots have no value types of their own and offer the same list as lines.
    addDisplayType(menu, KesaChartDisplayTypeDot, m_chartPreferences->chartValueTypesForLines(), allowed, choose);
    return menu;
}

void ChartConfigurationItemPresentation::addDisplayType(platform::PopupMenu& menu, KesaChartDisplayType display,
                                                        const ValueTypes& values,
                                                        const std::optional<ValueTypes>& allowed,
                                                        const Choose& choose) const
{
    // The test looks at the menu so far, not at the group. When the bar group added nothing, the
    // lines start without a separator, so the menu never opens with one.
    if (!menu.items.empty()) menu.items.push_back(platform::PopupMenuItem::separator());
    for (const auto& descriptor : values) {
        // A null descriptor has no type to read and must be dropped before type() is called on it.
        if (!descriptor) continue;
        // Allowed means that very descriptor object is listed.
        if (allowed && std::find(allowed->begin(), allowed->end(), descriptor) == allowed->end()) continue;
        const KesaChartValueType value = descriptor->type();
        platform::PopupMenuItem item;
        item.title = titleForDisplayType(display, value);
        // This holds the value type alone, so a line entry and a dot entry of the same value type
        // carry the same number; only the action tells them apart.
        item.representedValue = int(value);
        // The lambda keeps its own copy of choose, because the reference may be gone by the time
        // the user picks an entry. With an empty callback the entry gets no action.
        if (choose) item.action = [choose, display, value] { choose(display, value); };
        menu.items.push_back(std::move(item));
    }
}

QString ChartConfigurationItemPresentation::titleForDisplayType(KesaChartDisplayType display,
                                                                KesaChartValueType value) const
{
    // The renaming touches lines and dots only; bars keep the usual average title even when
    // m_renameLineAverage is set.
    const bool lineOrDot = display == KesaChartDisplayTypeLine || display == KesaChartDisplayTypeDot;
    const QString valueText = m_renameLineAverage && lineOrDot && value == KesaChartValueTypeAverage
                                  ? platform::localized(QStringLiteral("CVT:Value"))
                                  : KLMakeChartValueTypeTitle(value);
    // The three texts fill the placeholders in order: display type, separator, value type. The
    // separator has its own text key, so a translation can change it.
    return platform::format(platform::localized(QStringLiteral("UI-CCONFIG-DTVT:%@%@%@")),
                            KLMakeChartDisplayTypeTitle(display),
                            platform::localized(QStringLiteral("UI-CCONFIG-DTVT-SEP: - ")), valueText);
}

QString ChartConfigurationItemPresentation::displayTitle() const
{
    return m_item ? titleForDisplayType(m_item->displayType(), m_item->valueType()) : QString();
}

void ChartConfigurationItemPresentation::setDisplayType(KesaChartDisplayType display, KesaChartValueType value)
{
    if (!m_item) return;
    m_item->setDisplayType(display);
    m_item->setValueType(value);
}

// ---- Computed properties ----

bool ChartConfigurationItemPresentation::smoothingControlsHidden() const
{
    // Reads m_item without a null test, as do the other item-based answers below, so they need an
    // item; the menu and title functions above accept a missing one.
    return m_item->displayType() != KesaChartDisplayTypeLine && m_item->displayType() != KesaChartDisplayTypeDot;
}

bool ChartConfigurationItemPresentation::barSplitControlsHidden() const
{
    return m_item->displayType() != KesaChartDisplayTypeBar;
}

bool ChartConfigurationItemPresentation::zonesControlsHidden() const
{
    // Without zones preferences the controls are hidden before the item is looked at.
    return !m_zonesPreferences || !m_zonesPreferences->zonesForChartType(m_item->chartType());
}

bool ChartConfigurationItemPresentation::optionLessConfiguringItemLabelHidden() const
{
    // The exact opposite of bestsBasisConfigurationHidden, so the label and the basis controls
    // take turns: one of them is hidden and the other shown for any chart type.
    return m_item->chartType() != KLBestDurationChartType;
}

bool ChartConfigurationItemPresentation::bestsBasisConfigurationHidden() const
{
    return m_item->chartType() == KLBestDurationChartType;
}

// Grouping and the smoothing and forecast pair hang on the same test with opposite results, so a
// form shows either the one or the other two.
bool ChartConfigurationItemPresentation::historyGroupControlsHidden() const { return m_item->isStressChartItem(); }

bool ChartConfigurationItemPresentation::historySmoothingControlsHidden() const { return !m_item->isStressChartItem(); }

bool ChartConfigurationItemPresentation::historyStackedGroupsControlsHidden() const
{
    return !KLChartTypeAllowsStackedGroups(m_item->chartType());
}

bool ChartConfigurationItemPresentation::historyForecastControlsHidden() const { return !m_item->isStressChartItem(); }

QString ChartConfigurationItemPresentation::historyForecastDaysDescription() const
{
    if (historyForecastControlsHidden()) return QString();
    const int64_t days = m_item->forecastDays();
    // Picks the unit word by the number of days, with one day back counted as singular: 0 gives
    // the zero form, 1 and -1 the singular, 7 the plural. The number itself is not part of the
    // text.
    const char* key = days == 0 ? "UNIT:zero-days" : (days == 1 || days == -1) ? "UNIT:day" : "UNIT:days";
    return platform::localized(QString::fromLatin1(key));
}

QString ChartConfigurationItemPresentation::sliderValueDescription() const
{
    // Only activity chart preferences know a basis and split values; the cast yields null for
    // other kinds, which leaves the text null.
    const auto activity = std::dynamic_pointer_cast<KesaDocumentChartPreferences>(m_chartPreferences);
    if (!activity || m_item->displayType() != KesaChartDisplayTypeBar) return QString();
    const int32_t basis = activity->chartBasis();
    const double v = activity->chartSplitValueForBasis(basis, m_item->barSplitIndex());
    // Must come before the basis is looked at, since a value of zero or less means laps on the
    // time basis as well.
    if (v <= 0) return platform::localized(QStringLiteral("UI:Laps"));
    if (basis == KesaChartBasisTime) {
        VerboseCompactTimeIntervalValueTransformer transformer;
        transformer.setStandaloneFormat(true);
        return transformer.transformedValue(platform::Value(v)).toString();
    }
    // Distances below 1 keep two decimals, because rounding to whole numbers would turn 0.25 into
    // 0. So 0.25 reads 0.25 and 5 reads 5, each followed by the unit name.
    const QString key = v < 1 ? QStringLiteral("METR-DIST:%.2f\\U200A%@") : QStringLiteral("METR-DIST0:%.0f\\U200A%@");
    return platform::format(platform::localized(key), v, AppPreferences::sharedPreferences().distanceUnitName());
}

const ChartConfigurationItemPresentation::ValueTypes& ChartConfigurationItemPresentation::chartValueTypes() const
{
    // Returns a reference to the preferences' own list, so the preferences must not be null. An
    // index is only meaningful for the present display type, as bars and lines have different
    // lists.
    return m_item->displayType() == KesaChartDisplayTypeBar ? m_chartPreferences->chartValueTypesForBars()
                                                            : m_chartPreferences->chartValueTypesForLines();
}

int64_t ChartConfigurationItemPresentation::valueTypeIndex() const
{
    const ValueTypes& types = chartValueTypes();
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i] && types[i]->type() == m_item->valueType()) return int64_t(i);
    // Happens when the item's value type is not in the list of its display type. setValueTypeIndex
    // ignores this huge index, so passing it back changes nothing.
    return kNotFound;
}

void ChartConfigurationItemPresentation::setValueTypeIndex(int64_t index)
{
    const ValueTypes& types = chartValueTypes();
    if (index < 0 || index >= int64_t(types.size()) || !types[size_t(index)]) return;
    m_item->setValueType(types[size_t(index)]->type());
}

int64_t ChartConfigurationItemPresentation::barSplitTickMarks() const
{
    const auto activity = std::dynamic_pointer_cast<KesaDocumentChartPreferences>(m_chartPreferences);
    if (!activity) return 0;
    // Both ends count, so indices 0 to 9 give 10 marks; an empty range gives 0 and not a negative
    // count.
    return std::max<int64_t>(0, activity->maximumBarSplitIndex() - activity->minimumBarSplitIndex() + 1);
}

bool ChartConfigurationItemPresentation::firstLegendChoiceDisabled() const
{
    return m_item->chartType() == KLGearsChartType;
}

bool ChartConfigurationItemPresentation::zonesLinkHiddenWithoutCheckBox() const
{
    return m_item->chartType() == KLGearsChartType;
}

// ---- Layout arithmetic ----

double ChartConfigurationItemPresentation::gearChangeRowHeight(std::optional<RowFrame> average,
                                                               std::optional<RowFrame> gearChange)
{
    // With y pointing up, y + height is a row's top edge. An average row at y 100 and height 20
    // over a gear-change row at y 70 and height 18 gives 120 - 88 = 32.
    if (!gearChange) return 0.0;
    const RowFrame a = average.value_or(RowFrame{});
    return (a.y + a.height) - (gearChange->y + gearChange->height);
}

double ChartConfigurationItemPresentation::historyRowsHeightChange(double groupingLabelY, double smoothingLabelY,
                                                                   double forecastLabelY) const
{
    // With labels at 100, 70 and 40, a training-stress item loses the grouping row, d = -30. Any
    // other item loses smoothing and forecast, d = -30 - 30 = -60.
    double d = 0.0;
    if (historyGroupControlsHidden()) d = -std::trunc(groupingLabelY - smoothingLabelY);
    // The forecast row, the last, counts with the same pitch as the smoothing row.
    if (historySmoothingControlsHidden()) d -= smoothingLabelY - forecastLabelY;
    if (historyForecastControlsHidden()) d -= smoothingLabelY - forecastLabelY;
    return d;
}

ChartYAxisFieldSetup ChartConfigurationItemPresentation::yAxisFieldSetup(BRChartValueType yValueType)
{
    // The defaults are an enabled field without transformer or formatter, and each case changes
    // only what differs. A value type that matches no case keeps them.
    ChartYAxisFieldSetup setup;
    switch (yValueType) {
    case BRChartValueTypeCustom: setup.enabled = false; break; // left-right balance
    case BRChartValueTypePercentage: setup.transformer = ChartYAxisFieldSetup::Transformer::Gradient; break;
    case BRChartValueTypeTimeInterval: setup.transformer = ChartYAxisFieldSetup::Transformer::TimeInterval; break;
    case BRChartValueTypeInteger:
        setup.numberFormatter = true;
        setup.minimumFractionDigits = 0;
        setup.maximumFractionDigits = 0;
        break;
    case BRChartValueTypeDecimal:
        setup.numberFormatter = true;
        setup.minimumFractionDigits = 0;
        setup.maximumFractionDigits = 2;
        break;
    }
    return setup;
}
