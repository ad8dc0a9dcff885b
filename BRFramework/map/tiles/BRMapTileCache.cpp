/*
 * Keeps map tiles indexed by zoom, column and row, and fills them from disk, the network or
 * neighbouring tiles. beginTilePass, loadTileForZoom for each visible tile and endTilePass form
 * one pass, whose number stamps the tiles it needs. An asynchronous retrieval starts on the main
 * thread, reads the disk and forms the address on a worker, downloads on the main thread, decodes
 * on a worker and finishes in retrievalEnded on the main thread. Workers hold a copied Job and a
 * weak pointer, so they neither touch the index nor keep the cache alive.
 */
#include "BRFramework/map/tiles/BRMapTileCache.h"

#include "BRFramework/net/BRURLRequests.h"
#include "BRFramework/map/tiles/BRMapTileDecoding.h"
#include "platform/foundation/dispatch/Clock.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/DebugLog.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/OperationQueue.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <atomic>

using platform::MainQueue;

namespace {

// The one network manager of the tiles, made on first use on the main thread and kept while the
// application object lives (connections are reused across caches). It goes with the application
// object: left to the end of the process, its HTTP thread went on with a pending request while the
// process's exit handlers tore down what that thread uses, and quitting crashed now and then. Its
// replies go with it (caches hold them weakly).
QNetworkAccessManager& tileNetworkManager()
{
    // The QPointer turns null when the manager is deleted, so a later call makes a new one instead
    // of using a dangling pointer.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager;
        if (QCoreApplication::instance()) qAddPostRoutine([] { delete manager.data(); });
    }
    return *manager;
}

double screenBackingScale()
{
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const QScreen* screen = application ? QGuiApplication::primaryScreen() : nullptr;
    // Without a GUI application or a screen the scale is 1.0, which selects normal-resolution
    // tiles.
    return screen ? screen->devicePixelRatio() : 1.0;
}

bool isFetchableAddress(const QString& address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QNetworkRequest tileRequest(const QString& address, const QString& userAgent)
{
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    // The constant is in seconds, while Qt takes milliseconds.
    request.setTransferTimeout(int(BRMapTileCache::kRequestTimeout * 1000));
    return request;
}

} // namespace

// What a worker needs to retrieve one tile, copied so that the worker never touches the cache.
struct BRMapTileCache::Job {
    long z = 0, x = 0, y = 0;
    BRMapTileDiskCache disk;
    bool useDisk = false;
    QString staticAddress;
    BRMapProviderPtr provider;
    BRMapPreferencesPtr preferences;
    // Shared, so that a worker still waiting for the service can finish after the cache is gone.
    std::shared_ptr<BRMapProviderService> service;
    QString resolutionSuffix;
    QString userAgent;
    std::shared_ptr<std::atomic<int>> writesSinceTrim;

    // The address to download from: the static one, or one from the provider service.
    QString address() const
    {
        // A static address was already checked in jobForTile. The dynamic branch may block on a
        // service request, so outside synchronous loading it runs on a worker.
        if (!provider->usesDynamicRequestURL()) return staticAddress;
        const auto info = service->currentRequestURLInfo(*preferences, *provider, userAgent);
        if (!info) return QString();
        const QString address = provider->dynamicTileURLString(info->prefix, info->token, z, x, y, resolutionSuffix);
        return isFetchableAddress(address) ? address : QString();
    }

    // Writes a tile that decoded; trims the folder every so many writes.
    void save(const QByteArray& bytes) const
    {
        if (!useDisk) return;
        if (!disk.write(z, x, y, bytes))
            BR_LOG("BRMap: Failed to save tile to cache: %s %ld/%ld/%ld", qPrintable(provider->name()), z, x, y);
        // fetch_add returns the count before this write, hence the + 1. Two workers may both reach
        // the limit before the reset, which merely costs an additional trim.
        if (writesSinceTrim->fetch_add(1) + 1 >= kWritesBetweenTrims) {
            writesSinceTrim->store(0);
            disk.trimToSize(preferences->diskCacheByteLimit());
        }
    }
};

