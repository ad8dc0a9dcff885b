/*
 * Each update runs in two passes over shared state, first deciding which tiles have layers and
 * then placing those layers. A layer sits either in the pool, without a tile, or in the index
 * under its tile's address. The first pass compares the index with what the cache holds for the
 * map's tile extents and moves layers between the two. The second pass places the indexed layers
 * and hides the pooled ones, so it has to follow the first.
 */
#include "BRFramework/map/BRMapTileLayerController.h"

#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/tiles/BRMapTileCache.h"
#include "BRFramework/map/tiles/BRMapTiles.h"
#include "platform/foundation/values/Log.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"

#include <cmath>

using platform::Layer;
using platform::LayerKeys;
using platform::Rect;

namespace {
constexpr double kTileLayerZPosition = 55.0;
}

BRMapTileLayerController::BRMapTileLayerController(BRMapPreferencesPtr preferences, std::shared_ptr<BRMap> map,
                                                   std::shared_ptr<Layer> parentLayer)
    : BRMapObject(std::move(preferences)), m_map(std::move(map)), m_parentLayer(std::move(parentLayer))
{
    // The callback captures this, so the observation has to be removed before the controller goes.
    m_cacheObservation = m_map->addObserver(
        [this](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) {
            platform::QuietTransaction quiet;
            updateTiles();
        },
        QStringLiteral("cache"));
}

BRMapTileLayerController::~BRMapTileLayerController()
{
    // The observer goes first, so that a cache change can't call into a controller that is being
    // taken apart.
    m_map->removeObserver(m_cacheObservation.get(), QStringLiteral("cache"));
    for (const auto& layer : m_tileLayerPool) layer->removeFromSuperlayer();
    for (const auto& [tile, layer] : m_tileLayerIndex) {
        // Pooled layers gave up their tile in moveLayerToPool or were not yet given one; only
        // indexed layers still have one to clear.
        layer->setTile(nullptr);
        layer->removeFromSuperlayer();
    }
}

std::shared_ptr<BRMapTileLayer> BRMapTileLayerController::tileLayer()
{
    auto layer = std::make_shared<BRMapTileLayer>();
    const double s = m_map->effectiveTileSize();
    // Null actions make changes to these keys take effect at once, so a reused layer doesn't glide
    // in from its former place.
    layer->setActions({{LayerKeys::contents, nullptr}, {LayerKeys::position, nullptr}, {LayerKeys::bounds, nullptr},
                       {LayerKeys::hidden, nullptr}});
    layer->setBounds({{0, 0}, {s, s}});
    layer->setZPosition(kTileLayerZPosition);
    layer->setAnchorPoint({0, 0});
    layer->setContentsGravity(platform::ContentsGravity::Resize);
    // Stays hidden until positionTileLayer has given it a place.
    layer->setHidden(true);
    layer->setContentsScale(m_parentLayer->contentsScale());
    m_parentLayer->addSublayer(layer);
    return layer;
}

void BRMapTileLayerController::upsizeLayerPoolForNewTiles(size_t count)
{
    while (m_tileLayerPool.size() < count) m_tileLayerPool.push_back(tileLayer());
}

void BRMapTileLayerController::addTileToMap(const BRMapTilePtr& tile)
{
    // The pool must be filled beforehand, as updateTilePoolWithNewTiles does; with an empty pool
    // or a null tile nothing is added.
    if (!BR_ASSERT(!m_tileLayerPool.empty()) || !BR_ASSERT(tile)) return;
    std::shared_ptr<BRMapTileLayer> layer = m_tileLayerPool.front();
    m_tileLayerPool.erase(m_tileLayerPool.begin());
    m_tileLayerIndex[tile.get()] = layer;
    layer->setTile(tile);
}

