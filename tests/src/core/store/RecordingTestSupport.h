#pragma once

// Recordings of one workout by different devices, for the merge and join tests: each point holds
// only the channels its device records.

#include "src/core/model/Activity.h"

#include <functional>

namespace recordingtest {

// Which channels a device records; a point gets each at its index i.
struct Device {
    bool coordinates = false; // a line of points north-east of 47°N 8°E, 400 m up
    bool heartrate = false;   // 120 + i % 10
    bool power = false;       // 200 + i
    bool cadence = false;     // 80
    bool temperature = false; // 18
    bool distance = false;    // 5 m a second
};
constexpr Device kWatch{.coordinates = true, .heartrate = true};
constexpr Device kBikeComputer{.power = true, .cadence = true};
constexpr Device kThermometer{.temperature = true};

// n points one second apart from start (seconds since the reference date).
inline TrackPointVector recordedTrack(const Device& device, int n, double start)
{
    TrackPointVector track;
    for (int i = 0; i < n; ++i) {
        TrackPoint point;
        point.setTimeStamp(platform::Date(start + i));
        if (device.coordinates) {
            point.setLatitude(47.0 + i * 1e-4);
            point.setLongitude(8.0 + i * 1e-4);
            point.setAltitudeRaw(400);
            point.setAltitude(400);
        }
        if (device.heartrate) point.setHeartrate(120 + i % 10);
        if (device.power) point.setPower(200 + i);
        if (device.cadence) point.setCadence(80);
        if (device.temperature) point.setTemperature(18.0);
        if (device.distance) point.setDistance(i * 5.0);
        track.push_back(point);
    }
    return track;
}

inline ActivityPtr recording(const Device& device, int n, double start)
{
    ActivityPtr activity = Activity::activityWithTrack(recordedTrack(device, n, start));
    activity->setDate(platform::Date(start));
    return activity;
}

inline double secondsOf(const TrackPoint& point) { return point.timeStamp()->timeIntervalSinceReferenceDate; }

} // namespace recordingtest
