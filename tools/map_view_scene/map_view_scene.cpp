// Draws a window with the map view and saves it as a PNG to look at (run by hand): fixture tiles
// (numbered, level 7), clustered activity starts in three colours, the zoom control, the ruler with
// the attribution, a status message and the configuration popover open at its button.
//   build/tools/map_view_scene map-1x.png
//   QT_SCALE_FACTOR=2 build/tools/map_view_scene map-2x.png
// Under Xvfb the screen is grabbed (QT_QPA_PLATFORM=xcb); offscreen (the default) the window.
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapButton.h"
#include "BRFramework/map/tiles/BRMapTileCache.h"
#include "BRFramework/widgets/BRMapView.h"
#include "tools/map_image/MapFixtureTiles.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <random>

using namespace platform;

namespace {

struct ProviderChoice : BRMapButtonDelegate {
    std::shared_ptr<BRShapeWindowViewController> mapViewNeedsAccessoryWindowViewController(BRMapView&) override
    {
        auto* view = new QWidget;
        auto* layout = new QVBoxLayout(view);
        layout->addWidget(new QLabel(QStringLiteral("Map")));
        auto* streets = new QRadioButton(QStringLiteral("OpenStreetMap"));
        streets->setChecked(true);
        layout->addWidget(streets);
        layout->addWidget(new QRadioButton(QStringLiteral("Cycle map")));
        auto* places = new QCheckBox(QStringLiteral("Show activity starts"));
        places->setChecked(true);
        layout->addWidget(places);
        view->resize(190, 120);
        return std::make_shared<BRShapeWindowViewController>(view);
    }
};

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "OUT.png");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);

    auto preferences = std::make_shared<BRMapPreferences>();
    preferences->setOpenStreetMapTileURLTemplate(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    preferences->setSynchronousTileLoading(true);
    preferences->setSynchronousTileDeadline(0.5);
    preferences->setCurrentMapProviderByIndex(BRMapPreferences::kOpenStreetMapRow);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Map"));
    window.resize(900, 600);
    window.move(10, 10);
    auto* view = new BRMapView(&window, preferences);
    view->setGeometry(0, 0, 900, 600);
    ProviderChoice choice;
    view->setButtonDelegate(&choice);
    BRMapController& controller = view->controller();

    // Level 7 tiles around the centre, on disk before the first pass reads them.
    const auto centre = BRMapCoordinate::mapCoordinateWithLatitude(46.8, 8.2, 0);
    const double tiles = 128.0;
    const long cx = long((centre->longitude() + 180.0) / 360.0 * tiles);
    const double lat = centre->latitude() * M_PI / 180.0;
    const long cy = long((1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * tiles);
    for (long x = cx - 3; x <= cx + 3; ++x)
        for (long y = cy - 3; y <= cy + 3; ++y) controller.map()->cache()->diskCache().write(7, x, y, mapFixtureTile(7, x, y));
    // The view takes its size when the window shows: centred after that.
    window.show();
    QApplication::processEvents();
    controller.map()->resetViewToCenter(*centre, 7.0);

    // Activity starts: a few towns with many starts each (clusters) and some lone ones.
    std::mt19937 random(3);
    std::normal_distribution<double> spread(0.0, 0.02);
    std::uniform_real_distribution<double> anywhere(-1.2, 1.2);
    const Color colours[] = {Color::calibratedRGB(0.16, 0.42, 0.78), Color::calibratedRGB(0.90, 0.45, 0.10),
                             Color::calibratedRGB(0.25, 0.65, 0.30)};
    std::vector<BRMapPlacePtr> places;
    const double towns[][3] = {{46.95, 7.45, 5}, {47.37, 8.54, 9}, {46.52, 6.63, 2}, {46.2, 9.0, 7}};
    int n = 0;
    for (const auto& town : towns)
        for (int i = 0; i < int(town[2]); ++i, ++n) {
            auto at = BRMapCoordinate::mapCoordinateWithLatitude(town[0] + spread(random), town[1] + spread(random), 0);
            places.push_back(controller.makePlaceAtCoordinate(at, BRMapExtents::fiveHundretMeterPointExtents(*at),
                                                              QStringLiteral("Run"), colours[(n / 2) % (town[1] > 8 ? 2 : 3)],
                                                              std::make_shared<int>(n)));
        }
    for (int i = 0; i < 10; ++i, ++n) {
        auto at = BRMapCoordinate::mapCoordinateWithLatitude(46.8 + anywhere(random) * 0.6, 8.2 + anywhere(random), 0);
        places.push_back(controller.makePlaceAtCoordinate(at, BRMapExtents::fiveHundretMeterPointExtents(*at),
                                                          QStringLiteral("Ride"), colours[i % 3], std::make_shared<int>(n)));
    }
    controller.setPlaces(places, false);
    controller.showStatusMessage(QStringLiteral("48 activities on the map"), 60);

    QTimer::singleShot(200, [&] {
        const auto& button = controller.configurationButton();
        controller.displayAccessoryWindowWithAnchor(button->visibleFrame());
    });
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    QTimer::singleShot(900, [&] {
        const QImage picture = offscreen ? window.grab().toImage() : QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (!picture.save(output)) std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        app.quit();
    });
    return app.exec();
}
