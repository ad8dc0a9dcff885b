// The chart's work on a long line before a redraw: handing its 42,700 points (a long activity at
// one sample a second, the same line graphics_bench strokes) to a new series, reducing them to
// what 1,000 pixels show, at zoom 1 and 10, the first reduction of a line just made, and the repeat
// with an unchanged key; then finding the point under the pointer on it. A reduction runs before
// every redraw whose size or zoom changed, so each should stay well inside a quarter of a 16 ms
// frame. Then the display of a zoomed line through its display controller and the layer
// compositor: a scroll step, an inertial step of three series, a zoom animation frame, and a
// pointer hovering over the line.
#include "BRFramework/chart/drawing/BRChartDataDrawer.h"
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"
#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"
#include "tests/scenes/ChartDisplayScene.h"

#include "bench/BenchGoal.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kPoints = 42700;
constexpr double kWidth = 1000;
constexpr double kHeight = 400;

std::shared_ptr<BRChartSeries> chartLine()
{
    auto series = std::make_shared<BRChartSeries>();
    series->setDisplayType(BRChartDisplayTypeLine);
    uint32_t noise = 12345;
    std::vector<BRChartPoint> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double jitter = (static_cast<double>(noise >> 8) / double(1 << 24) - 0.5) * 12.0;
        points.emplace_back(200 + 120 * std::sin(i * 0.002) + jitter, QString(), 1.0, i, i);
    }
    series->addPoints(std::move(points));
    return series;
}

// y pixels per value unit: the line's range over the plot's height.
double yScale(const BRChartSeries& series)
{
    return kHeight / (series.maxPointValue() - series.minPointValue());
}

void BM_ReduceLine(benchmark::State& state)
{
    const double zoom = double(state.range(0));
    auto series = chartLine();
    for (auto _ : state) {
        series->pointsDidChange(); // a new key each time: the full reduction runs
        series->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(yScale(*series), kWidth * zoom, 0);
    }
    int64_t visible = 0;
    for (const auto& p : series->pointsData()) visible += p.visible();
    state.counters["visible"] = double(visible);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReduceLine)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The long line's points handed to a new series, as a chart's series takes the points made for it:
// each point noted in the series' statistics.
void BM_AddLinePoints(benchmark::State& state)
{
    std::vector<BRChartPoint> made;
    for (int i = 0; i < kPoints; ++i)
        made.emplace_back(200 + 120 * std::sin(i * 0.002) + (i * 7919) % 13, QString(), 1.0, i, i);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<BRChartPoint> points = made;
        auto series = std::make_shared<BRChartSeries>();
        state.ResumeTiming();
        series->addPoints(std::move(points));
        benchmark::DoNotOptimize(series->averageValue());
        state.PauseTiming();
        series.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_AddLinePoints)->Unit(benchmark::kMillisecond);

// The first reduction of a line just made, as each newly shown activity's chart makes its series
// anew: its points all begin visible.
void BM_ReduceNewLine(benchmark::State& state)
{
    int64_t visible = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto series = chartLine();
        state.ResumeTiming();
        series->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(yScale(*series), kWidth, 0);
        state.PauseTiming();
        visible = int64_t(series->visibleIndexes().size());
        series.reset();
        state.ResumeTiming();
    }
    state.counters["visible"] = double(visible);
}
BENCHMARK(BM_ReduceNewLine)->Unit(benchmark::kMillisecond);

// A cadence line as a narrow pane thins it: ten hours at a sample a second, by distance at a pace
// that swings slowly, whose value steps through 85 ... 91 rpm and back every seven samples, into
// 340 pixels at 0.628 pixels a unit. Each step stands out, so about 10,000 points are kept and the
// thinning asks as many farthest-point questions, most about long spans.
void BM_ReduceSteppingCadenceLine(benchmark::State& state)
{
    constexpr int kSamples = 36000;
    auto series = std::make_shared<BRChartSeries>();
    series->setDisplayType(BRChartDisplayTypeLine);
    std::vector<BRChartPoint> points;
    points.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i)
        points.emplace_back(85.0 + i % 7, QString(), 3.5 + 0.3 * std::sin(i / 700.0), i, i);
    series->addPoints(std::move(points));
    for (auto _ : state) {
        series->pointsDidChange(); // a new key each time: the full reduction runs
        series->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(0.628, 340, 0);
    }
    int64_t visible = 0;
    for (const auto& p : series->pointsData()) visible += p.visible();
    state.counters["visible"] = double(visible);
}
BENCHMARK(BM_ReduceSteppingCadenceLine)->Unit(benchmark::kMillisecond);

