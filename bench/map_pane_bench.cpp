// The map pane's steps with four 36,000-point activities (ten hours at one point a second):
// showing them freshly loaded (conversion, zone and segment decoration, markers; goal 150 ms), the redecoration
// and new markers of a setup switch (goal 100 ms), the region of a click (goal 5 ms) and the quick
// metrics of a whole 36,000-point range (goal 2 ms). Offscreen; run pinned and free:
//   taskset -c 7 build/bench/map_pane_bench
//   build/bench/map_pane_bench
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/app/panes/TrackViewController.h"
#include "src/core/model/ActivityStepLengths.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/presentation/panes/KesaQuickMetricsController.h"
#include "tests/scenes/MapPaneFixtures.h"

#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPoints = 36000;

struct Scene {
    Scene()
    {
        map->setTileLoadingDisabled(true);
        controller->map()->setZoom(12);
        controller->map()->centerTo(*BRMapCoordinate::mapCoordinateWithLatitude(47.0, 8.5, 0));
        controller->startup();
        manager.setMapController(controller);
        for (int i = 0; i < 4; ++i) activities.push_back(mappane::longActivity(document, kPoints, 600.0 * i));
        for (int i = 4; i < 8; ++i) others.push_back(mappane::longActivity(document, kPoints, 600.0 * i));
    }
    ~Scene() { manager.setMapController(nullptr); }
    // The step lengths measured on the tracks shown are forgotten: the next show meets the tracks
    // as freshly loaded.
    static void forgetMeasuredSteps(const std::vector<ActivityPtr>& shown)
    {
        for (const ActivityPtr& activity : shown) ActivityStepLengths::forget(*activity);
    }

    mappane::TypedDocument document;
    std::shared_ptr<BRMapPreferences> map = std::make_shared<BRMapPreferences>();
    std::shared_ptr<BRMapController> controller =
        std::make_shared<BRMapController>(map, nullptr, nullptr, platform::Size{1200, 800});
    std::shared_ptr<KesaDocumentVariableConfiguration> configuration = std::make_shared<KesaDocumentVariableConfiguration>();
    TrackViewManagementController manager{nullptr, configuration, nullptr, std::make_shared<KesaSegments>(), document.types};
    std::vector<ActivityPtr> activities;
    std::vector<ActivityPtr> others; // four more, so that each show meets tracks not measured just before
};

void BM_ShowFourActivities(benchmark::State& state)
{
    Scene scene;
    benchgoal::StepGoal goal(state, 150);
    bool other = false;
    for (auto _ : state) {
        scene.manager.showActivities((other = !other) ? scene.others : scene.activities);
        goal.pauseTiming();
        scene.manager.showActivities({});
        scene.forgetMeasuredSteps(other ? scene.others : scene.activities);
        goal.resumeTiming();
    }
}

void BM_RedecorateOnSetupSwitch(benchmark::State& state)
{
    Scene scene;
    scene.manager.showActivities(scene.activities);
    benchgoal::StepGoal goal(state, 100);
    for (auto _ : state)
        platform::NotificationCenter::defaultCenter().post(kKesaDocumentVariableConfigurationDidSwitchConfigurationNotificationName,
                                                           scene.configuration.get());
}

void BM_RegionOfClick(benchmark::State& state)
{
    mappane::TypedDocument document;
    TrackViewController pane(nullptr, std::make_shared<KesaDocumentVariableConfiguration>(), nullptr,
                             std::make_shared<KesaSegments>(), document.types, std::make_shared<KesaDocumentPreferences>());
    pane.mapView()->resize(1200, 800);
    const auto places = {BRMapCoordinate::mapCoordinateWithLatitude(47.3769, 8.5417, 0),
                         BRMapCoordinate::mapCoordinateWithLatitude(48.1374, 11.5755, 0),
                         BRMapCoordinate::mapCoordinateWithLatitude(39.7392, -104.9903, 0),
                         BRMapCoordinate::mapCoordinateWithLatitude(45.0, -30.0, 0)};
    for (const auto& place : places) pane.regionInformationContextInfoForCoordinate(place, false, {400, 300}); // files read once
    benchgoal::StepGoal goal(state, 5);
    size_t i = 0;
    for (auto _ : state) {
        const auto& place = *(places.begin() + (i++ % places.size()));
        benchmark::DoNotOptimize(pane.regionInformationContextInfoForCoordinate(place, false, {400, 300}));
    }
}

void BM_QuickMetricsOfAWholeRange(benchmark::State& state)
{
    mappane::TypedDocument document;
    KesaQuickMetricsController metrics(nullptr);
    metrics.setActivity(mappane::longActivity(document, kPoints, 0));
    benchgoal::StepGoal goal(state, 2);
    for (auto _ : state) benchmark::DoNotOptimize(metrics.quickMetricsFromIndex(0, kPoints - 1, false));
}

// A selection dragged along the track: each step a range a little longer than the last.
void BM_QuickMetricsWhileDraggingARange(benchmark::State& state)
{
    mappane::TypedDocument document;
    KesaQuickMetricsController metrics(nullptr);
    metrics.setActivity(mappane::longActivity(document, kPoints, 0));
    benchgoal::StepGoal goal(state, 2);
    int64_t end = kPoints / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(metrics.quickMetricsFromIndex(1000, end, false));
        end = end + 97 < kPoints ? end + 97 : kPoints / 2;
    }
}

// The figures of every lap bubble of one long ride (a lap each 1,000 points), as one placement of
// the map's lap markers asks for them; its step lengths measured already, as a shown track has them.
void BM_LapBubbleFiguresOfALongRide(benchmark::State& state)
{
    mappane::TypedDocument document;
    KesaQuickMetricsController metrics(nullptr);
    const ActivityPtr activity = mappane::longActivity(document, kPoints, 0);
    metrics.setActivity(activity);
    ActivityStepLengths::of(*activity);
    for (auto _ : state) {
        metrics.beginCountingLapsInOrder();
        for (int64_t end = 1000; end < kPoints; end += 1000)
            benchmark::DoNotOptimize(metrics.lapMetricsAtIndex(end, false, false));
        benchmark::DoNotOptimize(metrics.lapMetricsAtIndex(kPoints - 1, false, false));
        metrics.endCountingLapsInOrder();
    }
}

BENCHMARK(BM_ShowFourActivities)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RedecorateOnSetupSwitch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RegionOfClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickMetricsOfAWholeRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickMetricsWhileDraggingARange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapBubbleFiguresOfALongRide)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    core_store::registerArchiveClasses();
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
