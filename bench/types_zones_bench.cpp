// The zones bar and the activity types editor's filter:
//  - one drag step of a zones bar: a divider's range takes a new upper value, its zone takes it and
//    the change is posted with the zone set (the bar itself observing the range, as in the sheet);
//    goal <= 2 ms (the chart's and map's reactions are measured in their own benchmarks);
//  - one keystroke in the types editor's search field over 150 types: the new filter predicate
//    and the array controller arranging the types again; goal <= 5 ms.
// CPU time; run pinned (taskset -c N) as well as free.
#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"
#include "BRFramework/controls/BRValueRangesViewController.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/text/ArrayController.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/presentation/browsing/ActivityTypesEditorRules.h"
#include "src/presentation/browsing/ZonesRangesController.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

void BM_ZonesBarDragStep(benchmark::State& state)
{
    auto configuration = std::make_shared<KesaDocumentVariableConfiguration>();
    auto zones = KesaDocumentZones::zonesForChartType(KLHeartRateChartType);
    zones->setNumberOfZones(8);
    ZonesRangesController controller(std::make_shared<KesaAthlete>(), zones, configuration);
    BRValueRangesViewController bar;
    bar.setFrame({0, 0, 600, 70});
    controller.onRangesChanged = [&] {
        bar.setRanges(controller.valueRanges(), controller.integerValues(), controller.minimumDifference(),
                      controller.positiveValues(), false);
    };
    controller.begin();
    int64_t heard = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kKesaDocumentZonesDidChangeZonesNotificationName, configuration.get(), [&](const platform::Notification&) { ++heard; });
    const BRValueRangePtr range = controller.valueRanges().at(3);
    const double low = range->maxValue();
    int step = 0;
    benchgoal::StepGoal goal(state, 2.0);
    for (auto _ : state) range->setMaxValue(low + 0.001 * double(++step % 20));
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    benchmark::DoNotOptimize(heard);
}
BENCHMARK(BM_ZonesBarDragStep)->Unit(benchmark::kMicrosecond);

void BM_FilterTypesPerKeystroke(benchmark::State& state)
{
    auto types = KesaActivityTypes::builtInTypes();
    while (types->items().size() < 150) types->addNewType();
    platform::ArrayController controller;
    platform::ValueArray content;
    for (const KesaActivityTypePtr& type : types->sortedItems()) content.emplace_back(type);
    controller.setContent(std::move(content));
    const QString typed = QStringLiteral("running");
    int length = 0;
    benchgoal::StepGoal goal(state, 5.0);
    for (auto _ : state) {
        length = length % typed.size() + 1;
        controller.setFilterPredicate(
            ActivityTypesEditorRules::filterPredicateForSearchText(platform::Value(typed.left(length))));
        benchmark::DoNotOptimize(controller.arrangedObjects().size());
    }
}
BENCHMARK(BM_FilterTypesPerKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runOffscreen<QGuiApplication>(argc, argv);
}
