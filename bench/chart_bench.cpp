// The chart's work on a long line before a redraw: reducing 42,700 points (a long activity at one
// sample a second, the same line graphics_bench strokes) to what 1,000 pixels show, at zoom 1 and
// 10, and the repeat with an unchanged key; then finding the point under the pointer on it. A
// reduction runs before every redraw whose size or zoom changed, so each should stay well inside a
// quarter of a 16 ms frame.
#include "BRFramework/chart/BRChartDataDrawer.h"
#include "BRFramework/chart/BRChartHorizontalAxis.h"
#include "BRFramework/chart/BRChartSeries.h"
#include "BRFramework/chart/BRChartVerticalAxis.h"
#include "platform/graphics/GraphicsContext.h"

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
    ->Unit(benchmark::kMillisecond);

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
