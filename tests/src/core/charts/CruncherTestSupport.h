#pragma once

// Small synthetic tracks for the data cruncher's tests: tables of testsupport::Sample whose times
// count from kStart.

#include "src/core/model/Activity.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "support/TrackSamples.h"

#include <vector>

namespace crunchertest {

using testsupport::Sample;

inline constexpr double kStart = 800000000.0;

inline TrackPointVector makeTrack(const std::vector<Sample>& samples)
{
    return testsupport::trackOfSamples(samples, kStart);
}

inline ActivityPtr makeActivity(const std::vector<Sample>& samples)
{
    return testsupport::activityOfSamples(samples, kStart);
}

// A cruncher over the activity's own track, measuring distances by the recorded distance.
inline KesaDataCruncherPtr makeCruncher(const ActivityPtr& activity, bool recordedDistances = true)
{
    auto cruncher = KesaDataCruncher::cruncherForActivity(activity, nullptr);
    cruncher->setUseCoordinatesForDistanceCalculation(!recordedDistances);
    return cruncher;
}

// Evenly paced samples: every `step` metres after `seconds` seconds, from 0 to `total` metres.
inline std::vector<Sample> evenRun(double total, double step, double seconds)
{
    std::vector<Sample> samples;
    for (int k = 0; k * step <= total + 1e-9; ++k) samples.push_back({.t = k * seconds, .distance = k * step});
    return samples;
}

inline std::vector<double> values(const KesaChartSeries& series)
{
    std::vector<double> v;
    for (const auto& p : series) v.push_back(p.valueAtIndex(0));
    return v;
}

} // namespace crunchertest
