#pragma once

#include <optional>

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

// The Mercator ordinate of a latitude, in degrees: ln(1 / cos φ + tan φ) × 180 / π.
double BRMercatorOrdinateFromLatitude(double latitude);