// The reduction of a zoom animation's step: the same points again at a zoom 0.05 apart (3 ... 4
// and back to 3), after the first reduction of the points.
void BM_ReduceLineZoomStep(benchmark::State& state)
{
    auto series = chartLine();
    double zoom = 3;
    series->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(yScale(*series), kWidth * zoom, 0);
    for (auto _ : state) {
        zoom = zoom >= 4 ? 3 : zoom + 0.05;
        series->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(yScale(*series), kWidth * zoom, 0);
        series->setNanPointsVisible(false);
    }
}
BENCHMARK(BM_ReduceLineZoomStep)->Unit(benchmark::kMillisecond);

void BM_ReduceLineUnchangedKey(benchmark::State& state)
{
    auto series = chartLine();
    series->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(yScale(*series), kWidth, 0);
    for (auto _ : state) series->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(yScale(*series), kWidth, 0);
}
BENCHMARK(BM_ReduceLineUnchangedKey)->Unit(benchmark::kNanosecond);

// The point under the pointer, after a reduction at zoom 1, with the value rectangles placed as
// the line drawer places them (4-point squares around each drawn point).
void BM_LineLookup(benchmark::State& state)
{
    auto series = chartLine();
    series->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(yScale(*series), kWidth, 0);
    const double minimum = series->minPointValue();
    const double scale = yScale(*series);
    for (auto& p : series->pointsData()) {
        const double x = (double(p.pointIndex()) + 0.5) * kWidth / kPoints;
        const double y = (p.valueAtIndex(0) - minimum) * scale;
        p.setValueRect(platform::Rect(x - 2, y - 2, 4, 4), 0);
    }
    series->findLineNeighborPointsForPoint(0); // builds the list of visible points once
    double x = 0;
    for (auto _ : state) {
        x = std::fmod(x + 7.3, kWidth);
        const platform::Point position{x, kHeight / 2};
        benchmark::DoNotOptimize(series->findChartDataPointByPoint(position, {x - 3, kHeight / 2}, false, false));
    }
}
BENCHMARK(BM_LineLookup)->Unit(benchmark::kNanosecond);

