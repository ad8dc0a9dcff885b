#include "src/core/calculations/KesaElevationSmoother.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <memory>
#include "platform/foundation/dispatch/BlockWorkers.h"
#include "platform/foundation/values/VectorState.h"

namespace {

// Tracks of at least this many taking-part points are smoothed by several threads. Every point
// within the window on either side (hundreds where samples lie close together) costs an exp and a
// division for each point smoothed: about 3 billion instructions on one thread for a 12-hour ride
// of 42,700 points half a metre apart.
constexpr size_t kSmootherParallelPoints = 4096;
constexpr size_t kSmootherMaximumHelpers = 3;
constexpr size_t kSmootherBlock = 512;

inline double smootherGauss(double distance, double maxDistance)
{
    const double x = 2.5 * distance / maxDistance;
    return std::exp(-0.5 * x * x);
}

// The weights of the distances met lately, by the distance's exact bits: the same distance gives
// the same weight, so a repeat costs a look-up instead of an exp. Distances repeat where a walk
// crosses points that did not move (a pause: a whole run of them gives one sum), and where walks
// from neighbouring points add up the same steps (a point recorded twice starts the walk of its
// twin over again; evenly spaced points give every walk the same sums). One per block of points.
class SmootherWeights {
public:
    // Every slot starts out holding the weight of distance 0, so that no slot can answer wrongly.
    explicit SmootherWeights(double maxDistance)
        : m_maxDistance(maxDistance), m_slots(kSlots, Slot{0, smootherGauss(0.0, maxDistance)})
    {
    }

    double operator()(double distance)
    {
        const auto bits = std::bit_cast<uint64_t>(distance);
        Slot& slot = m_slots[(bits * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)];
        if (slot.bits != bits) slot = {bits, smootherGauss(distance, m_maxDistance)};
        return slot.weight;
    }

private:
    static constexpr int kSlotBits = 12; // room for the sums of a few walks of a dense track
    static constexpr size_t kSlots = size_t(1) << kSlotBits;
    struct Slot {
        uint64_t bits; // the distance's
        double weight;
    };
    double m_maxDistance;
    std::vector<Slot> m_slots;
};

// The walk of findIndexInSmoothingPoints in one direction, writing the weights through
// factorAt(j) (a point's own field, or a worker's array) and taking each from weightOf(distance).
template <int Direction, class FactorAt, class WeightOf>
size_t smootherWalk(std::span<const KesaElevationSmootherPoint> points, size_t index, double& factorSum,
                    double maxDistance, FactorAt&& factorAt, WeightOf&& weightOf)
{
    double travelled = 0.0;
    size_t last = index;
    while (travelled < maxDistance) {
        if constexpr (Direction < 0) {
            if (last == 0) break;
            travelled += points[last].distanceToLast;
            --last;
        } else {
            if (last + 1 >= points.size()) break;
            ++last;
            travelled += points[last].distanceToLast;
        }
        const double w = weightOf(travelled);
        factorAt(last) = w;
        factorSum += w;
    }
    return last;
}

template <class FactorAt>
double smootherMean(std::span<const KesaElevationSmootherPoint> points, size_t index, size_t left, size_t right,
                    double maxDistance, double factorSum, FactorAt&& factorAt)
{
    factorAt(index) = smootherGauss(0.0, maxDistance);
    const double total = factorAt(index) + factorSum;
    double result = 0.0;
    for (size_t j = left; j <= right; ++j) result += points[j].alt * (factorAt(j) / total);
    return result;
}

// Smooths the points from..to (exclusive), with `factors` (one slot per point) for the weights.
void smootherRun(std::vector<KesaElevationSmootherPoint>& points, size_t from, size_t to, double maxDistance,
                 double* factors, SmootherWeights& weights)
{
    platform::clearUpperVectorState();
    const std::span<const KesaElevationSmootherPoint> all(points);
    const auto factorAt = [factors](size_t j) -> double& { return factors[j]; };
    for (size_t i = from; i < to; ++i) {
        double sum = 0.0;
        const size_t left = smootherWalk<-1>(all, i, sum, maxDistance, factorAt, weights);
        const size_t right = smootherWalk<+1>(all, i, sum, maxDistance, factorAt, weights);
        points[i].smoothenedAlt = smootherMean(all, i, left, right, maxDistance, sum, factorAt);
    }
}

} // namespace

