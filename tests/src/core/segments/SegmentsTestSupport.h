#pragma once

// Straight tracks and segments along a line running east from the origin of the test grid
// (support/TrackSamples.h), placed in metres.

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

} // namespace segtest
