// Zone counting, zone legends and the stored zones and sync items.
//
// Recounting the zone counters of 1,000 one-hour activities (3,600 points each), as the zones
// index update does after a change of zone settings: heart-rate and speed zones, by distance and
// by time, four counter sets per activity. Ten distinct tracks stand in for the thousand, which
// costs the same per activity.
#include "bench/BenchMain.h"
#include "bench/BenchTracks.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesCounter.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/settings/KesaSyncItem.h"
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

// The legend texts of a distribution chart: the bounds of the ten zones of each default set, as the
// cruncher writes them with its own unit options (each text formats with a transformer of its own).
void BM_ZoneLegendsOfTheDefaultSets(benchmark::State& state)
{
    const auto sets = KesaDocumentZonesPreferences::defaultZones();
    int64_t length = 0;
    for (auto _ : state) {
        for (const auto& set : sets)
            for (int64_t k = 0; k < int64_t(set->items().size()); ++k)
                length += set->valueBoundsDescriptionOfZoneAtIndex(k, 0, kUnitOptionsAllMetric).size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(sets.size()) * 10);
}
BENCHMARK(BM_ZoneLegendsOfTheDefaultSets)->Unit(benchmark::kMicrosecond);

// Writing and reading the document's zones configuration (seven sets of ten zones with colours)
// and a list of sync items, as a save and an open of the settings do.
void BM_ZonesAndSyncItemsArchive(benchmark::State& state)
{
    auto zones = std::make_shared<KesaDocumentZonesPreferences>();
    platform::ValueArray items;
    for (int type = 0; type <= 8; ++type) {
        platform::ValueDictionary info{{kKesaSyncItemURLsInfoKey, platform::Value(platform::ValueArray{"/data/runs"})}};
        items.emplace_back(platform::ObjectPtr(KesaSyncItem::itemWithType(KesaSyncItemType(type), type % 2 == 0,
                                                                           type == 8 ? platform::Value(info)
                                                                                     : platform::Value())));
    }
    const platform::Value root(platform::ValueDictionary{{"zones", platform::Value(platform::ObjectPtr(zones))},
                                                         {"items", platform::Value(std::move(items))}});
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray data = platform::KeyedArchiver::archivedData(root, u"root");
        platform::KeyedUnarchiver reader(data);
        const platform::Value back =
            reader.decodeObjectOfClasses({"NSDictionary", "NSArray", "KesaDocumentZonesPreferences", "KesaSyncItem"},
                                         u"root");
        bytes += data.size();
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ZonesAndSyncItemsArchive)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runWithMetricUnits(argc, argv, core_settings::registerArchiveClasses);
}
