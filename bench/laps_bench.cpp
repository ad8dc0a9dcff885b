// The laps popovers: opening the laps grid of an activity with 300 laps (the view made, the grid
// laid out and the visible tiles drawn once) and paging one lap in the lap details (bindings moved
// to the next lap, the scope bar laid out and the view drawn). Goals: opening <= 50 ms, paging
// inside a 16 ms frame. CPU time; run pinned (taskset -c N) as well as free.
#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "src/app/views/ActivityLapsWindowController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/units/Units.h"
#include "tests/scenes/LapsFixture.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

struct NoWindow : ActivityLapsHost {
    void lapSelectionChanged(const LapMetricsPtr&) override {}
};

void BM_OpenLapsGridOf300Laps(benchmark::State& state)
{
    auto data = std::make_shared<KesaData>();
    const ActivityPtr activity = lapsfixture::activityWithLaps(*data, 300);
    auto preferences = std::make_shared<KesaDocumentPreferences>();
    NoWindow host;
    benchgoal::StepGoal goal(state, 50.0);
    for (auto _ : state) {
        ActivityLapsViewController laps(preferences, activity, data->activityTypes(), &host);
        laps.view()->show();
        laps.view()->repaint();
        QCoreApplication::processEvents();
        goal.pauseTiming();
        laps.view()->hide();
        goal.resumeTiming();
    }
}
BENCHMARK(BM_OpenLapsGridOf300Laps)->Unit(benchmark::kMillisecond);

void BM_PageOneLapInTheDetails(benchmark::State& state)
{
    auto data = std::make_shared<KesaData>();
    const ActivityPtr activity = lapsfixture::activityWithLaps(*data, 300);
    ActivityLapDetailsViewController details(*data, activity);
    details.view()->show();
    QCoreApplication::processEvents();
    size_t index = 0;
    benchgoal::StepGoal goal(state, 16.0);
    for (auto _ : state) {
        index = (index + 1) % 300;
        details.selectLapAtIndex(index);
        details.view()->repaint();
    }
}
BENCHMARK(BM_PageOneLapInTheDetails)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    AppPreferences::sharedPreferences().setUnitOptions(AppPreferences::sharedPreferences().unitOptions() |
                                                       kUnitOptionMetricDistance | kUnitOptionMetricSpeed);
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