double KesaElevationSmoother::gaussFactorForDistance(double distance, double maxDistance)
{
    return smootherGauss(distance, maxDistance);
}

double KesaElevationSmoother::firstNonZeroAltitudeRawInTrack(std::span<const TrackPoint> track)
{
    for (const TrackPoint& point : track) {
        if (point.hasValidCoordinate() && point.altitudeRaw() != 0.0) return point.altitudeRaw();
    }
    return 0.0;
}

void KesaElevationSmoother::smoothenTrack(std::span<TrackPoint> track) const
{
    platform::clearUpperVectorState();
    if (track.empty()) return;

    std::vector<KesaElevationSmootherPoint> points;
    points.reserve(track.size());
    double carry = firstNonZeroAltitudeRawInTrack(track);
    const TrackPoint* previous = nullptr;
    for (TrackPoint& point : track) {
        if (!point.hasValidCoordinate()) continue;
        double alt = point.altitudeRaw();
        if (alt == 0.0) alt = carry;
        carry = alt;
        const double distance = previous ? previous->coordinate().distanceTo(point.coordinate()) : 0.0;
        points.push_back(KesaElevationSmootherPoint::newSmootherPointWithAlt(alt, distance, &point));
        previous = &point;
    }
    if (points.size() < size_t(kMinimumPoints)) return;

    smoothenedElevationPoints(points, kSmoothDistance);
    for (const KesaElevationSmootherPoint& p : points) p.trackPoint->setAltitude(p.smoothenedAlt);
}

void KesaElevationSmoother::smoothenedElevationPoints(std::vector<KesaElevationSmootherPoint>& points, double maxDistance)
{
    // Each point's result depends only on the inputs, so blocks of points are smoothed apart, each
    // block with weights of its own: the same numbers in the same order as on one thread. The
    // blocks go to the process's block helpers one at a time (short runs stay on this thread).
    const size_t count = points.size();
    const size_t blocks = (count + kSmootherBlock - 1) / kSmootherBlock;
    const size_t helpers = count < kSmootherParallelPoints ? 0 : kSmootherMaximumHelpers;
    platform::runBlocksOnHelpers(blocks, helpers, [&](size_t block) {
        // A point's walks write the weights of its window, which its mean then reads: the slots of
        // one block's windows are all it touches, so the table is not cleared (nor its untouched
        // pages faulted in).
        const std::unique_ptr<double[]> factors(new double[count]);
        SmootherWeights weights(maxDistance);
        const size_t from = block * kSmootherBlock;
        smootherRun(points, from, std::min(count, from + kSmootherBlock), maxDistance, factors.get(), weights);
    });
}

size_t KesaElevationSmoother::findIndexInSmoothingPoints(std::vector<KesaElevationSmootherPoint>& points, size_t index,
                                                         int direction, double& factorSum, double maxDistance)
{
    const auto factorAt = [&points](size_t j) -> double& { return points[j].factor; };
    const auto weightOf = [maxDistance](double distance) { return smootherGauss(distance, maxDistance); };
    return direction < 0 ? smootherWalk<-1>(points, index, factorSum, maxDistance, factorAt, weightOf)
                         : smootherWalk<+1>(points, index, factorSum, maxDistance, factorAt, weightOf);
}

double KesaElevationSmoother::smoothedValueWithPoints(std::vector<KesaElevationSmootherPoint>& points, size_t index,
                                                      size_t left, size_t right, double maxDistance, double factorSum)
{
    const auto factorAt = [&points](size_t j) -> double& { return points[j].factor; };
    return smootherMean(points, index, left, right, maxDistance, factorSum, factorAt);
}
