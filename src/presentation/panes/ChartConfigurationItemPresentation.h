#pragma once

#include "BRFramework/chartdata/BRChartValueType.h"
#include "platform/input/PopupMenu.h"
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class KesaDocumentBaseChartPreferences;
class KesaDocumentZonesPreferences;
class KesaPrefsChartValueType;

// The seven forms of a series' configuration popover, one per item kind and chart mode.
enum class ChartConfigurationVariant {
    Default,             // kind 0, activity chart
    History,             // kind 0, history chart
    Distribution,        // kind 1, activity chart
    HistoryDistribution, // kind 1, history chart
    Bests,               // kind 2
    Swim,                // kind 3
    Athlete,             // kind 4
};

// The rows of the popover's form, top to bottom. Each variant includes some of them
// (chartConfigurationRows); a row a variant lacks is never built, and every step that concerns it
// does nothing.
enum class ChartConfigurationRow {
    Display,           // display type and value type popup
    Smoothing,         // smoothing level of lines and dots
    BarSplit,          // bar split slider with its value text; the smoothing slider in its place
                       // while lines or dots are shown
    SyncWithSelection, // a distribution follows the chart's selection
    Legend,            // legend choice of distributions (zones, or gears)
    BestsBasis,        // distance or time bests, or the label of the duration bests
    InactiveLengths,   // swim: rest lengths shown
    HistoryGroup,      // grouping by activity type, stacked groups
    HistorySmoothing,  // training-stress smoothing
    HistoryForecast,   // training-stress forecast days
    Average,           // average line
    GearChange,        // gear-change events (the item's annotations)
    Zones,             // zones check box with the zones link beside it
    ZonesLink,         // the zones link alone
    YAxis,             // fixed y-axis limits
    Buttons,           // remove and done
};

struct ChartConfigurationVariantInfo {
    ChartConfigurationVariant variant;
    const char* interfaceName; // "ChartConfigurationDefaultItemView", ...
    std::vector<ChartConfigurationRow> rows;
};

// The table of the seven variants (interface name and rows).
const std::vector<ChartConfigurationVariantInfo>& chartConfigurationVariants();
// The variant of an interface name; Default for an unknown name.
const ChartConfigurationVariantInfo& chartConfigurationVariantNamed(const QString& interfaceName);
bool chartConfigurationVariantHasRow(const ChartConfigurationVariantInfo& info, ChartConfigurationRow row);

// How the y-axis limit fields of a series show and read numbers, by the series' y value type.
struct ChartYAxisFieldSetup {
    enum class Transformer { None, Gradient, TimeInterval };
    bool enabled = true;        // false for left-right balance (custom): no fixed limits, unbound
    Transformer transformer = Transformer::None;
    bool numberFormatter = false; // a decimal number formatter ignoring invalid text
    std::optional<int> minimumFractionDigits;
    std::optional<int> maximumFractionDigits;
};

// The rules of a series' configuration popover without any widget: the display menu and its
// titles, the computed visibility flags and texts, the arithmetic of the rows left out, and the
// setting of display and value type. It edits the item in place (the chart manager observes it).
//
// Lifetime: holds item, chart preferences and zones settings shared. Main thread only.
class ChartConfigurationItemPresentation {
public:
    static constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();
    using ValueTypes = std::vector<std::shared_ptr<KesaPrefsChartValueType>>;

    ChartConfigurationItemPresentation(KesaDocumentChartConfigurationItemPtr item,
                                       std::shared_ptr<KesaDocumentBaseChartPreferences> chartPreferences,
                                       std::shared_ptr<KesaDocumentZonesPreferences> zonesPreferences,
                                       bool removeButtonHidden, bool renameLineAverage);

    const KesaDocumentChartConfigurationItemPtr& configurationItem() const { return m_item; }
    const std::shared_ptr<KesaDocumentBaseChartPreferences>& chartPreferences() const { return m_chartPreferences; }
    const std::shared_ptr<KesaDocumentZonesPreferences>& zonesPreferences() const { return m_zonesPreferences; }
    bool removeButtonHidden() const { return m_removeButtonHidden; }
    bool renameLineAverage() const { return m_renameLineAverage; }

