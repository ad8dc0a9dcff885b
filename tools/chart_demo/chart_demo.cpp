// The chart pane in a window, fed with fixture activities (tests/scenes/ChartPaneFixtures.h): speed
// and heart rate of one or two activities (the heart rate with its zone bands), or none. Without
// OUT the window stays open; with OUT the screen is saved as a PNG once the pane is drawn:
//   --activities N  0, 1 or 2 activities (default 2);
//   --menu          the pane's right-click menu open in the middle of the chart;
//   --placeholder   after the chart was drawn, an activity whose data no item shows: the grey
//                   picture of the chart before with the add-series button over it.
// Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1000x640x24" env QT_QPA_PLATFORM=xcb build/tools/chart_demo --menu out-1x.png
//   xvfb-run -s "-screen 0 2000x1280x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/chart_demo --menu out-2x.png
#include "BRFramework/widgets/BRChartView.h"
#include "platform/appkit/Responder.h"
#include "platform/appkit/ResponderChain.h"
#include "src/app/panes/ChartViewController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "tests/scenes/ChartPaneFixtures.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// Takes the menu's commands as the main window will: the basis, subdivision and grid settings,
// the zooms through the pane.
struct DemoWindowController final : platform::Responder {
    DemoWindowController(KesaDocumentChartPreferences& preferences, ChartViewController& pane)
    {
        addCommand("makeChartZoomIn", [&pane](const platform::Command&) { pane.zoomIn(); },
                   [&pane](platform::CommandValidation&) { return pane.canZoomIn(); });
        addCommand("makeChartZoomOut", [&pane](const platform::Command&) { pane.zoomOut(); },
                   [&pane](platform::CommandValidation&) { return pane.canZoomOut(); });
        addCommand("makeChartZoomAll", [&pane](const platform::Command&) { pane.zoomAll(); },
                   [&pane](platform::CommandValidation&) { return pane.canZoomAll(); });
        const auto setting = [&](const char* name, std::function<void()> apply, std::function<bool()> on) {
            addCommand(name, [apply](const platform::Command&) { apply(); },
                       [on](platform::CommandValidation& v) {
                           v.checked = on();
                           return true;
                       });
        };
        auto* p = &preferences;
        setting("makeChartDistanceBased", [p] { p->setChartBasis(0); }, [p] { return p->chartBasis() == 0; });
        setting("makeChartTimeBased", [p] { p->setChartBasis(1); }, [p] { return p->chartBasis() == 1; });
        setting("toggleChartShowMetrics", [p] { p->setSelectionMetricsHidden(!p->selectionMetricsHidden()); },
                [p] { return !p->selectionMetricsHidden(); });
        setting("setChartSubdivisionNone", [p] { p->setSubdivision(0); }, [p] { return p->subdivision() == 0; });
        setting("setChartSubDivisionsSections", [p] { p->setSubdivision(1); }, [p] { return p->subdivision() == 1; });
        setting("setChartSubDivisionsSegments", [p] { p->setSubdivision(2); }, [p] { return p->subdivision() == 2; });
        setting("toggleChartShowGridLines", [p] { p->setShowGridLines(!p->showGridLines()); },
                [p] { return p->showGridLines(); });
    }
};

void saveScreen(QWidget& window, const QString& out)
{
    const QRect frame = window.frameGeometry();
    QScreen* screen = window.screen();
    const QImage image = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    if (!image.save(out)) std::fprintf(stderr, "chart_demo: cannot write %s\n", qPrintable(out));
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(
        argc, argv, "[--activities 0|1|2] [--menu] [--placeholder] [--no-maximum-heart-rate] [OUT.png]",
        {{"--activities", true}, {"--menu", false}, {"--placeholder", false}, {"--no-maximum-heart-rate", false}});
    // Settings of its own (metric units), never the user's.
    QTemporaryDir config;
    qputenv("BR_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric);
    int count = 2;
    // --no-maximum-heart-rate: in a small window, heart-rate zones and heart rate as shares of the maximum
    // for an athlete who gave no maximum heart rate, both saying what is missing.
    bool menu = false, placeholder = false, noMaximumHeartrate = false;
    QString out;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--activities" && i + 1 < args.size()) count = std::clamp(args[++i].toInt(), 0, 2);
        else if (args[i] == "--menu") menu = true;
        else if (args[i] == "--placeholder") placeholder = true;
        else if (args[i] == "--no-maximum-heart-rate")
            noMaximumHeartrate = true;
        else out = args[i];
    }

    const auto preferences = std::make_shared<KesaDocumentChartPreferences>();
    preferences->setShowGridLines(true);
    preferences->setSubdivision(0);
    const auto variable = chartpanefixtures::variableConfiguration(
        noMaximumHeartrate
            ? KesaDocumentChartConfiguration::Items{KesaDocumentChartConfigurationItem::itemWithChartType(
                                                        KLHeartRateChartType, KesaChartItemKindDistribution,
                                                        KesaChartValueTypeAverage, KesaChartDisplayTypeBar),
                                                    chartpanefixtures::item(KLHeartRatePercentHRmaxChartType)}
            : KesaDocumentChartConfiguration::Items{chartpanefixtures::item(KLSpeedChartType),
                                                    chartpanefixtures::item(KLHeartRateChartType)});
    ChartViewController pane(preferences, variable, nullptr, nullptr, ChartViewManagementModeActivity, nullptr,
                             nullptr, nullptr);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Chart pane"));
    window.resize(noMaximumHeartrate ? QSize(400, 420) : QSize(960, 600));
    pane.setupViewInContainer(&window, nullptr, {}, false);
    DemoWindowController controller(*preferences, pane);
    platform::ResponderChain::attachController(&window, &controller);
    window.move(0, 0);
    window.show();

    std::vector<ActivityPtr> activities;
    for (int i = 0; i < count; ++i) {
        activities.push_back(chartpanefixtures::activity(3600 - i * 900, i));
        if (count > 1) activities.back()->setSelectionOrderIndex(i);
    }
    // Laid out first, so that the chart has its size when it is drawn (and pictured).
    QApplication::processEvents();
    pane.showActivities(activities);
    QApplication::processEvents();
    if (placeholder) pane.showActivities({chartpanefixtures::activity(600, 0, /*cadenceOnly*/ true)});

    if (!out.isEmpty()) {
        QTimer::singleShot(menu ? 1200 : 700, &app, [&] {
            saveScreen(window, out);
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            platform::ResponderChain::detachController(&window, &controller);
            app.quit();
        });
    }
    if (menu) {
        QTimer::singleShot(500, &app, [&] {
            BRChartView* chart = pane.chart();
            const QPoint at(chart->width() / 2, chart->height() / 3);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, chart->mapToGlobal(at));
            QApplication::sendEvent(chart, &event);
        });
    }
    const int status = app.exec();
    platform::ResponderChain::detachController(&window, &controller);
    return status;
}
