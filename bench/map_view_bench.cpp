// The map pane while the user drags the map: one pan frame of the map view (the widget's paint of
// the moved map) in a 1920 × 1200 window with 200 tiles in memory, the overlays and 300 places; with
// the layer host's scrolling fast path and, for comparison, without it. And the clustering that
// follows a zoom: 5,000 activity starts moved to the new zoom and clustered again.
//
// Under Xvfb at 1× and 2× (what the issue measures):
//   xvfb-run -s "-screen 0 1920x1200x24" env QT_QPA_PLATFORM=xcb build/bench/map_view_bench
//   xvfb-run -s "-screen 0 3840x2400x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/bench/map_view_bench
// Without QT_QPA_PLATFORM it runs offscreen.
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapPlacesController.h"
#include "BRFramework/map/tiles/BRMapTileCache.h"
#include "BRFramework/map/BRMapTileLayerController.h"
#include "BRFramework/widgets/BRMapView.h"

#include "bench/BenchGoal.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>
#include <random>

namespace {

BRMapPreferencesPtr benchPreferences()
{
    auto preferences = std::make_shared<BRMapPreferences>();
    preferences->setOpenStreetMapTileURLTemplate(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    preferences->setTileLoadingDisabled(true);
    return preferences;
}

// Street-map-like tile: a light fill with a few lines, different per tile.
QImage tileImage(long x, long y)
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(236, 232, 224));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(250, 250, 250), 6));
    painter.drawLine(0, int(x * 37 % 256), 256, int(y * 53 % 256));
    painter.setPen(QPen(QColor(170, 200, 230), 3));
    painter.drawLine(int(y * 29 % 256), 0, int(x * 41 % 256), 256);
    return image;
}

// Gives every tile of the current range, and of the ranges a pan reaches, an image.
void fillTiles(BRMap& map, int columnsAround, int rowsAround)
{
    const BRMapTiles::TileExtents e = map.tiles().tileExtents();
    for (long x = e.left - columnsAround; x <= e.right + columnsAround; ++x)
        for (long y = e.top - rowsAround; y <= e.bottom + rowsAround; ++y) {
            auto tile = map.cache()->tileForZoom(map.effectiveZoom(), x, y);
            if (!tile) {
                map.loadTileForZoom(map.effectiveZoom(), x, y);
                tile = map.cache()->tileForZoom(map.effectiveZoom(), x, y);
            }
            if (tile) tile->setImageOrData(tileImage(x, y));
        }
}

std::vector<BRMapPlacePtr> places(BRMapController& controller, int count, double width, double height, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(0, width), y(0, height);
    const platform::Color colours[] = {platform::Color::calibratedRGB(0.2, 0.5, 0.9), platform::Color::calibratedRGB(0.9, 0.4, 0.1),
                                       platform::Color::calibratedRGB(0.3, 0.7, 0.3)};
    std::vector<BRMapPlacePtr> result;
    for (int i = 0; i < count; ++i) {
        auto coordinate = controller.map()->coordinateAtPoint({x(random), y(random)});
        result.push_back(controller.makePlaceAtCoordinate(coordinate, BRMapExtents::fiveHundretMeterPointExtents(*coordinate),
                                                          QStringLiteral("Run"), colours[i % 3], std::make_shared<int>(i)));
    }
    return result;
}

// goalMs: the frame's goal on one core, none for 0.
void panFrame(benchmark::State& state, bool fastPath, double goalMs = 0)
{
    auto preferences = benchPreferences();
    preferences->setMemoryTileCountLimit(400);
    BRMapView view(nullptr, preferences);
    view.resize(1920, 1200);
    view.show();
    QApplication::processEvents();
    BRMapController& controller = view.controller();
    controller.map()->setZoom(9);
    controller.map()->centerTo(*BRMapCoordinate::mapCoordinateWithLatitude(46.9, 7.9, 0));
    fillTiles(*controller.map(), 5, 3);
    controller.setPlaces(places(controller, 300, 1920, 1200, 7), false);
    controller.showStatusMessage(QStringLiteral("300 activities"), 1e9);
    if (!fastPath) view.setScrollGroup({});
    QApplication::processEvents();
    view.repaint();
    // As during a drag: the ruler is measured again only once the map stands still.
    controller.prepareForPerformanceMode(1);
    int step = 0;
    std::optional<benchgoal::StepGoal> goal;
    if (goalMs > 0) goal.emplace(state, goalMs);
    for (auto _ : state) {
        // Back and forth, so that the tiles in memory always cover the view.
        const double dx = (step++ / 40) % 2 ? -7 : 7;
        controller.map()->offsetByPixel(dx, 3 * (dx > 0 ? 1 : -1));
        // Shown as the event loop shows it: the damage taken (the pixels moved), then painted on
        // the update request that posts.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }
    state.counters["tiles"] = double(controller.tileLayerController().shownLayerCount());
    state.counters["scale"] = view.devicePixelRatioF();
    state.counters["tilesInMemory"] = double(controller.map()->cache()->tileCount());
    // Of the last frame: the share of the view drawn again, and whether it was scrolled.
    state.counters["drawnShare"] = view.compositor().lastFrameDrawnArea() / (1920.0 * 1200.0);
    state.counters["scrolled"] = view.compositor().lastFrameScroll().isNull() ? 0 : 1;
}

void BM_MapViewPanFrame(benchmark::State& state) { panFrame(state, true); }
void BM_MapViewPanFrameWithoutFastPath(benchmark::State& state) { panFrame(state, false, 10.0); }

void BM_ClusterPlacesAfterZoom(benchmark::State& state)
{
    auto preferences = benchPreferences();
    BRMapController controller(preferences, nullptr, nullptr, {1920, 1200});
    controller.map()->setZoom(8);
    controller.map()->centerTo(*BRMapCoordinate::mapCoordinateWithLatitude(46.9, 7.9, 0));
    controller.setPlaces(places(controller, 5000, 1920, 1200, 11), false);
    bool in = false;
    for (auto _ : state) {
        state.PauseTiming();
        controller.map()->setZoom((in = !in) ? 9 : 8);
        state.ResumeTiming();
        controller.placesController().updateCoordinatesAndClusters(true);
    }
}

BENCHMARK(BM_MapViewPanFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MapViewPanFrameWithoutFastPath)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK(BM_ClusterPlacesAfterZoom)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
