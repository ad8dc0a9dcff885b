#pragma once

#include "BRFramework/map/settings/BRMapObject.h"
#include "BRFramework/map/tiles/BRMapTileLayer.h"
#include "platform/foundation/values/Geometry.h"

#include <memory>
#include <unordered_map>
#include <vector>

class BRMap;
namespace platform {
class GraphicsContext;
class Layer;
}

// Keeps one layer per tile on screen inside the map's tile container: after each change of the
// map, the tiles of the visible range that the cache holds get layers (from a pool of hidden
// layers, which grows to the most tiles needed at once and never shrinks), layers of tiles gone
// from view return to the pool, and every shown layer is placed on whole pixels at the effective
// tile size, without implicit animations. A new tile cache (provider change) is followed at once.
//
// Main thread only. The controller keeps its map and parent layer; it detaches its layers when it goes.
class BRMapTileLayerController : public BRMapObject {
public:
    BRMapTileLayerController(BRMapPreferencesPtr preferences, std::shared_ptr<BRMap> map,
                             std::shared_ptr<platform::Layer> parentLayer);
    ~BRMapTileLayerController() override;

    const char* className() const override { return "BRMapTileLayerController"; }
    const std::shared_ptr<BRMap>& map() const { return m_map; }
    const std::shared_ptr<platform::Layer>& parentLayer() const { return m_parentLayer; }

    // A new pooled layer: tile-sized, anchored at its lower-left corner, z position 55.
    std::shared_ptr<BRMapTileLayer> tileLayer();
    void upsizeLayerPoolForNewTiles(size_t count);
    void addTileToMap(const BRMapTilePtr& tile);
    void moveLayerToPool(const std::shared_ptr<BRMapTileLayer>& layer);
    void updateTilePoolWithNewTiles(const std::vector<BRMapTilePtr>& tiles);
    void updateTilePool();
    void positionTileLayer(BRMapTileLayer& layer, const platform::Rect& pixelBounds, double tileSize);
    void positionTiles();
    // updateTilePool then positionTiles.
    void updateTiles();
    // updateTiles, then each shown tile's image drawn into its layer's frame (y-up view space).
    void renderInContext(platform::GraphicsContext& context);

    size_t pooledLayerCount() const { return m_tileLayerPool.size(); }
    size_t shownLayerCount() const { return m_tileLayerIndex.size(); }
    // The layer showing the tile, or null.
    std::shared_ptr<BRMapTileLayer> layerForTile(const BRMapTile& tile) const;

private:
    std::shared_ptr<BRMap> m_map;
    std::shared_ptr<platform::Layer> m_parentLayer;
    std::vector<std::shared_ptr<BRMapTileLayer>> m_tileLayerPool;
    std::unordered_map<const BRMapTile*, std::shared_ptr<BRMapTileLayer>> m_tileLayerIndex;
    std::shared_ptr<platform::KeyValueObserver> m_cacheObservation;
};
