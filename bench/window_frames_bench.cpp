// The program's window over 1,000 activities (bench/BenchWindowDocument.h), driven as a user drives it:
// each row posts the user's input to the window and runs its frames until the result is painted.
//   ClickTile/hour, ClickTile/long  a click on the tile of the one-hour activity or of the
//                     36,000-point one, until chart and map are given it and painted (goals 100 and
//                     200 ms); the map's camera movement goes on after, outside the figure, which
//                     reports its length ("move_s") and the CPU time of its frames ("move_frame_cpu_ms");
//   ArrowKeyToNextTile the right or left arrow key in the tiles, to the next tile (goal 100 ms);
//   SwitchDisplayMode/N a click on the toolbar's display-mode segment N (tiles, list, calendar,
//                     segments) from the tiles (from the list for the tiles), until the new view
//                     shows (goal 150 ms);
//   SelectAll         Ctrl+A in the list, until chart and map are given the selection (goal 300 ms;
//                     the camera movement as for a click);
//   SearchKeystroke   one character typed into the toolbar's search field ("d>1" becomes "d>10"),
//                     until the browser and the status text are filtered again (goal 50 ms);
//   Popover/NAME      a popover of the Activity menu opened by its menu item, and closed by the
//                     Escape key (goal 50 ms each way);
//   OpenSummaryWindow the Window menu's training summary, until its window shows (goal 200 ms).
// Each row reports "cpu_ms" (the process's CPU time per step, with "goal_ms" and "cpu_over_goal"),
// "wall_ms" and "frames". Run it pinned (taskset -c 7) for the one-core figures, and free.
// BENCH_WINDOW_SCALE=2 draws the window at twice the scale.
#include "bench/BenchWindowDocument.h"
#include "src/app/window/KesaToolbarBinding.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowSearch.h"
#include "BRFramework/controls/BRCollectionViewController.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "BRFramework/widgets/BRShapeWindow.h"
#include "BRFramework/widgets/BRChartView.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/panes/KesaSummaryWindowController.h"
#include "src/presentation/panes/ChartViewManagementController.h"
#include "BRFramework/widgets/BROutlineView.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/widgets/BRMapView.h"
#include "src/app/views/ActivityCollectionViewController.h"
#include "src/app/views/ActivityOutlineViewController.h"
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/app/window/KesaSegmentedControl.h"
#include "src/app/window/KesaToolbarController.h"
#include "tests/support/TilePosition.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

namespace {

using benchwindow::StepTimer;

// The document's window, opened once for the run; its stepped clock runs while the rows do.
struct Scene {
    std::shared_ptr<KesaDocument> document;
    KesaWindowController* window = nullptr;
    std::unique_ptr<testsupport::SteppedClock> clock;

    static Scene& shared()
    {
        static Scene* scene = [] {
            auto* s = new Scene;
            s->document = benchwindow::openDocument(benchwindow::documentPath());
            s->window = s->document ? s->document->controller() : nullptr;
            if (!s->window) qFatal("the benchmark's document did not open");
            s->window->window()->resize(1400, 900);
            s->clock = std::make_unique<testsupport::SteppedClock>();
            s->settle();
            return s;
        }();
        return *scene;
    }

    // Lets what a step started (the map's camera movement, slides, fades) end.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            clock->advance(2.0);
            QCoreApplication::processEvents();
        }
    }

    ActivityCollectionViewController& tiles() const
    {
        return static_cast<ActivityCollectionViewController&>(*window->displayController(KesaWindowController::Tiles));
    }

    // The activities as the tiles list them (newest first).
    std::vector<ActivityPtr> listed() const { return window->browsing().currentActivityCollection(); }

    ActivityPtr activityOfPoints(int64_t points) const
    {
        for (const ActivityPtr& a : window->kesaData()->activities())
            if (a->numberOfTrackPoints() == points) return a;
        return nullptr;
    }

    void showMode(int32_t mode)
    {
        if (window->documentPreferences()->displayMode() != mode) window->documentPreferences()->setDisplayMode(mode);
        settle();
    }

    // The centre of the activity's tile in the grid's widget (scrolled into view first).
    QPoint tileCentre(const ActivityPtr& activity)
    {
        BRCollectionView* view = tiles().collectionView();
        const std::vector<ActivityPtr> all = listed();
        const auto it = std::find(all.begin(), all.end(), activity);
        if (it == all.end()) return {};
        view->controller().ensureVisibilityOfItemWithIndex(int(it - all.begin()));
        settle();
        return testsupport::tileCentre(*view, platform::Value(activity));
    }

    void clickTile(const ActivityPtr& activity)
    {
        QTest::mouseClick(tiles().collectionView(), Qt::LeftButton, {}, tileCentre(activity));
    }

    // Whether chart and map were both handed a list since `before`.
    bool panesUpdatedSince(const KesaWindowContext::PaneUpdates& before) const
    {
        const auto& now = window->context().paneUpdates;
        return now.chart > before.chart && now.track > before.track;
    }

    bool mapMoving() const
    {
        TrackViewController* map = window->trackViewController();
        return map && map->mapView()->controller().map()->isAnimating();
    }

    // Whether chart and map show the activity alone: the chart its series, the map its track
    // (drawn as its size says).
    bool showsActivity(const ActivityPtr& activity) const
    {
        ChartViewController* chart = window->chartViewController();
        if (!chart || chart->chartManager()->currentActivities() != std::vector<ActivityPtr>{activity} ||
            chart->chart()->series().empty())
            return false;
        const auto& tracks = window->trackViewController()->mapView()->controller().trackControllers();
        return tracks.size() == 1 && tracks.front()->representedObject() == activity &&
               tracks.front()->currentTrackDetails() != 0;
    }

    // Whether the map draws the activity's track as a line (not only its label, as a track too
    // small to see is drawn).
    bool mapDrawsLineOf(const ActivityPtr& activity) const
    {
        for (const auto& track : window->trackViewController()->mapView()->controller().trackControllers())
            if (track->representedObject() == activity)
                return track->shouldDisplayTrackDetail(BRMapTrackController::DetailLine) && !track->trackLayer()->isHidden();
        return false;
    }

    QAction* menuAction(const QString& title) const
    {
        for (QAction* action : window->window()->findChildren<QAction*>())
            if (action->text() == title) return action;
        return nullptr;
    }

    BRShapeWindow* shownPopover() const
    {
        for (BRShapeWindow* popover : window->window()->findChildren<BRShapeWindow*>())
            if (popover->isVisible()) return popover;
        return nullptr;
    }
};