BRMapTileCache::BRMapTileCache(BRMapPreferencesPtr preferences, BRMapProviderPtr provider)
    : BRMapObject(std::move(preferences)), m_provider(std::move(provider)),
      m_service(std::make_shared<BRMapProviderService>()), m_writesSinceTrim(std::make_shared<std::atomic<int>>(0)),
      m_replyContext(std::make_unique<QObject>()), m_queue(std::make_unique<platform::OperationQueue>())
{
    m_queue->setName(QStringLiteral("BRMapTileCache Operation Queue"));
    m_queue->setMaxConcurrentOperationCount(kMaxConcurrentRetrievals);
    // Any scale above 1.0 selects double resolution when the provider has it: a 1.5 screen gets
    // 2.0. The value also takes part in the folder choice and decides the address suffix in
    // jobForTile, so the two must agree or tiles of different sizes would share a folder.
    m_tileResolution = m_provider->supportsRetina() && screenBackingScale() > 1.0 ? 2.0 : 1.0;
    m_disk = BRMapTileDiskCache(BRMapTileDiskCache::folderForProvider(m_provider->name(), m_tileResolution));
    if (m_disk.isEnabled() && !this->preferences()->diskCacheDisabled()) {
        // The operation captures copies rather than this, so it can still run while the cache is
        // being destroyed.
        const BRMapTileDiskCache disk = m_disk;
        const int64_t limit = this->preferences()->diskCacheByteLimit();
        m_queue->addOperation([disk, limit] { disk.trimToSize(limit); });
    }
}

BRMapTileCache::~BRMapTileCache()
{
    // Must come first: abort() emits finished at once, and with the context still alive
    // downloadFinished would run and erase from m_replies during the loop below.
    m_replyContext.reset();
    for (const QPointer<QNetworkReply>& reply : m_replies) {
        if (!reply) continue; // gone with the network manager
        // A reply that already ended (a refused connection) takes no second ending.
        if (!reply->isFinished()) reply->abort();
        reply->deleteLater();
    }
    m_queue->cancelAllOperations();
}

void BRMapTileCache::waitForWorkers() { m_queue->waitUntilAllOperationsAreFinished(); }

// ---- Index ----

void BRMapTileCache::loadTileForZoom(long z, long x, long y)
{
    const BRMapTilePtr tile = tileWithZoom(z, x, y);
    // Stamped before the early return, so that a tile which already has its image is also spared
    // by applyMemoryBounds in this pass.
    tile->setLastUsedPass(m_pass);
    if (tile->hasImageData()) {
        tile->setIsUsed(true);
        return;
    }
    // Done for a tile already loading as well, since its parent or children may have received
    // images since the last pass.
    setImagePlaceholderForTile(*tile);
    // A waiting tile that an earlier pass marked unused is marked used again here, otherwise
    // loadNextTiles would discard it.
    if (!tile->loading())
        loadTile(tile);
    else if (!tile->isUsed())
        tile->setIsUsed(true);
}

BRMapTilePtr BRMapTileCache::tileWithZoom(long z, long x, long y)
{
    // The subscripts create missing levels and columns, so this is for tiles that are wanted.
    // tileForZoom looks up without adding anything.
    BRMapTilePtr& slot = m_index[z][x][y];
    if (!slot) {
        slot = std::make_shared<BRMapTile>(x, y, z);
        ++m_tileCount;
    }
    return slot;
}

BRMapTilePtr BRMapTileCache::tileForZoom(long z, long x, long y) const
{
    const Column* column = tilesIndexForZoom(z, x);
    return column ? tileInIndex(*column, y) : nullptr;
}

const BRMapTileCache::Column* BRMapTileCache::tilesIndexForZoom(long z, long x) const
{
    // The returned pointer leads into the index itself and holds until removeTileAtZoom takes away
    // the column's last tile.
    const auto level = m_index.find(z);
    if (level == m_index.end()) return nullptr;
    const auto column = level->second.find(x);
    return column == level->second.end() ? nullptr : &column->second;
}

