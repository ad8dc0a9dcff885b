// Shows the map pane with fixture activities on numbered fixture tiles served from 127.0.0.1, and
// saves three pictures to look at (run by hand, under Xvfb for the screen, offscreen otherwise):
//   DIR/map-demo-tracks.png   two decorated tracks with laps, stops, peaks and a segment's bubble
//   DIR/map-demo-places.png   the activities as places, and the region of a click as a status message
//   DIR/map-demo-options.png  the display options popover open at its button
//   DIR/map-demo-marker-menu.png      the map's menu over a track ("Add Marker Here"; Xvfb only)
//   DIR/map-demo-marker-popover.png   a user marker's bubble ("Bridge") with its popover open
//   xvfb-run -s "-screen 0 1200x800x24" env QT_QPA_PLATFORM=xcb build/tools/map_demo DIR
//   (QT_SCALE_FACTOR=2 and a 2400x1600 screen for 2x)
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapButton.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "src/app/panes/TrackPointMarkerViewController.h"
#include "src/app/panes/TrackViewController.h"
#include "src/core/model/TrackPointMarker.h"
#include "src/core/model/Activity.h"
#include "src/core/segments/KesaSegment.h"
#include "src/core/segments/KesaSegmentMatchInfo.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/collections/KesaSegments.h"
#include "tests/scenes/MapPaneFixtures.h"
#include "tools/ToolUsage.h"
#include "tools/map_image/FixtureTileServer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QRegularExpression>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <future>

namespace {

// A loop of n points around a centre (metres east and north of the fixtures' origin), with laps every
// fifth of the way, a stop, a climb and heart rate and speed that change along it.
std::vector<testsupport::Sample> loop(double radius, double eastOffset, double northOffset, int n, double phase)
{
    std::vector<testsupport::Sample> samples;
    double distance = 0;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n + phase;
        testsupport::Sample s;
        s.t = 5.0 * i;
        s.east = eastOffset + radius * std::cos(a) * (1 + 0.25 * std::sin(3 * a));
        s.north = northOffset + radius * std::sin(a);
        s.altitude = 500 + 120 * std::sin(a * 2) + 30 * std::sin(a * 7);
        const double speed = 3 + 1.5 * std::sin(a * 3);
        distance += speed * 5;
        s.distance = distance;
        s.speed = speed;
        s.heartrate = int64_t(130 + 35 * std::sin(a * 2 + 1));
        s.split = i > 0 && i % (n / 5) == 0;
        s.stop = i == n / 3 || i == n / 3 + 1;
        samples.push_back(s);
    }
    return samples;
}