// Clicks alternate between the measured tile and another one, so each measured click changes the
// selection; the other click and the camera movement after each are outside the figure. The track
// is met as on a first click: its decoded points are dropped before each (it loads from the package).
void ClickTile(benchmark::State& state, int64_t points, double goal)
{
    Scene& scene = Scene::shared();
    scene.showMode(KesaWindowController::Tiles);
    const ActivityPtr target = scene.activityOfPoints(points);
    const ActivityPtr other = scene.listed().at(2);
    StepTimer timer(state, goal);
    for (auto _ : state) {
        timer.untimed([&] {
            scene.clickTile(other);
            scene.settle();
            target->setTrack(std::nullopt);
            scene.tileCentre(target);
        });
        if (!timer.step(*scene.clock, [&] { scene.clickTile(target); }, [&] { return scene.showsActivity(target); })) break;
        timer.followMovement(*scene.clock, [&] { return scene.mapMoving(); }, [&] { return scene.mapDrawsLineOf(target); });
        timer.untimed([&] { scene.settle(); });
    }
}
void ClickTileOfAnHour(benchmark::State& state) { ClickTile(state, 3600, 100); }
void ClickTileOfTenHours(benchmark::State& state) { ClickTile(state, benchwindow::kLongActivityPoints, 200); }
BENCHMARK(ClickTileOfAnHour)->Name("ClickTile/hour")->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(ClickTileOfTenHours)->Name("ClickTile/long")->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

void ArrowKeyToNextTile(benchmark::State& state)
{
    Scene& scene = Scene::shared();
    scene.showMode(KesaWindowController::Tiles);
    scene.clickTile(scene.listed().at(3));
    scene.settle();
    BRCollectionView* view = scene.tiles().collectionView();
    bool right = true;
    StepTimer timer(state, 100);
    for (auto _ : state) {
        const auto before = scene.window->context().paneUpdates;
        const Qt::Key key = right ? Qt::Key_Right : Qt::Key_Left;
        right = !right;
        if (!timer.step(*scene.clock, [&] { QTest::keyClick(view, key); }, [&] { return scene.panesUpdatedSince(before); })) break;
        timer.untimed([&] { scene.settle(); });
    }
}
BENCHMARK(ArrowKeyToNextTile)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

void SwitchDisplayMode(benchmark::State& state)
{
    Scene& scene = Scene::shared();
    const auto mode = int32_t(state.range(0));
    const int32_t from = mode == KesaWindowController::Tiles ? KesaWindowController::List : KesaWindowController::Tiles;
    scene.showMode(from);
    scene.clickTile(scene.listed().at(3));
    scene.settle();
    KesaSegmentedControl* segment = scene.window->toolbarBinding().toolbar()
                                        ? scene.window->toolbarBinding().toolbar()->displayModeSegment()
                                        : nullptr;
    if (!segment) {
        state.SkipWithError("no display-mode control");
        return;
    }
    ActivityCollectionBaseViewController* target = scene.window->displayController(mode);
    StepTimer timer(state, 150);
    for (auto _ : state) {
        timer.untimed([&] { scene.showMode(from); });
        if (!timer.step(
                *scene.clock, [&] { QTest::mouseClick(segment->button(mode), Qt::LeftButton); },
                [&] { return scene.window->browsing().currentActivityDisplayController() == target; }))
            break;
        timer.untimed([&] { scene.settle(); });
    }
    scene.showMode(KesaWindowController::Tiles);
}
BENCHMARK(SwitchDisplayMode)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

