// The track-point editor and the selections it shares with chart and map, on 36,000-point
// activities (ten hours at one point a second):
//   OpenEditor            the editor takes another activity: its rows (distances, durations and
//                         speeds of every point) made and the table reset (goal 100 ms);
//   CellEditWithReactions a heart-rate cell of a row not edited before edited while the map (in
//                         editing mode, as while the editor shows) and the chart show the activity:
//                         the undoable change, the rows refreshed, the map's and the chart's
//                         reactions (goal 50 ms);
//   ChartDragStep         one step of a range dragged in the heart-rate series, mirrored by the
//                         activity coordinator onto the map track and three other series (goal 8 ms).
// Goals in the process's CPU time (bench/BenchGoal.h); run pinned (taskset -c 7) and free.
#include "BRFramework/chart/BRChartMainArea.h"
#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/layers/LayerCompositor.h"
#include "src/app/panes/TrackEditorViewController.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/presentation/panes/ChartViewManagementController.h"
#include "src/presentation/panes/KesaActivitySelectionCoordinator.h"
#include "tests/scenes/ChartPaneFixtures.h"
#include "tests/scenes/MapPaneFixtures.h"

#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPoints = 36000;

// An editor in an offscreen window of 900 × 600.
struct EditorScene {
    EditorScene()
    {
        window.resize(900, 600);
        editor->view()->setParent(&window);
        editor->view()->setGeometry(0, 0, 900, 600);
        window.show();
    }
    ~EditorScene() { editor.reset(); }

    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::unique_ptr<TrackEditorViewController> editor =
        std::make_unique<TrackEditorViewController>(data, std::make_shared<KesaDocumentPreferences>(), nullptr);
    QWidget window;
};

// One window's chart (heart rate, speed, elevation and distance lines) and map around one activity
// coordinator, both showing one 36,000-point activity.
struct PanesScene {
    PanesScene()
    {
        main->setFrame(platform::Rect(0, 0, 1200, 500));
        compositor.setRootLayer(main->layer());
        compositor.setViewSize({1200, 500});
        chart->setChart(main);
        mapPreferences->setTileLoadingDisabled(true);
        mapController->map()->setZoom(12);
        mapController->map()->centerTo(*BRMapCoordinate::mapCoordinateWithLatitude(47.0, 8.5, 0));
        mapController->startup();
        track->setMapController(mapController);
        chart->setupChartForActivities({activity});
        track->showActivities({activity});
    }
    ~PanesScene()
    {
        track->setMapController(nullptr);
        track.reset();
        chart.reset();
        compositor.setRootLayer(nullptr);
    }
    std::shared_ptr<BRChartSeries> series(KLChartType type) const
    {
        auto found = main->seriesWithId(KLChartTypeIdentifier(type));
        return found && found->hasSubSeries() ? found->subSeries().front() : found;
    }

    mappane::TypedDocument document;
    ActivityPtr activity = mappane::longActivity(document, kPoints, 0.0);
    std::shared_ptr<KesaActivitySelectionCoordinator> coordinator = std::make_shared<KesaActivitySelectionCoordinator>();
    std::shared_ptr<KesaDocumentChartPreferences> chartPreferences = std::make_shared<KesaDocumentChartPreferences>();
    std::shared_ptr<KesaDocumentVariableConfiguration> variable = chartpanefixtures::variableConfiguration(
        {chartpanefixtures::item(KLHeartRateChartType), chartpanefixtures::item(KLSpeedChartType),
         chartpanefixtures::item(KLElevationChartType), chartpanefixtures::item(KLDistanceChartType)});
    std::shared_ptr<BRChartMainArea> main = std::make_shared<BRChartMainArea>(std::make_shared<BRChartPreferences>(), nullptr);
    platform::LayerCompositor compositor;
    std::shared_ptr<ChartViewManagementController> chart =
        ChartViewManagementController::create(chartPreferences, variable, nullptr, coordinator, nullptr, ChartViewManagementModeActivity);
    std::shared_ptr<BRMapPreferences> mapPreferences = std::make_shared<BRMapPreferences>();
    std::shared_ptr<BRMapController> mapController =
        std::make_shared<BRMapController>(mapPreferences, nullptr, nullptr, platform::Size{1200, 800});
    std::unique_ptr<TrackViewManagementController> track = std::make_unique<TrackViewManagementController>(
        coordinator.get(), std::make_shared<KesaDocumentVariableConfiguration>(), nullptr, std::make_shared<KesaSegments>(),
        document.types);
};

void BM_OpenEditor(benchmark::State& state)
{
    EditorScene scene;
    mappane::TypedDocument document;
    const ActivityPtr activities[] = {mappane::longActivity(document, kPoints, 0.0), mappane::longActivity(document, kPoints, 800.0)};
    bool other = false;
    benchgoal::StepGoal goal(state, 100);
    for (auto _ : state) {
        scene.editor->setCurrentSelection({platform::Value(activities[(other = !other) ? 1 : 0])});
        benchmark::DoNotOptimize(scene.editor->model()->rowCount());
    }
}

void BM_CellEditWithReactions(benchmark::State& state)
{
    PanesScene panes;
    EditorScene scene;
    platform::UndoManager undo;
    undo.setGroupsByEvent(false);
    panes.activity->setUndoManager(&undo);
    scene.editor->setTrackViewManagementController(panes.track.get());
    scene.editor->setCurrentSelection({platform::Value(panes.activity)});
    // The window's map edits exactly while the editor shows.
    panes.mapController->setEditing(true);
    TrackPointTableModel& model = *scene.editor->model();
    const int column = TrackPointTableModel::columnOf(QStringLiteral("heartrate"));
    // Each step edits a point not edited before: its backup and its value, as a user's first edit of a row.
    int row = 1000;
    benchgoal::StepGoal goal(state, 50);
    for (auto _ : state) {
        undo.beginUndoGrouping(); // what one event of the event loop makes
        model.setData(model.index(row, column), 150 + row % 7, Qt::EditRole);
        row = row + 1 < kPoints ? row + 1 : 1000;
        undo.endUndoGrouping();
        goal.pauseTiming();
        undo.removeAllActions();
        goal.resumeTiming();
    }
    panes.activity->setUndoManager(nullptr);
}

void BM_ChartDragStep(benchmark::State& state)
{
    PanesScene panes;
    const auto heart = panes.series(KLHeartRateChartType);
    if (!heart) {
        state.SkipWithError("no heart-rate series");
        return;
    }
    const auto controller = panes.main->controllerForSeries(heart.get());
    const int64_t from = 5000;
    const auto selection = controller->startSelectionWithIdentifier(nullptr, heart, from, from, true, false, false);
    int64_t to = from;
    {
        benchgoal::StepGoal goal(state, 8);
        for (auto _ : state) {
            to = to >= 30000 ? from + 10 : to + 40;
            controller->updateSelection(selection, from, to);
        }
    }
    const auto trackController = panes.track->infoForActivity(panes.activity.get())->trackController;
    if (trackController->selections().empty()) state.SkipWithError("the range did not reach the map");
}

} // namespace

BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellEditWithReactions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartDragStep)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    core_store::registerArchiveClasses();
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
