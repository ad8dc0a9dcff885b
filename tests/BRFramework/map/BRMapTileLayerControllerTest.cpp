#include "BRFramework/map/BRMapTileLayerController.h"

#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/tiles/BRMapTileCache.h"
#include "BRFramework/map/tiles/BRMapTiles.h"
#include "MapTestSupport.h"
#include "platform/layers/Layer.h"

#include <gtest/gtest.h>

namespace {

struct LayeredMap {
    BRMapPreferencesPtr preferences = maptest::preferences(false);
    std::shared_ptr<BRMap> map = std::make_shared<BRMap>(preferences, BRMapPixelBounds{{0, 0}, {600, 400}});
    std::shared_ptr<platform::Layer> container = platform::Layer::layer();
    BRMapTileLayerController controller{preferences, map, container};

    // Gives every tile the cache holds at the effective zoom an image of its own.
    void fillTiles()
    {
        QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::cyan);
        const BRMapTiles::TileExtents e = map->tiles().tileExtents();
        for (long x = e.left; x <= e.right; ++x)
            for (long y = e.top; y <= e.bottom; ++y)
                if (auto tile = map->cache()->tileForZoom(map->effectiveZoom(), x, y)) tile->setImageOrData(image);
    }
};

} // namespace

TEST(BRMapTileLayerControllerTest, TilesGetPooledLayersPlacedOnWholePixels)
{
    LayeredMap m;
    m.map->setZoom(2);
    m.map->setPixelOrigin({100, 50});
    m.controller.updateTiles();
    ASSERT_EQ(m.controller.shownLayerCount(), 6u);
    EXPECT_EQ(m.container->sublayers().size(), 6u);
    const auto layer = m.controller.layerForTile(*m.map->cache()->tileForZoom(2, 0, 0));
    ASSERT_TRUE(layer);
    // Anchored at the lower-left corner in the view's y-up space.
    EXPECT_EQ(layer->position(), (platform::Point{-100, 194}));
    EXPECT_EQ(layer->bounds(), (platform::Rect{{0, 0}, {256, 256}}));
    EXPECT_FALSE(layer->isHidden());
    EXPECT_EQ(layer->zPosition(), 55.0);
    EXPECT_TRUE(layer->contents().isNull()); // nothing loaded yet
    m.fillTiles();
    EXPECT_FALSE(layer->contents().isNull()); // the layer follows its tile's image

    // A fractional zoom draws the tiles of the effective level at their scaled size.
    m.map->setZoom(2.4);
    m.controller.updateTiles();
    EXPECT_EQ(m.controller.layerForTile(*m.map->cache()->tileForZoom(2, 0, 0))->bounds().size.width, 358.0);
}

TEST(BRMapTileLayerControllerTest, ScrollingBackReusesPooledLayersAndShowsHeldTilesAtOnce)
{
    LayeredMap m;
    m.map->setZoom(5);
    m.map->setPixelOrigin({1024, 1024});
    m.controller.updateTiles();
    m.fillTiles();
    const auto tile = m.map->cache()->tileForZoom(5, 4, 4);
    const size_t layers = m.container->sublayers().size();
    ASSERT_EQ(m.controller.shownLayerCount(), layers);

    m.map->setPixelOrigin({4096, 1024}); // far to the east
    m.controller.updateTiles();
    EXPECT_FALSE(tile->isUsed()); // its layer let go of it
    EXPECT_EQ(m.container->sublayers().size(), layers);
    for (const auto& sublayer : m.container->sublayers()) {
        const auto layer = std::dynamic_pointer_cast<BRMapTileLayer>(sublayer);
        EXPECT_TRUE(layer->tile() || layer->isHidden());
    }

    m.map->setPixelOrigin({1024, 1024});
    m.controller.updateTiles();
    EXPECT_EQ(m.container->sublayers().size(), layers);
    const auto back = m.controller.layerForTile(*tile);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->contents().isNull());
    EXPECT_TRUE(tile->isUsed());

    // A new provider gives a new cache: its tiles replace the old ones at once.
    m.preferences->setCycleMapTileHost("http://127.0.0.1:9");
    m.preferences->setCurrentMapProviderByIndex(5);
    EXPECT_EQ(m.map->cache()->mapProvider()->name(), "OpenCycleMap");
    EXPECT_FALSE(m.controller.layerForTile(*tile));
    m.controller.updateTiles();
    EXPECT_EQ(m.controller.shownLayerCount(), layers);
    EXPECT_EQ(m.container->sublayers().size(), layers);
}
