// The sidebar's group trees of a training log of 10,000 activities: building every tree (what opening
// the document and changing the sidebar's options cost), and refiling one activity after its
// distance was edited (what each edit costs while the window is open). An edit should cost far less
// than a build.

#include "bench/BenchMain.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/StoreArchiveClasses.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kActivities = 10000;

struct Log {
    KesaActivityTypes types;
    KesaEquipment equipment;
    std::vector<ActivityPtr> activities;

    Log()
    {
        QStringList itemIds;
        for (int i = 0; i < 6; ++i) {
            auto item = Equipment::equipmentNamed(QStringLiteral("Item %1").arg(i));
            equipment.addEquipment(item);
            itemIds << item->uniqueId();
        }
        const char* typeIds[] = {"Running", "Biking", "Swimming", "Hiking", "Walking", "Rowing"};
        const char* countries[] = {"DE", "CH", "AT", "FR", "IT"};
        activities.reserve(kActivities);
        for (int i = 0; i < kActivities; ++i) {
            ActivityPtr a = Activity::activity();
            a->setActivityTypeId(QString::fromLatin1(typeIds[i % 6]));
            a->setDate(platform::Date(600000000.0 + i * 17280.0)); // five a day over about five years
            a->setDistance(1000.0 + (i * 7919) % 180000);
            a->setDuration(600.0 + (i * 104729) % 30000);
            // 50 places, each in one city of one division of one of five countries, with up to
            // nine routes each.
            const int place = i % 50;
            a->setRegionInfoCountryCode(QString::fromLatin1(countries[place % 5]));
            a->setRegionInfoDivision(QStringLiteral("Division %1").arg(place % 10));
            a->setRegionInfoCity(QStringLiteral("City %1").arg(place % 25));
            a->setLocation(QStringLiteral("Place %1").arg(place));
            a->setRoute(QStringLiteral("Route %1").arg(i % 9));
            a->setRating(double(i % 6));
            a->setTags(QStringList{QStringLiteral("tag %1").arg(i % 20), QStringLiteral("tag %1").arg(i % 13)});
            a->setEquipmentIds(QStringList{itemIds[i % 6]});
            activities.push_back(a);
        }
    }
    std::shared_ptr<ActivityGroups> makeGroups()
    {
        auto groups = std::make_shared<ActivityGroups>(true, 0);
        groups->setActivityTypes(&types);
        groups->setEquipmentNameLookup([this](const QString& id) { return equipment.nameOfEquipmentWithId(id); });
        return groups;
    }
};

Log& log()
{
    static Log instance;
    return instance;
}

void BM_BuildAllTrees(benchmark::State& state)
{
    Log& l = log();
    for (auto _ : state) {
        auto groups = l.makeGroups();
        groups->makeGroupsForActivities(l.activities, true);
        benchmark::DoNotOptimize(groups->groups()->count());
        state.PauseTiming(); // tearing down is not building
        groups.reset();
        state.ResumeTiming();
    }
    state.counters["activities"] = kActivities;
}
BENCHMARK(BM_BuildAllTrees)->Unit(benchmark::kMillisecond);

// What the document root sends for one distance edit: the refiling of the distance kind, then the
// totals of every other group the activity is in. Each iteration is one edit (19 km to 21 km, or
// back).
void BM_RefileOneDistanceEdit(benchmark::State& state)
{
    Log& l = log();
    auto groups = l.makeGroups();
    groups->makeGroupsForActivities(l.activities, true);
    Activity& activity = *l.activities[kActivities / 2];
    double distance = 19000;
    activity.setDistance(distance);
    groups->resetGroupsWithActivities(l.activities);
    for (auto _ : state) {
        const double old = distance;
        distance = old == 19000 ? 21000 : 19000;
        activity.setDistance(distance);
        groups->updateActivity(activity, QStringLiteral("distance"), old, distance);
        groups->updateUsageCountersForActivity(activity, old, std::nullopt);
    }
}
BENCHMARK(BM_RefileOneDistanceEdit)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runWithMetricUnits(argc, argv, core_store::registerArchiveClasses);
}
