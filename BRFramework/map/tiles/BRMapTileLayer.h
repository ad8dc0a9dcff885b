#pragma once

#include "BRFramework/map/tiles/BRMapTile.h"
#include "platform/layers/Layer.h"

#include <QImage>

// The layer showing one tile: its contents follow the tile's image (placeholder or real) as the
// tile announces changes. Letting go of a tile marks it unused. Main thread only.
class BRMapTileLayer : public platform::Layer, private platform::KeyValueObserver {
public:
    BRMapTileLayer() = default;
    ~BRMapTileLayer() override;

    const BRMapTilePtr& tile() const { return m_tile; }
    // Ignored for the tile already shown.
    void setTile(const BRMapTilePtr& tile);
    // The tile's image, null without one.
    QImage theTileImage() const { return m_tile ? m_tile->imageOrData() : QImage(); }
    void setTileImage() { setContents(theTileImage()); }

private:
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

    BRMapTilePtr m_tile;
};
