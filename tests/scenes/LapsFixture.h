#pragma once

// An activity with laps for the laps popovers' pictures and benchmarks: a run of n laps of about a
// kilometre each, its values varying from lap to lap, in a document with the default types.

#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/store/KesaData.h"

#include <memory>

namespace lapsfixture {

inline ActivityPtr activityWithLaps(KesaData& data, int laps, const QString& type = QStringLiteral("Running"))
{
    auto activity = Activity::activity();
    activity->setActivityTypeId(type);
    activity->setDate(platform::Date(7.98e8));
    activity->setLocation(QStringLiteral("Lakeside"));
    activity->setRegionInfoCountryCode(QStringLiteral("CH"));
    activity->setRegionInfoDivision(QStringLiteral("Zürich"));
    activity->setRegionInfoCity(QStringLiteral("Winterthur"));
    activity->setStartLocation(std::make_shared<GeoCoordinate>(47.5, 8.73, 0, 0));
    activity->setEditable(true);
    std::vector<LapMetricsPtr> list;
    for (int i = 0; i < laps; ++i) {
        auto lap = LapMetrics::lapMetricsWithActivity(activity.get(), 0, 0, i + 1);
        lap->setDistance(1000.0 + 37.0 * (i % 5));
        lap->setRawDistance(1000.0 * (i + 1));
        lap->setDuration(290.0 + 7.0 * (i % 7));
        lap->setAverageSpeed(lap->distance().value_or(0) / lap->duration().value_or(1));
        lap->setMinSpeed(2.4 + 0.05 * (i % 3));
        lap->setMaxSpeed(4.1 + 0.07 * (i % 4));
        lap->setAverageHeartrate(140 + (i * 3) % 25);
        list.push_back(lap);
    }
    activity->setLaps(list);
    data.addActivitiesNotUndoable({activity});
    return activity;
}

} // namespace lapsfixture