    // ---- Display popup ----

    // The display menu: unless the item is an athlete item, the bar group from the bar value types;
    // then lines and dots from the line value types. Each group after the first starts with a
    // separator (even when none of its entries is allowed); an entry is allowed when the chart
    // preferences allow every value type of the chart type or list that very descriptor. Each entry
    // carries its value type as represented value and calls choose(display type, value type).
    using Choose = std::function<void(KesaChartDisplayType, KesaChartValueType)>;
    platform::PopupMenu displayTypeMenu(const Choose& choose) const;
    // "Line - Average": "CVT:Value" for value type 0 of lines and dots when renameLineAverage.
    QString titleForDisplayType(KesaChartDisplayType display, KesaChartValueType value) const;
    // The title of the item's present combination.
    QString displayTitle() const;
    // Sets the display type, then the value type (so the item ends with exactly this pair).
    void setDisplayType(KesaChartDisplayType display, KesaChartValueType value);

    // ---- Computed properties (the keys they follow in comments) ----

    bool smoothingControlsHidden() const;        // displayType
    bool barSplitControlsHidden() const;         // displayType
    bool zonesControlsHidden() const;            // none: the item's chart type has no zone set
    bool optionLessConfiguringItemLabelHidden() const;
    bool bestsBasisConfigurationHidden() const;
    bool historyGroupControlsHidden() const;     // a training-stress item has no grouping
    bool historySmoothingControlsHidden() const; // only training-stress items smooth and forecast
    bool historyStackedGroupsControlsHidden() const;
    bool historyForecastControlsHidden() const;
    // "days"/"day"/"days" for 0 / ±1 / others; null while the forecast row is hidden.
    QString historyForecastDaysDescription() const; // forecastDays
    // The bar split as text: laps for a value ≤ 0 (or outside the list), a duration on the time
    // basis, a distance in the user's unit otherwise; null unless activity settings and bars.
    QString sliderValueDescription() const; // barSplitIndex, displayType, smoothingLevel
    const ValueTypes& chartValueTypes() const; // displayType
    int64_t valueTypeIndex() const;
    void setValueTypeIndex(int64_t index);
    // Tick marks of the bar split slider (activity settings only; 0 otherwise).
    int64_t barSplitTickMarks() const;
    // The legend's first choice (zones) cannot be taken by a gears distribution.
    bool firstLegendChoiceDisabled() const;
    // Without a zones check box the link is hidden for gears.
    bool zonesLinkHiddenWithoutCheckBox() const;

    // ---- Layout arithmetic (frames in the view's y-up points) ----

    struct RowFrame {
        double y = 0.0;
        double height = 0.0;
    };
    // How much shorter the view gets when the gear-change row goes: from the top of the average
    // row to the top of the gear-change row (a missing average row counts as zero).
    static double gearChangeRowHeight(std::optional<RowFrame> average, std::optional<RowFrame> gearChange);
    // The (never positive) height change of the history rows left out, from the label origins.
    double historyRowsHeightChange(double groupingLabelY, double smoothingLabelY, double forecastLabelY) const;

    static ChartYAxisFieldSetup yAxisFieldSetup(BRChartValueType yValueType);

private:
    void addDisplayType(platform::PopupMenu& menu, KesaChartDisplayType display, const ValueTypes& values,
                        const std::optional<ValueTypes>& allowed, const Choose& choose) const;

    KesaDocumentChartConfigurationItemPtr m_item;
    std::shared_ptr<KesaDocumentBaseChartPreferences> m_chartPreferences;
    std::shared_ptr<KesaDocumentZonesPreferences> m_zonesPreferences;
    bool m_removeButtonHidden = false;
    bool m_renameLineAverage = false;
};
