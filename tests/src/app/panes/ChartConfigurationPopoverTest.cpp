// The chart series' configuration popover and the chart pane's series popovers.
#include "src/app/panes/ChartConfigurationItemViewController.h"
#include "src/app/panes/ChartViewController.h"

#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/widgets/BRChartView.h"
#include "platform/appkit/Binding.h"
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/views/ZonesViewController.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"
#include "support/TrackSamples.h"
#include "support/ClickAt.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Expected texts are looked up by key in the text table, so the comparisons do not depend on the
// wording or the language.
QString popoverText(const char* key) { return platform::localized(QString::fromLatin1(key)); }

// The value type starts as average in every item made here; a test that needs another sets it on
// the item afterwards.
KesaDocumentChartConfigurationItemPtr popoverItem(KLChartType type, KesaChartItemKind kind = KesaChartItemKindPlain,
                                           KesaChartDisplayType display = KesaChartDisplayTypeLine)
{
    return KesaDocumentChartConfigurationItem::itemWithChartType(type, kind, KesaChartValueTypeAverage, display);
}

// Only the kind of y value is set, because that decides how the axis fields show and read their
// numbers.
std::shared_ptr<BRChartSeries> seriesOfValueType(BRChartValueType type)
{
    auto series = std::make_shared<BRChartSeries>();
    series->setYValueType(type);
    return series;
}

// Default arguments are evaluated at each call, so every popover gets chart preferences of its own
// unless the test passes shared ones. The edited item stays shared with the caller, who can both
// see what the popover writes and change the item behind its back.
std::unique_ptr<ChartConfigurationItemViewController>
makePopover(KesaDocumentChartConfigurationItemPtr edited, const char* interfaceName,
        std::shared_ptr<KesaDocumentBaseChartPreferences> preferences = std::make_shared<KesaDocumentChartPreferences>(),
        BRChartValueType valueType = BRChartValueTypeDecimal, bool hideRemove = false, bool rename = true)
{
    return std::make_unique<ChartConfigurationItemViewController>(
        seriesOfValueType(valueType), std::move(edited), std::move(preferences),
        std::make_shared<KesaDocumentZonesPreferences>(), hideRemove, rename, QString::fromLatin1(interfaceName));
}

// Returns null when no entry has this title, which the tests use to check that a combination is
// not offered.
QAction* actionTitled(QPushButton* popup, const QString& popoverTitle)
{
    for (QAction* action : popup->menu()->actions())
        if (action->text() == popoverTitle) return action;
    return nullptr;
}

// Builds a menu title the way the popup does: display type, separator, value type.
QString popoverTitle(const char* display, const char* value)
{
    return popoverText(display) + popoverText("UI-CCONFIG-DTVT-SEP: - ") + popoverText(value);
}

// setText does not emit textEdited, which Qt keeps for the user's own edits, so the signal is sent
// by hand. Committing the binding then writes the value as the end of editing would; a field
// without a binding only changes its text.
void typeIntoField(QLineEdit* field, const QString& text)
{
    field->setText(text);
    emit field->textEdited(text);
    if (auto* binding = platform::Binding::bindingOf(field)) binding->commitEditing();
}

} // namespace

TEST(ChartConfigurationPopover, EachInterfaceBuildsOnlyItsRows)
{
    for (const auto& variant : chartConfigurationVariants()) {
        SCOPED_TRACE(variant.interfaceName);
        const auto p = makePopover(popoverItem(KLHeartRateChartType), variant.interfaceName);
        // Counts from the first row up to Buttons, so Buttons has to stay the last enumerator; a
        // row declared after it would not be checked. A row the interface lacks has no widget at
        // all, unlike a row that is merely hidden.
        for (int row = 0; row <= int(ChartConfigurationRow::Buttons); ++row) {
            const auto r = ChartConfigurationRow(row);
            EXPECT_EQ(p->rowWidget(r) != nullptr, chartConfigurationVariantHasRow(variant, r)) << row;
        }
        EXPECT_EQ(p->displayPopupButton() != nullptr, chartConfigurationVariantHasRow(variant, ChartConfigurationRow::Display));
        EXPECT_EQ(p->yAxisMinValueField() != nullptr, chartConfigurationVariantHasRow(variant, ChartConfigurationRow::YAxis));
    }
}

