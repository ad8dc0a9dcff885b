#include "src/app/panes/ChartConfigurationItemViewController.h"

#include "BRFramework/BRNumberFormatter.h"
#include "BRFramework/chart/series/BRChartSeries.h"
#include "platform/foundation/text/KeyValueSource.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/KesaDocumentBaseChartPreferences.h"
#include "src/core/units/PercentValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <cmath>

namespace {

using FormRow = ChartConfigurationRow;

constexpr int kFormMargin = 10;
constexpr int kFormLabelWidth = 96;
// The smoothing sliders run over these levels of the item's smoothingLevel.
constexpr int kFormMaximumSmoothingLevel = 10;
constexpr int kFormMaximumForecastDays = 365;

QString formText(const char* key) { return platform::localized(QString::fromUtf8(key)); }

// The height of each row of the form (the pitch between rows).
int formRowHeight(FormRow row)
{
    switch (row) {
    case FormRow::Display: return 32;
    case FormRow::BarSplit: return 48;
    case FormRow::Buttons: return 40;
    case FormRow::YAxis:
    case FormRow::Smoothing:
    case FormRow::BestsBasis: return 32;
    case FormRow::HistoryGroup:
    case FormRow::HistorySmoothing:
    case FormRow::HistoryForecast:
    case FormRow::Legend: return 30;
    default: return 26;
    }
}

QHBoxLayout* formRowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kFormMargin, 0, kFormMargin, 0);
    layout->setSpacing(6);
    return layout;
}

QLabel* formRowLabel(QWidget* row, const char* key)
{
    auto* label = new QLabel(formText(key), row);
    label->setFixedWidth(kFormLabelWidth);
    row->layout()->addWidget(label);
    return label;
}

} // namespace

ChartConfigurationItemViewController::ChartConfigurationItemViewController(
    std::shared_ptr<BRChartSeries> series, KesaDocumentChartConfigurationItemPtr configurationItem,
    std::shared_ptr<KesaDocumentBaseChartPreferences> chartPreferences,
    std::shared_ptr<KesaDocumentZonesPreferences> zonesPreferences, bool hideRemoveButton, bool renameLineAverage,
    const QString& interfaceName)
    : BRShapeWindowViewController(new QWidget()), m_series(std::move(series)),
      m_presentation(std::move(configurationItem), std::move(chartPreferences), std::move(zonesPreferences),
                     hideRemoveButton, renameLineAverage),
      m_variant(chartConfigurationVariantNamed(interfaceName)),
      m_itemSource(std::make_shared<platform::ObservableKeyValueSource>(m_presentation.configurationItem()))
{
    view()->setObjectName(QString::fromLatin1(m_variant.interfaceName));
    buildRows();
    awakeFromNib();
    for (const char* key : {"displayType", "valueType", "barSplitIndex", "smoothingLevel", "forecastDays", "legendKind"})
        m_observations.push_back(m_itemSource->observeKeyPath(QString::fromLatin1(key), [this] { updateComputedControls(); }));
    updateComputedControls();
}

ChartConfigurationItemViewController::~ChartConfigurationItemViewController()
{
    // The y-axis bindings go first; then the observations, before the item they observe.
    if (m_yAxisMinValueField) platform::Binding::unbind(m_yAxisMinValueField);
    if (m_yAxisMaxValueField) platform::Binding::unbind(m_yAxisMaxValueField);
    m_observations.clear();
}

// ---- The form ----

void ChartConfigurationItemViewController::buildRows()
{
    for (ChartConfigurationRow row : m_variant.rows) {
        QWidget* widget = buildRow(row, view());
        m_rows.push_back({row, widget, formRowHeight(row)});
    }
    layoutRows(fullHeight());
}

