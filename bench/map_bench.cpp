// The map's tile engine: a visible-tile pass with layer placement on one pan step while 200
// decoded tiles are in memory (the target: under 1 ms), tiles decoded per second on the cache's
// four workers, and the memory 200 decoded tiles take.
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/tiles/BRMapTileCache.h"
#include "BRFramework/map/tiles/BRMapTileDecoding.h"
#include "BRFramework/map/BRMapTileLayerController.h"
#include "BRFramework/map/tiles/BRMapTiles.h"
#include "bench/GuiBenchMain.h"
#include "platform/foundation/dispatch/OperationQueue.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr int kTilesInMemory = 200;

// A tile that compresses like a street map: streets, blocks and labels on a light ground.
QImage streetTile(int seed)
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(242, 239, 233));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 24; ++i) {
        const int a = (seed * 37 + i * 53) % 256, b = (seed * 11 + i * 97) % 256;
        painter.setPen(QPen(i % 3 ? QColor(255, 255, 255) : QColor(250, 200, 120), 2 + i % 5));
        painter.drawLine(a, 0, b, 256);
        painter.setBrush(QColor(220, 210, 200));
        painter.setPen(Qt::NoPen);
        painter.drawRect((a + b) % 230, (a * 3) % 230, 14 + i % 9, 10 + i % 7);
    }
    painter.setPen(Qt::darkGray);
    painter.drawText(QRect(20, 100, 200, 40), Qt::AlignCenter, QStringLiteral("Street %1").arg(seed));
    return image;
}

QByteArray pngData(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct PannedMap {
    PannedMap()
    {
        qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
        preferences->setTileLoadingDisabled(true);
        preferences->setOpenStreetMapTileURLTemplate(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
        map = std::make_shared<BRMap>(preferences, BRMapPixelBounds{{0, 0}, {1440, 900}});
        map->setZoom(9.3);
        map->centerTo(BRMapCoordinate(46.95, 7.45, 0));
        container = Layer::layer();
        container->setContentsScale(2.0);
        controller = std::make_unique<BRMapTileLayerController>(preferences, map, container);
        // 200 tiles with images around the view (the view itself shows 5 × 4 of them).
        const QImage image = streetTile(1);
        const BRMapTiles::TileExtents e = map->tiles().tileExtents();
        const long z = map->effectiveZoom();
        for (long y = e.top - 4; y < e.top + 6; ++y)
            for (long x = e.left - 7; x < e.left + 13; ++x) map->cache()->tileWithZoom(z, x, y)->setImageOrData(image);
        map->start();
        controller->updateTiles();
    }

    QTemporaryDir cacheHome;
    BRMapPreferencesPtr preferences = std::make_shared<BRMapPreferences>();
    std::shared_ptr<BRMap> map;
    std::shared_ptr<Layer> container;
    std::unique_ptr<BRMapTileLayerController> controller;
};

void BM_TilePassWithLayerPlacementOnPanStep(benchmark::State& state)
{
    PannedMap scene;
    // One tile's width: every step takes a column of layers back into the pool and gives one out.
    double step = scene.map->effectiveTileSize();
    Transaction::begin();
    Transaction::setDisableActions(true);
    for (auto _ : state) {
        scene.map->offsetByPixel(step, 0); // tile pass of the map model
        scene.controller->updateTiles();  // layers taken from or given to the pool and placed
        step = -step;                     // back and forth
    }
    Transaction::commit();
    state.counters["tilesInMemory"] = double(scene.map->cache()->tileCount());
    state.counters["layersShown"] = double(scene.controller->shownLayerCount());
}
BENCHMARK(BM_TilePassWithLayerPlacementOnPanStep)->Unit(benchmark::kMicrosecond);

void BM_TilesDecodedOnFourWorkers(benchmark::State& state)
{
    std::vector<QByteArray> tiles;
    for (int i = 0; i < 64; ++i) tiles.push_back(pngData(streetTile(i)));
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(BRMapTileCache::kMaxConcurrentRetrievals);
    std::atomic<int> decoded{0};
    for (auto _ : state) {
        for (const QByteArray& data : tiles)
            queue.addOperation([&decoded, data] {
                if (!BRMapDecodeTileImage(data).isNull()) decoded.fetch_add(1);
            });
        queue.waitUntilAllOperationsAreFinished();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(tiles.size()));
    state.counters["decodedPerSecond"] = benchmark::Counter(double(decoded.load()), benchmark::Counter::kIsRate);
    state.counters["pngBytesPerTile"] = double(tiles.front().size());
}
BENCHMARK(BM_TilesDecodedOnFourWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemoryOf200DecodedTiles(benchmark::State& state)
{
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    auto preferences = std::make_shared<BRMapPreferences>();
    auto cache = std::make_shared<BRMapTileCache>(preferences, preferences->effectiveMapProvider());
    for (int i = 0; i < kTilesInMemory; ++i)
        cache->tileWithZoom(12, i, 0)->setImageOrData(BRMapDecodeTileImage(pngData(streetTile(i))));
    int64_t bytes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bytes = cache->decodedBytes()); // the bound's own count
    state.counters["bytesOf200Tiles"] = double(bytes);
    state.counters["bytesPerTile"] = double(bytes) / kTilesInMemory;
}
BENCHMARK(BM_MemoryOf200DecodedTiles)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return benchmain::runOffscreen(argc, argv); }
