#pragma once

// Made-up data for the chart manager's distribution, bests, swim, history and athlete series: a
// ride with zones to count, best efforts, a pool swim, months of activities of two types with a
// training stress, and an athlete log. Shared by the chart_series_sheet picture program and the
// chart manager benchmark.
#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivitySegment.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "tests/scenes/ChartPaneFixtures.h"

#include <cmath>
#include <memory>
#include <vector>

namespace chartseriesfixtures {

inline constexpr double kDay = 86400.0;

inline KesaDocumentChartConfigurationItemPtr item(KLChartType type, KesaChartItemKind kind,
                                                  KesaChartDisplayType display = KesaChartDisplayTypeBar)
{
    return KesaDocumentChartConfigurationItem::itemWithChartType(
        type, kind, KesaDocumentChartConfigurationItem::defaultChartValueTypeForChartType(type), display);
}

// Best efforts over 1, 5, 10 and 21.1 km (their average speeds), a little slower the longer.
inline void giveBestEfforts(const ActivityPtr& activity, double secondsPerKm)
{
    std::vector<KesaActivitySegmentPtr> segments;
    int k = 0;
    for (double width : {1000.0, 5000.0, 10000.0, 21097.5}) {
        const double seconds = width / 1000.0 * secondsPerKm * (1.0 + 0.04 * k++);
        segments.push_back(KesaActivitySegment::activitySegmentWithOfType(KesaActivitySegmentTypeMetricDistance, width,
                                                                          width / seconds, 0, 10));
    }
    activity->setBestSegments(segments);
}

// Pool lengths of 25 m: freestyle, a rest every eighth length, breaststroke in the second half.
inline void givePoolLengths(const ActivityPtr& swim, int lengths)
{
    std::vector<LapMetricsPtr> laps;
    for (int k = 0; k < lengths; ++k) {
        const bool rest = k % 8 == 7;
        const double seconds = rest ? 30.0 : 21.0 + 3.0 * std::sin(k * 0.7) + (k >= lengths / 2 ? 4.0 : 0.0);
        LapMetricsPtr lap = LapMetrics::lapMetricsWithActivity(swim.get(), -1, -1, k + 1);
        lap->setDistance(rest ? 0.0 : 25.0);
        lap->setDuration(seconds);
        lap->setAverageSpeed(rest ? 0.0 : 25.0 / seconds);
        lap->setNumberOfExerciseUnits(rest ? 0 : 14 + (k % 3));
        lap->setIsActiveExercise(!rest);
        lap->setExerciseDescription(k >= lengths / 2 ? QStringLiteral("Breaststroke") : QStringLiteral("Freestyle"));
        laps.push_back(lap);
    }
    swim->setLaps(laps);
}

// count activities from start, one every `every` days, alternating two types, each with a
// distance, duration and a training stress that rises and falls over weeks.
inline std::vector<ActivityPtr> activitiesOverTime(int count, double every, double start = chartpanefixtures::kStart)
{
    std::vector<ActivityPtr> activities;
    activities.reserve(size_t(count));
    for (int k = 0; k < count; ++k) {
        ActivityPtr a = Activity::activity();
        a->setDate(platform::Date(start + k * every * kDay));
        a->setActivityTypeId(k % 3 == 0 ? QStringLiteral("Cycling") : QStringLiteral("Running"));
        const double km = k % 3 == 0 ? 40.0 + 15.0 * std::sin(k * 0.3) : 8.0 + 3.0 * std::sin(k * 0.7);
        a->setDistance(km * 1000.0);
        a->setDuration(km * (k % 3 == 0 ? 120.0 : 330.0));
        a->setTrainingStressLevel(60.0 + 35.0 * std::sin(k * 0.15) + 10.0 * (k % 4));
        a->setUseForBestsHistory(true);
        activities.push_back(a);
    }
    return activities;
}

// A log entry every `every` days: weight falling slowly, resting heart rate.
inline std::vector<std::shared_ptr<KesaAthleteWeightHistoryItem>> athleteLog(int count, double every,
                                                                             double start = chartpanefixtures::kStart)
{
    std::vector<std::shared_ptr<KesaAthleteWeightHistoryItem>> log;
    for (int k = 0; k < count; ++k) {
        auto entry = std::make_shared<KesaAthleteWeightHistoryItem>();
        entry->setDate(platform::Date(start + k * every * kDay));
        entry->setWeight(78.0 - 0.05 * k + 0.6 * std::sin(k * 0.5));
        entry->setRestingHeartrate(52.0 + 3.0 * std::sin(k * 0.21));
        log.push_back(entry);
    }
    return log;
}

} // namespace chartseriesfixtures
