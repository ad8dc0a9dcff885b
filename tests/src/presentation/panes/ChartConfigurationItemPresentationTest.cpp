// The rules of a series' configuration popover: display menu, texts, visibility and row arithmetic.
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/settings/KesaPrefsChartValueType.h"
#include "src/presentation/panes/ChartConfigurationItemPresentation.h"

#include <gtest/gtest.h>

namespace {

// Exercises the presentation object behind a chart series' configuration popover without showing
// any view. Most tests build an item with configItem, wrap it together with activity or summary
// preferences, and compare the menus, texts, flags and row heights it reports. Item and
// preferences are shared by pointer, so several tests change them after construction and expect
// the same presentation to answer from the new state. The rules for y-axis fields, gear row height
// and popover variants need no item and are called directly. Expected texts mostly come from the
// same localized keys as the real ones, which keeps the comparisons independent of language.
KesaDocumentChartConfigurationItemPtr configItem(KLChartType type, KesaChartItemKind kind = KesaChartItemKindPlain,
                                           KesaChartDisplayType display = KesaChartDisplayTypeBar,
                                           KesaChartValueType value = KesaChartValueTypeAverage)
{
    // The factory takes the value type before the display type, the reverse of this helper's own
    // parameter order; swapping them here would mix up two different enums.
    return KesaDocumentChartConfigurationItem::itemWithChartType(type, kind, value, display);
}

// Builds the title in the order display, separator, value. The separator is a localized key of its
// own, so a translation may change it without breaking the expectations.
QString comboTitle(const char* display, const char* value)
{
    return platform::localized(display) + platform::localized("UI-CCONFIG-DTVT-SEP: - ") + platform::localized(value);
}

QStringList displayMenuTitles(const platform::PopupMenu& menu)
{
    QStringList titles;
    // A separator becomes "--" so that its position and number take part in the list comparison;
    // its own title is ignored.
    for (const auto& entry : menu.items) titles << (entry.isSeparator ? QStringLiteral("--") : entry.title);
    return titles;
}

// Chart settings that allow only the first bar value type: the line and dot groups refuse all.
class BarsOnlyPreferences final : public KesaDocumentChartPreferences {
public:
    std::optional<ValueTypes> allowedValueTypesForChartType(KLChartType) const override
    {
        // The chart type is ignored, so each type gets this one entry. The list of bar value types
        // must not be empty for front(); its first entry is the average, as the last menu case
        // expects.
        return ValueTypes{chartValueTypesForBars().front()};
    }
};

} // namespace

