#pragma once

#include <optional>
#include <span>

class BRGeodesicDistanceMemo;

// Ellipsoidal distance on WGS-84 by Vincenty's inverse formula, shared by the map coordinate and
// the model's coordinate. Point 1 is the one the distance is measured from.
//
// Returns the distance in metres rounded to the millimetre, 0 for coincident points, and nullopt
// when the iteration on lambda has not settled after 19 rounds (nearly antipodal points); each
// caller maps that case to its own sentinel. Validity of the points is the caller's business.
// While a BRGeodesicDistanceMemo is in scope on the calling thread, a pair measured before is
// answered from it (the same result).
std::optional<double> BRVincentyDistance(double latitude1, double longitude1, double latitude2,
                                         double longitude2);

// The same in two steps, for measuring many distances between the points of a track: the
// reduced latitude of each point once, then the distance of each pair. Gives exactly the bits of
// BRVincentyDistance.
struct BRVincentyPoint {
    double longitude = 0; // degrees
    double sinU = 0;
    double cosU = 1;
};
BRVincentyPoint BRVincentyPointWithLatitude(double latitude, double longitude);
std::optional<double> BRVincentyDistanceBetweenPoints(const BRVincentyPoint& point1, const BRVincentyPoint& point2);

// Remembers in memo (which must be the calling thread's) the steps between neighbouring points of
// a walk, point k being latitudes[k], longitudes[k]: each step from its earlier point (0 to 1, 1
// to 2, ...), then, with alsoBackwards, each step from its later point (1 to 0, 2 to 1, ...), in
// that order, as walks along the track ask for them. The distances are worked out on the
// process's block helpers (platform::runBlocksOnHelpers) as BRVincentyDistance would, and
// remembered on this thread; pairs already remembered, and those beyond the memo's room, are
// left as they are.
void BRVincentyRememberSteps(BRGeodesicDistanceMemo& memo, std::span<const double> latitudes,
                             std::span<const double> longitudes, bool alsoBackwards);

// The Mercator ordinate of a latitude, in degrees: ln(1 / cos φ + tan φ) × 180 / π.
double BRMercatorOrdinateFromLatitude(double latitude);
