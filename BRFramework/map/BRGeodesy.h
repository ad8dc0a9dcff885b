#pragma once

#include <optional>

// Ellipsoidal distance on WGS-84 by Vincenty's inverse formula, shared by the map coordinate and
// the model's coordinate. Point 1 is the one the distance is measured from.
//
// Returns the distance in metres rounded to the millimetre, 0 for coincident points, and nullopt
// when the iteration on lambda has not settled after 19 rounds (nearly antipodal points); each
// caller maps that case to its own sentinel. Validity of the points is the caller's business.
std::optional<double> BRVincentyDistance(double latitude1, double longitude1, double latitude2,
                                         double longitude2);

// The Mercator ordinate of a latitude, in degrees: ln(1 / cos φ + tan φ) × 180 / π.
double BRMercatorOrdinateFromLatitude(double latitude);