BRMapTilePtr BRMapTileCache::tileInIndex(const Column& column, long y)
{
    const auto it = column.find(y);
    return it == column.end() ? nullptr : it->second;
}

void BRMapTileCache::removeTileAtZoom(long z, long x, long y)
{
    const auto level = m_index.find(z);
    if (level == m_index.end()) return;
    const auto column = level->second.find(x);
    if (column == level->second.end()) return;
    // The count falls only when a tile was really erased, keeping m_tileCount equal to the number
    // of tiles in the index.
    if (column->second.erase(y)) --m_tileCount;
    // Emptied columns and then levels are removed from the inside out, so panning and zooming
    // leave no empty maps behind.
    if (column->second.empty()) level->second.erase(column);
    if (level->second.empty()) m_index.erase(level);
}

void BRMapTileCache::removeUnusedTiles()
{
    // Tiles are collected first because removeTileAtZoom erases from the very maps these loops
    // walk through.
    std::vector<BRMapTilePtr> unused;
    for (const auto& [z, columns] : m_index)
        for (const auto& [x, column] : columns)
            for (const auto& [y, tile] : column)
                if (!tile->isUsed()) unused.push_back(tile);
    for (const BRMapTilePtr& tile : unused) removeTileAtZoom(tile->z(), tile->x(), tile->y());
    if (!unused.empty()) BR_LOG("Removed %ld unused map tiles", long(unused.size()));
}

int64_t BRMapTileCache::decodedBytes() const
{
    int64_t bytes = 0;
    for (const auto& [z, columns] : m_index)
        for (const auto& [x, column] : columns)
            for (const auto& [y, tile] : column) bytes += tile->imageBytes();
    return bytes;
}

void BRMapTileCache::setTilePlaceholderMode(uint64_t mode)
{
    for (const auto& [z, columns] : m_index)
        for (const auto& [x, column] : columns)
            for (const auto& [y, tile] : column) tile->setPlaceholderMode(mode);
}

// ---- Passes ----

void BRMapTileCache::beginTilePass()
{
    m_inTilePass = true;
    ++m_pass;
    // Only synchronous retrievals look at this deadline, and all tiles of the pass share it.
    m_synchronousPassDeadline = platform::Clock::now() + preferences()->synchronousTileDeadline();
}

void BRMapTileCache::endTilePass()
{
    m_inTilePass = false;
    // Nothing is fetched beyond the visible tiles: waiting tiles this pass did not ask for go unsent.
    for (const BRMapTilePtr& tile : m_loadingQueue)
        if (tile->lastUsedPass() != m_pass) tile->setIsUsed(false);
    // Comes before loadNextTiles, while tiles in the waiting queue still carry their loading mark,
    // so none of them is dropped here.
    applyMemoryBounds();
    loadNextTiles();
}

void BRMapTileCache::applyMemoryBounds()
{
    // A negative setting counts as 0, where a direct conversion to size_t would make it a huge
    // limit.
    const size_t countLimit = size_t(std::max(0, preferences()->memoryTileCountLimit()));
    const int64_t byteLimit = preferences()->memoryTileByteLimit();
    int64_t bytes = decodedBytes();
    if (m_tileCount <= countLimit && bytes <= byteLimit) return;
    // Tiles of the current pass and loading tiles are never candidates, so the limits can stay
    // exceeded: with a limit of 100 and 130 tiles, 120 of them from this pass, at most 10 go and
    // 120 remain.
    std::vector<BRMapTilePtr> candidates;
    for (const auto& [z, columns] : m_index)
        for (const auto& [x, column] : columns)
            for (const auto& [y, tile] : column)
                if (tile->lastUsedPass() != m_pass && !tile->loading()) candidates.push_back(tile);
    // Oldest pass first, so the tiles unseen for longest are dropped first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const BRMapTilePtr& a, const BRMapTilePtr& b) { return a->lastUsedPass() < b->lastUsedPass(); });
    for (const BRMapTilePtr& tile : candidates) {
        if (m_tileCount <= countLimit && bytes <= byteLimit) break;
        bytes -= tile->imageBytes();
        tile->setIsUsed(false);
        // Only the index lets go of the tile: a layer that retains it keeps the object and its
        // image. The call also lowers m_tileCount, which the loop tests next.
        removeTileAtZoom(tile->z(), tile->x(), tile->y());
    }
}

