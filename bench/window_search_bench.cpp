// A document window over 10,000 activities (tiles display), offscreen at twice the scale:
//   TypedCharacter  one character typed into the toolbar's search field ("d>1" and "d>10" in turn,
//                   so each step changes the search), until the browser's list and the status text
//                   are filtered again (goal 50 ms).
// Goals in the process's CPU time (bench/BenchGoal.h); run pinned (taskset -c 7) and free.
#include "bench/BenchGoal.h"
#include "bench/BenchLargeDocument.h"
#include "bench/GuiBenchMain.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowSearch.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "tests/support/SteppedClock.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

void TypedCharacter(benchmark::State& state)
{
    testsupport::SteppedClock clock;
    auto data = std::make_shared<KesaData>();
    data->preferences()->setDisplayMode(KesaWindowController::Tiles);
    std::vector<ActivityPtr> activities;
    for (int i = 0; i < benchdocument::kActivities; ++i) {
        ActivityPtr activity = benchdocument::dailyActivity(i);
        activity->setDistance(500.0 + (i % 40) * 500.0); // 0.5 to 20 km: "d>10" keeps about half
        activities.push_back(activity);
    }
    data->addActivitiesNotUndoable(activities);
    AppPreferences::sharedPreferences().setSelectMostRecentActivityAfterLaunch(true);
    auto window = std::make_unique<KesaWindowController>(data, [] { return true; });
    window->window()->resize(1400, 900);
    window->window()->show();
    clock.advance(1.0);
    QCoreApplication::processEvents();

    KesaSearchField* field = window->search().searchController()->searchField();
    field->setSearchTextAndSendAction(QStringLiteral("d>1"));
    const int statusBefore = window->context().paneUpdates.status;
    bool longer = true;
    benchgoal::StepGoal goal(state, 50);
    for (auto _ : state) {
        field->setSearchTextAndSendAction(longer ? QStringLiteral("d>10") : QStringLiteral("d>1"));
        longer = !longer;
    }
    if (window->context().paneUpdates.status == statusBefore) state.SkipWithError("the status text was not refreshed");
    const size_t listed = window->browsing().currentActivityDisplayController()->currentObjectCollection().size();
    if (listed == 0 || listed >= size_t(benchdocument::kActivities)) state.SkipWithError("the search did not filter");
    state.counters["listed"] = double(listed);
}

BENCHMARK(TypedCharacter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The window is drawn at twice the scale.
    return benchmain::runDocumentWindowsOffscreen<QApplication>(argc, argv, core_store::registerArchiveClasses, "2");
}
