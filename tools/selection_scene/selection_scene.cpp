// A document window with selections shared across its panes, saved as PNGs to look at (run by
// hand, under Xvfb so that the real window is laid out and drawn; nothing leaves the machine, the
// map asks no server for tiles):
//   xvfb-run -s "-screen 0 1600x1000x24" env QT_QPA_PLATFORM=xcb build/tools/selection_scene out
//   xvfb-run -s "-screen 0 3200x2000x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/selection_scene out-2x
// It saves out-mirrored.png (a range dragged in the heart-rate series, shown on the map track and
// in the other series) and out-editor.png (the track-point editor beside the map in editing mode,
// points selected in the table and on the map, the row of one edited point above them red).
// Settings go to a scratch folder that is removed again.
#include "BRFramework/chart/BRChartMainArea.h"
#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "BRFramework/widgets/BRMapView.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/panes/TrackEditorViewController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/units/Units.h"
#include "tests/support/TrackSamples.h"
#include "tools/ToolUsage.h"
#include "tools/WindowPicture.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <cmath>

namespace {

// An hour's run at one sample a second along a wavering line east, with heart rate, speed,
// altitude and distance.
ActivityPtr run(double day)
{
    std::vector<testsupport::Sample> samples;
    double east = 0;
    for (int i = 0; i < 3600; ++i) {
        testsupport::Sample s{.t = double(i)};
        const double speed = 3.0 + 0.6 * std::sin(i / 240.0);
        east += speed;
        s.east = east;
        s.north = 400 * std::sin(i / 700.0);
        s.altitude = 420 + 60 * std::sin(i / 500.0);
        s.distance = east;
        s.speed = speed;
        s.heartrate = int64_t(142 + 18 * std::sin(i / 400.0) + 4 * std::sin(i / 37.0));
        samples.push_back(s);
    }
    ActivityPtr activity = testsupport::activityOfSamples(samples, 8.0e8 + 86400.0 * day);
    activity->setActivityTypeId(QStringLiteral("Running"));
    activity->setLocation(QStringLiteral("River loop %1").arg(int(day) + 1));
    return activity;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[OUTPUT_PREFIX]  (selection by default)");
    tools::keepMapTilesOffline();
    QApplication app(argc, argv);
    core_store::registerArchiveClasses();
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("selection");
    QTemporaryDir scratch;
    platform::UserDefaults defaults(scratch.filePath(QStringLiteral("defaults.json")), 0);
    AppPreferences preferences(defaults);
    preferences.setUnitOptions(kUnitOptionsAllMetric);
    // Display units are read from the shared settings.
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric);

    auto data = std::make_shared<KesaData>();
    data->addActivitiesNotUndoable({run(0), run(1), run(2)});
    data->preferences()->setDisplayMode(KesaWindowController::List);
    KesaWindowController controller(data, [] { return true; }, &preferences);
    controller.window();
    controller.trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
    controller.window()->resize(1400, 900);
    controller.window()->show();
    tools::settleWindow(800);
    const ActivityPtr shown = data->activities()[1];
    controller.browsing().setCurrentActivitySelection({shown});
    controller.browsing().activitySelectionChanged({shown});
    tools::settleWindow(1500);

    // A range dragged in the heart-rate series: the coordinator puts it on the map and in the others.
    BRChartMainArea& main = *controller.chartViewController()->chartManager()->chart();
    auto heart = main.seriesWithId(KLChartTypeIdentifier(KLHeartRateChartType));
    if (heart && heart->hasSubSeries()) heart = heart->subSeries().front();
    bool ok = true;
    if (heart) {
        const auto seriesController = main.controllerForSeries(heart.get());
        const auto selection = seriesController->startSelectionWithIdentifier(nullptr, heart, 900, 900, true, false, false);
        seriesController->updateSelection(selection, 900, 1700);
        tools::settleWindow(800);
        ok = tools::saveWindowPicture(controller.window(), prefix + QStringLiteral("-mirrored.png"),
                                      "selection_scene") &&
             ok;
    } else {
        qWarning("selection_scene: no heart-rate series in the chart");
        ok = false;
    }

    // The editor beside the map: an edited point (its row red, above the selection) and points
    // selected in both.
    controller.browsing().showActivityTrackData();
    tools::settleWindow(1500);
    TrackEditorViewController* editor = controller.trackEditorController();
    TrackPointTableModel& model = *editor->model();
    model.setData(model.index(1197, TrackPointTableModel::columnOf(QStringLiteral("heartrate"))), 171, Qt::EditRole);
    QItemSelectionModel* rows = editor->outlineView()->selectionModel();
    rows->select(QItemSelection(model.index(1200, 0), model.index(1212, 0)), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    editor->outlineView()->scrollTo(model.index(1195, 0), QAbstractItemView::PositionAtTop);
    tools::settleWindow(1000);
    ok = tools::saveWindowPicture(controller.window(), prefix + QStringLiteral("-editor.png"), "selection_scene") && ok;
    controller.browsing().closeTrackEditor();
    tools::settleWindow(800);
    return ok ? 0 : 1;
}