QWidget* ChartConfigurationItemViewController::buildRow(ChartConfigurationRow row, QWidget* parent)
{
    switch (row) {
    case FormRow::Display: return buildDisplayRow(parent);
    case FormRow::BarSplit: return buildBarSplitRow(parent);
    case FormRow::Smoothing: return buildSmoothingRow(parent);
    case FormRow::Legend: return buildLegendRow(parent);
    case FormRow::BestsBasis: return buildBestsBasisRow(parent);
    case FormRow::HistoryGroup: return buildHistoryGroupRow(parent);
    case FormRow::HistorySmoothing: return buildHistorySliderRow(parent);
    case FormRow::HistoryForecast: return buildHistoryForecastRow(parent);
    case FormRow::Zones: return buildZonesRow(parent, true);
    case FormRow::ZonesLink: return buildZonesRow(parent, false);
    case FormRow::YAxis: return buildYAxisRow(parent);
    case FormRow::Buttons: return buildButtonsRow(parent);
    case FormRow::SyncWithSelection: {
        auto* widget = new QWidget(parent);
        formRowLayout(widget);
        boundCheckBox(widget, "UI-CCONFIG:Sync With Selection", "syncWithSelection");
        return widget;
    }
    case FormRow::InactiveLengths: {
        auto* widget = new QWidget(parent);
        formRowLayout(widget);
        boundCheckBox(widget, "UI-CCONFIG:Inactive Lengths", "showInactiveLengths");
        return widget;
    }
    case FormRow::Average: {
        auto* widget = new QWidget(parent);
        formRowLayout(widget);
        m_averageCheckBox = boundCheckBox(widget, "UI-CCONFIG:Average", "showAverage");
        return widget;
    }
    case FormRow::GearChange: {
        // Gear changes show as the item's annotations.
        auto* widget = new QWidget(parent);
        formRowLayout(widget);
        m_gearChangeEventsCheckBox = boundCheckBox(widget, "UI-CCONFIG:Gear Changes", "showAnnotations");
        return widget;
    }
    }
    return new QWidget(parent);
}

QCheckBox* ChartConfigurationItemViewController::boundCheckBox(QWidget* parent, const char* titleKey, const char* key)
{
    auto* box = new QCheckBox(formText(titleKey), parent);
    parent->layout()->addWidget(box);
    m_bindings.add(platform::Binding::bind(box, m_itemSource, QString::fromLatin1(key)));
    return box;
}

QSlider* ChartConfigurationItemViewController::smoothingLevelSlider(QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, kFormMaximumSmoothingLevel);
    slider->setTickPosition(QSlider::TicksBelow);
    QObject::connect(slider, &QSlider::valueChanged, slider, [this](int value) {
        if (!m_updating) configurationItem()->setSmoothingLevel(double(value));
    });
    return slider;
}

QWidget* ChartConfigurationItemViewController::buildDisplayRow(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    formRowLayout(widget);
    formRowLabel(widget, "UI-CCONFIG:Display");
    m_displayPopupButton = new QPushButton(widget);
    m_displayPopupButton->setMenu(new QMenu(m_displayPopupButton));
    widget->layout()->addWidget(m_displayPopupButton);
    return widget;
}

QWidget* ChartConfigurationItemViewController::buildBarSplitRow(QWidget* parent)
{
    // The bar split slider and the smoothing slider share the row; the display type picks one.
    auto* widget = new QWidget(parent);
    formRowLayout(widget);
    m_barSplitRowLabel = formRowLabel(widget, "UI-CCONFIG:Split");
    auto* column = new QWidget(widget);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    m_barSplitSlider = new QSlider(Qt::Horizontal, column);
    m_barSplitSlider->setTickPosition(QSlider::TicksBelow);
    QObject::connect(m_barSplitSlider, &QSlider::valueChanged, m_barSplitSlider, [this](int value) {
        if (!m_updating) configurationItem()->setBarSplitIndex(value);
    });
    m_sliderValueDescription = new QLabel(column);
    m_sliderValueDescription->setAlignment(Qt::AlignHCenter);
    m_smoothingSlider = smoothingLevelSlider(column);
    columnLayout->addWidget(m_barSplitSlider);
    columnLayout->addWidget(m_smoothingSlider);
    columnLayout->addWidget(m_sliderValueDescription);
    widget->layout()->addWidget(column);
    return widget;
}

QWidget* ChartConfigurationItemViewController::buildSmoothingRow(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    formRowLayout(widget);
    formRowLabel(widget, "UI-CCONFIG:Smoothing");
    m_smoothingSlider = smoothingLevelSlider(widget);
    widget->layout()->addWidget(m_smoothingSlider);
    return widget;
}

