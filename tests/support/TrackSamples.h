#pragma once

// Tracks for tests and benchmarks written as tables of samples: one row a sample, named fields for
// what it carries, everything left out absent. A table becomes track points (trackOfSamples) or an
// activity as an import leaves it (activityOfSamples).
//
//     const std::vector<testsupport::Sample> run = {{.t = 0, .distance = 0, .heartrate = 120},
//                                                   {.t = 10, .distance = 30, .heartrate = 125}};
//     ActivityPtr activity = testsupport::activityOfSamples(run);
//
// Every field has a default member initialiser, so that a row naming only some of them is complete
// as far as the compiler's missing-initialiser warning is concerned.

#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/TrackPoint.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

// Positions given in metres lie on a small grid around this origin: east along its parallel,
// north along its meridian.
inline constexpr double kOriginLatitude = 47.0;
inline constexpr double kOriginLongitude = 8.0;
inline constexpr double kDegreesPerMetreNorth = 1.0 / 111195.0;

// Degrees of longitude per metre east at the origin's latitude, measured with the model's own
// distance so that a track's distances come out in round metres (to well within a millimetre per km).
inline double degreesPerMetreEast()
{
    static const double perMetre =
        0.01 / GeoCoordinate(kOriginLatitude, kOriginLongitude, 0, 0)
                   .distanceTo(GeoCoordinate(kOriginLatitude, kOriginLongitude + 0.01, 0, 0));
    return perMetre;
}

inline double latitudeOfMetresNorth(double north)
{
    return kOriginLatitude + north * kDegreesPerMetreNorth;
}

inline double longitudeOfMetresEast(double east)
{
    return kOriginLongitude + east * degreesPerMetreEast();
}

// One sample. Fields follow the order of TrackPointValues, so a designated row lists them in that
// order.
struct Sample {
    double t = 0;       // seconds after the table's start time
    double offset = 0;  // the point's split offset in seconds (0: none)
    // Where: `east` (and `north`) in metres on the grid around the origin; without `east`, the
    // latitude and longitude in degrees as they stand, where 0 and 0 mean no position.
    std::optional<double> east{};
    double north = 0;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;  // metres, recorded and working altitude alike
    std::optional<double> distance{};
    std::optional<double> speed{};
    std::optional<double> temperature{};
    std::optional<int64_t> heartrate{};
    std::optional<int64_t> cadence{};
    std::optional<int64_t> power{};
    bool split = false;
    bool stop = false;
    bool forcedStop = false;
    // A gear given as the teeth of chainring 1 and sprocket 1 (0: no gear information).
    int64_t frontTeeth = 0;
    int64_t rearTeeth = 0;
};

// The sample as a track point stamped `start + t`.
inline TrackPoint trackPointOfSample(const Sample& s, double start = 0)
{
    const double latitude = s.east ? latitudeOfMetresNorth(s.north) : s.latitude;
    const double longitude = s.east ? longitudeOfMetresEast(*s.east) : s.longitude;
    TrackPoint p = TrackPoint::initWithTimeStamp(platform::Date(start + s.t), s.offset, latitude, longitude,
                                                 s.altitude, s.altitude, s.distance, s.speed, s.temperature,
                                                 s.heartrate, s.cadence, s.power);
    p.setIsSplitPoint(s.split);
    p.setIsStop(s.stop);
    p.setIsForcedStop(s.forcedStop);
    if (s.frontTeeth) p.setGearInfoFrontNumber(1, s.frontTeeth, 1, s.rearTeeth);
    return p;
}

inline TrackPointVector trackOfSamples(const std::vector<Sample>& samples, double start = 0)
{
    TrackPointVector track;
    track.reserve(samples.size());
    for (const Sample& s : samples) track.push_back(trackPointOfSample(s, start));
    return track;
}

// An activity holding the samples' track as an import leaves it: dated at its first sample (at
// `start` when there is none), with its track flags, extents and start and end locations worked out.
inline ActivityPtr activityOfSamples(const std::vector<Sample>& samples, double start = 0)
{
    ActivityPtr activity = Activity::activityWithTrack(trackOfSamples(samples, start));
    activity->setDate(platform::Date(samples.empty() ? start : start + samples.front().t));
    activity->updateTrackFlags();
    activity->recalculateExtentsAndStartEndLocation();
    return activity;
}

} // namespace testsupport
