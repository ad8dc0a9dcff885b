// One step of a live resize of the chart view's tree: seven series arranged automatically in three
// columns (an hour at one sample a second in each line), the window three points wider or narrower
// each step (a point for each column). A step is the layout pass (frames, fitting, the reduction
// of each line or dot series for its new width), the redraw of the layers it marked, and the
// compositing of the damaged region into the window's image; at 1x and 2x, and the layout pass
// alone at 2x. The goal is 50 ms a step at 2x; each series that reduces should reduce once a step
// (counted: reductions_per_series).
//
// One step of a divider drag in the same chart: the pointer holds the divider between the first two
// columns and moves 3 pt each step (back and forth over 90 pt), through the main area's pointer
// routing; the two columns are resized and laid out, their layers redrawn and composited. It
// should stay within the resize goal of 50 ms a step at 2x.
#include "BRFramework/chart/BRChartMainArea.h"
#include "bench/GuiBenchMain.h"
#include "platform/layers/LayerCompositor.h"
#include "platform/layers/Transaction.h"
#include "tests/scenes/ChartViewFixtures.h"

#include "bench/BenchGoal.h"

#include <QImage>
#include <algorithm>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// The chart both benchmarks drive: a main area with grid lines, composited at the
// given scale into a white image of the given size.
struct BenchChart {
    BenchChart(double scale, platform::Size imageSize)
        : main(std::make_shared<BRChartMainArea>(gridPreferences(), nullptr)),
          image(int(imageSize.width * scale), int(imageSize.height * scale), QImage::Format_ARGB32_Premultiplied)
    {
        compositor.setContentsScale(scale);
        compositor.setRootLayer(main->layer());
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
    }
    ~BenchChart() { compositor.setRootLayer(nullptr); }

    static std::shared_ptr<BRChartPreferences> gridPreferences()
    {
        auto preferences = std::make_shared<BRChartPreferences>();
        preferences->setShowGridLines(true);
        return preferences;
    }
    // Composites the damaged region into the image.
    void paintDamage()
    {
        const QRegion damage = compositor.takeDamage();
        QPainter painter(&image);
        painter.setClipRegion(damage);
        compositor.paint(painter, damage);
    }
    double drawsPerStep(uint64_t drawsBefore, int64_t iterations) const
    {
        return double(compositor.contentDrawCount() - drawsBefore) / double(std::max<int64_t>(1, iterations));
    }
    // Pixel buffers the compositor made per step (a redraw at a new size within a buffer's room makes none).
    double buffersPerStep(uint64_t buffersBefore, int64_t iterations) const
    {
        return double(compositor.contentBufferCount() - buffersBefore) / double(std::max<int64_t>(1, iterations));
    }

    std::shared_ptr<BRChartMainArea> main;
    platform::LayerCompositor compositor;
    QImage image;
};

// range(0): the scale; range(1): 1 to redraw and composite, 0 for the layout pass alone.
void BM_LiveResizeStep(benchmark::State& state)
{
    const double scale = double(state.range(0));
    const bool paint = state.range(1) != 0;
    const platform::Size start{1100, 640};
    BenchChart chart(scale, {start.width + 90, start.height});
    const auto& main = chart.main;
    auto& compositor = chart.compositor;
    const auto series = chartviewfixtures::sevenSeries();
    for (const auto& s : series) main->addSeries(s);

    int64_t step = 0;
    const auto resizeStep = [&] {
        // 1100, 1103 ... 1190, 1187 ... 1100 and again: every step a new width for every column.
        const int64_t phase = step++ % 60;
        const platform::Size size{start.width + 3.0 * double(phase < 30 ? phase : 60 - phase), start.height};
        main->setFrame(platform::Rect(0, 0, size.width, size.height));
        compositor.setViewSize(size);
        main->layout(true);
        platform::Transaction::flush();
        if (paint) chart.paintDamage();
    };
    main->setFrame(platform::Rect(0, 0, start.width, start.height));
    main->arrangeSeries(true);
    resizeStep();

    const uint64_t drawsBefore = compositor.contentDrawCount();
    const uint64_t buffersBefore = compositor.contentBufferCount();
    int64_t reductionsBefore = 0, reducing = 0;
    for (const auto& s : series) {
        reductionsBefore += s->reductionCount();
        reducing += s->displayType() == BRChartDisplayTypeLine || s->displayType() == BRChartDisplayTypeDots;
    }
    benchgoal::StepGoal goal(state, 12.0);
    for (auto _ : state) resizeStep();
    int64_t reductions = -reductionsBefore;
    for (const auto& s : series) reductions += s->reductionCount();
    state.counters["reductions_per_series"] = double(reductions) / double(reducing * state.iterations());
    state.counters["layer_draws_per_step"] = chart.drawsPerStep(drawsBefore, state.iterations());
    state.counters["buffers_per_step"] = chart.buffersPerStep(buffersBefore, state.iterations());
}
BENCHMARK(BM_LiveResizeStep)->Args({1, 1})->Args({2, 1})->Args({2, 0})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// range(0): the scale.
void BM_DividerDragStep(benchmark::State& state)
{
    const double scale = double(state.range(0));
    const platform::Size size{1100, 640};
    BenchChart chart(scale, size);
    const auto& main = chart.main;
    auto& compositor = chart.compositor;
    compositor.setViewSize(size);
    for (const auto& s : chartviewfixtures::sevenSeries()) main->addSeries(s);
    main->setFrame(platform::Rect(0, 0, size.width, size.height));
    main->arrangeSeries(true);
    platform::Transaction::flush();

    chart.paintDamage();
    platform::InputEvent event;
    event.type = platform::InputEventType::MouseDown;
    event.button = platform::MouseButton::Left;
    const platform::Point press(main->areas()[0]->frame().maxX() + 0.5, 300);
    event.location = press;
    main->mouseClickedAtPoint(press, event);
    event.type = platform::InputEventType::MouseDragged;
    const uint64_t drawsBefore = compositor.contentDrawCount();
    const uint64_t buffersBefore = compositor.contentBufferCount();
    int64_t step = 0;
    benchgoal::StepGoal goal(state, 12.0);
    for (auto _ : state) {
        const int64_t phase = ++step % 60;
        const platform::Point at(press.x + 3.0 * double(phase < 30 ? phase : 60 - phase), press.y);
        event.location = at;
        main->mouseDraggedToPoint(at, at.x - press.x, 0.0, event);
        platform::Transaction::flush();
        chart.paintDamage();
    }
    state.counters["layer_draws_per_step"] = chart.drawsPerStep(drawsBefore, state.iterations());
    state.counters["buffers_per_step"] = chart.buffersPerStep(buffersBefore, state.iterations());
    main->mouseClickEndedAtPoint(press, 0.0);
}
BENCHMARK(BM_DividerDragStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchmain::runOffscreen(argc, argv); }
