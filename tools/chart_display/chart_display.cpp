// Draws two chart leaves through their display controllers and the layer compositor, offscreen, at
// 1x and 2x, for looking at by eye:
//   overlay: a line series in front of a dimmed bar series, grid lines on, zoomed 3x and scrolled
//            by dragging the scroller thumb;
//   measurement: a line series with a range selection and its measurement over it;
//   markers: a line series with annotation tags, the hover bubble over a point, and two range
//            selections made by the pointer with their handles and one metrics bubble.
//   build/tools/chart_display OUTDIR   (writes overlay@1x.png, overlay@2x.png, measurement@...,
//                                       markers@...)
#include "tests/scenes/ChartDisplayScene.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/chart/BRChartMeasurementController.h"
#include "BRFramework/chart/series/BRChartSeriesDelegate.h"
#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "BRFramework/controls/BRMarkerMetricsDrawer.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/layers/Transaction.h"
#include "tools/ToolUsage.h"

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

// The metric lines of a selection: its length and its average.
class SelectionMetrics : public BRChartSeriesDelegate {
public:
    void chartSeriesDidAddSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>&,
                                    const BRChartSeriesSelectionList&) override {}
    void chartSeriesDidUpdateSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>&,
                                       const BRChartSeriesSelectionList&) override {}
    void chartSeriesWillRemoveAllSelections(const BRChartSeriesSelectionList&) override {}
    platform::ValueArray chartSeriesNeedsMetricsForSelection(BRChartSeries& series,
                                                             const BRChartSeriesSelection& selection) override
    {
        const int64_t from = std::min(selection.startPoint(), selection.endPoint());
        const int64_t to = std::max(selection.startPoint(), selection.endPoint());
        double sum = 0;
        for (int64_t i = from; i <= to; ++i) sum += series.pointAtIndex(i)->valueAtIndex(0);
        const auto line = [](const QString& text) {
            return platform::Value(platform::ValueDictionary{{BRMarkerMetricTextInfoKey, text}});
        };
        return {line(QStringLiteral("%1 s").arg(to - from + 1)),
                line(QStringLiteral("%1 bpm average").arg(sum / double(to - from + 1), 0, 'f', 0))};
    }
};

platform::InputEvent pointerEvent(platform::InputEventType type, platform::ModifierFlags modifiers = 0)
{
    platform::InputEvent e;
    e.type = type;
    e.clickCount = 1;
    e.modifiers = modifiers;
    return e;
}

bool markers(const QString& dir)
{
    chartdisplay::Scene scene(kView);
    scene.preferences->setShowGridLines(true);
    auto series = heartRate(160);
    series->setSupportsMetrics(true);
    auto metrics = std::make_shared<SelectionMetrics>();
    series->setDelegate(metrics);
    for (int64_t i : {25, 70, 125}) {
        BRChartPoint& point = *series->pointAtIndex(i);
        point.setAnnotation(i == 70 ? QStringLiteral("Climb") : QStringLiteral("Lap %1").arg(i / 50 + 1));
        point.setAnnotationStyle(i == 125 ? 2 : 0);
    }
    auto line = scene.add(series);
    scene.layout(platform::Rect(0, 0, kView.width, kView.height), line.get());
    // A selection mirrored from elsewhere (40 to 60, no metrics), then the pointer: a Ctrl-drag from
    // 95 to 110 (a second selection, with metrics), hovering over its end handle and then over
    // point 140.
    const auto at = [&](int64_t i) {
        const BRChartDataPointValue& v = series->pointAtIndex(i)->pointValues()[0];
        return platform::Point{v.origin.x + line->contentRect().minX(), v.origin.y + line->contentRect().minY()};
    };
    const auto drag = [&](int64_t from, int64_t to, platform::ModifierFlags modifiers) {
        line->respondToClickOrTapAtPoint(at(from), pointerEvent(platform::InputEventType::MouseDown, modifiers));
        for (int64_t i = from + 1; i <= to; ++i)
            line->respondToMouseDragToPoint(at(i), 0.01 * double(i),
                                            pointerEvent(platform::InputEventType::MouseDragged, modifiers));
        line->respondToClickOrTapEndAtPoint(at(to), 1.0);
    };
    line->updateSelectionWithId(std::make_shared<platform::NullObject>(), series, 40, 60);
    drag(95, 110, platform::ModifierCommand);
    line->respondToMoveAtPoint(at(140));
    platform::Transaction::flush();
    bool ok = true;
    for (double scale : {1.0, 2.0}) ok &= save(scene, scale, dir + QStringLiteral("/markers@%1x.png").arg(int(scale)));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "FOLDER  (draws the chart displays to PNGs in FOLDER)");
    // Drawn offscreen whatever display there is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: chart_display OUTDIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    return overlay(dir) && measurement(dir) && markers(dir) ? 0 : 1;
}
