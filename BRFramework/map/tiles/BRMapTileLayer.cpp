/*
 * Keeps a layer's contents in step with one tile by observing kTileImageKey on it.
 */
#include "BRFramework/map/tiles/BRMapTileLayer.h"

namespace {
const QString kTileImageKey = QStringLiteral("imageOrData");
}

BRMapTileLayer::~BRMapTileLayer()
{
    if (m_tile) m_tile->removeObserver(this, kTileImageKey);
}

void BRMapTileLayer::setTile(const BRMapTilePtr& tile)
{
    // Going on with the same tile would mark it unused while it is still shown.
    if (tile == m_tile) return;
    if (m_tile) {
        m_tile->removeObserver(this, kTileImageKey);
        m_tile->setIsUsed(false);
    }
    m_tile = tile;
    if (!m_tile) return;
    m_tile->addObserver(this, kTileImageKey);
    setTileImage();
}

void BRMapTileLayer::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&, const void*)
{
    setTileImage();
}