// One scroll step's redraw of a 1000 x 300 content: the line reduced as the chart reduces it
// (about 1,700 points kept), with its gradient fill, zone bands and relief, at scale 1 and 2 and
// with each relief style (0 offset stroke, 1 blurred shadow, 2 none).
void BM_DrawLineContent(benchmark::State& state)
{
    const double scale = double(state.range(0));
    const auto style = BRChartReliefStyle(state.range(1));
    constexpr double kContentHeight = 300;
    auto series = chartLine();
    series->setChartColors({platform::Color::calibratedRGB(0.2, 0.45, 0.8)});
    series->addZone(QStringLiteral("easy"), platform::Color::calibratedRGB(0.3, 0.75, 0.3), 150);
    series->addZone(QStringLiteral("steady"), platform::Color::calibratedRGB(0.95, 0.75, 0.2), 250);
    series->addZone(QStringLiteral("hard"), platform::Color::calibratedRGB(0.9, 0.25, 0.2), 1000);
    series->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(
        kContentHeight / (series->maxPointValue() - series->minPointValue()), kWidth, 0);
    series->setNanPointsVisible(false);
    int64_t kept = 0;
    for (int64_t i = 0; i < series->count(); ++i) kept += series->pointAtIndex(i)->visible() ? 1 : 0;

    auto preferences = std::make_shared<BRChartPreferences>();
    BRChartVerticalAxis vertical(preferences);
    BRChartHorizontalAxis horizontal(preferences);
    BRChartDataDrawer drawer(preferences, nullptr);
    drawer.setReliefStyle(style);
    vertical.setMinMax(series, true);
    horizontal.setMinMax(series);
    const platform::Rect content{0, 0, kWidth, kContentHeight};
    drawer.prepareDrawSeriesForAxis(vertical, horizontal, content, content);
    benchgoal::StepGoal goal(state, scale == 1 ? 2.0 : 4.0);
    for (auto _ : state) {
        platform::BitmapContext bitmap({kWidth, kContentHeight}, scale);
        drawer.drawSeries(bitmap.context(), *series, vertical, {0, 0}, content, true, true, BRChartDrawModeSeries);
        benchmark::DoNotOptimize(bitmap.takeImage());
    }
    state.counters["keptPoints"] = double(kept);
}
BENCHMARK(BM_DrawLineContent)
    ->ArgsProduct({{1, 2}, {0, 1, 2}})
    ->ArgNames({"scale", "relief"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The redraw of the stepping cadence line above as its pane shows it: reduced into a 340 x 80
// content (about 10,000 points kept, each step a steep segment, several to a pixel column), with
// its gradient fill and the offset relief, at scale 1 and 2.
void BM_DrawSteppingCadenceContent(benchmark::State& state)
{
    const double scale = double(state.range(0));
    constexpr int kSamples = 36000;
    constexpr double kContentWidth = 340, kContentHeight = 80;
    auto series = std::make_shared<BRChartSeries>();
    series->setDisplayType(BRChartDisplayTypeLine);
    series->setChartColors({platform::Color::calibratedRGB(0.95, 0.6, 0.1)});
    std::vector<BRChartPoint> points;
    points.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i)
        points.emplace_back(85.0 + i % 7, QString(), 3.5 + 0.3 * std::sin(i / 700.0), i, i);
    series->addPoints(std::move(points));
    auto preferences = std::make_shared<BRChartPreferences>();
    BRChartVerticalAxis vertical(preferences);
    BRChartHorizontalAxis horizontal(preferences);
    BRChartDataDrawer drawer(preferences, nullptr);
    vertical.setMinMax(series, true);
    horizontal.setMinMax(series);
    const platform::Rect content{0, 0, kContentWidth, kContentHeight};
    drawer.prepareDrawSeriesForAxis(vertical, horizontal, content, content);
    series->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(
        kContentHeight / (vertical.maxValue() - vertical.minValue()), kContentWidth, 0);
    int64_t kept = 0;
    for (const auto& p : series->pointsData()) kept += p.visible();
    for (auto _ : state) {
        platform::BitmapContext bitmap({kContentWidth, kContentHeight}, scale);
        drawer.drawSeries(bitmap.context(), *series, vertical, {0, 0}, content, true, true, BRChartDrawModeSeries);
        benchmark::DoNotOptimize(bitmap.takeImage());
    }
    state.counters["keptPoints"] = double(kept);
}
BENCHMARK(BM_DrawSteppingCadenceContent)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The zoomed display of a long line: the 42,700-point line with its fill and zone bands in a leaf
// of 1100 x 420 points (a plot about 1000 wide), zoom 4, a range selected and a point highlighted.
struct ZoomedLeaf {
    explicit ZoomedLeaf(double zoom = 4, std::shared_ptr<BRChartPreferences> preferences = nullptr)
    {
        if (preferences) scene.preferences = std::move(preferences);
        scene.preferences->setHorizontalZoom(zoom);
        auto series = chartLine();
        series->setUnitValue(1.0);
        series->setChartColors({platform::Color::calibratedRGB(0.2, 0.45, 0.8)});
        series->addZone(QStringLiteral("easy"), platform::Color::calibratedRGB(0.3, 0.75, 0.3), 150);
        series->addZone(QStringLiteral("steady"), platform::Color::calibratedRGB(0.95, 0.75, 0.2), 250);
        series->addZone(QStringLiteral("hard"), platform::Color::calibratedRGB(0.9, 0.25, 0.2), 1000);
        controller = scene.add(series);
        auto selection = BRChartSeriesSelection::selectionWithSeries(series, 2000);
        selection->setEndPoint(9000);
        controller->selections()->push_back(selection);
        scene.layout({0, 0, 1100, 420}, controller.get());
        controller->setHighlightPoint(BRChartPointHit{series, 5000, 0});
    }
    // A scroll step of 7 points, turning back at the ends.
    void step()
    {
        double minX, maxX;
        controller->scrollOffsetLimits(minX, maxX);
        const double x = controller->scrollOffset().x;
        if (x + direction < minX || x + direction > maxX) direction = -direction;
        controller->setNewScrollOffset({x + direction, 0});
        platform::Transaction::flush();
    }

    chartdisplay::Scene scene{{1100, 420}};
    chartdisplay::ControllerPtr controller;
    double direction = -7;
};

// One scroll step of the zoomed line: the content, selection, highlight and horizontal axis
// redrawn as the step asks, and the changed part of the view composited, at scale 1 and 2. The
// goal is 8 ms at 1x and 16 ms at 2x (a frame at 60 and at 30 frames a second).
void BM_ScrollStepZoomedLine(benchmark::State& state)
{
    const double scale = double(state.range(0));
    ZoomedLeaf leaf;
    leaf.scene.render(scale);
    const uint64_t draws = leaf.scene.compositor.contentDrawCount();
    for (auto _ : state) {
        leaf.step();
        benchmark::DoNotOptimize(leaf.scene.render(scale));
    }
    state.counters["layerDrawsPerStep"] =
        double(leaf.scene.compositor.contentDrawCount() - draws) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_ScrollStepZoomedLine)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

// One step of inertial scrolling with three zoomed series of one chart in three leaves scrolling
// together, all three drawn at scale 1 (the step timer fires every 25 ms).
void BM_InertialStepThreeSeries(benchmark::State& state)
{
    auto preferences = std::make_shared<BRChartPreferences>();
    std::vector<std::unique_ptr<ZoomedLeaf>> leaves;
    for (int i = 0; i < 3; ++i) leaves.push_back(std::make_unique<ZoomedLeaf>(4, preferences));
    for (auto& leaf : leaves) leaf->scene.render(1);
    for (auto _ : state) {
        leaves.front()->step();
        for (auto& leaf : leaves) benchmark::DoNotOptimize(leaf->scene.render(1));
    }
}
BENCHMARK(BM_InertialStepThreeSeries)->Unit(benchmark::kMillisecond);

// One frame of a zoom animation of the line: a new zoom (labels, reduction and drawing coordinates
// again, the scroll offset kept about the centre), then the redraw at scale 1.
void BM_ZoomAnimationFrame(benchmark::State& state)
{
    ZoomedLeaf leaf(3);
    leaf.scene.preferences->setHorizontalZoomCenter(0.5);
    leaf.scene.render(1);
    double zoom = 3;
    const uint64_t draws = leaf.scene.compositor.contentDrawCount();
    benchgoal::StepGoal goal(state, 8.0);
    for (auto _ : state) {
        zoom = zoom >= 4 ? 3 : zoom + 0.05;
        leaf.scene.preferences->setHorizontalZoom(zoom);
        platform::Transaction::flush();
        benchmark::DoNotOptimize(leaf.scene.render(1));
    }
    state.counters["layerDrawsPerStep"] =
        double(leaf.scene.compositor.contentDrawCount() - draws) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_ZoomAnimationFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Hovering over the 42,700-point line at zoom 1: the pointer moves one point along the plot per
// step (turning at its ends), and each step is the lookup under the pointer, the redraw of the
// highlight layer and the move of the value bubble, composited. Goal: 2 ms a step at 2x.
void BM_HoverStep(benchmark::State& state)
{
    const double scale = double(state.range(0));
    ZoomedLeaf leaf(1);
    const platform::Rect plot = leaf.controller->contentRect();
    double x = plot.minX() + 1, direction = 1;
    leaf.scene.render(scale);
    const uint64_t draws = leaf.scene.compositor.contentDrawCount();
    int64_t hits = 0;
    for (auto _ : state) {
        if (x + direction <= plot.minX() || x + direction >= plot.maxX()) direction = -direction;
        x += direction;
        hits += leaf.controller->respondToMoveAtPoint({x, plot.midY()}).has_value();
        platform::Transaction::flush();
        benchmark::DoNotOptimize(leaf.scene.render(scale));
    }
    const double steps = double(std::max<int64_t>(1, state.iterations()));
    state.counters["layerDrawsPerStep"] = double(leaf.scene.compositor.contentDrawCount() - draws) / steps;
    state.counters["hitsPerStep"] = double(hits) / steps;
}
BENCHMARK(BM_HoverStep)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Drawn offscreen whatever display there is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
