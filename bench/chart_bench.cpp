// The chart's work on a long line before a redraw: reducing 42,700 points (a long activity at one
// sample a second, the same line graphics_bench strokes) to what 1,000 pixels show, at zoom 1 and
// 10, and the repeat with an unchanged key; then finding the point under the pointer on it. A
// reduction runs before every redraw whose size or zoom changed, so each should stay well inside a
// quarter of a 16 ms frame.
#include "BRFramework/chart/BRChartSeries.h"

#include <QCoreApplication>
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
