#pragma once

#include "src/core/model/TrackPoint.h"

#include <span>
#include <vector>

// One track point taking part in a smoothing run: its input altitude, the distance from the
// previous taking-part point, its weight in the window being evaluated (written by
// findIndexInSmoothingPoints and smoothedValueWithPoints; a whole run keeps the weights apart)
// and its result.
struct KesaElevationSmootherPoint {
    double alt = 0;
    double distanceToLast = 0;
    double factor = 0;
    double smoothenedAlt = 0;
    TrackPoint* trackPoint = nullptr; // not owned

    static KesaElevationSmootherPoint newSmootherPointWithAlt(double alt, double distanceToLast, TrackPoint* trackPoint)
    {
        return KesaElevationSmootherPoint{alt, distanceToLast, 0.0, 0.0, trackPoint};
    }
};

// Elevation correction of tracks with positions: the working altitude of every point with a
// valid position becomes a distance-weighted Gaussian average (sigma 60 m) of the recorded
// altitudes within 150 m along the track on each side. Recorded altitudes stay untouched; points
// without a valid position keep their working altitude and are left out of the distances.
// A recorded altitude of exactly 0 counts as missing and takes the last non-zero one before it
// (leading zeros take the first non-zero one of the track).
//
// Keeps no state between runs; the caller must not change the track during a run. A run over
// 4,096 points or more shares blocks of points out to the process's block helpers (up to three
// besides the calling thread, platform::runBlocksOnHelpers), all done before it returns; each
// point's result is the same as on one thread, bit for bit.
class KesaElevationSmoother {
public:
    static constexpr double kSmoothDistance = 150.0;
    static constexpr int kMinimumPoints = 3;

    // Writes the working altitude of the taking-part points; fewer than 3 of them change nothing.
    void smoothenTrack(std::span<TrackPoint> track) const;

    // The recorded altitude of the first point with a valid position whose recorded altitude is
    // not 0; 0 when there is none.
    static double firstNonZeroAltitudeRawInTrack(std::span<const TrackPoint> track);
    // Sets smoothenedAlt of every record from the input altitudes within maxDistance each side
    // (on the block helpers too for long runs; the records' factor fields are left alone).
    static void smoothenedElevationPoints(std::vector<KesaElevationSmootherPoint>& points, double maxDistance);
    // Walks from index in direction (-1 or +1) while the accumulated distance is below
    // maxDistance (the first point at or beyond it is still taken), writing each taken record's
    // weight and adding it to factorSum. Returns the farthest index taken (index when none).
    static size_t findIndexInSmoothingPoints(std::vector<KesaElevationSmootherPoint>& points, size_t index, int direction,
                                             double& factorSum, double maxDistance);
    // The weighted mean of the records left..right around index; factorSum holds the side weights.
    static double smoothedValueWithPoints(std::vector<KesaElevationSmootherPoint>& points, size_t index, size_t left,
                                          size_t right, double maxDistance, double factorSum);
    // exp(-0.5 * (2.5 * d / maxDistance)^2).
    static double gaussFactorForDistance(double distance, double maxDistance);
};
