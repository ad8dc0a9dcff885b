/*
 * Drives the map tile cache against a local HTTP server, on its own and beneath a BRMap, and
 * checks what was requested, shown, logged and left on disk. The usual path is: set preferences,
 * build the cache from them, prepare files or server answers, ask for tiles, then run the event
 * loop until the cache's counters or a tile's loading flag settle. Only then are the server's
 * request list, the tile images and the files compared. Solid colours tell the sources apart: the
 * server answers green, while files put on disk beforehand are red. Tests without a server put
 * images straight into tiles.
 */
#include "BRFramework/map/tiles/BRMapTileCache.h"

#include "BRFramework/BRImages.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/tiles/BRMapTiles.h"
#include "MapTestSupport.h"
#include "platform/foundation/values/Compression.h"
#include "support/LocalHttpServer.h"
#include "support/SteppedClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <set>

using testsupport::LocalHttpServer;
using testsupport::runUntil;

namespace {

// Gives a square PNG of one colour. The default side of 256 is the size the cache accepts as a
// tile; another side makes a picture that decodes but is refused.
QByteArray tilePNG(QColor color, int side = 256)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    return PNGDataRepresentation(image);
}

// Tiles served from a fixture server as the OpenStreetMap row; every tile green unless answered
// otherwise for its path.
struct TileServer {
    // The server is declared before the preferences and so exists first; the constructor body then
    // needs its port for the address template.
    LocalHttpServer server;
    BRMapPreferencesPtr preferences = maptest::preferences(true);

    TileServer()
    {
        server.body = tilePNG(Qt::green);
        preferences->setOpenStreetMapTileURLTemplate(
            QStringLiteral("http://127.0.0.1:%1/t/{z}/{x}/{y}.png").arg(server.url("/").port()));
        preferences->setUserAgentContact(QStringLiteral("maps@example.org"));
    }
    // Takes the provider from the preferences as they are at this call, so the tests finish
    // changing settings first.
    std::shared_ptr<BRMapTileCache> makeCache()
    {
        return std::make_shared<BRMapTileCache>(preferences, preferences->effectiveMapProvider());
    }
    // Must stay in step with the path part of the address template set in the constructor, because
    // requests are matched and answers chosen by this string.
    static QString path(long z, long x, long y) { return QStringLiteral("/t/%1/%2/%3.png").arg(z).arg(x).arg(y); }
    // Paths in the order the server received them. Requests sent together may arrive in another
    // order, so only those separated by a wait can be compared by position.
    QStringList requestedPaths() const
    {
        QStringList paths;
        for (const auto& request : server.received) paths << request.path;
        return paths;
    }
};

// True once the tile exists and its loading has ended, whether it succeeded or failed; tests of
// 404 answers wait on it too.
bool loaded(const BRMapTilePtr& tile) { return tile && !tile->loading(); }

