// The window's menus as they open, over a document window of 10,000 activities (list display):
//   ValidateMenuAsItOpens    every item of the View menu validated as it opens (the one rule
//                            over the window's state, read once for the menu) with 500 activities
//                            selected (goal 5 ms);
//   ValidateMenuBar          the same for all eight menus of the bar at once (goal 1 ms);
//   BuildMenuBar             the whole menu bar laid out from the command table on a new window
//                            (goal 1 ms);
//   UndoDelete               undoing the delete of 1,000 of the 10,000 activities, one step, the
//                            window's views following (goal 200 ms);
//   RebuildEquipmentMenu     the equipment submenu rebuilt and validated as it opens, 200 items of
//                            which a third have parts and a tenth are retired, 500 selected
//                            activities using some of them (goal 5 ms); its items are as the last
//                            opening left them, so their actions are kept and validated again;
//   FillEquipmentMenu        the same opening on an emptied menu: every action made anew (goal 5 ms).
// Goals in the process's CPU time (bench/BenchGoal.h); run pinned (taskset -c 7) and free.
#include "bench/BenchGoal.h"
#include "bench/BenchLargeDocument.h"
#include "bench/GuiBenchMain.h"
#include "platform/appkit/CommandActions.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/app/window/KesaMainMenu.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowCommandState.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "tests/support/SteppedClock.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSelected = 500;
constexpr int kEquipment = 200;

struct LargeWindow {
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::unique_ptr<KesaWindowController> window;
    QStringList equipmentIds;

    explicit LargeWindow(testsupport::SteppedClock& clock)
    {
        data->preferences()->setDisplayMode(KesaWindowController::List);
        for (int i = 0; i < kEquipment; ++i) {
            auto item = Equipment::equipmentNamed(QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0')));
            if (i % 10 == 9) item->setRetired(true);
            if (i % 3 == 0 && i > 0) item->setPartIds(QStringList{equipmentIds.back()});
            data->equipment()->addEquipment(item);
            equipmentIds << item->uniqueId();
        }
        std::vector<ActivityPtr> activities;
        for (int i = 0; i < benchdocument::kActivities; ++i) {
            ActivityPtr activity = benchdocument::dailyActivity(i);
            activity->setEquipmentIds(QStringList{equipmentIds[i % kEquipment], equipmentIds[(i * 7) % kEquipment]});
            activities.push_back(activity);
        }
        data->addActivitiesNotUndoable(activities);
        window = std::make_unique<KesaWindowController>(data, [] { return true; });
        window->window()->resize(1400, 900);
        window->window()->show();
        clock.advance(1.0);
        QCoreApplication::processEvents();
        const auto listed = window->browsing().currentActivityCollection();
        window->browsing().setCurrentActivitySelection(
            std::vector<ActivityPtr>(listed.begin(), listed.begin() + kSelected));
        clock.advance(1.0);
        QCoreApplication::processEvents();
    }
};

QList<QAction*> menuActions(QMainWindow& window, const QString& only)
{
    QList<QAction*> actions;
    for (QAction* item : window.menuBar()->actions())
        if (item->menu() && (only.isEmpty() || item->text().remove(QLatin1Char('&')) == only)) actions += item->menu()->actions();
    return actions;
}

void validateMenus(benchmark::State& state, const QString& only, double goalMilliseconds)
{
    testsupport::SteppedClock clock;
    LargeWindow scene(clock);
    if (scene.window->browsing().currentActivitySelection().size() != kSelected)
        state.SkipWithError("selection not made");
    const QList<QAction*> actions = menuActions(*scene.window->window(), only);
    benchgoal::StepGoal goal(state, goalMilliseconds);
    for (auto _ : state) platform::CommandActions::validate(actions, scene.window->window());
    state.counters["items"] = double(actions.size());
}

void ValidateMenuAsItOpens(benchmark::State& state) { validateMenus(state, QStringLiteral("View"), 5); }
void ValidateMenuBar(benchmark::State& state) { validateMenus(state, QString(), 1); }

void BuildMenuBar(benchmark::State& state)
{
    benchgoal::StepGoal goal(state, 1);
    for (auto _ : state) {
        QMainWindow window;
        installKesaMainMenu(window);
        benchmark::DoNotOptimize(window.menuBar()->actions().size());
    }
}

void UndoDelete(benchmark::State& state)
{
    testsupport::SteppedClock clock;
    LargeWindow scene(clock);
    platform::UndoManager undo;
    undo.setGroupsByEvent(false);
    scene.data->setUndoManager(&undo);
    const auto listed = scene.window->browsing().currentActivityCollection();
    const std::vector<ActivityPtr> doomed(listed.begin() + 2000, listed.begin() + 3000);
    scene.window->browsing().setCurrentActivitySelection(doomed);
    QCoreApplication::processEvents();
    benchgoal::StepGoal goal(state, 200);
    for (auto _ : state) {
        goal.pauseTiming();
        undo.beginUndoGrouping();
        scene.window->performCommand({QStringLiteral("delete"), {}});
        undo.endUndoGrouping();
        QCoreApplication::processEvents();
        if (size_t(scene.data->countOfActivities()) != size_t(benchdocument::kActivities) - doomed.size())
            state.SkipWithError("not deleted");
        goal.resumeTiming();
        undo.undo();
        QCoreApplication::processEvents();
        goal.pauseTiming();
        if (scene.data->countOfActivities() != size_t(benchdocument::kActivities)) state.SkipWithError("not back");
        scene.window->browsing().setCurrentActivitySelection(doomed);
        QCoreApplication::processEvents();
        goal.resumeTiming();
    }
    scene.data->setUndoManager(nullptr);
}

void RebuildEquipmentMenu(benchmark::State& state)
{
    testsupport::SteppedClock clock;
    LargeWindow scene(clock);
    QMenu menu;
    benchgoal::StepGoal goal(state, 5);
    for (auto _ : state) scene.window->commands().rebuildEquipmentMenu(menu);
    state.counters["items"] = double(menu.actions().size());
}

void FillEquipmentMenu(benchmark::State& state)
{
    testsupport::SteppedClock clock;
    LargeWindow scene(clock);
    QMenu menu;
    benchgoal::StepGoal goal(state, 5);
    for (auto _ : state) {
        menu.clear();
        scene.window->commands().rebuildEquipmentMenu(menu);
    }
    state.counters["items"] = double(menu.actions().size());
}

BENCHMARK(ValidateMenuAsItOpens)->Unit(benchmark::kMillisecond);
BENCHMARK(ValidateMenuBar)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildMenuBar)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(RebuildEquipmentMenu)->Unit(benchmark::kMillisecond);
BENCHMARK(FillEquipmentMenu)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runDocumentWindowsOffscreen<QApplication>(argc, argv, core_store::registerArchiveClasses);
}
