#pragma once

// Straight tracks and segments along a line running east from a fixed origin, placed in metres.

#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/segments/KesaSegment.h"

#include <optional>
#include <vector>

namespace segtest {

constexpr double kOriginLatitude = 47.0;
constexpr double kOriginLongitude = 8.0;
constexpr double kDegreesPerMetreNorth = 1.0 / 111195.0;

inline double degreesPerMetreEast()
{
    static const double perMetre =
        0.01 / GeoCoordinate(kOriginLatitude, kOriginLongitude, 0, 0)
                   .distanceTo(GeoCoordinate(kOriginLatitude, kOriginLongitude + 0.01, 0, 0));
    return perMetre;
}

inline GeoCoordinatePtr at(double east, double north = 0)
{
    return GeoCoordinate::geoCoordinateWithLatitude(kOriginLatitude + north * kDegreesPerMetreNorth,
                                                    kOriginLongitude + east * degreesPerMetreEast(), 0);
}

// One sample: position in metres, time in seconds, optional heart rate.
struct Sample {
    double east = 0;
    double north = 0;
    double t = 0;
    std::optional<int64_t> hr;
};

inline TrackPoint point(const Sample& s)
{
    const auto c = at(s.east, s.north);
    return TrackPoint::initWithGPSTime(platform::Date(s.t), 0, c->latitude(), c->longitude(), 0, {}, {}, {}, s.hr,
                                       {}, {});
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
        samples.push_back({east, 0, t0 + std::abs(east - from) / speed, hr});
    }
}

inline TrackPointVector track(const std::vector<Sample>& samples)
{
    TrackPointVector points;
    for (const auto& s : samples) points.push_back(point(s));
    return points;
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
