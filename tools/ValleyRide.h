#pragma once

// The ride the window picture programs show: an hour at one sample a second along a wavering line
// east, with every sensor, so that every chart series and the map have something to draw.
//
// Header only; for the tools that link the test support's track samples.

#include "src/core/model/Activity.h"
#include "tests/support/TrackSamples.h"

#include <cmath>
#include <vector>

namespace tools {

// The ride of the given day (days after the first, which is in 1995), a cycling outing named for it.
inline ActivityPtr valleyRide(double day)
{
    std::vector<testsupport::Sample> samples;
    double east = 0;
    for (int i = 0; i < 3600; ++i) {
        testsupport::Sample s{.t = double(i)};
        const double speed = 7.0 + 1.5 * std::sin(i / 240.0);
        east += speed;
        s.east = east;
        s.north = 900 * std::sin(i / 700.0);
        s.altitude = 420 + 60 * std::sin(i / 500.0);
        s.distance = east;
        s.speed = speed;
        s.heartrate = int64_t(142 + 18 * std::sin(i / 400.0) + 4 * std::sin(i / 37.0));
        s.cadence = int64_t(86 + 8 * std::sin(i / 150.0));
        s.power = int64_t(210 + 60 * std::sin(i / 90.0));
        s.temperature = 18 + 3 * std::sin(i / 1200.0);
        s.split = i > 0 && i % 600 == 0;
        samples.push_back(s);
    }
    ActivityPtr activity = testsupport::activityOfSamples(samples, 8.0e8 + 86400.0 * day);
    activity->setActivityTypeId(QStringLiteral("Biking")); // the document's own type for cycling: laps are named
    activity->setLocation(QStringLiteral("Valley ride %1").arg(int(day) + 1));
    return activity;
}

} // namespace tools
