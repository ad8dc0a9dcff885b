// Draws the chart's series choices over a fixture activity and saves them as PNGs to look at (run
// by hand). Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1400x1000x24" env QT_QPA_PLATFORM=xcb build/tools/chart_series_scene series-1x
//   xvfb-run -s "-screen 0 2800x2000x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/chart_series_scene series-2x
// writes PREFIX-menu.png (the add-series menu open over an activity chart), PREFIX-default.png (a
// heart-rate series' popover), PREFIX-stress.png (a training-stress popover of the summary) and
// PREFIX-athlete.png (an athlete weight popover). Nothing is saved.
#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/widgets/BRChartView.h"
#include "src/app/panes/ChartConfigurationItemViewController.h"
#include "src/app/panes/ChartViewController.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "tests/support/TrackSamples.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

void settle(int milliseconds = 100)
{
    QElapsedTimer waited;
    waited.start();
    do QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (waited.elapsed() < milliseconds);
}

KesaDocumentChartConfigurationItemPtr item(KLChartType type, KesaChartItemKind kind, KesaChartDisplayType display,
                                           KesaChartValueType value = KesaChartValueTypeAverage)
{
    return KesaDocumentChartConfigurationItem::itemWithChartType(type, kind, value, display);
}

// A 40-minute run: distance, heart rate rising with a wave.
std::shared_ptr<Activity> fixtureRun()
{
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < 2400; ++i) {
        testsupport::Sample s{.t = double(i)};
        s.distance = 3.1 * i + 20.0 * std::sin(i * 0.01);
        s.heartrate = int64_t(128 + i / 60 + 8 * std::sin(i * 0.02));
        samples.push_back(s);
    }
    return testsupport::activityOfSamples(samples, 800000000.0);
}

// The window with the open pop-up menu (a window of its own) drawn over it where it stands, on a
// canvas tall enough for the menu.
QImage windowWithPopup(QWidget& window)
{
    const QPixmap shot = window.grab();
    const double scale = shot.devicePixelRatio();
    QImage canvas(QSize(window.width(), window.height() + 420) * scale, QImage::Format_ARGB32);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(QColor(0x50, 0x50, 0x50));
    QPainter painter(&canvas);
    painter.drawPixmap(QPoint(0, 0), shot);
    if (QWidget* popup = QApplication::activePopupWidget())
        painter.drawPixmap(window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    return canvas;
}

// A popover with content over a plain window, saved once revealed.
void savePopover(std::shared_ptr<ChartConfigurationItemViewController> content, const QString& path)
{
    QWidget window;
    window.setGeometry(40, 40, 560, 620);
    window.setAutoFillBackground(true);
    window.show();
    settle();
    auto popover = std::make_shared<BRShapeWindowController>(&window, QRectF(250, 590, 60, 20));
    popover->setViewController(content);
    popover->orderFrontWindow();
    settle(1500);
    window.grab().save(path);
    popover->closeImmediatelyAndDoNotNotify();
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv,
                       "[PREFIX]  (series by default: PREFIX-menu.png, PREFIX-default.png, PREFIX-stress.png, "
                       "PREFIX-athlete.png)");
    tools::keepMapTilesOffline();
    QApplication app(argc, argv);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("series");
    {
        // The activity chart with speed and heart rate, its add-series menu open at the top left.
        const auto variable = KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(
            KesaDocumentVariableConfigurationItem::configurationWithKey(
                QString(),
                KesaDocumentChartConfiguration::configurationWithItems(
                    {item(KLSpeedChartType, KesaChartItemKindPlain, KesaChartDisplayTypeLine),
                     item(KLHeartRateChartType, KesaChartItemKindPlain, KesaChartDisplayTypeLine)}),
                std::make_shared<KesaDocumentZonesPreferences>(), std::make_shared<KesaDocumentTrackPreferences>()));
        ChartViewController pane(std::make_shared<KesaDocumentChartPreferences>(), variable, nullptr, nullptr,
                                 ChartViewManagementModeActivity, nullptr, nullptr, nullptr);
        QWidget window;
        window.setGeometry(40, 40, 900, 560);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane.view());
        window.show();
        pane.showActivities({fixtureRun()});
        settle(500);
        BRChartView& chart = *pane.chart();
        QTimer::singleShot(1500, &window, [&] {
            windowWithPopup(window).save(prefix + QStringLiteral("-menu.png"));
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        });
        const platform::PopupMenu shown = *pane.chartManager()->addItemMenu();
        chart.hostServices().popUpMenu(shown, platform::Point(12, chart.height() - 30), std::nullopt);
        settle();
    }
    {
        const auto heart = item(KLHeartRateChartType, KesaChartItemKindPlain, KesaChartDisplayTypeLine);
        heart->setMinYAxisValue(100.0);
        auto series = std::make_shared<BRChartSeries>();
        series->setYValueType(BRChartValueTypeInteger);
        auto content = std::make_shared<ChartConfigurationItemViewController>(
            series, heart, std::make_shared<KesaDocumentChartPreferences>(),
            std::make_shared<KesaDocumentZonesPreferences>(), false, true,
            QStringLiteral("ChartConfigurationDefaultItemView"));
        content->setShowGearChangeEventCheckBox(true);
        savePopover(content, prefix + QStringLiteral("-default.png"));
    }
    const auto summary = std::make_shared<KesaDocumentSummaryPreferences>();
    {
        const auto stress = item(KLLTSChartType, KesaChartItemKindPlain, KesaChartDisplayTypeLine, KesaChartValueTypeTotal);
        stress->setForecastDays(30);
        stress->setSmoothingLevel(3.0);
        savePopover(std::make_shared<ChartConfigurationItemViewController>(
                        std::make_shared<BRChartSeries>(), stress, summary, nullptr, false, false,
                        QStringLiteral("ChartConfigurationHistoryItemView")),
                    prefix + QStringLiteral("-stress.png"));
    }
    {
        const auto weight = item(KLAthleteWeightChartType, KesaChartItemKindAthlete, KesaChartDisplayTypeLine,
                                 KesaChartValueTypeTotal);
        savePopover(std::make_shared<ChartConfigurationItemViewController>(
                        std::make_shared<BRChartSeries>(), weight, summary, nullptr, true, false,
                        QStringLiteral("ChartConfigurationAthleteItemView")),
                    prefix + QStringLiteral("-athlete.png"));
    }
    return 0;
}
