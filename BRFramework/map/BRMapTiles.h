#pragma once

#include "platform/foundation/Geometry.h"

class BRMap;

// Works out which tiles the map's pixel bounds cover at the effective zoom and asks the map's
// tile cache for each, row by row from the top, each row from the left. Columns wrap around the
// world; rows outside it are skipped. Main thread only; belongs to its map.
class BRMapTiles {
public:
    explicit BRMapTiles(BRMap& map) : m_map(map) {}

    struct TileExtents {
        long left = 0, top = 0, right = 0, bottom = 0; // inclusive
    };
    TileExtents tileExtents() const;
    // floor(x/s)·s − x and floor(y/s)·s − y, truncated.
    void topLeftTileOffset(long& dx, long& dy) const;

    // One visible-tile pass (nothing when the zoom lies outside the cache's limits).
    void update();
    void updateFromNWTilePoint(platform::Point northWest, platform::Point southEast);
    void addTileAt(long x, long y);

    bool continuousWorld() const { return m_continuousWorld; }
    bool noWrap() const { return m_noWrap; }

private:
    BRMap& m_map;
    bool m_continuousWorld = false;
    bool m_noWrap = false;
};