TEST(ChartConfigurationPopover, ALineEntryForABarItemStoresThePairAndRetitlesThePopup)
{
    const auto bar = popoverItem(KLSpeedChartType, KesaChartItemKindPlain, KesaChartDisplayTypeBar);
    // Set before the popover is built, so that its first title has to come from the item and not
    // from a default.
    bar->setValueType(KesaChartValueTypeMaximum);
    const auto p = makePopover(bar, "ChartConfigurationDefaultItemView");
    EXPECT_EQ(p->displayPopupButton()->text(), popoverTitle("CDT:Bar", "CVT:Maximum"));
    // isHidden tells whether the widget itself was hidden. isVisible would be false for every
    // control here, since the view is never put on screen.
    EXPECT_FALSE(p->barSplitSlider()->isHidden());
    // For a line the average goes by the title "Value", so the menu offers that one and no line
    // entry titled "Average".
    EXPECT_TRUE(actionTitled(p->displayPopupButton(), popoverTitle("CDT:Line", "CVT:Value")));
    EXPECT_FALSE(actionTitled(p->displayPopupButton(), popoverTitle("CDT:Line", "CVT:Average")));
    QAction* lineDelta = actionTitled(p->displayPopupButton(), popoverTitle("CDT:Line", "CVT:Delta"));
    ASSERT_TRUE(lineDelta);
    // One menu entry stands for a display type and a value type together, so a single trigger must
    // write both to the item.
    lineDelta->trigger();
    EXPECT_EQ(bar->displayType(), KesaChartDisplayTypeLine);
    EXPECT_EQ(bar->valueType(), KesaChartValueTypeDelta);
    EXPECT_EQ(p->displayPopupButton()->text(), popoverTitle("CDT:Line", "CVT:Delta"));
    EXPECT_TRUE(p->barSplitSlider()->isHidden()) << "lines smooth, they have no bar split";
    EXPECT_FALSE(p->smoothingSlider()->isHidden());
    // Another writer of the item is followed too.
    bar->setValueType(KesaChartValueTypeAverage);
    EXPECT_EQ(p->displayPopupButton()->text(), popoverTitle("CDT:Line", "CVT:Value"));
}

TEST(ChartConfigurationPopover, TheGearRowAndTheHistoryRowsLeftOutShortenTheView)
{
    const auto withGears = makePopover(popoverItem(KLSpeedChartType), "ChartConfigurationDefaultItemView");
    // Measured while the gear row is left out. The growth after showing it gives the row's pitch,
    // and leaving it out again must return to exactly this height.
    const int shortHeight = withGears->view()->height();
    EXPECT_TRUE(withGears->rowWidget(ChartConfigurationRow::GearChange)->isHidden());
    withGears->setShowGearChangeEventCheckBox(true);
    EXPECT_FALSE(withGears->rowWidget(ChartConfigurationRow::GearChange)->isHidden());
    const int gearPitch = withGears->view()->height() - shortHeight;
    EXPECT_GT(gearPitch, 0);
    // The check box needs a window on screen to be clicked.
    withGears->gearChangeEventsCheckBox()->window()->show();
    testsupport::clickAt(withGears->gearChangeEventsCheckBox());
    EXPECT_TRUE(withGears->configurationItem()->showAnnotations());
    withGears->setShowGearChangeEventCheckBox(false);
    EXPECT_EQ(withGears->view()->height(), shortHeight);

    // Both popovers use the same summary preferences, so the difference in height below comes from
    // their chart types alone.
    const auto summary = std::make_shared<KesaDocumentSummaryPreferences>();
    const auto stressItem = popoverItem(KLLTSChartType);
    const auto stress = makePopover(stressItem, "ChartConfigurationHistoryItemView", summary);
    const auto distance = makePopover(popoverItem(KLDistanceChartType), "ChartConfigurationHistoryItemView", summary);
    const int pitch = stress->rowWidget(ChartConfigurationRow::HistoryForecast)->height();
    // Stress loses the grouping row (one pitch), any other item smoothing and forecast (two).
    EXPECT_EQ(stress->view()->height() - distance->view()->height(), pitch);
    EXPECT_TRUE(stress->rowWidget(ChartConfigurationRow::HistoryGroup)->isHidden());
    EXPECT_FALSE(stress->rowWidget(ChartConfigurationRow::HistoryForecast)->isHidden());
    EXPECT_FALSE(distance->rowWidget(ChartConfigurationRow::HistoryGroup)->isHidden());
    EXPECT_TRUE(distance->rowWidget(ChartConfigurationRow::HistorySmoothing)->isHidden());
    // Rows below a left-out row move up: the buttons end at the view's bottom margin.
    for (const auto* p : {stress.get(), distance.get()}) {
        const QWidget* buttons = p->rowWidget(ChartConfigurationRow::Buttons);
        // 10 is the margin under the buttons. It must be the same in both popovers although they
        // leave out different rows, so the rows below a gap have to move up and the view has to
        // shrink by as much.
        EXPECT_EQ(p->view()->height() - (buttons->y() + buttons->height()), 10);
    }

    // The forecast: the field writes the days, the word follows them.
    EXPECT_EQ(stress->historyForecastDaysLabel()->text(), popoverText("UNIT:zero-days"));
    // The binding works both ways: here the field writes 1 to the item, and further down the
    // item's 14 reaches the field. The word follows in either case, with texts of its own for
    // none, for one and for several days.
    stress->historyForecastField()->setValue(1);
    EXPECT_EQ(stressItem->forecastDays(), 1);
    EXPECT_EQ(stress->historyForecastDaysLabel()->text(), popoverText("UNIT:day"));
    stressItem->setForecastDays(14);
    EXPECT_EQ(stress->historyForecastField()->value(), 14);
    EXPECT_EQ(stress->historyForecastDaysLabel()->text(), popoverText("UNIT:days"));
}

