// Ten years of daily activities: what a weekly history chart, a stacked monthly chart and the
// daily training-stress chart with a week of forecast cost the history pane.
#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivityTypesServices.h"
#include "src/core/charts/KesaDataCruncher.h"

#include <benchmark/benchmark.h>

namespace {

// Times turning about ten years of generated activities into chart points, by week, by month split
// by activity type, and by day for training stress. The cases read one shared list that is built
// on first use and handed out by const reference. A new KesaDataCruncher is made in every
// iteration, so nothing held in one carries over to the next. Throughput is counted in activities,
// not in days or chart points.
constexpr int kDays = 3650;

const std::vector<ActivityPtr>& benchActivities()
{
    static const std::vector<ActivityPtr> activities = [] {
        const QString types[] = {QStringLiteral("Running"), QStringLiteral("Cycling"), QStringLiteral("Swimming")};
        std::vector<ActivityPtr> list;
        for (int day = 0; day < kDays; ++day) {
            // Days 3, 10, 17 and so on are left out: 521 of the 3,650, so the list holds 3,129
            // activities.
            if (day % 7 == 3) continue; // a rest day a week
            ActivityPtr a = Activity::activity();
            // The start time moves by 0 to 4 hours, so neighbouring days are at least 20 hours
            // apart (from day 4 to day 5) and the list stays in ascending date order, as the
            // cruncher's ordered calls expect.
            a->setDate(platform::Date(600000000.0 + day * 86400.0 + 3600.0 * (day % 5)));
            a->setActivityTypeId(types[day % 3]);
            a->setDistance(5000.0 + 100.0 * (day % 50));
            a->setDuration(1500.0 + 30.0 * (day % 40));
            // Reads back the distance and duration, so both must be set first; day 0 gives 5000 /
            // 1500, about 3.33.
            a->setAverageSpeed(*a->distance() / *a->duration());
            a->setAverageHeartrate(120 + day % 40);
            a->setTrainingStressLevel(40.0 + day % 60);
            list.push_back(a);
        }
        return list;
    }();
    return activities;
}

// Answers every type with the same grey and its own id as the name, so looking up types adds next
// to nothing to the stacked chart's time.
class BenchActivityTypes : public KesaActivityTypesServices {
public:
    platform::Color colorForId(const QString&) const override { return platform::Color::calibratedWhite(0.5); }
    QString localizedNameForId(const QString& typeId) const override { return typeId; }
};

void BM_WeeklyHeartRateHistory(benchmark::State& state)
{
    for (auto _ : state) {
        KesaDataCruncher cruncher;
        auto points = cruncher.calendarChartPointsFromOrderedActivities(
            benchActivities(),
            {.type = KLHeartRateChartType, .valueType = KesaChartValueTypeAverage, .interval = KesaHistoryIntervalWeekly});
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(benchActivities().size()));
}
BENCHMARK(BM_WeeklyHeartRateHistory)->Unit(benchmark::kMillisecond);

void BM_MonthlyDistanceStackedByType(benchmark::State& state)
{
    // Declared outside the loop because the options below carry only a pointer to it, so it has to
    // outlive the call.
    BenchActivityTypes types;
    for (auto _ : state) {
        // Fresh colour and name lists in each iteration keep one pass's output from being there
        // when the next begins.
        std::vector<platform::Color> colors;
        QStringList names;
        KesaDataCruncher cruncher;
        auto points = cruncher.calendarChartPointsFromOrderedActivities(
            benchActivities(),
            {.type = KLDistanceChartType, .valueType = KesaChartValueTypeTotal, .interval = KesaHistoryIntervalMonthly,
             .stackedByActivityType = true, .activityTypes = &types},
            &colors, &names);
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(benchActivities().size()));
}
BENCHMARK(BM_MonthlyDistanceStackedByType)->Unit(benchmark::kMillisecond);

void BM_DailyTrainingStressWithForecast(benchmark::State& state)
{
    for (auto _ : state) {
        KesaDataCruncher cruncher;
        auto points = cruncher.calendarStressChartFromOrderedActivities(benchActivities(), KLCSChartType,
                                                                        KesaChartValueTypeAverage, nullptr, nullptr,
                                                                        7, nullptr);
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(benchActivities().size()));
}
BENCHMARK(BM_DailyTrainingStressWithForecast)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
