// Draws a map offscreen to a PNG the way the map shows it: the tiles of the view at a (fractional)
// zoom, loaded synchronously, with the placeholders of tiles that did not load. For looking at the
// tile engine's output by eye.
//
//   build/map_image [options] out.png
//     --center LAT,LON   centre of the view (default 46.95,7.45)
//     --zoom Z           zoom, fractional allowed (default 3.4)
//     --size WxH         view size in points (default 800x600)
//     --scale S          pixels per point of the PNG, 1 or 2 (default 1)
//     --provider N       row of the provider table, 0-based (default: the settings' current row)
//     --template URL     tile address template of the OpenStreetMap row ({s} {z} {x} {y})
//     --warm Z1,Z2,...   zooms passed through first, so that their tiles are in memory (placeholders)
//     --fixture-tiles    draws numbered fixture tiles into a temporary disk cache first (levels 2
//                        whole, 3 with gaps, 4 under the gaps) and fetches nothing from the network
//
// Without --fixture-tiles the tiles come from the provider's server (for a person running it).
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/tiles/BRMapTileCache.h"
#include "BRFramework/map/BRMapTileLayerController.h"
#include "tools/map_image/MapFixtureTiles.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Layer.h"
#include "tools/ToolUsage.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

using namespace platform;

namespace {

// Level 2 whole; level 3 without the tiles whose (x + y) is a multiple of 3; level 4 under those
// gaps only, so that a gap whose four children were seen first shows as their composite and the
// others as a quarter of their parent.
void writeFixtureTiles(const BRMapTileDiskCache& disk)
{
    for (long x = 0; x < 4; ++x)
        for (long y = 0; y < 4; ++y) disk.write(2, x, y, mapFixtureTile(2, x, y));
    for (long x = 0; x < 8; ++x)
        for (long y = 0; y < 8; ++y) {
            if ((x + y) % 3 != 0) {
                disk.write(3, x, y, mapFixtureTile(3, x, y));
                continue;
            }
            for (long i = 0; i < 4; ++i) disk.write(4, 2 * x + i % 2, 2 * y + i / 2, mapFixtureTile(4, 2 * x + i % 2, 2 * y + i / 2));
        }
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv,
                       "[--center LAT,LON] [--zoom Z] [--size WxH] [--scale S] [--provider N] [--template URL] "
                       "[--warm Z1,Z2] [--fixture-tiles] OUT.png",
                       {{"--center", true}, {"--zoom", true}, {"--size", true}, {"--scale", true}, {"--provider", true},
                        {"--template", true}, {"--warm", true}, {"--fixture-tiles", false}});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cacheHome;
    const bool fixture = [&] {
        for (int i = 1; i < argc; ++i)
            if (qstrcmp(argv[i], "--fixture-tiles") == 0) return true;
        return false;
    }();
    // The disk cache goes to a folder of its own for fixture tiles (read before the application starts).
    if (fixture) qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("out", "PNG file to write");
    parser.addOptions({{"center", "centre", "LAT,LON", "46.95,7.45"}, {"zoom", "zoom", "Z", "3.4"},
                       {"size", "view size", "WxH", "800x600"}, {"scale", "pixel scale", "S", "1"},
                       {"provider", "provider row", "N"}, {"template", "tile template", "URL"},
                       {"warm", "zooms passed first", "Z1,Z2"}, {"fixture-tiles", "fixture tiles, no network"}});
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "usage: %s [options] out.png (see --help)\n", argv[0]);
        return 2;
    }
    const QStringList centre = parser.value("center").split(',');
    const QStringList size = parser.value("size").split('x');
    const double zoom = parser.value("zoom").toDouble();
    const double scale = parser.value("scale").toDouble();
    if (centre.size() != 2 || size.size() != 2 || scale <= 0) {
        std::fprintf(stderr, "bad --center, --size or --scale\n");
        return 2;
    }
    const Size view{size[0].toDouble(), size[1].toDouble()};

    auto preferences = std::make_shared<BRMapPreferences>();
    preferences->setSynchronousTileLoading(true);
    if (fixture) preferences->setOpenStreetMapTileURLTemplate(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    if (parser.isSet("template")) preferences->setOpenStreetMapTileURLTemplate(parser.value("template"));
    if (parser.isSet("provider")) preferences->setCurrentMapProviderByIndex(parser.value("provider").toLong());
    if (fixture) preferences->setCurrentMapProviderByIndex(BRMapPreferences::kOpenStreetMapRow);

    auto map = std::make_shared<BRMap>(preferences, BRMapPixelBounds{{0, 0}, view});
    if (fixture) writeFixtureTiles(map->cache()->diskCache());
    auto container = Layer::layer();
    container->setContentsScale(scale);
    BRMapTileLayerController controller(preferences, map, container);
    const BRMapCoordinate middle(centre[0].toDouble(), centre[1].toDouble(), 0);
    const QStringList warm = parser.isSet("warm") ? parser.value("warm").split(',') : QStringList();
    for (const QString& level : warm) {
        map->resetViewToCenter(middle, level.toDouble());
        map->start();
    }
    map->resetViewToCenter(middle, zoom);
    map->start();

    BitmapContext bitmap(view, scale);
    GraphicsContext& context = bitmap.context();
    context.setFillColor(Color::calibratedWhite(0.8));
    context.fillRect({{0, 0}, view});
    controller.renderInContext(context);
    const QString out = parser.positionalArguments().first();
    if (!bitmap.takeImage().save(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s: zoom %.3f (tiles of level %ld at %.0f points), %zu tiles in memory, provider %s (%s)\n",
                qPrintable(out), map->zoom(), map->effectiveZoom(), map->effectiveTileSize(), map->cache()->tileCount(),
                qPrintable(map->cache()->mapProvider()->name()), qPrintable(map->cache()->mapProvider()->copyright()));
    return 0;
}