void BRMapTileLayerController::moveLayerToPool(const std::shared_ptr<BRMapTileLayer>& layer)
{
    // A layer without a tile, or one missing from the index, is left alone, so a second call can't
    // put it in the pool twice.
    if (!layer->tile()) return;
    const auto it = m_tileLayerIndex.find(layer->tile().get());
    if (it == m_tileLayerIndex.end()) return;
    // The argument must not refer to the index's own entry, which dies here; updateTilePool passes
    // one from its copy.
    m_tileLayerIndex.erase(it);
    layer->setTile(nullptr);
    m_tileLayerPool.push_back(layer);
}

void BRMapTileLayerController::updateTilePoolWithNewTiles(const std::vector<BRMapTilePtr>& tiles)
{
    upsizeLayerPoolForNewTiles(tiles.size());
    for (const BRMapTilePtr& tile : tiles) addTileToMap(tile);
}

void BRMapTileLayerController::updateTilePool()
{
    auto gone = m_tileLayerIndex; // layers whose tiles are still on screen are taken out
    std::vector<BRMapTilePtr> added;
    const BRMapTiles::TileExtents e = m_map->tiles().tileExtents();
    const long z = m_map->effectiveZoom();
    const BRMapTileCache& cache = *m_map->cache();
    for (long x = e.left; x <= e.right; ++x) {
        const BRMapTileCache::Column* column = cache.tilesIndexForZoom(z, x);
        if (!column) continue;
        for (long y = e.top; y <= e.bottom; ++y) {
            const BRMapTilePtr tile = BRMapTileCache::tileInIndex(*column, y);
            if (!tile) continue;
            // Tiles match by address, not by x and y, so the tile objects of a new cache all count
            // as new. When a row moves from columns 4 to 6 to columns 5 to 7, tiles 5 and 6 keep
            // their layers, 4 is left in gone and 7 is added.
            if (!gone.erase(tile.get())) added.push_back(tile);
        }
    }
    // Layers return before new tiles are served, so freed ones are reused before the pool has to
    // grow.
    for (const auto& [tile, layer] : gone) moveLayerToPool(layer);
    updateTilePoolWithNewTiles(added);
}

void BRMapTileLayerController::positionTileLayer(BRMapTileLayer& layer, const Rect& bounds, double s)
{
    if (layer.bounds() != Rect{{0, 0}, {s, s}}) layer.setBounds({{0, 0}, {s, s}});
    const BRMapTile& tile = *layer.tile();
    const double x = std::trunc(double(tile.x()) * s - bounds.origin.x);
    // Tile rows count downwards while the layer's y runs upwards. With s 256, row 2, origin y 400
    // and height 600, the tile's top lies 112 below the upper edge, so its lower edge goes to 600
    // - 112 - 256 = 232.
    const double y = std::trunc(bounds.size.height - std::trunc(double(tile.y()) * s - bounds.origin.y) - s);
    layer.setPosition({x, y});
    if (layer.isHidden()) layer.setHidden(false);
}

void BRMapTileLayerController::positionTiles()
{
    const BRMapPixelBounds& b = m_map->pixelBounds();
    const double s = m_map->effectiveTileSize();
    for (const auto& [tile, layer] : m_tileLayerIndex) positionTileLayer(*layer, {b.topLeft, b.size}, s);
    // Hiding waits until here, so a layer that passes through the pool and out again in one update
    // doesn't flicker.
    for (const auto& layer : m_tileLayerPool)
        if (!layer->isHidden()) layer->setHidden(true);
}

void BRMapTileLayerController::updateTiles()
{
    updateTilePool();
    positionTiles();
}

void BRMapTileLayerController::renderInContext(platform::GraphicsContext& context)
{
    updateTiles();
    for (const auto& [tile, layer] : m_tileLayerIndex) {
        const QImage image = layer->theTileImage();
        // A tile whose image is null is skipped, leaving what the context already shows there.
        if (!image.isNull()) context.drawImage(image, layer->frame(), platform::CompositingOperation::Copy, 1.0);
    }
}

std::shared_ptr<BRMapTileLayer> BRMapTileLayerController::layerForTile(const BRMapTile& tile) const
{
    const auto it = m_tileLayerIndex.find(&tile);
    return it == m_tileLayerIndex.end() ? nullptr : it->second;
}
