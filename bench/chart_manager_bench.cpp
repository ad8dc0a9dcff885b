// The chart pane's work when the user selects activities or changes one series' settings: four
// activities of ten hours at one sample a second (36,000 points each) charted with four line items
// (speed, heart rate, cadence, power), a sub-series per activity.
//   WholeRebuild     a new selection: the layout saved, every
//                    series computed by the data cruncher with zone bands, the chart cleared and
//                    arranged (a picture of the chart before is taken only when nothing can be drawn)
//                    (goal 150 ms);
//   OneItemUpdate    one item's change: its four sub-series recomputed in place and laid out
//                    again (goal 40 ms);
//   ChooseLayout     choosing the arrangement to restore among 200 saved ones, none of them for
//                    exactly the series shown (goal 1 ms).
// Goals in the process's CPU time (bench/BenchGoal.h); run pinned (taskset -c 7) and free.
#include "BRFramework/chart/BRChartMainArea.h"
#include "bench/BenchGoal.h"
#include "bench/BenchMain.h"
#include "platform/foundation/values/ProcessMemory.h"
#include "platform/layers/LayerCompositor.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/presentation/panes/ChartLayoutIndex.h"
#include "src/presentation/panes/ChartViewManagementController.h"
#include "tests/scenes/ChartPaneFixtures.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSamples = 36000;

struct BenchPane {
    BenchPane()
    {
        main->setFrame(platform::Rect(0, 0, 1200, 800));
        compositor.setRootLayer(main->layer());
        compositor.setViewSize({1200, 800});
        for (int i = 0; i < 4; ++i) {
            activities.push_back(chartpanefixtures::activity(kSamples, i));
            activities.back()->setSelectionOrderIndex(i);
        }
        manager->setShowAxisUnitLabels(true);
        manager->setChart(main);
        manager->setupChartForActivities(activities);
    }
    ~BenchPane()
    {
        manager.reset();
        compositor.setRootLayer(nullptr);
    }

    std::shared_ptr<KesaDocumentChartPreferences> preferences = std::make_shared<KesaDocumentChartPreferences>();
    std::shared_ptr<KesaDocumentVariableConfiguration> variable = chartpanefixtures::variableConfiguration(
        {chartpanefixtures::item(KLSpeedChartType), chartpanefixtures::item(KLHeartRateChartType),
         chartpanefixtures::item(KLCadenceChartType), chartpanefixtures::item(KLPowerChartType)});
    std::shared_ptr<BRChartMainArea> main =
        std::make_shared<BRChartMainArea>(std::make_shared<BRChartPreferences>(), nullptr);
    platform::LayerCompositor compositor;
    std::shared_ptr<ChartViewManagementController> manager = ChartViewManagementController::create(
        preferences, variable, nullptr, nullptr, nullptr, ChartViewManagementModeActivity);
    std::vector<ActivityPtr> activities;
};

void WholeRebuild(benchmark::State& state)
{
    BenchPane pane;
    benchgoal::StepGoal goal(state, 150.0);
    for (auto _ : state) pane.manager->saveLayoutAndUpdateChart();
    state.counters["series"] = double(pane.main->data().size());
}
BENCHMARK(WholeRebuild)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void OneItemUpdate(benchmark::State& state)
{
    BenchPane pane;
    const auto item = pane.variable->defaultConfiguration()->chartConfiguration()->items()[1];
    benchgoal::StepGoal goal(state, 40.0);
    for (auto _ : state) pane.manager->updateSeriesForConfigurationItem(item);
}
BENCHMARK(OneItemUpdate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void ChooseLayout(benchmark::State& state)
{
    // 200 layouts of three to six of twenty series, each with a timestamp.
    platform::ValueDictionary index;
    for (int i = 0; i < 200; ++i) {
        platform::ValueArray ids;
        for (int k = 0; k < 3 + i % 4; ++k) ids.emplace_back(QStringLiteral("CT:Series %1").arg((i * 7 + k * 3) % 20));
        chartlayoutindex::saveLayout(index, platform::ValueDictionary{
                                                {QStringLiteral("BRChartLayoutAllSeriesIdsKey"), ids},
                                                {QStringLiteral("BRChartLayoutTimestampKey"), platform::Date(1000.0 + i)}});
    }
    const QStringList wanted = {"CT:Series 1", "CT:Series 4", "CT:Series 9", "CT:Series 30"};
    benchgoal::StepGoal goal(state, 1.0);
    for (auto _ : state) benchmark::DoNotOptimize(chartlayoutindex::suitableLayoutForSeriesIDs(wanted, index, false));
}
BENCHMARK(ChooseLayout)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    // The heap as the program sets it up (src/app/main/main.cpp).
    platform::useHeapForLargeBlocks();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("BR_CONFIG_HOME", config.path().toUtf8());
    QGuiApplication app(argc, argv);
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric);
    benchmain::installCalculationServices();
    return benchmain::run(argc, argv, core_store::registerArchiveClasses);
}
