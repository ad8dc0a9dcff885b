#pragma once

#include "BRFramework/widgets/BRChartView.h"
#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/appkit/Binding.h"
#include "src/presentation/panes/ChartConfigurationItemPresentation.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <functional>
#include <memory>
#include <vector>

class BRChartSeries;
class ChartConfigurationItemViewController;
class QAbstractButton;

// Receives the popover's request to remove its series (the chart manager). Not owned.
class ChartConfigurationItemViewControllerDelegate {
public:
    virtual ~ChartConfigurationItemViewControllerDelegate() = default;
    // Removes the series and its item from the current chart configuration.
    virtual void chartConfigurationItemViewControllerRequestsRemoval(ChartConfigurationItemViewController& controller) = 0;
};

// The content of a chart series' configuration popover: it edits one chart configuration item in
// place (the chart manager observes the item and redraws), never the chart itself.
//
// One form serves the seven interfaces ("ChartConfigurationDefaultItemView", ...): each interface
// includes some rows of the form (chartConfigurationVariants, in presentation); a control of a row
// the interface lacks is null, and every step that concerns it does nothing. Set-up, in order: bar
// split tick marks, the display menu and its title, the gear-change row left out (the view shorter
// by its pitch) unless showGearChangeEventCheckBox, the zones link beside the check box (or hidden
// for gears without one), the legend's zones choice disabled for gears, the history rows the item
// has no use for left out (the view shorter), and the y-axis fields (bound with "Auto"
// placeholders, a transformer or number formatter by the series' value type; disabled for
// left-right balance).
//
// Controls write into the item at once: check boxes, the fields and the basis popup through
// platform bindings, sliders, the legend choice and the forecast days through the item's setters;
// every shown state follows the item by observation.
//
// remove gives up the window's delegate first, then asks the delegate for the removal, then closes,
// so the chart never touches a popover whose series is gone. configureZones asks the chart area
// (setRequestAlternateViewControllerTarget) to reopen the popover as the zones editor; without a
// target it does nothing.
//
// Lifetime: made anew for each opening by the chart pane, handed to the chart view, which owns it
// through the popover. Series, item, settings and zones are kept shared; the delegate is not owned.
// Going away removes the y-axis bindings first. Main thread only.
class ChartConfigurationItemViewController : public BRShapeWindowViewController, public BRChartAccessoryContent {
public:
    static constexpr int kWidth = 300;

    ChartConfigurationItemViewController(std::shared_ptr<BRChartSeries> series,
                                         KesaDocumentChartConfigurationItemPtr configurationItem,
                                         std::shared_ptr<KesaDocumentBaseChartPreferences> chartPreferences,
                                         std::shared_ptr<KesaDocumentZonesPreferences> zonesPreferences,
                                         bool hideRemoveButton, bool renameLineAverage, const QString& interfaceName);
    ~ChartConfigurationItemViewController() override;

    const std::shared_ptr<BRChartSeries>& series() const { return m_series; }
    const KesaDocumentChartConfigurationItemPtr& configurationItem() const { return m_presentation.configurationItem(); }
    const std::shared_ptr<KesaDocumentBaseChartPreferences>& chartPreferences() const
    {
        return m_presentation.chartPreferences();
    }
    const std::shared_ptr<KesaDocumentZonesPreferences>& zonesPreferences() const
    {
        return m_presentation.zonesPreferences();
    }
    bool removeButtonHidden() const { return m_presentation.removeButtonHidden(); }
    const ChartConfigurationItemPresentation& presentation() const { return m_presentation; }
    const ChartConfigurationVariantInfo& variant() const { return m_variant; }

    ChartConfigurationItemViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(ChartConfigurationItemViewControllerDelegate* delegate) { m_delegate = delegate; }
    bool showGearChangeEventCheckBox() const { return m_showGearChangeEventCheckBox; }
    // Shows or leaves out the gear-change row (the view's height follows).
    void setShowGearChangeEventCheckBox(bool show);
    void setRequestAlternateViewControllerTarget(std::function<void()> request) override;
    bool hasAlternateViewControllerTarget() const { return bool(m_requestAlternate); }

    // Actions.
    void done();
    void remove();
    void configureZones();
    void setDisplayType(KesaChartDisplayType display, KesaChartValueType value);