TEST(ChartConfigurationItemPresentation, DisplayMenuEntriesFollowTheSettingsAndTheItem)
{
    const auto activity = std::make_shared<KesaDocumentChartPreferences>();
    const auto summary = std::make_shared<KesaDocumentSummaryPreferences>();
    const QString barAvg = comboTitle("CDT:Bar", "CVT:Average"), barMin = comboTitle("CDT:Bar", "CVT:Minimum"),
                  barMax = comboTitle("CDT:Bar", "CVT:Maximum"), barDelta = comboTitle("CDT:Bar", "CVT:Delta"),
                  barTotal = comboTitle("CDT:Bar", "CVT:Total"), lineValue = comboTitle("CDT:Line", "CVT:Value"),
                  lineAvg = comboTitle("CDT:Line", "CVT:Average"), lineDelta = comboTitle("CDT:Line", "CVT:Delta"),
                  lineTotal = comboTitle("CDT:Line", "CVT:Total"), dotValue = comboTitle("CDT:Dot", "CVT:Value"),
                  dotAvg = comboTitle("CDT:Dot", "CVT:Average"), dotDelta = comboTitle("CDT:Dot", "CVT:Delta"),
                  dotTotal = comboTitle("CDT:Dot", "CVT:Total");
    struct Case {
        const char* what;
        // Held through the base class so that activity, summary and the restricting preferences
        // fit into one table.
        std::shared_ptr<KesaDocumentBaseChartPreferences> preferences;
        KesaDocumentChartConfigurationItemPtr configItem;
        // Passed as the last constructor argument. With true, the first line and dot entries are
        // expected as "Value"; the distribution case passes false and expects "Average" in the
        // same place.
        bool rename;
        QStringList titles;
    };
    // The two cases with missing groups differ on purpose. An athlete item has no bar group at
    // all, so no separator precedes the lines and one remains between lines and dots. When the
    // settings merely refuse the line and dot types, both separators stay although nothing follows
    // them: one entry, then two "--".
    const std::vector<Case> cases = {
        {"activity default popover", activity, configItem(KLSpeedChartType), true,
         {barAvg, barMin, barMax, barDelta, "--", lineValue, lineDelta, "--", dotValue, dotDelta}},
        {"activity distribution popover", activity, configItem(KLSpeedChartType, KesaChartItemKindDistribution), false,
         {barAvg, barMin, barMax, barDelta, "--", lineAvg, lineDelta, "--", dotAvg, dotDelta}},
        {"athlete popover: no bars, no leading separator", summary,
         configItem(KLAthleteWeightChartType, KesaChartItemKindAthlete), false, {lineTotal, "--", dotTotal}},
        {"summary training stress: total and delta", summary, configItem(KLLTSChartType), false,
         {barTotal, barDelta, "--", lineTotal, lineDelta, "--", dotTotal, dotDelta}},
        {"summary athlete weight: total only", summary, configItem(KLAthleteWeightChartType), false,
         {barTotal, "--", lineTotal, "--", dotTotal}},
        {"refused groups keep their separators", std::make_shared<BarsOnlyPreferences>(), configItem(KLSpeedChartType), true,
         {barAvg, "--", "--"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartConfigurationItemPresentation p(c.configItem, c.preferences, nullptr, false, c.rename);
        // An empty callback is enough because only the titles are read and no entry's action runs.
        EXPECT_EQ(displayMenuTitles(p.displayTypeMenu({})), c.titles);
    }
}

// Follows one choice from menu to item: the entry's action calls the callback with a display and a
// value type, the callback hands both to setDisplayType, and the item is then read directly to see
// what was stored.
TEST(ChartConfigurationItemPresentation, ChoosingAnEntryStoresDisplayThenExactlyItsValueType)
{
    const auto preferences = std::make_shared<KesaDocumentChartPreferences>();
    const auto bar = configItem(KLSpeedChartType, KesaChartItemKindPlain, KesaChartDisplayTypeBar, KesaChartValueTypeMaximum);
    ChartConfigurationItemPresentation p(bar, preferences, nullptr, false, true);
    std::vector<KesaChartDisplayType> displays;
    // The callback captures the presentation by reference, so the presentation has to outlive any
    // use of the menu's actions.
    const platform::PopupMenu menu = p.displayTypeMenu([&](KesaChartDisplayType d, KesaChartValueType v) {
        displays.push_back(d);
        p.setDisplayType(d, v);
    });
    // "Line - Delta": the display type alone would move a bar maximum to the default value type.
    const auto entry = std::find_if(menu.items.begin(), menu.items.end(),
                                    [&](const auto& e) { return e.title == comboTitle("CDT:Line", "CVT:Delta"); });
    // Must stop the test here, since the next lines dereference the iterator and a missing title
    // would leave it at the end.
    ASSERT_NE(entry, menu.items.end());
    EXPECT_EQ(entry->representedValue.toInt(), int(KesaChartValueTypeDelta));
    const auto action = entry->action;
    action();
    EXPECT_EQ(bar->displayType(), KesaChartDisplayTypeLine);
    EXPECT_EQ(bar->valueType(), KesaChartValueTypeDelta);
    EXPECT_EQ(p.displayTitle(), comboTitle("CDT:Line", "CVT:Delta"));
    // The two control groups swap with the display type: a line offers smoothing and no bar split.
    EXPECT_FALSE(p.smoothingControlsHidden());
    EXPECT_TRUE(p.barSplitControlsHidden());
    EXPECT_EQ(p.valueTypeIndex(), 1) << "delta is the second line value type";

    // Index 1 meant delta while the item was a line and now means minimum, because the index
    // counts within the value types of the current display type. For these bars the order is
    // average 0, minimum 1, maximum 2, delta 3.
    p.setDisplayType(KesaChartDisplayTypeBar, KesaChartValueTypeMinimum);
    EXPECT_EQ(p.valueTypeIndex(), 1);
    p.setValueTypeIndex(2);
    EXPECT_EQ(bar->valueType(), KesaChartValueTypeMaximum);
    // Set on the item itself, past the presentation. Total is not among the bar value types
    // offered for this activity chart, so there is no index to report and kNotFound comes back
    // instead of a nearby entry.
    bar->setValueType(KesaChartValueTypeTotal);
    EXPECT_EQ(p.valueTypeIndex(), ChartConfigurationItemPresentation::kNotFound);
}

TEST(ChartConfigurationItemPresentation, HistoryRowsAndForecastTexts)
{
    const auto summary = std::make_shared<KesaDocumentSummaryPreferences>();
    // Label origins (y up): grouping 100.6, smoothing 70.2, forecast 40.2 → pitches 30.4 and 30.
    struct Case {
        const char* what;
        KLChartType type;
        bool groupHidden, smoothingHidden, forecastHidden;
        // Negative because hidden rows make the popover shorter. Training stress hides one row and
        // gives -30, distance hides two and gives -60; the fraction of the 30.4 pitch appears in
        // neither result.
        double heightChange;
    };
    for (const Case& c : {Case{"training stress", KLLTSChartType, true, false, false, -30.0},
                          Case{"distance", KLDistanceChartType, false, true, true, -60.0}}) {
        SCOPED_TRACE(c.what);
        ChartConfigurationItemPresentation p(configItem(c.type), summary, nullptr, false, false);
        EXPECT_EQ(p.historyGroupControlsHidden(), c.groupHidden);
        EXPECT_EQ(p.historySmoothingControlsHidden(), c.smoothingHidden);
        EXPECT_EQ(p.historyForecastControlsHidden(), c.forecastHidden);
        EXPECT_DOUBLE_EQ(p.historyRowsHeightChange(100.6, 70.2, 40.2), c.heightChange);
        // A hidden forecast row has a null text, which is stricter than an empty one.
        if (c.forecastHidden) { EXPECT_TRUE(p.historyForecastDaysDescription().isNull()); }
    }
    const auto stress = configItem(KLLTSChartType);
    ChartConfigurationItemPresentation p(stress, summary, nullptr, false, false);
    // The sign does not matter for the wording: -1 takes the singular like 1, and -2 the plural
    // like 2. Zero has its own key. The text is the unit alone, without the number of days.
    for (const auto& [days, key] : std::vector<std::pair<int64_t, const char*>>{
             {0, "UNIT:zero-days"}, {1, "UNIT:day"}, {-1, "UNIT:day"}, {2, "UNIT:days"}, {-2, "UNIT:days"}}) {
        stress->setForecastDays(days);
        EXPECT_EQ(p.historyForecastDaysDescription(), platform::localized(key)) << days;
    }
    // Fails only if the controls are hidden although the chart type allows stacked groups. For a
    // type that does not allow them it passes either way.
    EXPECT_FALSE(p.historyStackedGroupsControlsHidden() && KLChartTypeAllowsStackedGroups(KLLTSChartType));
}

TEST(ChartConfigurationItemPresentation, BarSplitTextsByBasisAndIndex)
{
    // The current locale is global state, and the expected "0.50" and "10 Minutes" are written for
    // this one. It has to be reset at the end so that later tests do not inherit it.
    platform::Locale::setCurrent(platform::Locale(QStringLiteral("en_US")));
    const auto preferences = std::make_shared<KesaDocumentChartPreferences>();
    const QString unit = AppPreferences::sharedPreferences().distanceUnitName();
    // U+200A, a hair space, stands between number and unit; an ordinary space would not compare
    // equal.
    const QString hair = QString(QChar(0x200A));
    struct Case {
        const char* what;
        int32_t basis;
        int64_t index;
        QString text;
    };
    // The highest index is the laps entry. Indexes start at 0, so the slider has last + 1 tick
    // marks with laps included.
    const int64_t last = preferences->maximumBarSplitIndex();
    // The same index reads differently by basis: 6 is two distance units or ten minutes. An index
    // beyond the list, here last + 5, falls back to the laps text.
    const std::vector<Case> cases = {
        {"half a unit", KesaChartBasisDistance, 4, "0.50" + hair + unit},
        {"two units", KesaChartBasisDistance, 6, "2" + hair + unit},
        {"laps entry", KesaChartBasisDistance, last, platform::localized("UI:Laps")},
        {"outside the list", KesaChartBasisDistance, last + 5, platform::localized("UI:Laps")},
        {"ten minutes", KesaChartBasisTime, 6, "10 Minutes"},
    };
    const auto bar = configItem(KLSpeedChartType);
    ChartConfigurationItemPresentation p(bar, preferences, nullptr, false, true);
    EXPECT_EQ(p.barSplitTickMarks(), last + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The basis belongs to the preferences and the index to the item, so both are set before
        // each reading of the text.
        preferences->setChartBasis(c.basis);
        bar->setBarSplitIndex(c.index);
        EXPECT_EQ(p.sliderValueDescription(), c.text);
    }
    bar->setDisplayType(KesaChartDisplayTypeLine);
    EXPECT_TRUE(p.sliderValueDescription().isNull()) << "lines have no bar split";
    // This item is still a bar, so the null text and the zero tick marks come from the summary
    // preferences and not from the display type.
    ChartConfigurationItemPresentation history(configItem(KLSpeedChartType), std::make_shared<KesaDocumentSummaryPreferences>(),
                                               nullptr, false, false);
    EXPECT_TRUE(history.sliderValueDescription().isNull());
    EXPECT_EQ(history.barSplitTickMarks(), 0);
    platform::Locale::resetCurrent();
}

TEST(ChartConfigurationItemPresentation, VisibilityFlagsByChartTypeAndZones)
{
    const auto preferences = std::make_shared<KesaDocumentChartPreferences>();
    const auto zones = std::make_shared<KesaDocumentZonesPreferences>();
    struct Case {
        const char* what;
        KLChartType type;
        // Null stands for a chart without zone settings; the zone controls are then hidden even
        // for heart rate, which shows them otherwise.
        std::shared_ptr<KesaDocumentZonesPreferences> zones;
        // The last flag serves two expectations at once: gears disable the first legend choice and
        // also hide the zones link without a check box.
        bool zonesHidden, bestsBasisHidden, gearsRules;
    };
    for (const Case& c : {Case{"heart rate with zones", KLHeartRateChartType, zones, false, false, false},
                          Case{"heart rate, history (no zones)", KLHeartRateChartType, nullptr, true, false, false},
                          Case{"temperature has no zone set", KLTemperatureChartType, zones, true, false, false},
                          Case{"best duration", KLBestDurationChartType, zones, true, true, false},
                          Case{"gears", KLGearsChartType, zones, true, false, true}}) {
        SCOPED_TRACE(c.what);
        // The fourth argument is true here and false in the other tests; it goes with the
        // expectation that the remove button is hidden for each chart type.
        ChartConfigurationItemPresentation p(configItem(c.type), preferences, c.zones, true, true);
        EXPECT_EQ(p.zonesControlsHidden(), c.zonesHidden);
        EXPECT_EQ(p.bestsBasisConfigurationHidden(), c.bestsBasisHidden);
        // The label and the bests basis controls exclude each other. Best duration hides the basis
        // controls, so there the label is visible.
        EXPECT_EQ(p.optionLessConfiguringItemLabelHidden(), !c.bestsBasisHidden);
        EXPECT_EQ(p.firstLegendChoiceDisabled(), c.gearsRules);
        EXPECT_EQ(p.zonesLinkHiddenWithoutCheckBox(), c.gearsRules);
        EXPECT_TRUE(p.removeButtonHidden());
    }
}

TEST(ChartConfigurationItemPresentation, YAxisFieldsByValueTypeAndGearRowHeight)
{
    using T = ChartYAxisFieldSetup::Transformer;
    struct Case {
        BRChartValueType type;
        bool enabled;
        T transformer;
        bool formatter;
        // An unset optional means that no digit limit applies, which differs from 0. Integers are
        // limited to 0 and 0 digits, decimals to 0 and 2, and the types without a number formatter
        // leave both unset.
        std::optional<int> minDigits, maxDigits;
    };
    for (const Case& c : {Case{BRChartValueTypeDecimal, true, T::None, true, 0, 2},
                          Case{BRChartValueTypeInteger, true, T::None, true, 0, 0},
                          Case{BRChartValueTypePercentage, true, T::Gradient, false, std::nullopt, std::nullopt},
                          Case{BRChartValueTypeTimeInterval, true, T::TimeInterval, false, std::nullopt, std::nullopt},
                          Case{BRChartValueTypeCustom, false, T::None, false, std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(int(c.type));
        const auto setup = ChartConfigurationItemPresentation::yAxisFieldSetup(c.type);
        EXPECT_EQ(setup.enabled, c.enabled);
        EXPECT_EQ(setup.transformer, c.transformer);
        EXPECT_EQ(setup.numberFormatter, c.formatter);
        EXPECT_EQ(setup.minimumFractionDigits, c.minDigits);
        EXPECT_EQ(setup.maximumFractionDigits, c.maxDigits);
    }
    using F = ChartConfigurationItemPresentation::RowFrame;
    // Each frame gives an origin and a height. The result is the distance between the top edges:
    // 100 + 18 = 118 less 76 + 18 = 94 leaves 24.
    EXPECT_DOUBLE_EQ(ChartConfigurationItemPresentation::gearChangeRowHeight(F{100, 18}, F{76, 18}), 24.0);
    // A missing first frame counts as zero, so 0 - 94 gives a negative height. A missing second
    // frame is handled differently: the result is 0, not 118.
    EXPECT_DOUBLE_EQ(ChartConfigurationItemPresentation::gearChangeRowHeight(std::nullopt, F{76, 18}), -94.0);
    EXPECT_DOUBLE_EQ(ChartConfigurationItemPresentation::gearChangeRowHeight(F{100, 18}, std::nullopt), 0.0);
}

TEST(ChartConfigurationItemPresentation, EveryVariantHasItsInterfaceNameAndButtons)
{
    const QStringList names = {"ChartConfigurationDefaultItemView",      "ChartConfigurationHistoryItemView",
                               "ChartConfigurationDistributionItemView", "ChartConfigurationHistoryDistributionItemView",
                               "ChartConfigurationBestsItemView",        "ChartConfigurationSwimItemView",
                               "ChartConfigurationAthleteItemView"};
    // Ties the list above to the table of variants, so a variant added there fails here until its
    // name is listed.
    ASSERT_EQ(chartConfigurationVariants().size(), size_t(names.size()));
    for (const QString& name : names) {
        const auto& info = chartConfigurationVariantNamed(name);
        // Reading the name back shows that the lookup found this very entry and not some
        // substitute.
        EXPECT_EQ(QString::fromLatin1(info.interfaceName), name);
        EXPECT_TRUE(chartConfigurationVariantHasRow(info, ChartConfigurationRow::Buttons));
        const bool history = info.variant == ChartConfigurationVariant::History;
        // Compared with a flag instead of tested for one variant, so the row must also be absent
        // from the others, the history distribution variant included. The gear row is checked the
        // same way against the default variant.
        EXPECT_EQ(chartConfigurationVariantHasRow(info, ChartConfigurationRow::HistoryForecast), history) << name.toStdString();
        EXPECT_EQ(chartConfigurationVariantHasRow(info, ChartConfigurationRow::GearChange),
                  info.variant == ChartConfigurationVariant::Default);
    }
}
