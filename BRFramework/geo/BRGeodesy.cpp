/*
 * Computes ellipsoidal distances by reducing each point to the sine and cosine of its reduced
 * latitude and then iterating on the longitude difference of a pair. A single measurement goes
 * through the calling thread's current memo when there is one, and is computed directly otherwise.
 * The batch function calls the same two steps on block helpers, lets each block fill its own part
 * of preallocated arrays, and only then passes the results to the memo one after another on the
 * calling thread. The Mercator ordinate is a separate spherical formula that shares only the
 * degree conversion.
 */
#include "BRFramework/geo/BRGeodesy.h"

#include "BRFramework/geo/BRGeodesicDistanceMemo.h"
#include "platform/foundation/dispatch/BlockWorkers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// WGS-84. The derived constants are written out as stored values so that every caller computes
// with exactly the same bits (distances are rounded to the millimetre and feed stored data).
constexpr double kSemiMinorAxis = 6356752.3142;               // b
constexpr double kFlattening = 0.0033528106647474805;         // 1 / 298.257223563
constexpr double kOneMinusFlattening = 0.9966471893352525;    // 1 - f
constexpr double kSquaredAxesDifference = 272331606681.9453;  // a^2 - b^2
constexpr double kSquaredSemiMinorAxis = 40408299984087.055;  // b^2
constexpr int kMaximumRounds = 19;
// In radians. Along the equator 1e-12 is about 6 micrometres, far below the millimetre the result
// is rounded to.
constexpr double kLambdaTolerance = 1e-12;

inline double radians(double degrees) { return degrees * M_PI / 180.0; }

// Steps measured per block of BRVincentyRememberSteps (each about 1,400 instructions a way).
constexpr size_t kStepsPerBlock = 2048;
constexpr size_t kStepHelpers = 3;

} // namespace

std::optional<double> BRVincentyDistance(double latitude1, double longitude1, double latitude2,
                                         double longitude2)
{
    // Passed to the memo as a callback, so a remembered pair costs no iteration. It captures the
    // arguments by reference and must not outlive this call.
    const auto compute = [&] {
        return BRVincentyDistanceBetweenPoints(BRVincentyPointWithLatitude(latitude1, longitude1),
                                               BRVincentyPointWithLatitude(latitude2, longitude2));
    };
    if (BRGeodesicDistanceMemo* memo = BRGeodesicDistanceMemo::current())
        return memo->distance(latitude1, longitude1, latitude2, longitude2, compute);
    return compute();
}

BRVincentyPoint BRVincentyPointWithLatitude(double latitude, double longitude)
{
    // The reduced latitude satisfies tan U = (1 - f) tan(latitude): 45 degrees becomes about
    // 44.904, while 0 stays 0.
    const double U = std::atan(kOneMinusFlattening * std::tan(radians(latitude)));
    return {longitude, std::sin(U), std::cos(U)};
}

