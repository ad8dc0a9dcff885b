#pragma once

// A document of ten years of training for the dashboard's pictures and benchmarks: `count`
// activities spread evenly over the ten years before `end`, three types in turn (running, biking,
// swimming), each with distance, duration, ascent and descent, calories and best efforts over
// 400 m, 1 km and 5 km (speed) and 1 km (power), and an athlete log with a lactate threshold pace
// and power each quarter. Deterministic. Header only; main thread.

#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivitySegment.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/store/KesaData.h"

#include <cmath>
#include <memory>
#include <vector>

namespace testsupport {

inline std::shared_ptr<KesaData> tenYearDocument(int count, platform::Date end)
{
    constexpr double kDay = 86400.0;
    constexpr double kSpan = 3652.0 * kDay;
    auto data = std::make_shared<KesaData>();
    static const char* const kTypes[] = {"Running", "Biking", "Swimming"};
    std::vector<ActivityPtr> activities;
    activities.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const double wave = 0.5 + 0.5 * std::sin(i * 0.37);
        ActivityPtr a = Activity::activity();
        a->setDate(platform::Date(end.timeIntervalSinceReferenceDate - kSpan + kSpan * (i + 0.5) / count));
        const int type = i % 3;
        a->setActivityTypeId(QString::fromLatin1(kTypes[type]));
        const double km = type == 1 ? 30 + 40 * wave : type == 2 ? 1.5 + wave : 6 + 10 * wave;
        const double speed = type == 1 ? 7.0 + 2 * wave : type == 2 ? 0.9 : 2.8 + 0.8 * wave; // m/s
        a->setDistance(km * 1000);
        a->setDuration(km * 1000 / speed);
        a->setAscent(type == 2 ? 0 : 40 + 300 * wave);
        a->setDescent(type == 2 ? 0 : -(38 + 300 * wave));
        a->setCalories(int64_t(km * (type == 1 ? 25 : 65)));
        std::vector<KesaActivitySegmentPtr> bests;
        for (double metres : {400.0, 1000.0, 5000.0})
            if (metres <= km * 1000)
                bests.push_back(KesaActivitySegment::activitySegmentWithOfType(KesaActivitySegmentTypeMetricDistance, metres,
                                                                               speed * (1.15 - metres / 50000.0), 0, 1));
        if (type == 1)
            bests.push_back(KesaActivitySegment::activitySegmentWithOfType(KesaActivitySegmentTypePowerMetricDistance, 1000,
                                                                           180 + 120 * wave, 0, 1));
        a->setBestSegments(bests);
        activities.push_back(a);
    }
    data->addActivitiesNotUndoable(activities);
    KesaAthlete& athlete = *data->athlete();
    for (int quarter = 0; quarter < 40; ++quarter) {
        auto item = athlete.addItemToHistoryForDate(
            platform::Date(end.timeIntervalSinceReferenceDate - kSpan + quarter * kSpan / 40), false);
        item->setLactateThresholdPace(3.0 + 0.01 * quarter);
        item->setLactateThresholdPower(220 + quarter);
    }
    athlete.clearCachedSortedWeightHistory();
    return data;
}

} // namespace testsupport