TEST(ChartConfigurationPopover, YAxisFieldsShowAndTakeTheSeriesKindOfValue)
{
    // Fixes the decimal separator and the way numbers are read for the cases below. The setting
    // applies to the whole process, so it is reset at the end of the test.
    platform::Locale::setCurrent(platform::Locale(QStringLiteral("en_US")));
    // One pass through a field: the stored value must appear as shown, and the typed text must
    // arrive in the item as read. An empty optional means the axis limit is automatic.
    struct Case {
        const char* what;
        BRChartValueType type;
        double stored;
        QString shown;
        QString typed;
        std::optional<double> read;
    };
    // Integers are rounded, so 172.6 becomes 173; decimals show at most two places, so 12.346
    // appears as 12.35 and 3.0 as 3. Durations are stored in seconds: 330 is 5:30, and 6:15 is
    // read as 6 * 60 + 15 = 375.
    const std::vector<Case> cases = {
        {"integer", BRChartValueTypeInteger, 150.0, "150", "172.6", 173.0},
        {"decimal", BRChartValueTypeDecimal, 12.346, "12.35", "7.5", 7.5},
        {"no number is automatic", BRChartValueTypeDecimal, 3.0, "3", "fast", std::nullopt},
        {"cleared is automatic", BRChartValueTypeInteger, 150.0, "150", "", std::nullopt},
        {"duration", BRChartValueTypeTimeInterval, 330.0, "5:30", "6:15", 375.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto edited = popoverItem(KLHeartRateChartType);
        edited->setMinYAxisValue(c.stored);
        const auto p = makePopover(edited, "ChartConfigurationDefaultItemView", std::make_shared<KesaDocumentChartPreferences>(),
                               c.type);
        EXPECT_TRUE(p->yAxisMinValueField()->isEnabled());
        EXPECT_EQ(p->yAxisMinValueField()->text(), c.shown);
        // No maximum was set on the item, so this field stays empty and shows the word for
        // automatic in its placeholder.
        EXPECT_EQ(p->yAxisMaxValueField()->placeholderText(), popoverText("CYMM:Auto"));
        typeIntoField(p->yAxisMinValueField(), c.typed);
        EXPECT_EQ(edited->minYAxisValue(), c.read);
        // When the limit is cleared, the word for automatic must take the place of the number,
        // whether the text was unreadable or empty.
        if (!c.read) { EXPECT_EQ(p->yAxisMinValueField()->placeholderText(), popoverText("CYMM:Auto")); }
    }
    // A custom kind of value has no number to type, so both fields are disabled and the minimum
    // field is not bound at all.
    const auto balance = makePopover(popoverItem(KLLeftRightBalanceChartType), "ChartConfigurationDefaultItemView",
                                 std::make_shared<KesaDocumentChartPreferences>(), BRChartValueTypeCustom);
    EXPECT_FALSE(balance->yAxisMinValueField()->isEnabled());
    EXPECT_FALSE(balance->yAxisMaxValueField()->isEnabled());
    EXPECT_FALSE(platform::Binding::bindingOf(balance->yAxisMinValueField()));
    platform::Locale::resetCurrent();
}

TEST(ChartConfigurationPopover, ZonesLegendAndLinkFollowTheChartType)
{
    const auto gears = makePopover(popoverItem(KLGearsChartType, KesaChartItemKindDistribution),
                               "ChartConfigurationDistributionItemView");
    // The gears chart offers the second legend only and has no link to a zones editor, whereas the
    // heart rate chart below has both.
    EXPECT_FALSE(gears->zonesLegendChoice(0)->isEnabled());
    EXPECT_TRUE(gears->zonesLegendChoice(1)->isEnabled());
    EXPECT_TRUE(gears->zonesLinkButton()->isHidden());

    const auto heart = makePopover(popoverItem(KLHeartRateChartType, KesaChartItemKindDistribution),
                               "ChartConfigurationDistributionItemView");
    EXPECT_TRUE(heart->zonesLegendChoice(0)->isEnabled());
    EXPECT_FALSE(heart->zonesLinkButton()->isHidden());
    heart->zonesLegendChoice(1)->window()->show();
    testsupport::clickAt(heart->zonesLegendChoice(1));
    // The number of the choice is also the legend kind stored in the item.
    EXPECT_EQ(heart->configurationItem()->legendKind(), 1);

    // Beside the check box: 4 points right of it.
    const auto line = makePopover(popoverItem(KLHeartRateChartType), "ChartConfigurationDefaultItemView");
    const QRect box = line->zonesCheckBox()->geometry();
    EXPECT_EQ(line->zonesLinkButton()->x(), box.x() + box.width() + 4);
    int requests = 0;
    // Without a target the request does nothing. The same link counts once as soon as a target is
    // set, so the target may be given after the popover is built.
    line->configureZones();
    EXPECT_EQ(requests, 0);
    line->setRequestAlternateViewControllerTarget([&] { ++requests; });
    line->zonesLinkButton()->window()->show();
    testsupport::clickAt(line->zonesLinkButton());
    EXPECT_EQ(requests, 1);
    // Temperature has no zone set: no zones controls.
    const auto temperature = makePopover(popoverItem(KLTemperatureChartType), "ChartConfigurationDefaultItemView");
    EXPECT_TRUE(temperature->zonesCheckBox()->isHidden());
    EXPECT_TRUE(temperature->zonesLinkButton()->isHidden());
}

namespace {

// Records what the window's delegate heard by the time the removal is asked for.
struct RemovalOrder final : BRShapeWindowControllerDelegate, ChartConfigurationItemViewControllerDelegate {
    void shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController&) override { events << "out of order"; }
    void shapeWindowControllerWindowDidClose(BRShapeWindowController&) override { events << "closed"; }
    void chartConfigurationItemViewControllerRequestsRemoval(ChartConfigurationItemViewController& c) override
    {
        events << "removal";
        // Noted at the moment of the request, because the window does start to close right
        // afterwards. Without a window controller the result is false.
        closingAtRemoval = c.windowController() && c.windowController()->controllerIsClosing();
    }
    QStringList events;
    // Starts as true, so the test also fails if the removal is never asked for.
    bool closingAtRemoval = true;
};

} // namespace

