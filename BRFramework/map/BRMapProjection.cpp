/*
 * Converts between map coordinates in degrees and points on a Mercator plane, for a sphere and for
 * an ellipsoid. The spherical form works in radians, while the other scales by r_major and r_minor
 * and has to approximate its inverse. Both limit the latitude when projecting, because y grows
 * without bound towards the poles; longitude is not limited.
 */
#include "BRFramework/map/BRMapProjection.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMercatorEccentricity = 0.08181919092890692;
// Half of the eccentricity above; the two must change together, or project and unproject no longer
// fit the same ellipsoid.
constexpr double kMercatorHalfEccentricity = 0.04090959546445346;
constexpr double kDegreesToRadians = M_PI / 180.0;
constexpr double kRadiansToDegrees = 180.0 / M_PI;

} // namespace

platform::Point BRMapProjectionSphericalMercator::project(const BRMapCoordinate& coordinate) const
{
    const double latitude = std::clamp(coordinate.latitude(), -kMaxLatitude, kMaxLatitude) * kDegreesToRadians;
    return {coordinate.longitude() * kDegreesToRadians, std::log(std::tan(M_PI / 4.0 + latitude / 2.0))};
}

BRMapCoordinatePtr BRMapProjectionSphericalMercator::unproject(platform::Point point, bool noWrap) const
{
    return BRMapCoordinate::mapCoordinateWithLatitude((2.0 * std::atan(std::exp(point.y)) - M_PI / 2.0) * kRadiansToDegrees,
                                                      point.x * kRadiansToDegrees, 0.0, noWrap);
}

platform::Point BRMapProjectionMercator::project(const BRMapCoordinate& coordinate) const
{
    const double latitude = std::clamp(coordinate.latitude(), -kMaxLatitude, kMaxLatitude) * kDegreesToRadians;
    const double con = kMercatorEccentricity * std::sin(latitude);
    const double ts = std::tan((M_PI / 2.0 - latitude) / 2.0) / std::pow((1.0 - con) / (1.0 + con), kMercatorHalfEccentricity);
    // At latitude 0 ts is 1 and y is 0; further north ts falls below 1, and the minus sign makes y
    // positive.
    return {coordinate.longitude() * kDegreesToRadians * r_major(), -r_minor() * std::log(ts)};
}

BRMapCoordinatePtr BRMapProjectionMercator::unproject(platform::Point point, bool noWrap) const
{
    const double longitude = point.x * kRadiansToDegrees / r_major();
    const double ts = std::exp(point.y / -r_minor());
    double phi = M_PI / 2.0 - 2.0 * std::atan(ts);
    // The latitude appears on both sides of the equation, so the spherical answer is refined step
    // by step, until a correction is at most 1e-7 radians or 14 rounds have passed.
    for (int i = 0; i < 14; ++i) {
        const double con = kMercatorEccentricity * std::sin(phi);
        const double delta =
            M_PI / 2.0 - 2.0 * std::atan(ts * std::pow((1.0 - con) / (1.0 + con), kMercatorHalfEccentricity)) - phi;
        phi += delta;
        if (std::abs(delta) <= 1e-7) break;
    }
    return BRMapCoordinate::mapCoordinateWithLatitude(phi * kRadiansToDegrees, longitude, 0.0, noWrap);
}