QWidget* ChartConfigurationItemViewController::buildLegendRow(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    formRowLayout(widget);
    formRowLabel(widget, "UI-CCONFIG:Legend");
    m_zonesLegendMatrix = new QButtonGroup(widget);
    const char* titles[] = {"UI-CCONFIG:Legend:Zones", "UI-CCONFIG:Legend:Values"};
    for (int column = 0; column < 2; ++column) {
        auto* choice = new QRadioButton(formText(titles[column]), widget);
        m_zonesLegendMatrix->addButton(choice, column);
        widget->layout()->addWidget(choice);
    }
    QObject::connect(m_zonesLegendMatrix, &QButtonGroup::idClicked, widget, [this](int id) {
        if (!m_updating) configurationItem()->setLegendKind(id);
    });
    return widget;
}

QWidget* ChartConfigurationItemViewController::buildBestsBasisRow(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    formRowLayout(widget);
    formRowLabel(widget, "UI-CCONFIG:Basis");
    auto* popup = new QComboBox(widget);
    m_bindings.add(platform::Binding::bindPopUp(
        popup, m_itemSource, QStringLiteral("distributionBasis"),
        {{formText("UI-CCONFIG:Basis:Distance"), platform::Value(int64_t(KesaChartBasisDistance))},
         {formText("UI-CCONFIG:Basis:Time"), platform::Value(int64_t(KesaChartBasisTime))}}));
    m_bestsBasisPopup = popup;
    m_optionLessLabel = new QLabel(formText("UI-CCONFIG:No Options"), widget);
    widget->layout()->addWidget(popup);
    widget->layout()->addWidget(m_optionLessLabel);
    popup->setVisible(!m_presentation.bestsBasisConfigurationHidden());
    m_optionLessLabel->setVisible(!m_presentation.optionLessConfiguringItemLabelHidden());
    return widget;
}

QWidget* ChartConfigurationItemViewController::buildHistoryGroupRow(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    formRowLayout(widget);
    m_historyGroupingLabel = formRowLabel(widget, "UI-CCONFIG:Grouping");
    boundCheckBox(widget, "UI-CCONFIG:By Activity Type", "groupByActivityType");
    m_stackedGroupsCheckBox = boundCheckBox(widget, "UI-CCONFIG:Stacked", "stackedGroups");
    m_stackedGroupsCheckBox->setVisible(!m_presentation.historyStackedGroupsControlsHidden());
    return widget;
}

QWidget* ChartConfigurationItemViewController::buildHistorySliderRow(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    formRowLayout(widget);
    m_historySmoothingLabel = formRowLabel(widget, "UI-CCONFIG:Smoothing");
    m_historySmoothingSlider = smoothingLevelSlider(widget);
    widget->layout()->addWidget(m_historySmoothingSlider);
    return widget;
}

QWidget* ChartConfigurationItemViewController::buildHistoryForecastRow(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    formRowLayout(widget);
    m_historyForecastLabel = formRowLabel(widget, "UI-CCONFIG:Forecast");
    // The field and its stepper are one spin box.
    m_historyForecastField = new QSpinBox(widget);
    m_historyForecastField->setRange(0, kFormMaximumForecastDays);
    QObject::connect(m_historyForecastField, &QSpinBox::valueChanged, m_historyForecastField, [this](int days) {
        if (!m_updating) configurationItem()->setForecastDays(days);
    });
    m_historyForecastDaysLabel = new QLabel(widget);
    widget->layout()->addWidget(m_historyForecastField);
    widget->layout()->addWidget(m_historyForecastDaysLabel);
    return widget;
}

