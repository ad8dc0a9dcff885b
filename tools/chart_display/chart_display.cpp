// Draws two chart leaves through their display controllers and the layer compositor, offscreen, at
// 1x and 2x, for looking at by eye:
//   overlay: a line series in front of a dimmed bar series, grid lines on, zoomed 3x and scrolled
//            by dragging the scroller thumb;
//   measurement: a line series with a range selection and its measurement over it.
//   build/tools/chart_display OUTDIR   (writes overlay@1x.png, overlay@2x.png, measurement@...)
#include "tools/chart_display/ChartDisplayScene.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/chart/BRChartMeasurementController.h"
#include "BRFramework/chart/BRChartSeriesSelection.h"

#include <QDir>
#include <QGuiApplication>
#include <cmath>
#include <cstdio>

namespace {

constexpr platform::Size kView{720, 320};

std::shared_ptr<BRChartSeries> heartRate(int n)
{
    auto s = std::make_shared<BRChartSeries>();
    s->setDisplayType(BRChartDisplayTypeLine);
    s->setUnitValue(1.0);
    s->setChartColors({platform::Color::calibratedRGB(0.85, 0.2, 0.2)});
    for (int i = 0; i < n; ++i) {
        const double value = 130 + 25 * std::sin(i * 0.05) + 12 * std::sin(i * 0.31) + (i > n / 2 ? 15 : 0);
        s->addPoint(BRChartPoint(value, QString(), 1.0, i, i));
    }
    return s;
}

std::shared_ptr<BRChartSeries> laps(int n, double unitsEach)
{
    auto s = std::make_shared<BRChartSeries>();
    s->setDisplayType(BRChartDisplayTypeBar);
    s->setUnitValue(1.0);
    s->setChartColors({BRColors::chartBarColorForIndex(2)});
    for (int i = 0; i < n; ++i)
        s->addPoint(BRChartPoint(60 + 40 * std::abs(std::sin(i * 0.7)), QString(), unitsEach, i, i));
    return s;
}

bool save(chartdisplay::Scene& scene, double scale, const QString& path)
{
    const bool saved = scene.render(scale).save(path);
    std::fprintf(stdout, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

bool overlay(const QString& dir)
{
    chartdisplay::Scene scene(kView);
    scene.preferences->setShowGridLines(true);
    scene.preferences->setHorizontalZoom(3);
    auto line = scene.add(heartRate(600));
    auto bars = scene.add(laps(12, 50));
    const platform::Rect frame(0, 0, kView.width, kView.height);
    scene.layout(frame, line.get());
    // Drag the thumb 60 points right: the content scrolls 180 points.
    scene.render(1.0); // the scroller's thumb is known once the axis has drawn
    const platform::Rect thumb = line->horizontalAxis().scrollerThumbRect();
    line->setScrollerState(2);
    line->setDragOrigin({thumb.midX(), thumb.midY()});
    line->dragHorizontalAxisTo(thumb.midX() + 60, 1.0);
    std::fprintf(stdout, "overlay scrolled to %.1f\n", line->scrollOffset().x);
    (void)bars;
    bool ok = true;
    for (double scale : {1.0, 2.0}) ok &= save(scene, scale, dir + QStringLiteral("/overlay@%1x.png").arg(int(scale)));
    return ok;
}

bool measurement(const QString& dir)
{
    chartdisplay::Scene scene(kView);
    auto series = heartRate(160);
    auto line = scene.add(series);
    auto selection = BRChartSeriesSelection::selectionWithSeries(series, 40);
    selection->setEndPoint(95);
    line->selections()->push_back(selection);
    auto measure = std::make_shared<BRChartMeasurementController>(series, scene.preferences);
    measure->setSelectionStartPoint(40, 95);
    line->setMeasurementController(measure);
    scene.layout(platform::Rect(0, 0, kView.width, kView.height), line.get());
    bool ok = true;
    for (double scale : {1.0, 2.0})
        ok &= save(scene, scale, dir + QStringLiteral("/measurement@%1x.png").arg(int(scale)));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawn offscreen whatever display there is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: chart_display OUTDIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    return overlay(dir) && measurement(dir) ? 0 : 1;
}
