// Cost of scrolling a 10,000-object collection grid by one row, as a wheel step or an animation
// frame does: the layout pass (tile index by identity, reuse of the row that left, every tile
// layer moved in one transaction), the redraw of the reused tiles and the scroll bar, and the
// host's composite of the damaged region, at 2x. The offset alternates between two rows apart
// by one pitch, so each iteration reuses one row's layers. Goal: a fraction of a 16 ms frame.
#include "bench/GuiBenchMain.h"
#include "BRFramework/controls/BRArrayController.h"
#include "BRFramework/controls/BRCollectionViewController.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/LayerCompositor.h"
#include "platform/layers/Transaction.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr double kScale = 2.0;
constexpr Size kView{800, 600};
constexpr int kObjects = 10000;

class Thing : public Object {};

// Draws each tile as an owner would: a filled card with a frame.
class Painter : public BRCollectionViewDelegate {
public:
    bool collectionViewNeedsDisplayOfItem(BRCollectionViewController&, const Value&, int index,
                                          BRCollectionItemLayer& layer, GraphicsContext& context,
                                          bool isSelected) override
    {
        context.setFillColor(isSelected ? Color::calibratedRGB(0.3, 0.5, 0.9)
                                        : Color::calibratedHSB((index % 12) / 12.0, 0.3, 0.95));
        context.fillRect(layer.bounds().insetBy(2, 2));
        context.setStrokeColor(Color::calibratedWhite(0.4));
        context.strokeRect(layer.bounds().insetBy(2.5, 2.5));
        return true;
    }
};

// A 800 x 600 grid of 10,000 objects in 120 x 90 tiles (six columns, 98-pt rows) in the middle of
// its range, composited once at 2x.
struct Scene {
    Scene()
    {
        ValueArray objects;
        for (int i = 0; i < kObjects; ++i) objects.emplace_back(std::make_shared<Thing>());
        content->setContent(std::move(objects));
        grid.setDelegate(&painter);
        grid.setItemSize({120, 90});
        grid.setItemSpacing({8, 8});
        grid.setContentSpacing({10, 10, 10, 10});
        grid.bind("content", content, "arrangedObjects");
        grid.setScrollOffset(kStart);
        compositor.setViewSize(kView);
        compositor.setContentsScale(kScale);
        compositor.setRootLayer(grid.containerLayer());
        image.setDevicePixelRatio(kScale);
        composite();
    }
    ~Scene()
    {
        grid.setDelegate(nullptr);
        compositor.setRootLayer(nullptr);
    }
    void composite()
    {
        Transaction::flush();
        const QRegion damage = compositor.takeDamage();
        QPainter p(&image);
        compositor.paint(p, damage);
    }

    static constexpr double kStart = 40000;
    static constexpr double kPitch = 98;
    Painter painter;
    std::shared_ptr<BRArrayController> content = std::make_shared<BRArrayController>();
    BRCollectionViewController grid{Rect({0, 0}, kView)};
    LayerCompositor compositor;
    QImage image{QSize(int(kView.width * kScale), int(kView.height * kScale)), QImage::Format_ARGB32_Premultiplied};
};

void scrollByOneRow(benchmark::State& state, bool composite)
{
    Scene scene;
    const uint64_t drawsBefore = scene.compositor.contentDrawCount();
    int reused = 0;
    bool down = false;
    for (auto _ : state) {
        down = !down;
        scene.grid.setScrollOffset(Scene::kStart + (down ? Scene::kPitch : 0));
        reused += scene.grid.reusedLayers();
        if (composite) scene.composite();
    }
    const double iterations = double(state.iterations());
    if (composite) state.counters["draws_per_step"] = double(scene.compositor.contentDrawCount() - drawsBefore) / iterations;
    state.counters["reused_per_step"] = reused / iterations;
    state.counters["tiles"] = double(scene.grid.visibleItems().size());
}

// The whole step: layout pass, redraws of the tiles that came into view and of the scroll bar,
// and the composite of the damaged view.
void BM_ScrollTenThousandObjectsByOneRow(benchmark::State& state) { scrollByOneRow(state, true); }
BENCHMARK(BM_ScrollTenThousandObjectsByOneRow)->Unit(benchmark::kMicrosecond);

// The grid's own share: the layout pass with reuse and the layer moves, no drawing.
void BM_ScrollLayoutPassOnly(benchmark::State& state) { scrollByOneRow(state, false); }
BENCHMARK(BM_ScrollLayoutPassOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runOffscreen(argc, argv);
}
