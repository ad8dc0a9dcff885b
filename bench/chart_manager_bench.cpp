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
//                    exactly the series shown (goal 1 ms);
//   DistributionOfALongTrack   a heart-rate zone pie of one 36,000-point track rebuilt for the whole
//                    track (goal 10 ms);
//   DistributionWidenedTwice   the pie narrowed to a selection that counts nothing, so that all three
//                    requests run (the first over a range, then widened at the end, then at the
//                    start; goal 10 ms);
//   MonthlyTotalsOfTenYears    ten years of 5,000 activities as monthly distance totals stacked by
//                    activity type (goal 50 ms);
//   StressWithForecast         the short-term stress of those ten years with a 30-day forecast
//                    (goal 50 ms);
//   BubbleMetricsPerDragStep   a selection's bubble lines while its end is dragged along a
//                    36,000-point track, one step a call (goal 4 ms).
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
#include "tests/scenes/ChartSeriesFixtures.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/store/collections/KesaActivityTypes.h"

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

// One manager over one chart, fed with the activities the benchmark names.
struct SeriesBench {
    SeriesBench(std::shared_ptr<KesaDocumentBaseChartPreferences> preferences, KesaDocumentChartConfiguration::Items items,
                ChartViewManagementMode mode)
        : variable(chartpanefixtures::variableConfiguration(std::move(items))),
          manager(ChartViewManagementController::create(std::move(preferences), variable, nullptr, nullptr, nullptr, mode))
    {
        main->setFrame(platform::Rect(0, 0, 1200, 800));
        compositor.setRootLayer(main->layer());
        compositor.setViewSize({1200, 800});
        manager->setShowAxisUnitLabels(true);
        manager->setActivityTypes(KesaActivityTypes::builtInTypes());
        manager->setChart(main);
    }
    ~SeriesBench()
    {
        manager.reset();
        compositor.setRootLayer(nullptr);
    }
    KesaDocumentChartConfigurationItemPtr firstItem() const
    {
        return variable->defaultConfiguration()->chartConfiguration()->items().front();
    }

    std::shared_ptr<KesaDocumentVariableConfiguration> variable;
    std::shared_ptr<BRChartMainArea> main =
        std::make_shared<BRChartMainArea>(std::make_shared<BRChartPreferences>(), nullptr);
    platform::LayerCompositor compositor;
    std::shared_ptr<ChartViewManagementController> manager;
};

// A 36,000-sample ride whose samples 18,000 to 18,002 share one time and place.
ActivityPtr rideWithStandstill()
{
    std::vector<testsupport::Sample> samples;
    samples.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const double t = i <= 18000 ? i : (i <= 18002 ? 18000 : i - 2);
        samples.push_back({.t = t, .distance = 8.0 * t, .heartrate = int64_t(120 + 40 * std::sin(i * 0.001))});
    }
    return testsupport::activityOfSamples(samples, chartpanefixtures::kStart);
}

void DistributionOfALongTrack(benchmark::State& state)
{
    SeriesBench bench(std::make_shared<KesaDocumentChartPreferences>(),
                      {chartseriesfixtures::item(KLHeartRateChartType, KesaChartItemKindDistribution)},
                      ChartViewManagementModeActivity);
    const ActivityPtr ride = rideWithStandstill();
    bench.manager->setupChartForActivities({ride});
    benchgoal::StepGoal goal(state, 10.0);
    for (auto _ : state) bench.manager->updateDistributionSeriesForActivity(ride, 0, kSamples - 1);
}
BENCHMARK(DistributionOfALongTrack)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void DistributionWidenedTwice(benchmark::State& state)
{
    SeriesBench bench(std::make_shared<KesaDocumentChartPreferences>(),
                      {chartseriesfixtures::item(KLHeartRateChartType, KesaChartItemKindDistribution)},
                      ChartViewManagementModeActivity);
    const ActivityPtr ride = rideWithStandstill();
    bench.manager->setupChartForActivities({ride});
    benchgoal::StepGoal goal(state, 10.0);
    for (auto _ : state) bench.manager->updateDistributionSeriesForActivity(ride, 18000, 18001);
    state.counters["start"] = double(bench.main->data().front()->distributionStartIndex());
}
BENCHMARK(DistributionWidenedTwice)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void MonthlyTotalsOfTenYears(benchmark::State& state)
{
    auto totals = chartseriesfixtures::item(KLDistanceChartType, KesaChartItemKindPlain);
    totals->setGroupByActivityType(true);
    totals->setStackedGroups(true);
    totals->setValueType(KesaChartValueTypeTotal);
    const auto preferences = std::make_shared<KesaDocumentSummaryPreferences>();
    preferences->setActiveConfigurationInterval(KesaHistoryIntervalMonthly);
    SeriesBench bench(preferences, {totals}, ChartViewManagementModeHistory);
    bench.manager->setupChartForActivities(chartseriesfixtures::activitiesOverTime(5000, 3652.0 / 5000.0));
    benchgoal::StepGoal goal(state, 50.0);
    for (auto _ : state) bench.manager->updateSeriesForConfigurationItem(bench.firstItem());
    state.counters["points"] = double(bench.main->data().front()->count());
}
BENCHMARK(MonthlyTotalsOfTenYears)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void StressWithForecast(benchmark::State& state)
{
    auto stress = chartseriesfixtures::item(KLSTSChartType, KesaChartItemKindPlain, KesaChartDisplayTypeLine);
    stress->setForecastDays(30);
    SeriesBench bench(std::make_shared<KesaDocumentDashboardPreferences>(), {stress}, ChartViewManagementModeHistory);
    bench.manager->setupChartForActivities(chartseriesfixtures::activitiesOverTime(5000, 3652.0 / 5000.0));
    benchgoal::StepGoal goal(state, 50.0);
    for (auto _ : state) bench.manager->updateSeriesForConfigurationItem(bench.firstItem());
    state.counters["points"] = double(bench.main->data().front()->count());
}
BENCHMARK(StressWithForecast)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BubbleMetricsPerDragStep(benchmark::State& state)
{
    SeriesBench bench(std::make_shared<KesaDocumentChartPreferences>(), {chartpanefixtures::item(KLHeartRateChartType)},
                      ChartViewManagementModeActivity);
    const ActivityPtr ride = chartpanefixtures::activity(kSamples, 0);
    bench.manager->setupChartForActivities({ride});
    int64_t end = 2000;
    benchgoal::StepGoal goal(state, 4.0);
    for (auto _ : state) {
        // The dragged end moves on by a few samples a step, back to the start at the track's end.
        end = end + 37 < kSamples ? end + 37 : 2000;
        benchmark::DoNotOptimize(bench.manager->quickMetricsForActivity(ride, 1000, end));
    }
}
BENCHMARK(BubbleMetricsPerDragStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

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