QWidget* ChartConfigurationItemViewController::buildZonesRow(QWidget* parent, bool withCheckBox)
{
    // Placed by hand: the link stands 4 points right of the check box once that is sized to fit.
    auto* widget = new QWidget(parent);
    if (withCheckBox) {
        m_zonesCheckBox = new QCheckBox(formText("UI-CCONFIG:Zones"), widget);
        m_zonesCheckBox->move(kFormMargin, 3);
        m_bindings.add(platform::Binding::bind(m_zonesCheckBox, m_itemSource, QStringLiteral("zones")));
    }
    m_zonesLinkButton = new QPushButton(formText("UI-CCONFIG:Edit Zones"), widget);
    m_zonesLinkButton->setFlat(true);
    m_zonesLinkButton->setCursor(Qt::PointingHandCursor);
    m_zonesLinkButton->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 0; }"));
    m_zonesLinkButton->move(withCheckBox ? kFormMargin + kFormLabelWidth : kFormMargin, 3);
    QObject::connect(m_zonesLinkButton, &QPushButton::clicked, m_zonesLinkButton, [this] { configureZones(); });
    return widget;
}

QWidget* ChartConfigurationItemViewController::buildYAxisRow(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    formRowLayout(widget);
    formRowLabel(widget, "UI-CCONFIG:Y Axis");
    m_yAxisMinValueField = new QLineEdit(widget);
    m_yAxisMaxValueField = new QLineEdit(widget);
    widget->layout()->addWidget(m_yAxisMinValueField);
    widget->layout()->addWidget(new QLabel(QStringLiteral("–"), widget));
    widget->layout()->addWidget(m_yAxisMaxValueField);
    return widget;
}

QWidget* ChartConfigurationItemViewController::buildButtonsRow(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = formRowLayout(widget);
    m_removeButton = new QPushButton(formText("UI-CCONFIG:Remove"), widget);
    m_removeButton->setVisible(!m_presentation.removeButtonHidden());
    QObject::connect(m_removeButton, &QPushButton::clicked, m_removeButton, [this] { remove(); });
    auto* doneButton = new QPushButton(formText("UI:Button:Done"), widget);
    doneButton->setDefault(true);
    QObject::connect(doneButton, &QPushButton::clicked, doneButton, [this] { done(); });
    layout->addWidget(m_removeButton);
    layout->addStretch();
    layout->addWidget(doneButton);
    return widget;
}

QWidget* ChartConfigurationItemViewController::rowWidget(ChartConfigurationRow row) const
{
    for (const Row& r : m_rows)
        if (r.row == row) return r.widget;
    return nullptr;
}

QAbstractButton* ChartConfigurationItemViewController::zonesLegendChoice(int column) const
{
    return m_zonesLegendMatrix ? m_zonesLegendMatrix->button(column) : nullptr;
}

// ---- Layout ----

int ChartConfigurationItemViewController::fullHeight() const
{
    int height = 2 * kFormMargin;
    for (const Row& r : m_rows) height += r.height;
    return height;
}

void ChartConfigurationItemViewController::layoutRows(int height)
{
    m_height = height;
    int y = kFormMargin;
    for (const Row& r : m_rows) {
        if (!r.widget || r.widget->isHidden()) continue;
        r.widget->setGeometry(0, y, kWidth, r.height);
        y += r.height;
    }
    view()->setFixedSize(kWidth, height);
}

void ChartConfigurationItemViewController::showRow(ChartConfigurationRow row, bool shown)
{
    if (QWidget* widget = rowWidget(row)) widget->setVisible(shown);
}

std::optional<ChartConfigurationItemPresentation::RowFrame>
ChartConfigurationItemViewController::frameOfRow(ChartConfigurationRow row) const
{
    const QWidget* widget = rowWidget(row);
    if (!widget) return std::nullopt;
    // y up, as the arithmetic takes frames.
    return ChartConfigurationItemPresentation::RowFrame{double(m_height - widget->geometry().bottom() - 1),
                                                        double(widget->height())};
}

double ChartConfigurationItemViewController::labelY(QLabel* label) const
{
    if (!label || !label->parentWidget()) return 0.0;
    const QRect frame = label->parentWidget()->geometry();
    return double(m_height - (frame.y() + frame.height()));
}

// ---- Set-up ----

