#pragma once

// Synthetic tracks of one sample a second that several benchmarks measure, so that their figures
// speak of the same kind of activity. They are tables of the tests' samples (tests/support/TrackSamples.h).

#include "tests/support/TrackSamples.h"

#include <cmath>
#include <vector>

namespace benchtracks {

// Ten hours at one sample a second.
inline constexpr int kTenHourPoints = 36000;

// A winding route from 47.37 N 8.54 E at about 3.5 m/s, with GPS times from 800000000, altitude, heart
// rate, cadence and power. `speedSwing` lets the pace rise and fall by that many m/s over about an
// hour (0: an even pace); the positions move on in step with the pace.
inline TrackPointVector windingTrack(int points, double speedSwing)
{
    std::vector<testsupport::Sample> samples;
    samples.reserve(size_t(points));
    double latitude = 47.37, longitude = 8.54, distance = 0;
    for (int i = 0; i < points; ++i) {
        const double heading = std::sin(i / 300.0) * 3.0 + i / 5000.0;
        const double speed = 3.5 + speedSwing * std::sin(i / 700.0);
        const double pace = speed / 3.5;
        latitude += std::cos(heading) * 3e-5 * pace;
        longitude += std::sin(heading) * 4.4e-5 * pace;
        distance += speed;
        samples.push_back({.t = double(i),
                           .latitude = latitude,
                           .longitude = longitude,
                           .altitude = 400 + 50 * std::sin(i / 900.0),
                           .distance = distance,
                           .speed = speed,
                           .temperature = 18.0,
                           .heartrate = 130 + (i / 60) % 40,
                           .cadence = 85 + i % 7,
                           .power = 180 + (i * 7) % 90});
    }
    return testsupport::trackOfSamples(samples, 800000000.0);
}

// Laps of a small circle near 47 N 8 E at 3.1 m/s, with time stamps from 500000000 (and the
// sample's number as its split offset), heart rate, cadence and power. `varied` adds the small
// changes of altitude, speed and temperature a recorded track has (flat values compress far better).
inline TrackPointVector circleTrack(int points, bool varied)
{
    std::vector<testsupport::Sample> samples;
    samples.reserve(size_t(points));
    for (int i = 0; i < points; ++i) {
        samples.push_back({.t = double(i),
                           .offset = double(i),
                           .latitude = 47.0 + 0.01 * std::sin(i * 1e-3),
                           .longitude = 8.0 + 0.01 * std::cos(i * 1e-3),
                           .altitude = varied ? 400 + 30 * std::sin(i * 1e-2) : 400,
                           .distance = i * 3.1,
                           .speed = varied ? 3.1 + 0.2 * std::sin(i) : 3.1,
                           .temperature = varied ? 18.0 + (i % 50) * 0.1 : 18.0,
                           .heartrate = 120 + i % 40,
                           .cadence = 85 + i % 7,
                           .power = 180 + i % 90});
    }
    return testsupport::trackOfSamples(samples, 500000000.0);
}

} // namespace benchtracks