// Puts a file of a chosen age where the cache will look for it. It returns void because the ASSERT
// macros need that; a failed one leaves only this function, and the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.flush(); // before the time is set: a later write would set it again
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Collects log lines while it lives.
class LogCapture {
public:
    // The handler is a plain function without an object, so it finds its list through the static
    // pointer. That allows one capture at a time: a second would take the pointer over and leave
    // it null when it ends.
    LogCapture() { s_lines = &lines, m_previous = qInstallMessageHandler(handler); }
    ~LogCapture()
    {
        // The previous handler goes back before the pointer is cleared, as the list dies with this
        // object.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    QString text() const { return lines.join('\n'); }
    QStringList lines;

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        // Messages are kept here and not passed on to the previous handler, so they don't show
        // elsewhere during a capture.
        if (s_lines) s_lines->append(message);
    }
    static inline QStringList* s_lines = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(BRMapTileCacheTest, AtMostFourDownloadsNewestFirstAndTilesScrolledAwayAreNeverSent)
{
    TileServer tiles;
    tiles.server.holdAnswers = true;
    auto map = std::make_shared<BRMap>(tiles.preferences, BRMapPixelBounds{{0, 0}, {512, 512}});
    map->setZoom(3); // world 2048: the view covers columns 0–2 and rows 0–2
    map->start();
    BRMapTileCache& cache = *map->cache();
    // Three columns by three rows make nine tiles: four under way and five waiting. The counts
    // can't move yet because the server holds its answers.
    EXPECT_EQ(cache.retrievalsInFlight(), 4);
    EXPECT_EQ(cache.waitingTileCount(), 5u);
    ASSERT_TRUE(runUntil([&] { return tiles.server.heldCount() == 4; }));
    // The pass asked row by row; the last four asked went first.
    const QStringList first = tiles.requestedPaths();
    // Asked from 0/0 along each row to 2/2, the last four are 2/1, 0/2, 1/2 and 2/2. They are
    // compared as a set since their order of arrival isn't fixed.
    EXPECT_EQ(std::set<QString>(first.begin(), first.end()),
              (std::set<QString>{TileServer::path(3, 2, 2), TileServer::path(3, 1, 2), TileServer::path(3, 0, 2),
                                 TileServer::path(3, 2, 1)}));
    // One answer frees one place: the newest waiting tile goes next.
    tiles.server.releaseHeld(1);
    // The first four requests were already in before the release, so the fifth in the list is
    // certainly the one sent for the freed place.
    ASSERT_TRUE(runUntil([&] { return tiles.server.received.size() == 5; }));
    EXPECT_EQ(tiles.server.received.back().path, TileServer::path(3, 1, 1));

    // Scrolled away: the four tiles still waiting are dropped unsent, the new view's tiles load.
    map->setPixelOrigin({1536, 1536});
    // Holding is switched off before the release; otherwise the requests that follow would be held
    // in turn and the wait below would never end.
    tiles.server.holdAnswers = false;
    tiles.server.releaseHeld();
    ASSERT_TRUE(runUntil([&] { return cache.retrievalsInFlight() == 0 && cache.waitingTileCount() == 0; }));
    const QStringList all = tiles.requestedPaths();
    for (const QString& never : {TileServer::path(3, 0, 1), TileServer::path(3, 1, 0), TileServer::path(3, 0, 0),
                                 TileServer::path(3, 2, 0)})
        EXPECT_FALSE(all.contains(never)) << never.toStdString();
    EXPECT_TRUE(all.contains(TileServer::path(3, 7, 7)));
    EXPECT_TRUE(cache.tileForZoom(3, 7, 7)->hasImageData());
    EXPECT_LE(tiles.server.maxOpenConnections, 4);
    // Without its address set, no usage request is sent: every request was a tile's.
    for (const QString& path : all) EXPECT_TRUE(path.startsWith("/t/3/")) << path.toStdString();

    // Every request carried our own User-Agent and asked for no cache bypass.
    const QByteArray agent = (QCoreApplication::applicationName() + "/0.1 (maps@example.org)").toUtf8();
    EXPECT_EQ(tiles.preferences->effectiveUserAgent().toUtf8(), agent);
    for (const auto& request : tiles.server.received) {
        EXPECT_EQ(request.headers.value("user-agent"), agent);
        EXPECT_FALSE(request.headers.contains("cache-control"));
        EXPECT_FALSE(request.headers.contains("pragma"));
    }
}

TEST(BRMapTileCacheTest, DiskTilesAreUsedForThirtyDaysAndOnlyDecodedTilesAreWritten)
{
    TileServer tiles;
    auto cache = tiles.makeCache();
    const BRMapTileDiskCache& disk = cache->diskCache();
    ASSERT_TRUE(disk.isEnabled());
    // The folder is made of the cache location, the provider's table name and the resolution.
    EXPECT_TRUE(disk.folder().endsWith("/BRMap/OpenStreetMap")) << disk.folder().toStdString();
    EXPECT_TRUE(BRMapTileDiskCache::folderForProvider("Kesalog Terrain", 2).endsWith("/BRMap/Kesalog Terrain@2x"));
    EXPECT_TRUE(disk.pathForTile(12, 2145, 1434).endsWith("/BRMap/OpenStreetMap/12/2145/1434.png"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray red = tilePNG(Qt::red);
    // One case on either side of the thirty-day limit, and one dated two days ahead: a time in the
    // future doesn't count as fresh, so that tile is fetched too.
    struct Case {
        long x;
        QDateTime modified;
        bool fetched;
    } cases[] = {{0, now.addDays(-29), false}, {1, now.addDays(-31), true}, {2, now.addDays(2), true}};
    for (const Case& c : cases) writeFile(disk.pathForTile(2, c.x, 0), red, c.modified);
    for (const Case& c : cases) cache->loadTileForZoom(2, c.x, 0);
    ASSERT_TRUE(runUntil([&] { return cache->retrievalsInFlight() == 0; }));
    // No retrieval in flight doesn't yet mean the workers are done, and the files are read back
    // below.
    cache->waitForWorkers();
    for (const Case& c : cases) {
        EXPECT_EQ(tiles.requestedPaths().contains(TileServer::path(2, c.x, 0)), c.fetched) << c.x;
        const QImage image = cache->tileForZoom(2, c.x, 0)->imageOrData();
        EXPECT_EQ(image.pixelColor(10, 10), c.fetched ? QColor(Qt::green) : QColor(Qt::red)) << c.x;
        // A downloaded tile replaces the old file; a used one is not written again.
        QFile file(disk.pathForTile(2, c.x, 0));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compares two truths: the file still holds the red bytes exactly when the tile was not
        // fetched.
        EXPECT_EQ(file.readAll() == red, !c.fetched) << c.x;
    }

    // What is no tile is neither shown nor written: an HTML page with status 200, an error page,
    // a truncated PNG, a picture of the wrong size.
    const QByteArray green = tilePNG(Qt::green);
    // The bodies fail at different stages: two are no picture, one begins as a PNG but breaks off,
    // and the last decodes properly with a side of 100.
    struct Bad {
        long x;
        int status;
        QByteArray body;
        QByteArray type;
    } bad[] = {{4, 200, "<html><body>Tile server busy</body></html>", "text/html"},
               {5, 503, "<html>unavailable</html>", "text/html"},
               {6, 200, green.left(green.size() / 2), "image/png"},
               {7, 200, tilePNG(Qt::green, 100), "image/png"}};
    for (const Bad& b : bad) tiles.server.answerPath(TileServer::path(4, b.x, 0), b.status, b.body, b.type);
    for (const Bad& b : bad) cache->loadTileForZoom(4, b.x, 0);
    ASSERT_TRUE(runUntil([&] { return cache->retrievalsInFlight() == 0; }));
    cache->waitForWorkers();
    for (const Bad& b : bad) {
        // A null image also needs the absence of placeholders. The parents 3/2/0 and 3/3/0 were
        // never loaded, and the loaded grandparent 2/1/0 isn't drawn upon.
        EXPECT_TRUE(cache->tileForZoom(4, b.x, 0)->imageOrData().isNull()) << b.x;
        EXPECT_FALSE(QFileInfo::exists(disk.pathForTile(4, b.x, 0))) << b.x;
    }
}

TEST(BRMapTileCacheTest, FailedTileKeepsItsPlaceholderAndTheLogNamesNoAddress)
{
    TileServer tiles;
    auto cache = tiles.makeCache();
    // The parent is loaded: the child shows its enlarged quarter until its own image comes.
    cache->loadTileForZoom(3, 2, 2);
    ASSERT_TRUE(runUntil([&] { return loaded(cache->tileForZoom(3, 2, 2)); }));
    // The answer is set before the tile is asked for, or the server would send its green default.
    tiles.server.answerPath(TileServer::path(4, 5, 4), 404, "missing", "text/plain");
    LogCapture log;
    cache->loadTileForZoom(4, 5, 4);
    // The same tile object is kept across the failure, so the checks before and after the answer
    // look at one placeholder. 5 / 2 = 2 and 4 / 2 = 2 make 3/2/2 its parent; a quarter of 256 is
    // 128 on a side.
    const BRMapTilePtr child = cache->tileForZoom(4, 5, 4);
    EXPECT_EQ(child->placeholderMode(), BRMapTile::kPlaceholderParentQuarter);
    EXPECT_EQ(child->imageOrData().size(), QSize(128, 128));
    ASSERT_TRUE(runUntil([&] { return loaded(child); }));
    EXPECT_EQ(child->placeholderMode(), BRMapTile::kPlaceholderParentQuarter);
    EXPECT_FALSE(child->imageOrData().isNull());
    EXPECT_TRUE(log.text().contains("OpenStreetMap 4/5/4")) << log.text().toStdString();
    EXPECT_FALSE(log.text().contains("127.0.0.1")) << log.text().toStdString();
    EXPECT_FALSE(log.text().contains("/t/")) << log.text().toStdString();

    // Offline every tile fails: one line says so, until a tile loads again.
    tiles.server.answerPath(TileServer::path(4, 4, 4), 404, "missing", "text/plain");
    // This second failure in a row must stay out of the log, since 4/5/4 has already been
    // reported.
    cache->loadTileForZoom(4, 4, 4);
    ASSERT_TRUE(runUntil([&] { return loaded(cache->tileForZoom(4, 4, 4)); }));
    EXPECT_FALSE(log.text().contains("OpenStreetMap 4/4/4")) << log.text().toStdString();
    // A tile not asked for before, so it really loads; that success ends the silence, and the next
    // failure is logged again.
    cache->loadTileForZoom(3, 1, 2);
    ASSERT_TRUE(runUntil([&] { return loaded(cache->tileForZoom(3, 1, 2)); }));
    tiles.server.answerPath(TileServer::path(4, 5, 5), 404, "missing", "text/plain");
    cache->loadTileForZoom(4, 5, 5);
    ASSERT_TRUE(runUntil([&] { return loaded(cache->tileForZoom(4, 5, 5)); }));
    EXPECT_TRUE(log.text().contains("OpenStreetMap 4/5/5")) << log.text().toStdString();
}

TEST(BRMapTileCacheTest, PlaceholdersComeFromTheChildrenOrAQuarterOfTheParent)
{
    auto preferences = maptest::preferences(false);
    auto cache = std::make_shared<BRMapTileCache>(preferences, preferences->effectiveMapProvider());
    const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    // tileWithZoom gives a tile to write to even where none was asked for, so images can be placed
    // without any download.
    const auto fill = [&](long z, long x, long y, QColor colour) {
        QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        cache->tileWithZoom(z, x, y)->setImageOrData(image);
    };
    // Four children of (16, 10, 20) and of (18, 10, 20): only up to level 17 are they combined.
    for (const long z : {16L, 18L})
        for (int i = 0; i < 4; ++i) fill(z + 1, 20 + i % 2, 40 + i / 2, colours[i]);
    cache->loadTileForZoom(16, 10, 20);
    const BRMapTilePtr composite = cache->tileForZoom(16, 10, 20);
    EXPECT_EQ(composite->placeholderMode(), BRMapTile::kPlaceholderComposite);
    const QImage& c = composite->imageOrData();
    struct Probe {
        int x, y;
        QColor colour;
    } probes[] = {{64, 64, Qt::red}, {192, 64, Qt::green}, {64, 192, Qt::blue}, {192, 192, Qt::yellow}};
    // The probes sit in the middle of the 128-pixel quarters, away from the seams where scaling
    // could blend colours.
    for (const Probe& p : probes) EXPECT_EQ(c.pixelColor(p.x, p.y), p.colour) << p.x << "," << p.y;

    cache->loadTileForZoom(18, 10, 20);
    // The parent 17/5/10 holds no image either, so with combining ruled out at this level there is
    // nothing to show.
    EXPECT_EQ(cache->tileForZoom(18, 10, 20)->placeholderMode(), BRMapTile::kPlaceholderNone);

    // A parent with four colours: each child shows its own quarter (odd x right, odd y lower).
    QImage parent(256, 256, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) parent.setPixelColor((i % 2) * 128 + x, (i / 2) * 128 + y, colours[i]);
    cache->tileWithZoom(5, 3, 3)->setImageOrData(parent);
    for (int i = 0; i < 4; ++i) {
        cache->loadTileForZoom(6, 6 + i % 2, 6 + i / 2);
        const BRMapTilePtr child = cache->tileForZoom(6, 6 + i % 2, 6 + i / 2);
        EXPECT_EQ(child->placeholderMode(), BRMapTile::kPlaceholderParentQuarter);
        // The placeholder is the bare quarter, 128 pixels wide, so 64, 64 is its middle.
        EXPECT_EQ(child->imageOrData().pixelColor(64, 64), colours[i]) << i;
    }
}

TEST(BRMapTileCacheTest, WithTheDiskCacheOffNothingIsReadOrWritten)
{
    TileServer tiles;
    tiles.preferences->setDiskCacheDisabled(true);
    auto cache = tiles.makeCache();
    const QString path = cache->diskCache().pathForTile(2, 1, 1);
    // A day-old file would be used if the disk cache were on, so a green tile and a second request
    // prove that it was passed over.
    writeFile(path, tilePNG(Qt::red), QDateTime::currentDateTimeUtc().addDays(-1));
    cache->loadTileForZoom(2, 1, 1);
    cache->loadTileForZoom(2, 2, 1);
    ASSERT_TRUE(runUntil([&] { return cache->retrievalsInFlight() == 0; }));
    cache->waitForWorkers();
    EXPECT_EQ(cache->tileForZoom(2, 1, 1)->imageOrData().pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(tiles.server.received.size(), 2u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Still the red bytes: the downloaded tile must not replace the file either.
    EXPECT_EQ(file.readAll(), tilePNG(Qt::red));
    EXPECT_FALSE(QFileInfo::exists(cache->diskCache().pathForTile(2, 2, 1)));
}

TEST(BRMapTileCacheTest, DiskFolderIsTrimmedOldestFirst)
{
    const QString folder = testsupport::temporaryFolder() + QStringLiteral("/Provider");
    const BRMapTileDiskCache disk(folder);
    const QByteArray bytes(1000, 'x');
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // File 0 is the newest at 100 seconds old and file 4 the oldest at 500. The bytes are no
    // picture, which doesn't matter because trimming goes by size and time.
    for (int i = 0; i < 5; ++i) writeFile(disk.pathForTile(3, i, 0), bytes, now.addSecs(-100 * (i + 1)));
    // A total equal to the limit is within it, so nothing goes.
    EXPECT_EQ(disk.trimToSize(5000), 0);
    // 5000 bytes lose file 4, then file 3, and stop at 3000; after the first removal 4000 is still
    // over 3500. The result counts files, not bytes.
    EXPECT_EQ(disk.trimToSize(3500), 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(QFileInfo::exists(disk.pathForTile(3, i, 0)), i < 3) << i;
    EXPECT_TRUE(disk.removeAll());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(BRMapTileCacheTest, DecodedTilesStayWithinTheMemoryBoundsDuringALongPan)
{
    auto preferences = maptest::preferences(false);
    preferences->setMemoryTileCountLimit(40);
    // Room for thirty decoded tiles at four bytes a pixel, tighter than the limit of forty tiles,
    // so both bounds are put to work.
    preferences->setMemoryTileByteLimit(30 * 256 * 256 * 4);
    auto map = std::make_shared<BRMap>(preferences, BRMapPixelBounds{{0, 0}, {768, 512}});
    map->setZoom(8);
    map->start();
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    // 120 steps of 97 pixels cross 11,640 pixels, about 45 columns, far more tiles than the limits
    // allow, so older ones have to go on the way.
    for (int step = 0; step < 120; ++step) {
        map->offsetByPixel(97, step % 2 ? 41 : -23);
        BRMapTileCache& cache = *map->cache();
        // The tiles of this view stay, whatever the bounds.
        const BRMapTiles::TileExtents e = map->tiles().tileExtents();
        for (long x = e.left; x <= e.right; ++x)
            for (long y = e.top; y <= e.bottom; ++y) {
                const BRMapTilePtr tile = cache.tileForZoom(8, x, y);
                ASSERT_TRUE(tile) << step;
                if (tile->imageOrData().isNull()) tile->setImageOrData(image);
            }
        EXPECT_LE(cache.tileCount(), 40u) << step;
        // Images are set after the pass has trimmed, so the bytes may exceed their bound by one
        // view until the next pass. The view needs at most 4 by 3 tiles; sixteen leaves some
        // slack.
        EXPECT_LE(cache.decodedBytes(), 30 * 256 * 256 * 4 + 16 * 256 * 256 * 4) << step;
    }
    // After a pass the bytes are back within their bound (this view's tiles had no image yet).
    map->offsetByPixel(1, 0);
    EXPECT_LE(map->cache()->decodedBytes(), 30 * 256 * 256 * 4);
}

TEST(BRMapTileCacheTest, TilePassCoversTheBoundsWrapsColumnsAndSkipsRows)
{
    auto preferences = maptest::preferences(false);
    auto map = std::make_shared<BRMap>(preferences, BRMapPixelBounds{{0, 0}, {600, 400}});
    map->setZoom(2);
    map->setPixelOrigin({100, 50});
    const BRMapTiles::TileExtents e = map->tiles().tileExtents();
    EXPECT_EQ(e.left, 0);
    // The right edge is at 100 + 600 = 700 and 700 / 256 gives column 2; the bottom is at 450,
    // which gives row 1. Three columns by two rows are the six tiles counted below.
    EXPECT_EQ(e.right, 2);
    EXPECT_EQ(e.top, 0);
    EXPECT_EQ(e.bottom, 1);
    EXPECT_EQ(map->cache()->tileCount(), 6u);
    long dx = 0, dy = 0;
    map->tiles().topLeftTileOffset(dx, dy);
    // The first tile begins at the world's corner, which lies 100 pixels left of the view and 50
    // above it.
    EXPECT_EQ(dx, -100);
    EXPECT_EQ(dy, -50);

    map->setZoom(3);
    const size_t before = map->cache()->tileCount();
    // Level 3 has columns and rows 0 to 7. Column -1 wraps to 7 and column 8 to 0, as the world
    // repeats sideways; rows 8 and -1 have no counterpart and add nothing.
    map->tiles().addTileAt(-1, 2);
    map->tiles().addTileAt(8, 2);
    map->tiles().addTileAt(3, 8);
    map->tiles().addTileAt(3, -1);
    EXPECT_TRUE(map->cache()->tileForZoom(3, 7, 2));
    EXPECT_TRUE(map->cache()->tileForZoom(3, 0, 2));
    EXPECT_EQ(map->cache()->tileCount(), before + 2);

    map->setZoom(19.7); // above the limit: no tile is asked for
    const size_t atLimit = map->cache()->tileCount();
    // At lower zooms a start or a move brings a tile pass, so both are tried here to show the
    // count stays as it was.
    map->start();
    map->setPixelOrigin({5000, 5000});
    EXPECT_EQ(map->cache()->tileCount(), atLimit);
}

TEST(BRMapTileCacheTest, SynchronousTilesWaitNoLongerThanTheDeadlineAndMissingOnesKeepPlaceholders)
{
    TileServer tiles;
    tiles.preferences->setSynchronousTileLoading(true);
    // With no time allowed the deadline has passed at once, which makes the outcome independent of
    // the machine's speed.
    tiles.preferences->setSynchronousTileDeadline(0.0);
    auto cache = tiles.makeCache();
    writeFile(cache->diskCache().pathForTile(2, 1, 1), tilePNG(Qt::red), QDateTime::currentDateTimeUtc().addDays(-1));
    // The loads are bracketed by the begin and end of a pass, and the images are checked without
    // running the event loop, so the red tile must have been read during the call itself.
    cache->beginTilePass();
    cache->loadTileForZoom(2, 1, 1); // on disk: read at once
    cache->loadTileForZoom(2, 2, 1); // past the deadline: not asked for
    cache->endTilePass();
    EXPECT_EQ(cache->tileForZoom(2, 1, 1)->imageOrData().pixelColor(1, 1), QColor(Qt::red));
    EXPECT_TRUE(cache->tileForZoom(2, 2, 1)->imageOrData().isNull());
    // Gives a request left for the event loop the chance to start before the server's list is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tiles.server.received.empty());
}