// ---- Placeholders ----

void BRMapTileCache::setImagePlaceholderForTile(BRMapTile& tile)
{
    const long z = tile.z(), x = tile.x(), y = tile.y();
    // Four children are preferred to a parent's quarter because they carry more detail, and a
    // quarter set earlier is replaced once they are complete. Tile 3/5/2 needs 4/10/4, 4/11/4,
    // 4/10/5 and 4/11/5.
    if (tile.placeholderMode() != BRMapTile::kPlaceholderComposite && z <= kMaxCompositeZoom) {
        const BRMapTilePtr children[4] = {tileForZoom(z + 1, 2 * x, 2 * y), tileForZoom(z + 1, 2 * x + 1, 2 * y),
                                          tileForZoom(z + 1, 2 * x, 2 * y + 1), tileForZoom(z + 1, 2 * x + 1, 2 * y + 1)};
        // A child showing a parent's quarter is refused, since it is just an enlarged piece of
        // this zoom level. Composite children are accepted.
        const bool complete = std::all_of(std::begin(children), std::end(children), [](const BRMapTilePtr& child) {
            return child && !child->imageOrData().isNull() &&
                   child->placeholderMode() != BRMapTile::kPlaceholderParentQuarter;
        });
        if (complete) {
            const QSize size = children[0]->imageOrData().size();
            QImage composite(size, QImage::Format_ARGB32_Premultiplied);
            composite.fill(Qt::transparent);
            QPainter painter(&composite);
            // With 256-pixel children each is drawn at 128 × 128: i = 1 lands at (128, 0), i = 2
            // at (0, 128). With an odd size the last row and column stay transparent.
            const int halfWidth = size.width() / 2, halfHeight = size.height() / 2;
            for (int i = 0; i < 4; ++i)
                painter.drawImage(QRect((i % 2) * halfWidth, (i / 2) * halfHeight, halfWidth, halfHeight),
                                  children[i]->imageOrData());
            painter.end();
            // The mode is set before the image because setImageOrData notifies observers, who
            // would otherwise see the new image with the old mode.
            tile.setPlaceholderMode(BRMapTile::kPlaceholderComposite);
            tile.setImageOrData(composite);
        }
    }
    // Reached with no placeholder only, so a composite made above is kept. Tile 4/11/5 has parent
    // 3/5/2 and takes the quarter at (1, 1): pixels from (128, 128) of a 256-pixel image.
    if (tile.placeholderMode() == BRMapTile::kPlaceholderNone && z >= 1) {
        const BRMapTilePtr parent = tileForZoom(z - 1, x / 2, y / 2);
        if (parent && !parent->imageOrData().isNull()) {
            const QImage& image = parent->imageOrData();
            const int half = image.width() / 2;
            tile.setPlaceholderMode(BRMapTile::kPlaceholderParentQuarter);
            tile.setImageOrData(image.copy((x % 2) * half, (y % 2) * half, half, half));
        }
    }
}

// ---- Loading ----

