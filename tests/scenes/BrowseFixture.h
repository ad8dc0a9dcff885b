#pragma once

// A fixture document for the browsing views: activities a day apart with loop tracks, weather,
// laps, tags and ratings, and segments with passes. Shared by tools/browse_demo (the pictures), the
// views' tests and bench/browse_bench.
#include "src/core/model/GeoCoordinate.h"
#include "src/core/segments/KesaSegmentMatchInfo.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaSegments.h"
#include "tools/tile_sheet/TileSheet.h"

#include <memory>
#include <vector>

namespace browsefixture {

// count activities, the first on 2001-03-15 and each a day later, cycling through running, cycling
// and swimming, with trackPoints points each (laps halve the track).
inline std::shared_ptr<KesaData> document(int count, int trackPoints = 120)
{
    auto data = std::make_shared<KesaData>();
    static const QString types[] = {QStringLiteral("Running"), QStringLiteral("Cycling"), QStringLiteral("Swimming")};
    std::vector<ActivityPtr> activities;
    activities.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        ActivityPtr activity = tilesheet::fixtureActivity(trackPoints, types[i % 3]);
        activity->setDate(platform::Date(7.4e8 + 86400.0 * i));
        activity->setLocation(QStringLiteral("Loop %1").arg(i + 1));
        activity->setDistance(4000.0 + 150.0 * (i % 40));
        activity->setDuration(1500.0 + 30.0 * (i % 50));
        activity->setRating(double(i % 6));
        activity->weatherData()->setTemperature(8.0 + i % 15);
        activities.push_back(std::move(activity));
    }
    data->addActivitiesNotUndoable(activities);
    return data;
}

// segmentCount short segments added to the document's segments, and passesPerActivity passes of
// them in every activity of the document (each pass of the next segment in turn), with ranks.
inline void addSegmentPasses(KesaData& data, int segmentCount, int passesPerActivity)
{
    std::vector<KesaSegmentPtr> segments;
    for (int i = 0; i < segmentCount; ++i) {
        std::vector<GeoCoordinatePtr> line{GeoCoordinate::geoCoordinateWithLatitude(47.37, 8.54 + 0.001 * i, 400),
                                           GeoCoordinate::geoCoordinateWithLatitude(47.372, 8.541 + 0.001 * i, 410)};
        auto segment = KesaSegment::initWithName(QStringLiteral("Climb %1").arg(i + 1), line.front(), line.back(),
                                                 GeoMapExtents::geoMapExtentsWithCoordinates(line), line);
        segment->setDistance(250.0);
        segments.push_back(std::move(segment));
    }
    data.segments()->addSegments(segments);
    int next = 0;
    for (const ActivityPtr& activity : data.activities())
        for (int pass = 0; pass < passesPerActivity; ++pass) {
            const KesaSegmentPtr& segment = segments[size_t(next++ % segmentCount)];
            const double duration = 60.0 + (next * 7) % 90;
            auto info = KesaSegmentMatchInfo::matchInfoWithSegmentId(segment->uniqueId(), activity->date(), pass * 10,
                                                                   pass * 10 + 5, duration, 250.0);
            data.segments()->addMatchInfo(info, *activity);
        }
}

} // namespace browsefixture
