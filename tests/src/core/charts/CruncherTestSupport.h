#pragma once

// Small synthetic tracks for the data cruncher's tests.

#include "src/core/model/Activity.h"
#include "src/core/charts/KesaDataCruncher.h"

#include <optional>
#include <vector>

namespace crunchertest {

// One sample: seconds from the start, and whatever channels it carries. Without a position the
// sample has no coordinate (the series then run on the recorded distance).
struct Sample {
    double t = 0;
    std::optional<double> distance{};
    std::optional<int64_t> heartrate{};
    double altitude = 0;
    std::optional<double> latitude{};
    std::optional<double> longitude{};
    std::optional<double> speed{};
    bool split = false;
    bool stop = false;
    int64_t frontTeeth = 0;
    int64_t rearTeeth = 0;
    std::optional<int64_t> power{};
};

inline constexpr double kStart = 800000000.0;

inline TrackPoint makePoint(const Sample& s)
{
    TrackPoint p = TrackPoint::initWithGPSTime(platform::Date(kStart + s.t), 0, s.latitude.value_or(0),
                                               s.longitude.value_or(0), s.altitude, s.distance, s.speed,
                                               std::nullopt, s.heartrate, std::nullopt, s.power);
    p.setIsSplitPoint(s.split);
    p.setIsStop(s.stop);
    if (s.frontTeeth) p.setGearInfoFrontNumber(1, s.frontTeeth, 1, s.rearTeeth);
    return p;
}

inline TrackPointVector makeTrack(const std::vector<Sample>& samples)
{
    TrackPointVector track;
    track.reserve(samples.size());
    for (const auto& s : samples) track.push_back(makePoint(s));
    return track;
}

// An activity holding the track, with its track flags worked out as the activity does.
inline ActivityPtr makeActivity(TrackPointVector track)
{
    auto activity = Activity::activityWithTrack(std::move(track));
    activity->updateTrackFlags();
    return activity;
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