std::optional<double> BRVincentyDistanceBetweenPoints(const BRVincentyPoint& point1, const BRVincentyPoint& point2)
{
    // The difference is not wrapped: 179 to -179 gives -358 degrees, which the sines and cosines
    // below treat like 2.
    const double L = radians(point2.longitude - point1.longitude);
    const double sinU1 = point1.sinU, cosU1 = point1.cosU;
    const double sinU2 = point2.sinU, cosU2 = point2.cosU;

    double lambda = L;
    double sinSigma = 0, cosSigma = 0, sigma = 0, cosSqAlpha = 0, cos2SigmaM = 0;
    bool converged = false;
    // At least one round always runs, so points on the same meridian written as -180 and 180
    // still measure the distance along it.
    for (int round = 0; round < kMaximumRounds; ++round) {
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        const double p = cosU2 * sinLambda;
        const double q = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(p * p + q * q);
        // Returning here also keeps the division by sinSigma below from becoming 0 / 0.
        if (sinSigma == 0) return 0.0; // coincident points
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        // atan2 keeps the right quadrant for arcs longer than a quarter circle, where cosSigma is
        // negative.
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cosSqAlpha = 1 - sinAlpha * sinAlpha;
        cos2SigmaM = cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha;
        // On the equator cosSqAlpha can be 0, which makes the quotient above 0 / 0. Replacing it
        // with 0 does no harm, because the terms holding cos2SigmaM are multiplied by C or B, and
        // both are 0 when cosSqAlpha is 0.
        if (std::isnan(cos2SigmaM)) cos2SigmaM = 0; // both points on the equator
        const double C = kFlattening / 16 * cosSqAlpha * (4 + kFlattening * (4 - 3 * cosSqAlpha));
        const double next = L + (1 - C) * kFlattening * sinAlpha *
                                    (sigma + C * sinSigma *
                                                 (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
        if (std::fabs(next - lambda) <= kLambdaTolerance) {
            converged = true; // the values of this round are the ones used below
            break;
        }
        lambda = next;
    }
    // NaN input ends here too: no comparison with NaN succeeds, so all rounds run out and the
    // caller gets nullopt rather than a NaN distance.
    if (!converged) return std::nullopt;

    // Ranges from 0 for a path along the equator to about 0.00674 for one along a meridian, so the
    // series for A and B below need few terms.
    const double uSq = cosSqAlpha * kSquaredAxesDifference / kSquaredSemiMinorAxis;
    const double A = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
    const double B = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
    const double cos2SigmaMSq = cos2SigmaM * cos2SigmaM;
    const double deltaSigma =
        B * sinSigma *
        (cos2SigmaM + B / 4 *
                          (cosSigma * (-1 + 2 * cos2SigmaMSq) -
                           B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) * (-3 + 4 * cos2SigmaMSq)));
    const double s = kSemiMinorAxis * A * (sigma - deltaSigma);
    // For example 1234.56789 becomes 1234567.89, then 1234568, then 1234.568.
    return std::round(s * 1000) / 1000;
}

// Latitude 60 gives ln(2 + 1.732) = 1.317, or about 75.456 degrees. The latitude is not clamped,
// and the result grows without bound towards the poles.
double BRMercatorOrdinateFromLatitude(double latitude)
{
    const double phi = radians(latitude);
    return std::log(1.0 / std::cos(phi) + std::tan(phi)) * 180.0 / M_PI;
}

void BRVincentyRememberSteps(BRGeodesicDistanceMemo& memo, std::span<const double> latitudes,
                             std::span<const double> longitudes, bool alsoBackwards)
{
    const size_t points = std::min(latitudes.size(), longitudes.size());
    // Fewer than two points have no step. The test must come before the unsigned subtraction
    // below, which would wrap for 0 points.
    if (points < 2) return;
    const size_t steps = points - 1;
    // Sized before the blocks start, so no block reallocates them. Each block writes only its own
    // indices and needs no lock.
    std::vector<std::optional<double>> forwards(steps), backwards(alsoBackwards ? steps : 0);
    // Each point's reduced latitude once per block, each pair as BRVincentyDistance measures it.
    platform::runBlocksOnHelpers((steps + kStepsPerBlock - 1) / kStepsPerBlock, kStepHelpers, [&](size_t block) {
        // 5000 points make 4999 steps and 3 blocks: steps 0 to 2047, 2048 to 4095 and 4096 to
        // 4998.
        const size_t from = block * kStepsPerBlock;
        const size_t to = std::min(steps, from + kStepsPerBlock);
        // Each block prepares its first point itself, so it does not depend on the block before it
        // having run.
        BRVincentyPoint earlier = BRVincentyPointWithLatitude(latitudes[from], longitudes[from]);
        for (size_t k = from; k < to; ++k) {
            const BRVincentyPoint later = BRVincentyPointWithLatitude(latitudes[k + 1], longitudes[k + 1]);
            forwards[k] = BRVincentyDistanceBetweenPoints(earlier, later);
            // Measured separately instead of copying the forward value: swapping the points can
            // round differently in the last bits, and the entry must match a direct measurement in
            // that order.
            if (alsoBackwards) backwards[k] = BRVincentyDistanceBetweenPoints(later, earlier);
            earlier = later;
        }
    });
    // The memo is touched only here, after the parallel part, with a callback that hands over the
    // finished value instead of measuring again.
    for (size_t k = 0; k < steps; ++k)
        memo.distance(latitudes[k], longitudes[k], latitudes[k + 1], longitudes[k + 1], [&] { return forwards[k]; });
    if (alsoBackwards)
        for (size_t k = 0; k < steps; ++k)
            memo.distance(latitudes[k + 1], longitudes[k + 1], latitudes[k], longitudes[k], [&] { return backwards[k]; });
}
