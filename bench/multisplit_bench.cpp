// Cost of one layout pass of a 12-area multi-split tree, as a hide or reveal runs on each of its
// frames: the sizing of every division and the placing of every clip view, pane and divider
// widget, with one area at an animated length that changes from pass to pass. The sizing walk
// alone is measured too. Goal: most of a 16 ms frame left for drawing.
#include "BRFramework/widgets/BRMultiSplitView.h"
#include "bench/GuiBenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

// A document-window-like tree: a fixed sidebar, a browser over a chart/map pair and a stacked
// inspector column; 12 areas below the root, 8 of them leaves with a pane each.
std::vector<BRMultiSplitLayoutAreaPtr> makeAreas()
{
    auto leaf = [](const QString& name, double space, double min, double preferred) {
        return BRMultiSplitLayoutArea::areaWithName(name, space, min, 0, preferred, false,
                                                    std::vector<QObject*>{new QWidget}, false);
    };
    auto inner = [](const QString& name, double space, double preferred, bool vertical,
                    std::vector<BRMultiSplitLayoutAreaPtr> subs) {
        return BRMultiSplitLayoutArea::areaWithName(name, space, 0, 0, preferred, vertical, std::move(subs), false);
    };
    auto sidebar = leaf("sidebar", 1, 150, 220);
    auto charts = inner("charts", 1, 0, false, {leaf("chart", 2, 200, 0), leaf("map", 1, 150, 0)});
    auto browser = inner("browser", 1, 0, true, {charts, leaf("list", 1, 100, 0)});
    auto inspector = inner("inspector", 1, 280, true,
                           {leaf("laps", 1, 80, 0), leaf("notes", 1, 60, 0), leaf("weather", 1, 0, 90)});
    auto status = leaf("status", 1, 0, 24);
    auto body = inner("body", 1, 0, false, {sidebar, browser, inspector});
    return {status, body};
}

void BM_LayoutPassWhileAnimating(benchmark::State& state)
{
    BRMultiSplitView view;
    view.resize(1400, 900);
    view.show(); // shown widgets take their move and resize events at once, as on screen
    view.addAreas(makeAreas(), true, std::nullopt);
    BRMultiSplitLayoutArea* animated = view.areaWithName("inspector");
    animated->setAnimating(true);
    double length = 0;
    for (auto _ : state) {
        animated->setAnimatedFixedSize(length);
        length = length >= 280 ? 0 : length + 7;
        view.updateViewFramesInArea(view.root());
        benchmark::DoNotOptimize(animated->frame());
    }
}
BENCHMARK(BM_LayoutPassWhileAnimating);

void BM_SizingWalkOnly(benchmark::State& state)
{
    auto root = BRMultiSplitLayoutArea::makeRoot();
    root->setDividesVertically(true);
    root->addSubAreas(makeAreas());
    BRMultiSplitLayout layout;
    size_t visited = 0;
    for (auto _ : state) {
        layout.walkArea(*root, Rect(0, 0, 1400, 900), false,
                        [&visited](BRMultiSplitLayoutArea&, const Rect&, BRMultiSplitLayoutArea&, const Rect&, size_t,
                                   double) { return ++visited, true; });
    }
    benchmark::DoNotOptimize(visited);
}
BENCHMARK(BM_SizingWalkOnly);

} // namespace

int main(int argc, char** argv) { return benchmain::runOffscreen<QApplication>(argc, argv); }
