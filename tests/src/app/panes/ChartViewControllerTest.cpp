/*
 * Checks the chart pane's context menu for the history and activity modes, the path of its
 * commands to the window, and what the pane draws for given activities. A menu item doesn't act on
 * the pane itself here: its action sends a command name up the responder chain of the chart's
 * window, where an attached controller receives it. Drawing depends on two inputs, the activities
 * handed to showActivities and the chart items of a configuration object that the test shares with
 * the pane. A pane has to be set up in a container before its commands have a window to travel
 * through.
 */
#include "src/app/panes/ChartViewController.h"

#include "BRFramework/widgets/BRChartView.h"
#include "platform/appkit/Responder.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "support/TrackSamples.h"
#include "support/ClickAt.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The default argument is evaluated anew per call, so panes made without one share no settings. A
// test that passes its own configuration keeps a pointer to it and can change what the pane reads
// later.
std::unique_ptr<ChartViewController> activityPane(std::shared_ptr<KesaDocumentVariableConfiguration> variable =
                                                      std::make_shared<KesaDocumentVariableConfiguration>())
{
    return std::make_unique<ChartViewController>(std::make_shared<KesaDocumentChartPreferences>(), std::move(variable),
                                                 nullptr, nullptr, ChartViewManagementModeActivity, nullptr, nullptr,
                                                 nullptr);
}

// One sample per unit of t, 3 apart in distance: with n = 300 they end at t = 299 and distance
// 897. Heart rate climbs from 130 to 149 and starts over, and no power is set, which leaves a
// power chart nothing to draw.
ActivityPtr heartRateOnly(int n = 300)
{
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < n; ++i) samples.push_back({.t = double(i), .distance = 3.0 * i, .heartrate = 130 + i % 20});
    return testsupport::activityOfSamples(samples, 800000000.0);
}

// Separators become "-", so a comparison covers their positions as well as the titles.
QStringList titlesOf(const platform::PopupMenu& menu)
{
    QStringList titles;
    for (const auto& item : menu.items) titles << (item.isSeparator ? QStringLiteral("-") : item.title);
    return titles;
}

// Expected titles go through the same lookup as the menu's texts, which keeps the tests
// independent of the language loaded.
QString t(const char* key) { return platform::localized(QString::fromLatin1(key)); }

} // namespace

TEST(ChartViewController, ContextMenuOfEachModeInTheTablesOrder)
{
    const auto history = std::make_shared<KesaDocumentSummaryPreferences>();
    ChartViewController summary(history, history->variableConfiguration(), nullptr, nullptr,
                                ChartViewManagementModeHistory, nullptr, nullptr, nullptr);
    EXPECT_EQ(titlesOf(*summary.chartContextMenu()),
              (QStringList{t("UI:OSX:Chart:Menu:Context:Zoom In"), t("UI:OSX:Chart:Menu:Context:Zoom Out"),
                           t("UI:OSX:Chart:Menu:Context:Zoom All"), "-", t("UI:OSX:Chart:Menu:Context:Grid Lines")}));

    const auto pane = activityPane();
    const auto menu = pane->chartContextMenu();
    EXPECT_EQ(titlesOf(*menu),
              (QStringList{t("UI:OSX:Chart:Menu:Context:Zoom In"), t("UI:OSX:Chart:Menu:Context:Zoom Out"),
                           t("UI:OSX:Chart:Menu:Context:Zoom All"), "-",
                           t("UI:OSX:Chart:Menu:Context:Distance Based"), t("UI:OSX:Chart:Menu:Context:Time Based"),
                           "-", t("UI:OSX:Chart:Menu:Context:Quick Statistics"), "-",
                           t("UI:OSX:Chart:Menu:Context:Subdivisions:None"),
                           t("UI:OSX:Chart:Menu:Context:Subdivisions:Sections"),
                           t("UI:OSX:Chart:Menu:Context:Subdivisions:Segments"), "-",
                           t("UI:OSX:Chart:Menu:Context:Grid Lines")}))
        << "ten items and four separators";
    // The command list holds an empty string where the menu has a separator, so index i means the
    // same entry in both: ten names and four gaps make fourteen.
    EXPECT_EQ(ChartViewController::chartContextMenuCommands(ChartViewManagementModeActivity),
              (std::vector<QString>{"makeChartZoomIn", "makeChartZoomOut", "makeChartZoomAll", "",
                                    "makeChartDistanceBased", "makeChartTimeBased", "", "toggleChartShowMetrics", "",
                                    "setChartSubdivisionNone", "setChartSubDivisionsSections",
                                    "setChartSubDivisionsSegments", "", "toggleChartShowGridLines"}));
    for (const auto& item : menu->items) EXPECT_FALSE(item.title.isEmpty() && !item.isSeparator);
}