void BRMapTileCache::loadTile(const BRMapTilePtr& tile)
{
    if (preferences()->tileLoadingDisabled()) {
        tile->setLoading(false);
        // The tile counts as used although nothing is fetched, so removeUnusedTiles leaves it and
        // its placeholder alone.
        tile->setIsUsed(true);
        return;
    }
    if (preferences()->synchronousTileLoading()) {
        tile->setIsUsed(true);
        // Blocks the caller until the tile has its image or has failed; the waiting queue and the
        // retrieval count are not involved.
        retrieveTileSynchronously(*tile);
        return;
    }
    tile->setLoading(true);
    tile->setIsUsed(true);
    m_loadingQueue.push_back(tile);
    // Inside a pass the waiting tiles start when it ends, newest first.
    if (!m_inTilePass) loadNextTiles();
}

void BRMapTileCache::loadNextTiles()
{
    // Tiles are taken from the back, newest first, and a discarded tile uses no slot. With 2 free
    // slots and 5 waiting tiles whose newest is unused, that one is dropped and the next two
    // start.
    int free = kMaxConcurrentRetrievals - m_retrievalsInFlight;
    while (free > 0 && !m_loadingQueue.empty()) {
        const BRMapTilePtr tile = m_loadingQueue.back();
        m_loadingQueue.pop_back();
        if (tile->isUsed()) {
            startTileRetrieval(tile);
            --free;
        } else {
            // Clearing the mark lets a later loadTileForZoom queue the tile again.
            tile->setLoading(false);
        }
    }
}

QString BRMapTileCache::staticAddressForTile(const BRMapTile& tile) const
{
    const QString address = m_provider->staticTileURLString(tile.z(), tile.x(), tile.y());
    return isFetchableAddress(address) ? address : QString();
}

BRMapTileCache::Job BRMapTileCache::jobForTile(const BRMapTile& tile) const
{
    Job job;
    job.z = tile.z();
    job.x = tile.x();
    job.y = tile.y();
    job.disk = m_disk;
    job.useDisk = m_disk.isEnabled() && !preferences()->diskCacheDisabled();
    job.provider = m_provider;
    job.preferences = preferences();
    job.service = m_service;
    job.resolutionSuffix = m_tileResolution > 1 && m_provider->supportsRetina() ? QStringLiteral("@2x") : QString();
    // Read here, on the main thread, because the service expects a value that was not fetched by a
    // worker.
    job.userAgent = preferences()->effectiveUserAgent();
    job.writesSinceTrim = m_writesSinceTrim;
    if (!m_provider->usesDynamicRequestURL()) job.staticAddress = staticAddressForTile(tile);
    return job;
}

std::weak_ptr<BRMapTileCache> BRMapTileCache::weakSelf()
{
    // shared_from_this requires that a shared_ptr already owns the cache, so retrievals cannot
    // start from the constructor.
    return std::static_pointer_cast<BRMapTileCache>(shared_from_this());
}

void BRMapTileCache::postRetrievalEnded(const std::weak_ptr<BRMapTileCache>& weak, const Job& job, const QImage& image,
                                        const QString& reason)
{
    // The weak pointer is locked on the main thread rather than in the worker, so a worker never
    // holds the last reference and never runs the cache's destructor.
    MainQueue::post([weak, z = job.z, x = job.x, y = job.y, image, reason] {
        if (const auto cache = weak.lock()) cache->retrievalEnded(z, x, y, image, reason);
    });
}

void BRMapTileCache::retrievalEnded(long z, long x, long y, const QImage& image, const QString& reason)
{
    // Each path out of startTileRetrieval must arrive here exactly once while the cache lives,
    // even when its tile is gone. A missed call would lose one of the slots for good.
    --m_retrievalsInFlight;
    // Results come back by address: the tile may have left the index meanwhile.
    if (const BRMapTilePtr tile = tileForZoom(z, x, y)) {
        // The loading mark is cleared before the image is set, so observers of the new image find
        // the tile no longer loading.
        tileLoadFinished(*tile);
        if (!image.isNull())
            tileRetrievalSucceeded(*tile, image);
        else
            tileRetrievalFailed(*tile, reason);
    }
    loadNextTiles();
}