TEST(ChartConfigurationPopover, RemoveLetsGoOfTheWindowsDelegateThenAsksThenCloses)
{
    QWidget window;
    window.resize(700, 500);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(testsupport::runUntil([&] { return window.isActiveWindow(); }));
    testsupport::SteppedClock clock;
    RemovalOrder order;
    // The window controller shares ownership of its content, so the unique pointer from
    // makePopover is turned into a shared one.
    auto content = std::shared_ptr<ChartConfigurationItemViewController>(
        makePopover(popoverItem(KLHeartRateChartType), "ChartConfigurationDefaultItemView"));
    EXPECT_FALSE(content->removeButton()->isHidden());
    // The same object listens to the popover and to the window, so a single list shows the order
    // of the calls from both.
    content->setDelegate(&order);
    auto controller = std::make_shared<BRShapeWindowController>(&window, QRectF(300, 400, 20, 20));
    controller->setViewController(content);
    controller->setDelegate(&order);
    ASSERT_TRUE(controller->orderFrontWindow());
    clock.advance(0.3);
    content->removeButton()->window()->show();
    testsupport::clickAt(content->removeButton());
    // Gives the closing time to finish. A window still holding its delegate would add "closed" to
    // the list by then.
    clock.advance(0.5);
    EXPECT_EQ(order.events, (QStringList{"out of order", "removal"})) << "the delegate let go hears no close";
    EXPECT_FALSE(order.closingAtRemoval);
    EXPECT_TRUE(controller->controllerIsClosing());
    // The window has dropped its delegate by itself; the test never resets it.
    EXPECT_FALSE(controller->delegate());

    // The one argument changed here is hideRemove, which takes the remove button away.
    const auto only = makePopover(popoverItem(KLHeartRateChartType), "ChartConfigurationDefaultItemView",
                              std::make_shared<KesaDocumentChartPreferences>(), BRChartValueTypeDecimal, true);
    EXPECT_TRUE(only->removeButton()->isHidden());
}

