#pragma once

// Straight tracks and segments along a line running east from the origin of the test grid
// (support/TrackSamples.h), placed in metres.

#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/segments/KesaSegment.h"
#include "support/TrackSamples.h"

#include <cmath>
#include <optional>
#include <vector>

namespace segtest {

using testsupport::Sample;
using testsupport::trackOfSamples;

inline GeoCoordinatePtr at(double east, double north = 0)
{
    return GeoCoordinate::geoCoordinateWithLatitude(testsupport::latitudeOfMetresNorth(north),
                                                    testsupport::longitudeOfMetresEast(east), 0);
}

// Points every `step` metres along the line from `from` to `to` (both included) at `speed`
// metres per second, starting at time `t0`.
inline void appendRun(std::vector<Sample>& samples, double from, double to, double step, double speed, double t0,
                      std::optional<int64_t> hr = {})
{
    const double direction = to >= from ? 1 : -1;
    const int count = int(std::abs(to - from) / step + 0.5);
    for (int i = 0; i <= count; ++i) {
        const double east = from + direction * step * i;
        samples.push_back({.t = t0 + std::abs(east - from) / speed, .east = east, .heartrate = hr});
    }
}

// A straight segment from `from` to `to` metres east with the given length (nullopt: none).
inline KesaSegmentPtr straightSegment(double from, double to, std::optional<double> length)
{
    std::vector<GeoCoordinatePtr> line{at(from), at((from + to) / 2), at(to)};
    auto segment = KesaSegment::initWithName(QStringLiteral("Straight"), line.front(), line.back(),
                                             GeoMapExtents::geoMapExtentsWithCoordinates(line), line);
    segment->setDistance(length);
    return segment;
}

// What an import gives a new activity: its track flags and box.
inline ActivityPtr prepared(ActivityPtr activity)
{
    activity->updateTrackFlags();
    activity->recalculateExtentsAndStartEndLocation();
    return activity;
}

// One run east along the line from -50 m to 1050 m at 5 m/s: one pass of a 0..1000 m segment.
inline ActivityPtr activityAlongTheLine()
{
    std::vector<Sample> samples;
    appendRun(samples, -50, 1050, 10, 5, 700000000.0);
    return prepared(Activity::activityWithTrack(trackOfSamples(samples)));
}

} // namespace segtest
