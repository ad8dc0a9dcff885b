#pragma once

#include "BRFramework/map/tiles/BRMapPixelBounds.h"
#include "platform/foundation/values/Geometry.h"

// What the visible-tile pass reads of its map, and where it sends the tiles (the map, which
// forwards them to its tile cache).
class BRMapTilesSource {
public:
    virtual ~BRMapTilesSource() = default;
    virtual const BRMapPixelBounds& pixelBounds() const = 0;
    virtual double zoom() const = 0;
    virtual double minZoom() const = 0;
    virtual double maxZoom() const = 0;
    // The whole tile level drawn and the on-screen size of its tiles.
    virtual long effectiveZoom() const = 0;
    virtual double effectiveTileSize() const = 0;
    virtual void loadTileForZoom(long z, long x, long y) = 0;
    // Around each pass.
    virtual void tilePassWillBegin() = 0;
    virtual void tilePassDidEnd() = 0;
};

// Works out which tiles the map's pixel bounds cover at the effective zoom and asks the map's
// tile cache for each, row by row from the top, each row from the left. Columns wrap around the
// world; rows outside it are skipped. Main thread only; belongs to its map, which outlives it.
class BRMapTiles {
public:
    explicit BRMapTiles(BRMapTilesSource& map) : m_map(map) {}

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
    BRMapTilesSource& m_map;
    bool m_continuousWorld = false;
    bool m_noWrap = false;
};
