// Cost of redrawing a layer host's tree of 500 marker layers (bubbles with a shadow and a text,
// drawn by their delegate into kept content, at 2x) when one marker changes: the compositor
// redraws that marker's content and composites only its damaged region, so the figure should be
// close to one marker's, not 500's. The redraw of all 500 is measured beside it for scale.
#include "bench/GuiBenchMain.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/LayerCompositor.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr int kMarkers = 500;
constexpr double kScale = 2.0;
const Size kView{1200, 800};

// It keeps no state, so a single instance can serve as delegate of all 500 markers; everything it
// needs comes from the layer passed in.
struct MarkerDrawing : LayerDrawingDelegate {
    void drawLayer(Layer& layer, GraphicsContext& context) override
    {
        // The inset leaves 3 units on each side for the shadow, which is shifted by 1 and blurred
        // by 2; a 60 by 28 marker gets a 54 by 22 bubble.
        const Rect b = layer.bounds().insetBy(3, 3);
        GraphicsStateSaver saver(context);
        context.setShadow(Shadow{{0, -1}, 2, std::nullopt});
        context.setFillColor(Color::calibratedRGB(0.95, 0.95, 0.8));
        context.fill(BezierPath::roundedRect(b, 5, 5));
        // Without this the text would cast a shadow as well.
        context.clearShadow();
        context.drawUpright(b, [&](QPainter& p) {
            p.setPen(Qt::black);
            p.drawText(QRectF(0, 0, b.width(), b.height()), Qt::AlignCenter, QStringLiteral("12.3 km"));
        });
    }
};

// Building the scene includes a first full paint, so the timed loops start from kept content and
// no damage left over from setup.
struct Scene {
    Scene()
    {
        Transaction::begin();
        Transaction::setDisableActions(true);
        root = Layer::layer();
        compositor.setViewSize(kView);
        compositor.setContentsScale(kScale);
        compositor.setRootLayer(root);
        for (int i = 0; i < kMarkers; ++i) {
            auto marker = Layer::layer();
            // With the anchor at the corner, position and frame origin are the same point.
            marker->setAnchorPoint({0, 0});
            // 25 columns by 20 rows: marker 499 lands at x 1138, y 732 and ends at 1198 by 760,
            // just inside the view. Columns are 47 apart but markers 60 wide, so row neighbours
            // overlap by 13 and one marker's damage touches theirs too.
            marker->setFrame(Rect(10 + (i % 25) * 47, 10 + (i / 25) * 38, 60, 28));
            marker->setDelegate(&drawing);
            root->addSublayer(marker);
            markers.push_back(marker);
        }
        Transaction::commit();
        Transaction::flush();
        image = QImage(QSize(int(kView.width * kScale), int(kView.height * kScale)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kScale);
        image.fill(Qt::white);
        draw(compositor.takeDamage());
    }
    ~Scene()
    {
        // Layers are shared and may outlive the scene, while the delegate is a member that dies
        // with it.
        for (auto& m : markers) m->setDelegate(nullptr);
    }
    void draw(const QRegion& region)
    {
        QPainter painter(&image);
        compositor.paint(painter, region);
    }

    MarkerDrawing drawing;
    LayerCompositor compositor;
    LayerPtr root;
    std::vector<LayerPtr> markers;
    QImage image;
};

void BM_RedrawOneOf500Markers(benchmark::State& state)
{
    Scene scene;
    // Read after setup, so the first drawing of the 500 markers stays out of the average.
    uint64_t before = scene.compositor.contentDrawCount();
    int i = 0;
    for (auto _ : state) {
        scene.markers[size_t(i++ % kMarkers)]->setNeedsDisplay();
        scene.draw(scene.compositor.takeDamage());
    }
    state.counters["contentDrawsPerRedraw"] =
        double(scene.compositor.contentDrawCount() - before) / double(state.iterations());
}
BENCHMARK(BM_RedrawOneOf500Markers)->Unit(benchmark::kMicrosecond);

void BM_RedrawAll500Markers(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        // All markers are marked before the damage is taken once, so an iteration is one paint
        // pass, not 500.
        for (auto& marker : scene.markers) marker->setNeedsDisplay();
        scene.draw(scene.compositor.takeDamage());
    }
}
BENCHMARK(BM_RedrawAll500Markers)->Unit(benchmark::kMicrosecond);

void BM_MoveOneOf500Markers(benchmark::State& state)
{
    Scene scene;
    // The transaction stays open around the whole loop so that actions are off for each move.
    Transaction::begin();
    Transaction::setDisableActions(true);
    int i = 0;
    for (auto _ : state) {
        auto& marker = scene.markers[size_t(i++ % kMarkers)];
        Point p = marker->position();
        // Markers shift by 1 in one round and back in the next, so they never drift. As i is
        // already incremented, marker 499 sees i = 500 and goes the opposite way to the others.
        marker->setPosition({p.x + ((i / kMarkers) % 2 ? -1 : 1), p.y});
        scene.draw(scene.compositor.takeDamage());
    }
    Transaction::commit();
}
BENCHMARK(BM_MoveOneOf500Markers)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runOffscreen(argc, argv);
}