    // The controls (null when the interface has no such row).
    QPushButton* displayPopupButton() const { return m_displayPopupButton; }
    QSlider* barSplitSlider() const { return m_barSplitSlider; }
    QLabel* sliderValueDescriptionLabel() const { return m_sliderValueDescription; }
    QSlider* smoothingSlider() const { return m_smoothingSlider; }
    QCheckBox* averageCheckBox() const { return m_averageCheckBox; }
    QCheckBox* gearChangeEventsCheckBox() const { return m_gearChangeEventsCheckBox; }
    QCheckBox* zonesCheckBox() const { return m_zonesCheckBox; }
    QPushButton* zonesLinkButton() const { return m_zonesLinkButton; }
    QAbstractButton* zonesLegendChoice(int column) const;
    QLabel* historyGroupingLabel() const { return m_historyGroupingLabel; }
    QLabel* historySmoothingLabel() const { return m_historySmoothingLabel; }
    QLabel* historyForecastLabel() const { return m_historyForecastLabel; }
    QSpinBox* historyForecastField() const { return m_historyForecastField; }
    QLabel* historyForecastDaysLabel() const { return m_historyForecastDaysLabel; }
    QLineEdit* yAxisMinValueField() const { return m_yAxisMinValueField; }
    QLineEdit* yAxisMaxValueField() const { return m_yAxisMaxValueField; }
    QPushButton* removeButton() const { return m_removeButton; }
    // The row's container, null when the interface has no such row.
    QWidget* rowWidget(ChartConfigurationRow row) const;

private:
    struct Row {
        ChartConfigurationRow row;
        QPointer<QWidget> widget;
        int height;
    };

    void buildRows();
    QWidget* buildRow(ChartConfigurationRow row, QWidget* parent);
    QWidget* buildDisplayRow(QWidget* parent);
    QWidget* buildBarSplitRow(QWidget* parent);
    QWidget* buildSmoothingRow(QWidget* parent);
    QWidget* buildLegendRow(QWidget* parent);
    QWidget* buildBestsBasisRow(QWidget* parent);
    QWidget* buildHistoryGroupRow(QWidget* parent);
    QWidget* buildHistorySliderRow(QWidget* parent);
    QWidget* buildHistoryForecastRow(QWidget* parent);
    QWidget* buildZonesRow(QWidget* parent, bool withCheckBox);
    QWidget* buildYAxisRow(QWidget* parent);
    QWidget* buildButtonsRow(QWidget* parent);
    QCheckBox* boundCheckBox(QWidget* parent, const char* titleKey, const char* key);
    QSlider* smoothingLevelSlider(QWidget* parent);

    // The set-up steps, in order.
    void awakeFromNib();
    void setupZonesControls();
    double setupHistoryControls();
    void setupYAxisMinMaxValueFields();
    void updateDisplayPopupButtonTitle();

    // Places the shown rows top-down and fixes the view's height to height.
    void layoutRows(int height);
    int fullHeight() const;
    std::optional<ChartConfigurationItemPresentation::RowFrame> frameOfRow(ChartConfigurationRow row) const;
    double labelY(QLabel* label) const;
    void showRow(ChartConfigurationRow row, bool shown);
    // The computed properties and texts shown again after a change of the item.
    void updateComputedControls();

    std::shared_ptr<BRChartSeries> m_series;
    ChartConfigurationItemPresentation m_presentation;
    const ChartConfigurationVariantInfo& m_variant;
    ChartConfigurationItemViewControllerDelegate* m_delegate = nullptr;
    bool m_showGearChangeEventCheckBox = false;
    std::function<void()> m_requestAlternate;
    std::shared_ptr<platform::KeyValueSource> m_itemSource;
    platform::BindingSet m_bindings;
    std::vector<Row> m_rows;
    int m_height = 0;
    std::vector<platform::KeyValueSource::Observation> m_observations;
    bool m_updating = false;

    QPointer<QPushButton> m_displayPopupButton;
    QPointer<QSlider> m_barSplitSlider, m_smoothingSlider, m_historySmoothingSlider;
    QPointer<QLabel> m_sliderValueDescription, m_barSplitRowLabel;
    QPointer<QCheckBox> m_averageCheckBox, m_gearChangeEventsCheckBox, m_zonesCheckBox, m_stackedGroupsCheckBox;
    QPointer<QPushButton> m_zonesLinkButton, m_removeButton;
    QPointer<QButtonGroup> m_zonesLegendMatrix;
    QPointer<QWidget> m_bestsBasisPopup;
    QPointer<QLabel> m_optionLessLabel;
    QPointer<QLabel> m_historyGroupingLabel, m_historySmoothingLabel, m_historyForecastLabel, m_historyForecastDaysLabel;
    QPointer<QSpinBox> m_historyForecastField;
    QPointer<QLineEdit> m_yAxisMinValueField, m_yAxisMaxValueField;
};
