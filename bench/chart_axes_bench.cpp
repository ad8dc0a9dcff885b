// The horizontal axis' share of a chart scroll step: every step of a zoomed chart chooses the labels
// again (the timeline entries are kept, only the thinning runs) and redraws the axis — scroller,
// month bands, day labels and ticks — into its layer at 2x. Two years of daily values zoomed 4 times
// on an 800-point axis; each iteration scrolls by 7 points. It counts against the display
// controller's scroll-step goal (16 ms at 2x for the whole step).
#include "bench/GuiBenchMain.h"
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"

#include "platform/graphics/GraphicsContext.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr double kVisibleWidth = 800;
constexpr double kZoom = 4;
constexpr int kDays = 730;

std::shared_ptr<BRChartSeries> dailyTimeline()
{
    auto series = std::make_shared<BRChartSeries>();
    for (int i = 0; i < kDays; ++i) series->addPoint(BRChartPoint(double(i % 40), QString(), 86400, i, i));
    series->setIsTimeline(true);
    series->setTimelineType(BRChartTimelineTypeDay);
    series->setUnitStartValue(410000000.0);   // December 2013
    series->setUnitValue(1);
    return series;
}

void BM_ZoomedTimelineAxisScrollStep(benchmark::State& state)
{
    auto preferences = std::make_shared<BRChartPreferences>();
    preferences->setHorizontalZoom(kZoom);
    BRChartHorizontalAxis axis(preferences);
    axis.setMinMax(dailyTimeline());
    axis.measureSpaceReserve();
    const double height = axis.height();
    const double zoomedWidth = kVisibleWidth * kZoom;
    platform::BitmapContext bitmap({kVisibleWidth, height}, 2.0);
    platform::GraphicsContext& context = bitmap.context();
    const platform::Rect visible(0, 0, kVisibleWidth, height);
    double scroll = -(zoomedWidth - kVisibleWidth) / 3;
    for (auto _ : state) {
        scroll -= 7;
        if (scroll < -(zoomedWidth - kVisibleWidth)) scroll = 0;
        context.clearRect(visible);
        axis.buildLabelsForRect({0, 0, zoomedWidth, height});
        axis.drawHorizontalAxis(context, {scroll, 0, zoomedWidth, height}, visible, visible, scroll, 0, BRChartNotFound);
        benchmark::DoNotOptimize(axis.scrollerThumbRect());
    }
}
BENCHMARK(BM_ZoomedTimelineAxisScrollStep)->Unit(benchmark::kMillisecond);

// The label choice alone (kept entries thinned again), for telling it from the drawing.
void BM_ZoomedTimelineAxisLabels(benchmark::State& state)
{
    auto preferences = std::make_shared<BRChartPreferences>();
    BRChartHorizontalAxis axis(preferences);
    axis.setMinMax(dailyTimeline());
    axis.measureSpaceReserve();
    for (auto _ : state) {
        axis.buildLabelsForRect({0, 0, kVisibleWidth * kZoom, axis.height()});
        benchmark::DoNotOptimize(axis.entries().data());
    }
}
BENCHMARK(BM_ZoomedTimelineAxisLabels)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runOffscreen(argc, argv);
}