void SelectAll(benchmark::State& state)
{
    Scene& scene = Scene::shared();
    scene.showMode(KesaWindowController::List);
    const ActivityPtr one = scene.listed().at(3);
    QWidget* view = static_cast<ActivityOutlineViewController&>(*scene.window->displayController(KesaWindowController::List)).outlineView();
    StepTimer timer(state, 300);
    for (auto _ : state) {
        timer.untimed([&] {
            scene.window->browsing().setCurrentActivitySelection({one});
            scene.settle();
            view->setFocus();
        });
        const auto before = scene.window->context().paneUpdates;
        if (!timer.step(*scene.clock, [&] { QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier); },
                        [&] { return scene.panesUpdatedSince(before); }))
            break;
        timer.followMovement(*scene.clock, [&] { return scene.mapMoving(); }, [] { return true; });
        timer.untimed([&] { scene.settle(); });
    }
    if (scene.window->browsing().currentActivitySelection().size() != scene.listed().size())
        state.SkipWithError("not all selected");
    scene.showMode(KesaWindowController::Tiles);
}
BENCHMARK(SelectAll)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void SearchKeystroke(benchmark::State& state)
{
    Scene& scene = Scene::shared();
    scene.showMode(KesaWindowController::Tiles);
    KesaSearchField* field =
        scene.window->search().searchController() ? scene.window->search().searchController()->searchField() : nullptr;
    if (!field) {
        state.SkipWithError("no search field");
        return;
    }
    field->setFocus();
    QTest::keyClicks(field, "d>1");
    scene.settle();
    StepTimer timer(state, 50);
    for (auto _ : state) {
        const int before = scene.window->context().paneUpdates.status;
        if (!timer.step(
                *scene.clock, [&] { QTest::keyClick(field, Qt::Key_0, {}); },
                [&] { return scene.window->context().paneUpdates.status > before; }))
            break;
        timer.untimed([&] {
            QTest::keyClick(field, Qt::Key_Backspace);
            scene.settle();
        });
    }
    const size_t listed = scene.listed().size();
    state.counters["listed"] = double(listed);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    scene.settle();
}
BENCHMARK(SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The Activity menu's popovers, by their item's title.
const char* const kPopovers[] = {"Edit…", "Laps…", "Activity Type…", "Weather…", "Options…", "Equipment…"};

void Popover(benchmark::State& state, bool opening)
{
    Scene& scene = Scene::shared();
    scene.showMode(KesaWindowController::Tiles);
    scene.clickTile(scene.listed().at(3));
    scene.settle();
    QAction* item = scene.menuAction(QApplication::translate("KesaMainMenu", kPopovers[state.range(0)]));
    if (!item) {
        state.SkipWithError("no such menu item");
        return;
    }
    state.SetLabel(kPopovers[state.range(0)]);
    StepTimer timer(state, 50);
    const auto open = [&] {
        item->trigger();
        return scene.shownPopover() != nullptr;
    };
    // The Escape key goes to the focus widget, in the popover.
    const auto close = [&] {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : scene.shownPopover(), Qt::Key_Escape);
    };
    for (auto _ : state) {
        if (opening) {
            if (!timer.step(*scene.clock, [&] { item->trigger(); }, [&] { return scene.shownPopover() != nullptr; })) break;
            timer.untimed([&] {
                scene.settle();
                if (scene.shownPopover()) close();
                scene.settle();
            });
        } else {
            timer.untimed([&] {
                open();
                scene.settle();
            });
            if (!scene.shownPopover()) {
                state.SkipWithError("the popover did not open");
                break;
            }
            if (!timer.step(*scene.clock, close, [&] { return scene.shownPopover() == nullptr; })) break;
            timer.untimed([&] { scene.settle(); });
        }
    }
}
void OpenPopover(benchmark::State& state) { Popover(state, true); }
void ClosePopover(benchmark::State& state) { Popover(state, false); }
BENCHMARK(OpenPopover)->ArgName("item")->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(ClosePopover)->ArgName("item")->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void OpenSummaryWindow(benchmark::State& state)
{
    Scene& scene = Scene::shared();
    scene.showMode(KesaWindowController::Tiles);
    QAction* item = scene.menuAction(QApplication::translate("KesaMainMenu", "Training Summary"));
    if (!item) {
        state.SkipWithError("no such menu item");
        return;
    }
    const auto summaryShown = [&] {
        KesaSummaryWindowController* summary = scene.document->summaryWindowController();
        return summary && summary->window() && summary->window()->isVisible();
    };
    StepTimer timer(state, 200);
    for (auto _ : state) {
        if (!timer.step(*scene.clock, [&] { item->trigger(); }, summaryShown)) break;
        timer.untimed([&] {
            scene.settle();
            scene.document->summaryWindowController()->window()->close();
            scene.settle();
        });
    }
}
BENCHMARK(OpenSummaryWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchwindow::run(argc, argv); }
