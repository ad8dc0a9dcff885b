/*
 * Turns the map's pixel bounds into an inclusive range of columns and rows and sends each tile
 * through addTileAt to loadTileForZoom, inside one pair of tilePassWillBegin and tilePassDidEnd.
 */
#include "BRFramework/map/tiles/BRMapTiles.h"


#include <cmath>

BRMapTiles::TileExtents BRMapTiles::tileExtents() const
{
    const BRMapPixelBounds& b = m_map.pixelBounds();
    // The division is floored, not just cast, for negative coordinates: with s = 256, x = -10 lies
    // in column -1, where a cast alone would give 0.
    const double s = m_map.effectiveTileSize();
    return {long(std::floor(b.topLeft.x / s)), long(std::floor(b.topLeft.y / s)),
            long(std::floor((b.topLeft.x + b.size.width) / s)), long(std::floor((b.topLeft.y + b.size.height) / s))};
}

void BRMapTiles::topLeftTileOffset(long& dx, long& dy) const
{
    const BRMapPixelBounds& b = m_map.pixelBounds();
    const double s = m_map.effectiveTileSize();
    dx = long(std::floor(b.topLeft.x / s) * s - b.topLeft.x);
    dy = long(std::floor(b.topLeft.y / s) * s - b.topLeft.y);
}

void BRMapTiles::update()
{
    const double zoom = m_map.zoom();
    if (zoom < m_map.minZoom() || zoom > m_map.maxZoom()) return;
    const TileExtents e = tileExtents();
    m_map.tilePassWillBegin();
    updateFromNWTilePoint({double(e.left), double(e.top)}, {double(e.right), double(e.bottom)});
    m_map.tilePassDidEnd();
}

void BRMapTiles::updateFromNWTilePoint(platform::Point northWest, platform::Point southEast)
{
    for (long y = long(northWest.y); y <= long(southEast.y); ++y)
        for (long x = long(northWest.x); x <= long(southEast.x); ++x) addTileAt(x, y);
}

void BRMapTiles::addTileAt(long x, long y)
{
    const long z = m_map.effectiveZoom();
    const long n = 1L << z;
    if (!m_continuousWorld) {
        if (m_noWrap && (x < 0 || x >= n)) return;
        // C++ remainders keep the sign, hence the added n: at zoom 2, x = -1 gives -1, then 3, and
        // x = 5 gives 1.
        x = ((x % n) + n) % n;
        if (y < 0 || y >= n) return;
    }
    m_map.loadTileForZoom(z, x, y);
}
