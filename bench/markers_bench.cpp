// Value bubbles as a map or chart shows them: 500 point bubbles with a shadow and a text, in a
// 1200 x 800 window composited at 2x.
//  - Pan: every bubble's anchor moves and every bubble is placed again (moveIntoPlace without
//    animation), then the window is composited. The content is unchanged, so no bubble may be
//    drawn again: the "draws" counter must stay 0, and the whole pass should stay well inside a
//    16 ms frame.
//  - First display: 500 new bubbles measured, placed, drawn with their shadow and composited;
//    "per_marker" is the time per bubble (goal: 0.1 ms at 2x). First placement is the part of it
//    that is the markers' own: measuring the text and placing, without drawing.
//  - First display of distinct bubbles: the same, but each bubble sits a different fraction of a
//    point off the pixel grid, so that no two bodies are alike and none is copied from another
//    (the cost of a body drawn and kept for the first time).
#include "bench/GuiBenchMain.h"
#include "BRFramework/controls/BRBubbleTextPointMarker.h"
#include "platform/layers/LayerCompositor.h"
#include "platform/layers/Transaction.h"

#include "bench/BenchGoal.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <optional>

using namespace platform;

namespace {

constexpr int kMarkers = 500;
constexpr double kScale = 2.0;
const Size kView{1200, 800};

class Preferences : public BRMarkerPreferences {
public:
    static TextAttributes style(const Color& color)
    {
        TextAttributes attributes;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(10.0);
        attributes.setFont(font);
        attributes.setForegroundColor(color);
        return attributes;
    }
    TextAttributes markerBubbleNormalTextAttributes() const override { return style(Color::calibratedWhite(0.15)); }
    TextAttributes markerBubbleAttentionTextAttributes() const override { return style(Color::calibratedWhite(0.15)); }
    TextAttributes markerBubbleSelectedTextAttributes() const override { return style(Color::calibratedWhite(1)); }
    TextAttributes markerBubbleBackgroundTextAttributes() const override { return style(Color::calibratedWhite(0.3)); }
    TextAttributes markerBubbleNormalTextShadowAttributes() const override { return style(Color::calibratedWhite(1, 0.8)); }
    TextAttributes markerBubbleAttentionTextShadowAttributes() const override { return style(Color::calibratedWhite(1, 0.8)); }
    TextAttributes markerBubbleSelectedTextShadowAttributes() const override { return style(Color::calibratedWhite(0, 0.6)); }
    TextAttributes markerBubbleBackgroundTextShadowAttributes() const override { return style(Color::calibratedWhite(1)); }
};

class ValueBubble : public BRBubbleTextPointMarker {
public:
    using BRBubbleTextPointMarker::BRBubbleTextPointMarker;
    QString valueText() const override { return text; }
    QString text;
};

struct Window {
    Window()
    {
        Transaction::begin();
        Transaction::setDisableActions(true);
        root->setBackgroundColor(Color::calibratedWhite(1.0));
        compositor.setViewSize(kView);
        compositor.setContentsScale(kScale);
        compositor.setRootLayer(root);
        Transaction::commit();
        Transaction::flush();
        image = QImage(QSize(int(kView.width * kScale), int(kView.height * kScale)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kScale);
    }

    // spread moves each bubble's anchor by a further fraction of a point (i × spread).
    void addBubbles(double shift, double spread = 0)
    {
        for (int i = 0; i < kMarkers; ++i) {
            auto bubble = std::make_shared<ValueBubble>(preferences, root.get(), 1.0);
            bubble->text = QStringLiteral("%1 W").arg(100 + i);
            bubbles.push_back(bubble);
        }
        place(shift, spread);
    }
    void place(double shift, double spread = 0)
    {
        for (int i = 0; i < kMarkers; ++i) {
            bubbles[size_t(i)]->setAnchorOrigin({20 + (i % 25) * 46 + shift + i * spread, 10 + (i / 25) * 38.0});
            bubbles[size_t(i)]->setAnchorDimensions({6, 10});
            bubbles[size_t(i)]->moveIntoPlaceWithAnimation(false);
        }
        Transaction::flush();
    }
    void composite()
    {
        const QRegion damage = compositor.takeDamage();
        QPainter painter(&image);
        compositor.paint(painter, damage);
    }

    std::shared_ptr<Preferences> preferences = std::make_shared<Preferences>();
    LayerCompositor compositor;
    LayerPtr root = Layer::layer();
    std::vector<std::shared_ptr<ValueBubble>> bubbles;
    QImage image;
};

void BM_PanReplacesBubblesWithoutDrawing(benchmark::State& state)
{
    Window window;
    window.addBubbles(0);
    window.composite();
    const uint64_t drawsBefore = window.compositor.contentDrawCount();
    double shift = 0;
    for (auto _ : state) {
        shift = shift == 0 ? 7 : 0;
        window.place(shift);
        window.composite();
    }
    state.counters["draws"] = double(window.compositor.contentDrawCount() - drawsBefore);
    state.counters["markers"] = kMarkers;
}
BENCHMARK(BM_PanReplacesBubblesWithoutDrawing)->Unit(benchmark::kMillisecond);

// 500 new bubbles measured, placed, drawn and composited; spread as in Window::addBubbles.
// goalPerBubbleMs: a bubble's goal on one core, none for 0 (the goal counters are for all 500).
void firstDisplay(benchmark::State& state, double spread, double goalPerBubbleMs = 0)
{
    std::optional<benchgoal::StepGoal> goal;
    if (goalPerBubbleMs > 0) goal.emplace(state, goalPerBubbleMs * kMarkers);
    const auto pause = [&] { goal ? goal->pauseTiming() : state.PauseTiming(); };
    const auto resume = [&] { goal ? goal->resumeTiming() : state.ResumeTiming(); };
    for (auto _ : state) {
        pause();
        auto window = std::make_unique<Window>();
        resume();
        window->addBubbles(0, spread);
        window->composite();
        pause();
        if (window->compositor.contentDrawCount() != kMarkers) state.SkipWithError("not every bubble was drawn");
        window.reset();
        resume();
    }
    state.counters["per_marker"] =
        benchmark::Counter(kMarkers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FirstDisplayOfShadowedBubbles(benchmark::State& state) { firstDisplay(state, 0); }
BENCHMARK(BM_FirstDisplayOfShadowedBubbles)->Unit(benchmark::kMillisecond);

void BM_FirstDisplayOfDistinctBubbles(benchmark::State& state) { firstDisplay(state, 1.0 / 1024, 0.050); }
BENCHMARK(BM_FirstDisplayOfDistinctBubbles)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The parts of the first display: measuring and placing 500 new bubbles, without drawing them.
void BM_FirstPlacementOfBubbles(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        state.ResumeTiming();
        window->addBubbles(0);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["per_marker"] =
        benchmark::Counter(kMarkers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FirstPlacementOfBubbles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runOffscreen(argc, argv);
}
