// Recounting the zone counters of 1,000 one-hour activities (3,600 points each), as the zones
// index update does after a change of zone settings: heart-rate and speed zones, by distance and
// by time, four counter sets per activity. Ten distinct tracks stand in for the thousand, which
// costs the same per activity.
#include "bench/BenchMain.h"
#include "bench/BenchTracks.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesCounter.h"
#include "src/core/settings/SettingsArchiveClasses.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kActivities = 1000;
constexpr int kDistinctTracks = 10;
constexpr int kPointsPerActivity = 3600;

std::shared_ptr<KesaDocumentZones> makeZones(KLChartType type, std::initializer_list<double> bounds)
{
    auto zones = std::make_shared<KesaDocumentZones>(type);
    KesaDocumentZones::Zones items;
    for (double bound : bounds) items.push_back(std::make_shared<KesaDocumentZone>(QStringLiteral("Z"), bound, platform::Color()));
    zones->setItems(items);
    return zones;
}

void BM_RecountZoneCounters1000Activities(benchmark::State& state)
{
    std::vector<ActivityPtr> activities;
    for (int k = 0; k < kDistinctTracks; ++k) {
        auto activity = Activity::activityWithTrack(benchtracks::windingTrack(kPointsPerActivity, 0.2 + 0.1 * k));
        activity->updateTrackFlags();
        activities.push_back(activity);
    }
    const std::pair<KLChartType, std::shared_ptr<KesaDocumentZones>> kinds[] = {
        {KLHeartRateChartType, makeZones(KLHeartRateChartType, {120, 140, 150, 160, 175})},
        {KLSpeedChartType, makeZones(KLSpeedChartType, {8, 10, 12, 14, 16})},
    };
    double counted = 0;
    for (auto _ : state) {
        counted = 0;
        for (int k = 0; k < kActivities; ++k) {
            const ActivityPtr& activity = activities[size_t(k % kDistinctTracks)];
            auto cruncher = KesaDataCruncher::cruncherForSummaryWithAthlete(nullptr);
            for (const auto& [type, zones] : kinds) {
                for (KesaChartBasis basis : {KesaChartBasisDistance, KesaChartBasisTime}) {
                    KesaDocumentZonesCounter counter(basis, type);
                    cruncher->updateDistributionCountersForActivity(activity, *activity->track(), basis, type, zones,
                                                                    counter);
                    counted += counter.sumOfUnits();
                }
            }
        }
        benchmark::DoNotOptimize(counted);
    }
    state.counters["activities"] = kActivities;
    state.SetItemsProcessed(state.iterations() * kActivities);
}
BENCHMARK(BM_RecountZoneCounters1000Activities)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runWithMetricUnits(argc, argv, core_settings::registerArchiveClasses);
}
