#pragma once

#include "BRFramework/map/settings/BRMapObject.h"
#include "BRFramework/map/settings/BRMapProvider.h"
#include "BRFramework/map/tiles/BRMapProviderService.h"
#include "BRFramework/map/tiles/BRMapTile.h"
#include "BRFramework/map/tiles/BRMapTileDiskCache.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

class QNetworkReply;
class QObject;
namespace platform {
class OperationQueue;
}

// Serves one provider's tiles to one map. Every tile made is kept in an index by zoom, column and
// row; while a tile loads it shows a placeholder made from neighbouring levels already in memory.
// Tiles come from the provider's disk folder (BRMapTileDiskCache) or are downloaded, newest request
// first, at most four retrievals at a time; only data that decodes as a tile image
// (BRMapDecodeTileImage) is shown and written to disk.
//
// Threads: the index, the waiting list and every tile's state change on the main thread. Disk
// reads, decoding, writes and provider-service requests run on a queue of four workers that work
// on copies and hand results back through the main queue. Downloads and the usage request go
// through one long-lived network manager on the main thread. With synchronousTileLoading every step runs
// inline on the calling thread instead, each tile complete when loadTileForZoom returns (for
// offscreen map images; the caller must not be the thread serving the tiles), and one tile pass
// waits for them no longer than the settings' synchronousTileDeadline in all.
//
// Decoded tiles are bounded in count and bytes (the settings' memory limits): after each visible-
// tile pass the tiles that pass did not ask for go, least recently used first, until the bounds
// hold. The disk folder is bounded too, trimmed oldest first on a worker.
//
// Logs name the provider and z/x/y, never an address. Create with std::make_shared.
class BRMapTileCache : public BRMapObject {
public:
    static constexpr double kScreenTileSize = 256.0;
    static constexpr long kMinZoom = 0;
    static constexpr long kMaxZoom = 19;
    static constexpr int kMaxConcurrentRetrievals = 4;
    // Composite placeholders are made up to this level.
    static constexpr long kMaxCompositeZoom = 17;
    static constexpr double kRequestTimeout = 15.0;
    // Downloads larger than this are no tiles.
    static constexpr qint64 kMaximumTileBytes = 4 * 1024 * 1024;
    // The disk folder is trimmed after this many writes (and when the cache is made).
    static constexpr int kWritesBetweenTrims = 100;

    BRMapTileCache(BRMapPreferencesPtr preferences, BRMapProviderPtr provider);
    ~BRMapTileCache() override;

    const char* className() const override { return "BRMapTileCache"; }
    const BRMapProviderPtr& mapProvider() const { return m_provider; }
    // 2 for a provider with double-resolution tiles on a screen above 1×, else 1.
    double tileResolution() const { return m_tileResolution; }
    const BRMapTileDiskCache& diskCache() const { return m_disk; }

    // ---- Index ----

    using Column = std::map<long, BRMapTilePtr>;
    // The entry point of the visible-tile pass: finds or makes the tile, gives it a placeholder and
    // has it loaded unless it has its image.
    void loadTileForZoom(long z, long x, long y);
    BRMapTilePtr tileWithZoom(long z, long x, long y);
    BRMapTilePtr tileForZoom(long z, long x, long y) const;
    const Column* tilesIndexForZoom(long z, long x) const;
    static BRMapTilePtr tileInIndex(const Column& column, long y);
    void removeTileAtZoom(long z, long x, long y);
    // Drops every tile whose isUsed is false.
    void removeUnusedTiles();
    size_t tileCount() const { return m_tileCount; }
    // Bytes of every image the index holds (tiles and placeholders).
    int64_t decodedBytes() const;
    void setTilePlaceholderMode(uint64_t mode);

    // ---- Passes and loading ----

    // Around one visible-tile pass: waiting tiles the pass did not ask for are dropped unsent, the
    // memory bounds applied, and the newest waiting tiles started.
    void beginTilePass();
    void endTilePass();
    void setImagePlaceholderForTile(BRMapTile& tile);
    void loadTile(const BRMapTilePtr& tile);
    void loadNextTiles();
    int retrievalsInFlight() const { return m_retrievalsInFlight; }
    size_t waitingTileCount() const { return m_loadingQueue.size(); }

    // ---- Disk and service ----

    void emptyFileCache();
    // The provider-service answer this cache holds (for the dynamic rows).
    std::optional<BRMapProviderService::Info> currentRequestURLInfo() const { return m_service->heldInfo(); }
    // Waits until no worker runs (tests and teardown).
    void waitForWorkers();

private:
    struct Job;
    std::weak_ptr<BRMapTileCache> weakSelf();
    void startTileRetrieval(const BRMapTilePtr& tile);
    void retrieveTileSynchronously(BRMapTile& tile);
    void startDownload(const Job& job, const QString& address);
    void downloadFinished(const Job& job, QNetworkReply* reply);
    // From a worker: the retrieval's end goes to the main thread, unless the cache is gone.
    static void postRetrievalEnded(const std::weak_ptr<BRMapTileCache>& weak, const Job& job, const QImage& image,
                                   const QString& reason);
    // Main thread: frees the retrieval's place, gives the tile (when still indexed) its image or
    // logs the reason, and starts the next waiting tiles.
    void retrievalEnded(long z, long x, long y, const QImage& image, const QString& reason);
    void tileRetrievalSucceeded(BRMapTile& tile, const QImage& image);
    void tileRetrievalFailed(BRMapTile& tile, const QString& reason);
    void tileLoadFinished(BRMapTile& tile);
    void sendUsageLogRequestIfNeeded();
    void applyMemoryBounds();
    Job jobForTile(const BRMapTile& tile) const;
    // The address of a provider without the service, or empty when it has none that may be fetched.
    QString staticAddressForTile(const BRMapTile& tile) const;

    BRMapProviderPtr m_provider;
    double m_tileResolution = 1.0;
    BRMapTileDiskCache m_disk;
    std::shared_ptr<BRMapProviderService> m_service;
    std::map<long, std::map<long, Column>> m_index;
    size_t m_tileCount = 0;
    std::vector<BRMapTilePtr> m_loadingQueue; // oldest first
    int m_retrievalsInFlight = 0;
    bool m_inTilePass = false;
    double m_synchronousPassDeadline = 0.0; // on platform::Clock
    uint64_t m_pass = 0;
    bool m_didSendLogRequest = false;
    // A failed tile was logged since the last tile that loaded: offline, every tile fails, and one
    // line says so (the others go to the debug category).
    bool m_failureLogged = false;
    bool m_sendingUsageLogRequest = false;
    std::shared_ptr<std::atomic<int>> m_writesSinceTrim; // shared with the workers
    std::unique_ptr<QObject> m_replyContext; // connections of running downloads end with it
    std::vector<QPointer<QNetworkReply>> m_replies; // null once the network manager went (with the application)
    std::unique_ptr<platform::OperationQueue> m_queue;
};
