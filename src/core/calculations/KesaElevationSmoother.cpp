#include "src/core/calculations/KesaElevationSmoother.h"

#include <cmath>
#include "platform/foundation/values/VectorState.h"

double KesaElevationSmoother::gaussFactorForDistance(double distance, double maxDistance)
{
    const double x = 2.5 * distance / maxDistance;
    return std::exp(-0.5 * x * x);
}

double KesaElevationSmoother::firstNonZeroAltitudeRawInTrack(std::span<const TrackPoint> track)
{
    for (const TrackPoint& point : track) {
        if (point.hasValidCoordinate() && point.altitudeRaw() != 0.0) return point.altitudeRaw();
    }
    return 0.0;
}

void KesaElevationSmoother::smoothenTrack(std::span<TrackPoint> track) const
{
    platform::clearUpperVectorState();
    if (track.empty()) return;

    std::vector<KesaElevationSmootherPoint> points;
    points.reserve(track.size());
    double carry = firstNonZeroAltitudeRawInTrack(track);
    const TrackPoint* previous = nullptr;
    for (TrackPoint& point : track) {
        if (!point.hasValidCoordinate()) continue;
        double alt = point.altitudeRaw();
        if (alt == 0.0) alt = carry;
        carry = alt;
        const double distance = previous ? previous->coordinate().distanceTo(point.coordinate()) : 0.0;
        points.push_back(KesaElevationSmootherPoint::newSmootherPointWithAlt(alt, distance, &point));
        previous = &point;
    }
    if (points.size() < size_t(kMinimumPoints)) return;

    smoothenedElevationPoints(points, kSmoothDistance);
    for (const KesaElevationSmootherPoint& p : points) p.trackPoint->setAltitude(p.smoothenedAlt);
}

void KesaElevationSmoother::smoothenedElevationPoints(std::vector<KesaElevationSmootherPoint>& points, double maxDistance)
{
    for (size_t i = 0; i < points.size(); ++i) {
        double sum = 0.0;
        const size_t left = findIndexInSmoothingPoints(points, i, -1, sum, maxDistance);
        const size_t right = findIndexInSmoothingPoints(points, i, +1, sum, maxDistance);
        points[i].smoothenedAlt = smoothedValueWithPoints(points, i, left, right, maxDistance, sum);
    }
}

size_t KesaElevationSmoother::findIndexInSmoothingPoints(std::vector<KesaElevationSmootherPoint>& points, size_t index,
                                                         int direction, double& factorSum, double maxDistance)
{
    double travelled = 0.0;
    size_t last = index;
    while (travelled < maxDistance) {
        if (direction < 0) {
            if (last == 0) break;
            const size_t next = last - 1;
            travelled += points[next + 1].distanceToLast;
            last = next;
        } else {
            if (last + 1 >= points.size()) break;
            const size_t next = last + 1;
            travelled += points[next].distanceToLast;
            last = next;
        }
        const double w = gaussFactorForDistance(travelled, maxDistance);
        points[last].factor = w;
        factorSum += w;
    }
    return last;
}

double KesaElevationSmoother::smoothedValueWithPoints(std::vector<KesaElevationSmootherPoint>& points, size_t index,
                                                      size_t left, size_t right, double maxDistance, double factorSum)
{
    points[index].factor = gaussFactorForDistance(0.0, maxDistance);
    const double total = points[index].factor + factorSum;
    double result = 0.0;
    for (size_t j = left; j <= right; ++j) result += points[j].alt * (points[j].factor / total);
    return result;
}
