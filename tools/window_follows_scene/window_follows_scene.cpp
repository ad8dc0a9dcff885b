// The document window as a user sees it at the screen's size, saved as PNGs to look at (run by
// hand, under Xvfb so that the real window is laid out and drawn; the map asks no server for tiles):
//   xvfb-run -s "-screen 0 1600x1000x24" env QT_QPA_PLATFORM=xcb build/tools/window_follows_scene out
//   xvfb-run -s "-screen 0 3200x2000x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/window_follows_scene
//   out-2x
// It saves out-selected.png (the default layout, an activity with heart rate, cadence, power and
// altitude selected, and an athlete with a maximum heart rate: every chart series drawn),
// out-other.png (another ride), out-after-resize.png (the window made smaller: the map keeps the
// ride in view), out-1280x800.png (a laptop's window), out-lower-maximum.png (the athlete's maximum
// heart rate lowered: the heart-rate zones of chart and map move), out-short.png (a pane too short
// for the chart: its column scrolls), out-after-editor.png (the map after the track
// editor trimmed the activity and closed) and out-after-delete.png (the window once the selected
// activity was deleted). Settings go to a scratch folder that is removed again.
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRMapView.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/app/panes/TrackEditorViewController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/units/Units.h"
#include "tools/ToolUsage.h"
#include "tools/ValleyRide.h"
#include "tools/WindowPicture.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QScreen>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[OUTPUT_PREFIX]  (window by default)");
    tools::keepMapTilesOffline();
    QApplication app(argc, argv);
    core_store::registerArchiveClasses();
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("window");
    QTemporaryDir scratch;
    platform::UserDefaults defaults(scratch.filePath(QStringLiteral("defaults.json")), 0);
    AppPreferences preferences(defaults);
    preferences.setUnitOptions(kUnitOptionsAllMetric);
    preferences.setSidebarBadgeOption(1); // the sidebar totals distances: a trim shows there at once
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric); // display units are read there

    auto data = std::make_shared<KesaData>();
    data->addActivitiesNotUndoable({tools::valleyRide(0), tools::valleyRide(1), tools::valleyRide(2)});
    // An athlete with a maximum heart rate: the heart-rate zones and shares of the maximum have values.
    data->athlete()->addItemToHistoryForDate(platform::Date(7.9e8), 72, 52, 188, 52, false);
    data->preferences()->setDisplayMode(KesaWindowController::List);
    KesaWindowController controller(
        data, [] { return true; }, &preferences);
    controller.window();
    controller.trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
    // The whole screen, in the screen's own points.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    controller.window()->resize(screen);
    controller.window()->show();
    tools::settleWindow(800);
    const ActivityPtr shown = data->activities()[1];
    controller.browsing().setCurrentActivitySelection({shown});
    // A selection set from outside the view is not reported by it.
    controller.browsing().activitySelectionChanged({shown});
    // The camera's flight from the world to the ride, to its end however busy the machine is (a
    // picture taken in flight shows the ride still small: its placeholder over a short line).
    const BRMap& map = *controller.trackViewController()->mapView()->controller().map();
    for (int waited = 0; waited < 30000 && (waited < 1500 || map.isAnimating()); waited += 250)
        tools::settleWindow(250);
    tools::settleWindow(500);
    bool ok =
        tools::saveWindowPicture(controller.window(), prefix + QStringLiteral("-selected.png"), "window_follows_scene");
    // Another ride over the same roads: the map stays where it is and draws the new ride's line.
    const ActivityPtr other = data->activities()[0];
    controller.browsing().setCurrentActivitySelection({other});
    controller.browsing().activitySelectionChanged({other});
    tools::settleWindow(1500);
    ok = tools::saveWindowPicture(controller.window(), prefix + QStringLiteral("-other.png"), "window_follows_scene") &&
         ok;
    controller.browsing().setCurrentActivitySelection({shown});
    controller.browsing().activitySelectionChanged({shown});
    tools::settleWindow(1500);

    // The window made narrower and shorter: the map fits the ride again into what the panes leave.
    controller.window()->resize(screen.width() * 3 / 5, screen.height() * 7 / 10);
    tools::settleWindow(1500);
    ok = tools::saveWindowPicture(controller.window(), prefix + QStringLiteral("-after-resize.png"),
                                  "window_follows_scene") &&
         ok;
    // A laptop's window: the chart's column scrolls where its pane cannot hold every plot readable.
    controller.window()->resize(1280, 800);
    tools::settleWindow(1500);
    ok = tools::saveWindowPicture(controller.window(), prefix + QStringLiteral("-1280x800.png"),
                                  "window_follows_scene") &&
         ok;
    // A lower maximum heart rate entered for the athlete: the zones of the chart and the map move.
    data->athlete()->setClock([] { return platform::Date(7.9e8); }); // recorded in place of the entry above
    data->athlete()->setCurrentMaximumHeartrate(160);
    tools::settleWindow(1500);
    ok = tools::saveWindowPicture(controller.window(), prefix + QStringLiteral("-lower-maximum.png"),
                                  "window_follows_scene") &&
         ok;
    // So short that the chart's pane cannot hold every series readable: its column scrolls.
    controller.window()->resize(screen.width(), 430);
    tools::settleWindow(1500);
    ok = tools::saveWindowPicture(controller.window(), prefix + QStringLiteral("-short.png"), "window_follows_scene") &&
         ok;
    controller.window()->resize(screen);
    tools::settleWindow(1500);

    // The editor trims the ride to its first quarter and closes: the map draws the short track.
    controller.browsing().showActivityTrackData();
    tools::settleWindow(1500);
    TrackEditorViewController* editor = controller.trackEditorController();
    const QModelIndex quarter = editor->model()->index(900, 0);
    editor->outlineView()->selectionModel()->select(quarter,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    editor->trimAfter();
    tools::settleWindow(500);
    controller.browsing().closeTrackEditor();
    tools::settleWindow(1500);
    ok = tools::saveWindowPicture(controller.window(), prefix + QStringLiteral("-after-editor.png"),
                                  "window_follows_scene") &&
         ok;

    controller.browsing().deleteActivities({shown});
    tools::settleWindow(1500);
    ok = tools::saveWindowPicture(controller.window(), prefix + QStringLiteral("-after-delete.png"),
                                  "window_follows_scene") &&
         ok;
    return ok ? 0 : 1;
}