QImage grab(QWidget& window)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return window.grab().toImage();
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "DIR");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    core_store::registerArchiveClasses();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    tools::FixtureTileServer tiles;

    mappane::TypedDocument document;
    auto segments = std::make_shared<KesaSegments>();
    auto settings = std::make_shared<KesaDocumentPreferences>();
    auto configuration = std::make_shared<KesaDocumentVariableConfiguration>();
    configuration->defaultConfiguration()->trackConfiguration()->setShowStops(true);
    TrackViewController pane(nullptr, configuration, nullptr, segments, document.types, settings);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Map pane"));
    window.resize(1100, 700);
    window.move(10, 10);
    BRMapView* view = pane.mapView();
    view->setParent(&window);
    view->setGeometry(0, 0, 1100, 700);
    const auto map = view->preferences();
    map->setOpenStreetMapTileURLTemplate(tiles.tileTemplate());
    map->setSynchronousTileLoading(true);
    map->setSynchronousTileDeadline(1.0);
    map->setAnimateZoomToTrack(false);
    configuration->defaultConfiguration()->trackConfiguration()->setMapProviderIndex(BRMapPreferences::kOpenStreetMapRow);
    map->setCurrentMapProviderByIndex(BRMapPreferences::kOpenStreetMapRow);
    window.show();
    QApplication::processEvents();
    view->controller().startup();
    pane.setInitialLocation();

    const ActivityPtr first = mappane::activityOf(document, loop(2200, 0, 0, 720, 0), QStringLiteral("Running"));
    const ActivityPtr second = mappane::activityOf(document, loop(1600, 2600, 900, 540, 1.2), QStringLiteral("Biking"));
    first->setTrackPeakIndexes({90, 450});
    second->setTrackPeakIndexes({60});
    first->setSelectionOrderIndex(0);
    second->setSelectionOrderIndex(1);
    first->setLocation(QStringLiteral("Lakeside"));
    const auto bridge = first->addTrackMarkerAtTrackIndex(300);
    bridge->setTitle(QStringLiteral("Bridge"));
    bridge->setShowHeartrate(true);
    second->setLocation(QStringLiteral("Hill loop"));
    auto segment = KesaSegment::initWithName(QStringLiteral("Harbour sprint"), nullptr, nullptr, nullptr, {});
    segments->addSegments(std::vector<KesaSegmentPtr>{segment});
    segments->addMatchInfo(KesaSegmentMatchInfo::matchInfoWithSegmentId(segment->uniqueId(), std::nullopt, 520, 600, 400, 1300), *first);
    segments->addMatchInfo(KesaSegmentMatchInfo::matchInfoWithSegmentId(segment->uniqueId(), std::nullopt, 160, 230, 360, 1200), *first);

    pane.showActivities({first, second});
    view->controller().zoomAllWithOption(4);
    QTimer::singleShot(600, [&] {
        grab(window).save(folder + QStringLiteral("/map-demo-tracks.png"));
        const auto& button = view->controller().configurationButton();
        view->controller().displayAccessoryWindowWithAnchor(button->visibleFrame());
    });
    QTimer::singleShot(1500, [&] {
        grab(window).save(folder + QStringLiteral("/map-demo-options.png"));
        if (auto accessory = view->accessoryWindowController()) accessory->viewController()->disconnectAndClose();
    });
    // The map's menu over the first track, then the marker's popover pointing at its point.
    const auto viewPointOf = [&](int64_t index) {
        const auto* info = pane.controller().infoForActivity(first.get());
        const platform::Point p = (*info->track)[size_t(index)]->mapPoint();
        return QPoint(int(p.x), view->height() - int(p.y));
    };
    std::shared_ptr<TrackPointMarkerWindowController> popover;
    QTimer::singleShot(1700, [&] {
        const QPoint at = viewPointOf(150);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &event);
    });
    QTimer::singleShot(2100, [&] {
        grab(window).save(folder + QStringLiteral("/map-demo-marker-menu.png"));
        if (QMenu* menu = pane.contextMenu()) menu->close();
        const QPoint at = view->mapTo(&window, viewPointOf(300));
        const QRectF frame(at.x() - 15, at.y() - 15, 30, 30);
        popover = std::make_shared<TrackPointMarkerWindowController>(bridge, 300, frame);
        popover->setParentWindow(&window);
        popover->setAnchorFrame(frame);
        popover->orderFrontWindow();
    });
    QTimer::singleShot(3000, [&] {
        grab(window).save(folder + QStringLiteral("/map-demo-marker-popover.png"));
        popover->viewController()->disconnectAndClose();
    });
    QTimer::singleShot(3600, [&] {
        pane.showActivities({});
        const auto start = first->startLocation()->BRMapCoordinate();
        view->controller().map()->resetViewToCenter(*start, 13.5);
        pane.showPlacesForActivities({first, second});
        const auto at = BRMapCoordinate::mapCoordinateWithLatitude(start->latitude() - 0.01, start->longitude() + 0.02, 0);
        pane.clickOnCoordinate(at, view->controller().map()->devicePointForCoordinate(*at), 0);
    });
    // Places may zoom to themselves first (over 2 s); they appear when the zoom ends.
    QTimer::singleShot(6600, [&] {
        grab(window).save(folder + QStringLiteral("/map-demo-places.png"));
        app.quit();
    });
    return app.exec();
}