void BRMapTileCache::startTileRetrieval(const BRMapTilePtr& tile)
{
    ++m_retrievalsInFlight;
    sendUsageLogRequestIfNeeded();
    const Job job = jobForTile(*tile);
    if (!job.staticAddress.isEmpty()) tile->setURLString(job.staticAddress);
    m_queue->addOperation([weak = weakSelf(), job] {
        if (job.useDisk) {
            // Stored bytes that are missing or do not decode lead on to the download, and a
            // successful download then writes the tile anew.
            if (const auto bytes = job.disk.read(job.z, job.x, job.y)) {
                const QImage image = BRMapDecodeTileImage(*bytes);
                if (!image.isNull()) return postRetrievalEnded(weak, job, image, QString());
            }
        }
        const QString address = job.address();
        if (address.isEmpty()) return postRetrievalEnded(weak, job, QImage(), QStringLiteral("no tile address"));
        // Back to the main thread, where the network manager was made and has to be used.
        MainQueue::post([weak, job, address] {
            if (const auto cache = weak.lock()) cache->startDownload(job, address);
        });
    });
}

void BRMapTileCache::startDownload(const Job& job, const QString& address)
{
    const BRMapTilePtr tile = tileForZoom(job.z, job.x, job.y);
    // The tile was dropped from the index while the worker ran: nothing is downloaded, but the
    // slot still has to be given back.
    if (!tile) return retrievalEnded(job.z, job.x, job.y, QImage(), QString());
    tile->setURLString(address);
    QNetworkReply* reply = tileNetworkManager().get(tileRequest(address, job.userAgent));
    // Recorded so that the destructor can abort replies that are still running.
    m_replies.push_back(reply);
    // Stops a body as soon as it passes the limit instead of receiving all of it. The context
    // object ends both connections when the cache is destroyed.
    QObject::connect(reply, &QNetworkReply::downloadProgress, m_replyContext.get(), [reply](qint64 received, qint64) {
        if (received > kMaximumTileBytes) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, m_replyContext.get(),
                     [this, job, reply] { downloadFinished(job, reply); });
}

void BRMapTileCache::downloadFinished(const Job& job, QNetworkReply* reply)
{
    m_replies.erase(std::remove(m_replies.begin(), m_replies.end(), reply), m_replies.end());
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto failed = [&](const QString& reason) { retrievalEnded(job.z, job.x, job.y, QImage(), reason); };
    // Qt reports a 404 as an error too, so only errors without an HTTP status are named here; the
    // next check reports the others by status.
    if (reply->error() != QNetworkReply::NoError && !status.isValid())
        return failed(QStringLiteral("network error %1").arg(int(reply->error())));
    if (!status.isValid() || status.toInt() >= 400) return failed(QStringLiteral("HTTP status %1").arg(status.toInt()));
    const QByteArray bytes = reply->readAll();
    if (bytes.size() > kMaximumTileBytes) return failed(QStringLiteral("answer too large"));

    m_queue->addOperation([weak = weakSelf(), job, bytes] {
        QString reason;
        const QImage image = BRMapDecodeTileImage(bytes, &reason);
        // Posted before the save, so the map does not wait for the disk write.
        postRetrievalEnded(weak, job, image, reason);
        // Only what decodes as a tile is kept on disk.
        if (!image.isNull()) job.save(bytes);
    });
}

void BRMapTileCache::retrieveTileSynchronously(BRMapTile& tile)
{
    const Job job = jobForTile(tile);
    // The disk comes before the deadline check, so tiles stored there still appear once the pass
    // has used up its time.
    if (job.useDisk) {
        if (const auto bytes = job.disk.read(job.z, job.x, job.y)) {
            const QImage image = BRMapDecodeTileImage(*bytes);
            if (!image.isNull()) return tileRetrievalSucceeded(tile, image);
        }
    }
    const QString address = job.address();
    if (address.isEmpty()) return tileRetrievalFailed(tile, QStringLiteral("no tile address"));
    // One pass (one offscreen picture) waits no longer than the deadline; later tiles keep their
    // placeholders.
    const double remaining = m_inTilePass ? m_synchronousPassDeadline - platform::Clock::now() : kRequestTimeout;
    // With the deadline at 50.0 s and the clock at 49.2 s, 0.8 s remain and become the request's
    // timeout unless kRequestTimeout is shorter. Outside a pass the full timeout applies.
    if (!(remaining > 0)) return tileRetrievalFailed(tile, QStringLiteral("past the synchronous deadline"));
    tile.setURLString(address);
    BRURLRequest request;
    request.request = tileRequest(address, job.userAgent);
    request.timeoutInterval = std::min(kRequestTimeout, remaining);
    request.maximumBodyBytes = kMaximumTileBytes;
    BRURLResponse response;
    platform::Error error;
    const auto bytes = sendSynchronousRequest(request, &response, &error);
    if (!bytes) return tileRetrievalFailed(tile, QStringLiteral("network error %1").arg(error.code));
    if (response.statusCode >= 400) return tileRetrievalFailed(tile, QStringLiteral("HTTP status %1").arg(response.statusCode));
    QString reason;
    const QImage image = BRMapDecodeTileImage(*bytes, &reason);
    if (image.isNull()) return tileRetrievalFailed(tile, reason);
    tileRetrievalSucceeded(tile, image);
    job.save(*bytes);
}

void BRMapTileCache::tileLoadFinished(BRMapTile& tile) { tile.setLoading(false); }

void BRMapTileCache::tileRetrievalSucceeded(BRMapTile& tile, const QImage& image)
{
    tile.setPlaceholderMode(BRMapTile::kPlaceholderNone);
    tile.setImageOrData(image);
    // One loaded tile re-arms the full log message for the next failure.
    m_failureLogged = false;
}

void BRMapTileCache::tileRetrievalFailed(BRMapTile& tile, const QString& reason)
{
    // The tile keeps its placeholder; the next pass that needs it asks again.
    if (m_failureLogged) {
        BR_DEBUG_LOG("BRMap: Failed to load tile: %s %ld/%ld/%ld\nError: %s", qPrintable(m_provider->name()), tile.z(),
                     tile.x(), tile.y(), qPrintable(reason));
        return;
    }
    m_failureLogged = true;
    BR_LOG("BRMap: Failed to load tile: %s %ld/%ld/%ld\nError: %s (further failures are not logged until a tile loads)",
           qPrintable(m_provider->name()), tile.z(), tile.x(), tile.y(), qPrintable(reason));
}

void BRMapTileCache::sendUsageLogRequestIfNeeded()
{
    const QString format = preferences()->logRequestURLFormat();
    // An address is sent until one request succeeds in this cache. The second flag keeps the
    // retrievals that start while it is pending from sending it again.
    if (format.isEmpty() || m_didSendLogRequest || m_sendingUsageLogRequest) return;
    const QString address =
        platform::formatC(format, QString::fromLatin1(QUrl::toPercentEncoding(m_provider->name())));
    if (!isFetchableAddress(address)) return;
    m_sendingUsageLogRequest = true;
    QNetworkReply* reply = tileNetworkManager().get(tileRequest(address, preferences()->effectiveUserAgent()));
    // Kept with the tile replies so that the destructor ends this request as well.
    m_replies.push_back(reply);
    QObject::connect(reply, &QNetworkReply::finished, m_replyContext.get(), [this, reply] {
        m_replies.erase(std::remove(m_replies.begin(), m_replies.end(), reply), m_replies.end());
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A failed request is sent again with a later retrieval.
        m_didSendLogRequest = status.isValid() && status.toInt() < 400;
        m_sendingUsageLogRequest = false;
    });
}

// ---- Disk ----

void BRMapTileCache::emptyFileCache()
{
    // Only the stored files are affected: tiles in the index keep their decoded images.
    if (!m_disk.removeAll()) BR_LOG("BRMap: Failed to empty cache: %s", qPrintable(m_provider->name()));
}