void ChartConfigurationItemViewController::awakeFromNib()
{
    if (m_barSplitSlider) {
        const int64_t ticks = m_presentation.barSplitTickMarks();
        m_barSplitSlider->setRange(0, int(std::max<int64_t>(0, ticks - 1)));
        m_barSplitSlider->setTickInterval(1);
    }
    if (m_displayPopupButton) {
        QMenu* menu = m_displayPopupButton->menu();
        const platform::PopupMenu description = m_presentation.displayTypeMenu(
            [this](KesaChartDisplayType display, KesaChartValueType value) { setDisplayType(display, value); });
        for (const platform::PopupMenuItem& entry : description.items) {
            if (entry.isSeparator) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(entry.title);
            action->setData(entry.representedValue);
            QObject::connect(action, &QAction::triggered, menu, entry.action);
        }
        updateDisplayPopupButtonTitle();
    }
    if (m_gearChangeEventsCheckBox) setShowGearChangeEventCheckBox(m_showGearChangeEventCheckBox);
    setupZonesControls();
    if (m_zonesLegendMatrix && configurationItem()->chartType() == KLGearsChartType)
        m_zonesLegendMatrix->button(0)->setEnabled(false);
    if (m_historyGroupingLabel && m_historySmoothingLabel && m_historySmoothingSlider && m_historyForecastLabel &&
        m_historyForecastField && m_historyForecastDaysLabel) {
        const double d = setupHistoryControls();
        if (d != 0) layoutRows(int(std::lround(m_height + d)));
    }
    if (m_yAxisMinValueField && m_yAxisMaxValueField) setupYAxisMinMaxValueFields();
}

void ChartConfigurationItemViewController::setShowGearChangeEventCheckBox(bool show)
{
    m_showGearChangeEventCheckBox = show;
    if (!m_gearChangeEventsCheckBox) return;
    QWidget* row = rowWidget(FormRow::GearChange);
    if (row->isHidden() != show) return; // already as asked
    if (!show) {
        const double d = ChartConfigurationItemPresentation::gearChangeRowHeight(frameOfRow(FormRow::Average),
                                                                                  frameOfRow(FormRow::GearChange));
        row->hide();
        layoutRows(int(std::lround(m_height - d)));
    } else {
        row->show();
        layoutRows(m_height + formRowHeight(FormRow::GearChange));
    }
}

void ChartConfigurationItemViewController::setupZonesControls()
{
    const bool hidden = m_presentation.zonesControlsHidden();
    if (m_zonesCheckBox) {
        m_zonesCheckBox->adjustSize();
        m_zonesLinkButton->adjustSize();
        const QRect box = m_zonesCheckBox->geometry();
        m_zonesLinkButton->move(box.x() + box.width() + 4, m_zonesLinkButton->y());
        m_zonesCheckBox->setVisible(!hidden);
        m_zonesLinkButton->setVisible(!hidden);
    } else if (m_zonesLinkButton) {
        if (m_presentation.zonesLinkHiddenWithoutCheckBox())
            m_zonesLinkButton->hide();
        else
            m_zonesLinkButton->adjustSize();
    }
}

double ChartConfigurationItemViewController::setupHistoryControls()
{
    const double d = m_presentation.historyRowsHeightChange(labelY(m_historyGroupingLabel), labelY(m_historySmoothingLabel),
                                                            labelY(m_historyForecastLabel));
    showRow(FormRow::HistoryGroup, !m_presentation.historyGroupControlsHidden());
    showRow(FormRow::HistorySmoothing, !m_presentation.historySmoothingControlsHidden());
    showRow(FormRow::HistoryForecast, !m_presentation.historyForecastControlsHidden());
    return d;
}

