#pragma once

// Small tracks for the activity calculation tests: samples described by a few numbers, turned into
// track points and an activity with its track flags computed.

#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/KesaAthlete.h"

#include <memory>
#include <optional>
#include <vector>

namespace calctest {

// One sample. `east` places the point that many metres east of a fixed origin (no position when
// nullopt); `alt` is the recorded altitude, which the working altitude copies.
struct Sample {
    double t = 0;
    std::optional<double> east;
    std::optional<double> dist;
    double alt = 0;
    std::optional<int64_t> hr;
    std::optional<int64_t> cd;
    std::optional<int64_t> pw;
    std::optional<double> speed;
    bool stop = false;
    bool split = false;
    bool forcedStop = false;
};

constexpr double kOriginLatitude = 47.0;
constexpr double kOriginLongitude = 8.0;

// Degrees of longitude per metre at the origin's latitude (to well within a millimetre per km).
inline double degreesPerMetreEast()
{
    static const double perMetre =
        0.01 / GeoCoordinate(kOriginLatitude, kOriginLongitude, 0, 0)
                   .distanceTo(GeoCoordinate(kOriginLatitude, kOriginLongitude + 0.01, 0, 0));
    return perMetre;
}

inline TrackPoint makePoint(const Sample& s)
{
    const double lat = s.east ? kOriginLatitude : 0.0;
    const double lon = s.east ? kOriginLongitude + *s.east * degreesPerMetreEast() : 0.0;
    TrackPoint p = TrackPoint::initWithTimeStamp(platform::Date(s.t), 0, lat, lon, s.alt, s.alt, s.dist, s.speed, {},
                                                 s.hr, s.cd, s.pw);
    p.setIsStop(s.stop);
    p.setIsSplitPoint(s.split);
    p.setIsForcedStop(s.forcedStop);
    return p;
}

inline TrackPointVector makeTrack(const std::vector<Sample>& samples)
{
    TrackPointVector track;
    track.reserve(samples.size());
    for (const Sample& s : samples) track.push_back(makePoint(s));
    return track;
}

inline ActivityPtr makeActivity(const std::vector<Sample>& samples)
{
    Activity::registerArchiveClasses();
    ActivityPtr a = Activity::activityWithTrack(makeTrack(samples));
    a->setDate(platform::Date(samples.empty() ? 0.0 : samples.front().t));
    a->updateTrackFlags();
    a->recalculateExtentsAndStartEndLocation();
    return a;
}

// A man (gender 0) or woman of `age` years on date 0 with one log entry.
inline std::unique_ptr<KesaAthlete> makeAthlete(int32_t gender, double age, std::optional<double> weight,
                                                std::optional<double> vo2max)
{
    auto athlete = std::make_unique<KesaAthlete>();
    athlete->setGender(gender);
    athlete->setBirthDay(platform::Date(-age * 31557600.0));
    athlete->addNewItem(std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(-86400.0), weight, std::nullopt,
                                                                       std::nullopt, vo2max));
    return athlete;
}

} // namespace calctest
