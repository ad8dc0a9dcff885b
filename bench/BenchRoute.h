#pragma once

// The made-up activity the benchmarks import and show: one sample a second on a winding route of its
// own, with heart rate, cadence, power and a lap each ten minutes. The window benchmarks' document
// holds these tracks, and the import benchmarks write the same samples as FIT files.

#include "tests/support/TrackSamples.h"

#include <cmath>
#include <vector>

namespace benchroute {

// `points` samples from t = 0 on the route that `seed` winds, starting at (latitude, longitude) and
// moving about `speed` metres a second.
inline std::vector<testsupport::Sample> windingRoute(int points, double latitude, double longitude, double speed,
                                                     int seed)
{
    std::vector<testsupport::Sample> samples;
    samples.reserve(size_t(points));
    double distance = 0;
    for (int i = 0; i < points; ++i) {
        const double heading = std::sin((i + seed * 97) / 300.0) * 3.0 + i / 5000.0 + seed;
        const double pace = 1.0 + 0.15 * std::sin((i + seed) / 700.0);
        latitude += std::cos(heading) * speed * pace / 111195.0;
        longitude += std::sin(heading) * speed * pace / 75800.0;
        distance += speed * pace;
        samples.push_back({.t = double(i),
                           .latitude = latitude,
                           .longitude = longitude,
                           .altitude = 400 + 50 * std::sin((i + seed) / 900.0),
                           .distance = distance,
                           .speed = speed * pace,
                           .temperature = 18.0,
                           .heartrate = 120 + (i / 60 + seed) % 45,
                           .cadence = 80 + (i + seed) % 9,
                           .power = 150 + (i * 7 + seed) % 120,
                           .split = i > 0 && i % 600 == 0}); // a lap each ten minutes
    }
    return samples;
}

} // namespace benchroute