void ChartConfigurationItemViewController::setupYAxisMinMaxValueFields()
{
    const BRChartValueType type = m_series ? m_series->yValueType() : BRChartValueTypeDecimal;
    const ChartYAxisFieldSetup setup = ChartConfigurationItemPresentation::yAxisFieldSetup(type);
    if (!setup.enabled) {
        m_yAxisMinValueField->setEnabled(false);
        m_yAxisMaxValueField->setEnabled(false);
        return;
    }
    platform::BindingOptions options;
    options.noSelectionPlaceholder = formText("CYMM:Auto");
    options.nullPlaceholder = formText("CYMM:Auto");
    if (setup.transformer == ChartYAxisFieldSetup::Transformer::Gradient)
        options.transformer = std::make_shared<GradientValueTransformer>();
    else if (setup.transformer == ChartYAxisFieldSetup::Transformer::TimeInterval)
        options.transformer = std::make_shared<TimeIntervalValueTransformer>();
    if (setup.numberFormatter) {
        // One formatter for both fields; text that is no number reads as empty (automatic).
        auto formatter = std::make_shared<BRNumberFormatter>(platform::NumberFormatter::Style::Decimal);
        formatter->setIgnoreInvalidValues(true);
        if (setup.minimumFractionDigits) formatter->setMinimumFractionDigits(*setup.minimumFractionDigits);
        if (setup.maximumFractionDigits) formatter->setMaximumFractionDigits(*setup.maximumFractionDigits);
        options.format = [formatter](const platform::Value& value) {
            return value.isNull() ? QString() : formatter->stringFromNumber(value.toDouble());
        };
        // A limit is stored as the field shows it: rounded to the digits the field has.
        const double scale = std::pow(10.0, setup.maximumFractionDigits.value_or(2));
        options.parse = [formatter, scale](const QString& typed) {
            std::optional<double> number;
            formatter->getObjectValue(typed, &number);
            return number ? platform::Value(std::round(*number * scale) / scale) : platform::Value();
        };
    }
    m_bindings.add(platform::Binding::bind(m_yAxisMinValueField, m_itemSource, QStringLiteral("minYAxisValue"), options));
    m_bindings.add(platform::Binding::bind(m_yAxisMaxValueField, m_itemSource, QStringLiteral("maxYAxisValue"), options));
}

void ChartConfigurationItemViewController::updateDisplayPopupButtonTitle()
{
    if (m_displayPopupButton) m_displayPopupButton->setText(m_presentation.displayTitle());
}

void ChartConfigurationItemViewController::updateComputedControls()
{
    m_updating = true;
    const auto& item = *configurationItem();
    updateDisplayPopupButtonTitle();
    if (m_barSplitSlider) {
        m_barSplitSlider->setVisible(!m_presentation.barSplitControlsHidden());
        m_barSplitSlider->setValue(int(item.barSplitIndex()));
    }
    if (m_barSplitRowLabel)
        m_barSplitRowLabel->setText(formText(m_presentation.barSplitControlsHidden() ? "UI-CCONFIG:Smoothing" : "UI-CCONFIG:Split"));
    if (m_sliderValueDescription) {
        m_sliderValueDescription->setText(m_presentation.sliderValueDescription());
        m_sliderValueDescription->setVisible(!m_presentation.barSplitControlsHidden());
    }
    if (m_smoothingSlider) {
        m_smoothingSlider->setVisible(!m_presentation.smoothingControlsHidden() || !m_barSplitSlider);
        m_smoothingSlider->setValue(int(std::lround(item.smoothingLevel())));
    }
    if (m_historySmoothingSlider) m_historySmoothingSlider->setValue(int(std::lround(item.smoothingLevel())));
    if (m_historyForecastField) m_historyForecastField->setValue(int(item.forecastDays()));
    if (m_historyForecastDaysLabel) m_historyForecastDaysLabel->setText(m_presentation.historyForecastDaysDescription());
    if (m_zonesLegendMatrix)
        if (QAbstractButton* choice = m_zonesLegendMatrix->button(item.legendKind())) choice->setChecked(true);
    m_updating = false;
}

// ---- Actions ----

void ChartConfigurationItemViewController::setDisplayType(KesaChartDisplayType display, KesaChartValueType value)
{
    m_presentation.setDisplayType(display, value);
    updateDisplayPopupButtonTitle();
}

void ChartConfigurationItemViewController::setRequestAlternateViewControllerTarget(std::function<void()> request)
{
    m_requestAlternate = std::move(request);
}

void ChartConfigurationItemViewController::done() { disconnectAndClose(); }

void ChartConfigurationItemViewController::remove()
{
    // The chart area forgets the popover before its series goes.
    if (BRShapeWindowController* window = windowController()) window->willCloseAndRemoveDelegate();
    if (m_delegate) m_delegate->chartConfigurationItemViewControllerRequestsRemoval(*this);
    disconnectAndClose();
}

void ChartConfigurationItemViewController::configureZones()
{
    if (m_requestAlternate) {
        const auto request = m_requestAlternate; // the popover may go while it runs
        request();
    }
}
