// The groups sidebar on a document of 10,000 activities (tools/browse_demo's fixture): after the
// document rebuilt its group trees (not measured), the sidebar takes the new trees and gets its
// selection back on the next turn of the main loop, the first lost group found again by its value
// and the rows drawn. Goal: <= 50 ms. CPU time; run pinned (taskset -c N) as well as free.
#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "tests/scenes/BrowseFixture.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

void BM_RestoreSidebarAfterGroupsRebuild(benchmark::State& state)
{
    tilesheet::useMetricUnits();
    const std::shared_ptr<KesaData> data = browsefixture::document(10000, 10);
    data->resetActivityGroups();
    QWidget window;
    window.resize(240, 800);
    ActivityGroupsViewController sidebar(data, std::make_shared<KesaDocumentPreferences>(), false, false);
    sidebar.setupViewInContainer(&window, nullptr, {}, false);
    window.show();
    QCoreApplication::processEvents();
    // A date group deep in the trees, so that the restore has to look for it.
    const ActivityGroupNodePtr dates = data->activityGroups()->groups()->findNodeOfType(ActivityGroupTypeDate);
    sidebar.selectGroup(dates->nodes().back().get());
    const QString selected = sidebar.currentSelectedNodeValues().value(0);

    benchgoal::StepGoal goal(state, 50.0);
    for (auto _ : state) {
        goal.pauseTiming();
        data->resetActivityGroups();
        goal.resumeTiming();
        platform::NotificationCenter::defaultCenter().post(kKesaDataDidFinishUpdatingActivityGroupsNotificationName, data.get());
        QCoreApplication::processEvents();
        window.repaint();
        if (sidebar.currentActivityGroups().empty() || sidebar.currentActivityGroups()[0]->value() != selected)
            state.SkipWithError("the selection was not restored");
    }
}
BENCHMARK(BM_RestoreSidebarAfterGroupsRebuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