TEST(ChartPaneSeriesPopovers, TheChartPaneOpensTheZonesEditorOrTheItemPopoverAndRemovesThroughTheManager)
{
    // A document configuration with two chart items, speed and heart rate, so that one series is
    // left after the other is removed.
    const auto variable = KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(
        KesaDocumentVariableConfigurationItem::configurationWithKey(
            QString(),
            KesaDocumentChartConfiguration::configurationWithItems({popoverItem(KLSpeedChartType), popoverItem(KLHeartRateChartType)}),
            std::make_shared<KesaDocumentZonesPreferences>(), std::make_shared<KesaDocumentTrackPreferences>()));
    ChartViewController pane(std::make_shared<KesaDocumentChartPreferences>(), variable, nullptr, nullptr,
                             ChartViewManagementModeActivity, nullptr, nullptr, nullptr);
    pane.view()->resize(800, 500);
    std::vector<testsupport::Sample> samples;
    // 300 samples one time step apart, with distance growing by 3 each and the heart rate running
    // from 130 to 149 and over again, so both series have data to show.
    for (int i = 0; i < 300; ++i) samples.push_back({.t = double(i), .distance = 3.0 * i, .heartrate = 130 + i % 20});
    pane.showActivities({testsupport::activityOfSamples(samples, 800000000.0)});
    BRChartView& chart = *pane.chart();
    // One series for each configured item. The test stops here otherwise, because the steps below
    // use the heart rate series.
    ASSERT_EQ(chart.allSeries().size(), 2u);
    BRChartSeriesButtonDelegate* delegate = chart.seriesButtonDelegate();
    ASSERT_TRUE(delegate);
    const auto heart = chart.seriesWithId(KLChartTypeIdentifier(KLHeartRateChartType));

    // The last argument decides which content is returned: true gives the zones editor, false the
    // item's own popover. The chart's button delegate answers both requests.
    const auto zones = delegate->chartViewNeedsAccessoryWindowViewControllerForSeries(chart, *heart, true);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZonesViewController>(zones));
    const auto content = std::dynamic_pointer_cast<ChartConfigurationItemViewController>(
        delegate->chartViewNeedsAccessoryWindowViewControllerForSeries(chart, *heart, false));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->series(), heart);
    EXPECT_FALSE(content->removeButtonHidden());
    EXPECT_EQ(QString::fromLatin1(content->variant().interfaceName), "ChartConfigurationDefaultItemView");
    EXPECT_EQ(content->delegate() != nullptr, true);
    // Called directly, with no window around the popover. The request goes to the delegate the
    // pane has set, and it must take the series out of the chart as well as the item out of the
    // stored configuration.
    content->remove();
    EXPECT_EQ(chart.allSeries().size(), 1u);
    EXPECT_EQ(variable->defaultConfiguration()->chartConfiguration()->items().size(), 1u);
    // After the removal the chart's tool button must still offer the menu held by the pane's chart
    // manager.
    EXPECT_EQ(chart.toolButtonMenu(), pane.chartManager()->addItemMenu());
}