TEST(ChartViewController, MenuCommandsTravelTheResponderChainOfTheChartsWindow)
{
    QWidget window;
    const auto pane = activityPane();
    pane->setupViewInContainer(&window, nullptr, {}, false);

    // Stands in for the window's controller. It registers one recorder per non-empty command name,
    // so received shows which commands arrived and in what order.
    struct WindowController final : platform::Responder {
        QStringList received;
        WindowController()
        {
            for (const QString& name : ChartViewController::chartContextMenuCommands(ChartViewManagementModeActivity))
                if (!name.isEmpty()) addCommand(name, [this](const platform::Command& c) { received << c.name; });
        }
    } controller;
    // The controller must be attached before the actions run, or the commands find no receiver. It
    // is detached again because it is declared after the window and therefore destroyed before it.
    platform::ResponderChain::attachController(&window, &controller);
    const auto menu = pane->chartContextMenu();
    for (const auto& item : menu->items)
        if (!item.isSeparator) item.action();
    platform::ResponderChain::detachController(&window, &controller);
    // Fourteen entries less four separators; the first and last names show that menu order was
    // kept.
    EXPECT_EQ(controller.received.size(), 10);
    EXPECT_EQ(controller.received.front(), "makeChartZoomIn");
    EXPECT_EQ(controller.received.back(), "toggleChartShowGridLines");
}

TEST(ChartViewController, SubdivisionItemsKeepTheStandardMarkWithoutTheRadioImage)
{
    const auto pane = activityPane();
    // A null image plays the part of a missing radio image.
    const auto plain = pane->contextMenuWithRadioImage(QImage());
    QImage radio(16, 16, QImage::Format_ARGB32);
    radio.fill(Qt::black);
    const auto withRadio = pane->contextMenuWithRadioImage(radio);
    for (size_t i = 0; i < plain->items.size(); ++i) {
        SCOPED_TRACE(plain->items[i].title.toStdString());
        // Positions follow the activity menu: 0 to 2 zoom, 4 and 5 the base, 7 the statistics, 9
        // to 11 the subdivisions, with separators at 3, 6, 8 and 12.
        const bool subdivision = i >= 9 && i <= 11;
        EXPECT_TRUE(plain->items[i].onStateImage.isNull());
        EXPECT_EQ(!withRadio->items[i].onStateImage.isNull(), subdivision);
        EXPECT_TRUE(bool(plain->items[i].action) || plain->items[i].isSeparator) << "the items still work";
    }
}

TEST(ChartViewController, ShowsThePlaceholderAndTheCentredAddSeriesButton)
{
    // A setup whose only item is power: activities with heart rate have data but nothing to show.
    auto variable = KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(
        KesaDocumentVariableConfigurationItem::configurationWithKey(
            QString(),
            KesaDocumentChartConfiguration::configurationWithItems({KesaDocumentChartConfigurationItem::itemWithChartType(
                KLPowerChartType, KesaChartItemKindPlain, KesaChartValueTypeAverage, KesaChartDisplayTypeLine)}),
            std::make_shared<KesaDocumentZonesPreferences>(), std::make_shared<KesaDocumentTrackPreferences>()));
    QWidget window;
    window.resize(800, 500);
    const auto pane = activityPane(variable);
    pane->setupViewInContainer(&window, nullptr, {}, false);
    window.show();

    pane->showActivities({});
    EXPECT_TRUE(pane->chart()->series().empty()) << "an empty list: no series, the placeholder";
    // The button needs activities that have data, so an empty list doesn't bring it up.
    EXPECT_FALSE(pane->addSeriesButton());

    pane->showActivities({heartRateOnly()});
    QPushButton* button = pane->addSeriesButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->size(), QSize(140, 30));
    EXPECT_EQ(button->text(), t("CTB:Add Series Verbose"));
    const QRect chart = pane->chart()->geometry();
    EXPECT_EQ(button->geometry().center().x() - chart.center().x(), 0);
    // QRect::center() rounds to whole pixels, hence one pixel of tolerance vertically.
    EXPECT_LE(std::abs(button->geometry().center().y() - chart.center().y()), 1);
    // The press pops the add-series menu up: its sections are there; closed unchosen, nothing changes.
    QStringList shownTitles;
    // Queued before the click because the titles are read as soon as clickAt returns: the timer
    // has to fire while the click is being handled and the menu is up. Without a popup the list
    // stays empty and the expectations below fail.
    QTimer::singleShot(0, [&] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : popup->actions()) shownTitles << action->text().trimmed();
            popup->close();
        }
    });
    testsupport::clickAt(button);
    EXPECT_TRUE(shownTitles.contains(t("CC:General")));
    EXPECT_TRUE(shownTitles.contains(t("CT:Heart Rate"))) << shownTitles.join(", ").toStdString();
    EXPECT_EQ(variable->defaultConfiguration()->chartConfiguration()->items().size(), 1u);

    window.resize(1000, 600);
    // Asks the pane for the button again instead of relying on the earlier pointer after the
    // resize.
    EXPECT_EQ(pane->addSeriesButton()->geometry().center().x(), pane->chart()->geometry().center().x())
        << "stays centred";

    // Works on the configuration the pane already shares; the next showActivities picks the new
    // item up.
    variable->defaultConfiguration()->chartConfiguration()->addChartConfigurationItemForType(
        KLHeartRateChartType, KesaChartItemKindPlain, KesaChartDisplayTypeLine);
    pane->showActivities({heartRateOnly()});
    EXPECT_FALSE(pane->addSeriesButton()) << "removed once an item is drawn";
    // Two chart items but one series: power still has no samples to draw.
    EXPECT_EQ(pane->chart()->series().size(), 1u);
}
