// Cost of one live-resize step of a 20-item scope bar: measuring every item (titles, swatches,
// images, menus, a label and separators) for the new width and laying the bar out in one
// transaction, as a host does on every size change. The widths alternate between a roomy one (all
// fit, two-sided layout), a crowded one (titles shrink) and one too narrow (one-way layout). Goal:
// a small fraction of a 16 ms frame.
#include "bench/GuiBenchMain.h"
#include "BRFramework/controls/BRScopeBar.h"
#include "platform/graphics/Font.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

std::shared_ptr<BRScopeBar> makeBar()
{
    auto layer = Layer::layer();
    layer->setAnchorPoint({0, 0});
    layer->setFrame(Rect(0, 0, 1200, 24));
    TextAttributes attributes;
    attributes.setFont(boldSystemFont(11));
    attributes.setForegroundColor(Color::calibratedRGB(1, 1, 1));
    attributes.setParagraphStyle({TextAlignment::Natural, LineBreakMode::ByTruncatingTail});
    auto bar = BRScopeBar::create(layer, attributes, attributes);
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    auto menu = std::make_shared<PopupMenu>();
    bar->addLabelWithTitle(QStringLiteral("Show"));
    const char* titles[] = {"Heart rate", "Speed", "Pace", "Cadence", "Power", "Altitude", "Temperature",
                            "Grade", "Distance", "Time", "Laps", "Markers", "Zones", "Splits", "Stops", "Weather"};
    int i = 0;
    for (const char* title : titles) {
        auto item = bar->addButtonWithTitle(QString::fromLatin1(title),
                                            i % 3 == 0 ? std::optional(Color::calibratedHSB(i / 16.0, 0.8, 0.8))
                                                       : std::nullopt,
                                            i % 5 == 1 ? image : QImage(), i >= 12 ? 1 : 0);
        if (i % 4 == 2) item->setMenu(menu);
        ++i;
    }
    bar->addSeparator();
    bar->addSeparator();
    bar->addButtonWithTitle(QString(), std::nullopt, image, 1);
    return bar;
}

void BM_ScopeBarMeasureAndLayout(benchmark::State& state)
{
    auto bar = makeBar();
    const double widths[] = {1200, 700, 300};
    size_t step = 0;
    for (auto _ : state) {
        const Rect bounds(0, 0, widths[step++ % 3], 24);
        bar->layer()->setBounds(bounds);
        bar->updateLayoutForBounds(bounds);
        benchmark::DoNotOptimize(bar->items().back()->frame());
    }
    state.counters["items"] = double(bar->items().size());
}
BENCHMARK(BM_ScopeBarMeasureAndLayout)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runOffscreen(argc, argv);
}
