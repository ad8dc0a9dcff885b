#include "src/core/calculations/KesaElevationSmoother.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <emmintrin.h>
#include <bit>
#include <cstdint>
#include <cmath>
#include <memory>
#include <type_traits>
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
// Where the steps vary (a ride recorded every second at changing speed) almost every sum is new,
// and the look-ups cost more than the few exps they save: counting the misses tells such a block.
class SmootherWeights {
public:
    // Every slot starts out holding the weight of distance 0, so that no slot can answer wrongly.
    explicit SmootherWeights(double maxDistance)
        : m_maxDistance(maxDistance), m_slots(kSlots, Slot{0, smootherGauss(0.0, maxDistance)})
    {
    }

    double operator()(double distance) { return weigh<false>(distance); }

    // The same, counting the look-ups and the misses among them.
    struct Counting {
        SmootherWeights& weights;
        double operator()(double distance) { return weights.weigh<true>(distance); }
    };
    // More than three in four of the counted look-ups missed.
    bool mostlyMissed() const { return 4 * m_misses > 3 * m_lookUps; }

private:
    static constexpr int kSlotBits = 12; // room for the sums of a few walks of a dense track
    static constexpr size_t kSlots = size_t(1) << kSlotBits;
    struct Slot {
        uint64_t bits; // the distance's
        double weight;
    };
    template <bool Count>
    double weigh(double distance)
    {
        const auto bits = std::bit_cast<uint64_t>(distance);
        Slot& slot = m_slots[(bits * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)];
        if constexpr (Count) ++m_lookUps;
        if (slot.bits != bits) {
            slot = {bits, smootherGauss(distance, m_maxDistance)};
            if constexpr (Count) ++m_misses;
        }
        return slot.weight;
    }

    double m_maxDistance;
    std::vector<Slot> m_slots;
    size_t m_lookUps = 0, m_misses = 0;
};

// Each weight worked out afresh.
struct SmootherDirectWeights {
    double maxDistance;
    double operator()(double distance) const { return smootherGauss(distance, maxDistance); }
    // Two at a time: the exps' arguments by the same operations as smootherGauss's, both lanes in
    // one instruction each (the division is most of their cost).
    __m128d pair(__m128d distances) const
    {
        const __m128d x = _mm_div_pd(_mm_mul_pd(_mm_set1_pd(2.5), distances), _mm_set1_pd(maxDistance));
        const __m128d y = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(-0.5), x), x);
        const double weightA = std::exp(_mm_cvtsd_f64(y));
        const double weightB = std::exp(_mm_cvtsd_f64(_mm_unpackhi_pd(y, y)));
        return _mm_set_pd(weightB, weightA);
    }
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

// Two neighbouring points smoothed side by side. Each point's walks and mean are the additions it
// makes alone, in the same order, so each result is the same to the bit; the two chains of
// additions only overlap in time instead of waiting on each other, and the means' divisions are
// made two at a time. A pair's weights are kept by offset from its own point, the two points'
// weights for one offset next to each other, so that the mean reads them as one pair.
template <class Weights>
class SmootherPair {
public:
    // offsets is the centre of room for offsets -(count - 1)..count - 1, two weights each.
    SmootherPair(std::span<const KesaElevationSmootherPoint> points, double maxDistance, double* offsets,
                 Weights& weights)
        : m_points(points), m_maxDistance(maxDistance), m_offsets(offsets), m_weights(weights)
    {
    }

    // The smoothed altitudes of the points first and first + 1.
    std::array<double, 2> smooth(size_t first)
    {
        m_index = {first, first + 1};
        m_sum = {0.0, 0.0};
        m_left = walk<-1>();
        m_right = walk<+1>();
        return mean();
    }

private:
    struct Lane {
        double travelled = 0.0;
        size_t last = 0;
    };

    template <int Direction> bool canStep(const Lane& lane) const
    {
        if (!(lane.travelled < m_maxDistance)) return false;
        return Direction < 0 ? lane.last != 0 : lane.last + 1 < m_points.size();
    }

    template <int Direction> void step(Lane& lane, int k)
    {
        if constexpr (Direction < 0) {
            lane.travelled += m_points[lane.last].distanceToLast;
            --lane.last;
        } else {
            ++lane.last;
            lane.travelled += m_points[lane.last].distanceToLast;
        }
        const double w = m_weights(lane.travelled);
        factor(ptrdiff_t(lane.last) - ptrdiff_t(m_index[k]), k) = w;
        m_sum[k] += w;
    }

    // Both points' walks in one direction: together while both go on, then each on its own.
    // Together, the two points' k-th steps are neighbours in the track and their weights land at
    // the same offset, so each step is one addition and one store for both. Returns the farthest
    // index each took.
    template <int Direction> std::array<size_t, 2> walk()
    {
        // The steps both can take before one of them meets an end of the run.
        const size_t room = Direction < 0 ? m_index[0] : m_points.size() - 1 - m_index[1];
        const __m128d limit = _mm_set1_pd(m_maxDistance);
        __m128d travelled = _mm_setzero_pd();
        __m128d sums = _mm_loadu_pd(m_sum.data());
        size_t taken = 0;
        while (taken < room && _mm_movemask_pd(_mm_cmplt_pd(travelled, limit)) == 3) {
            ++taken;
            // Going back, a point adds the step to the point it leaves; going on, the step to the
            // point it reaches.
            const size_t first = Direction < 0 ? m_index[0] - taken + 1 : m_index[0] + taken;
            const __m128d steps =
                _mm_loadh_pd(_mm_load_sd(&m_points[first].distanceToLast), &m_points[first + 1].distanceToLast);
            travelled = _mm_add_pd(travelled, steps);
            const __m128d weights = pairWeights(travelled);
            _mm_storeu_pd(&factor(Direction * ptrdiff_t(taken), 0), weights);
            sums = _mm_add_pd(sums, weights);
        }
        _mm_storeu_pd(m_sum.data(), sums);
        const auto moved = [taken](size_t index) { return Direction < 0 ? index - taken : index + taken; };
        Lane a{_mm_cvtsd_f64(travelled), moved(m_index[0])};
        Lane b{_mm_cvtsd_f64(_mm_unpackhi_pd(travelled, travelled)), moved(m_index[1])};
        while (canStep<Direction>(a)) step<Direction>(a, 0);
        while (canStep<Direction>(b)) step<Direction>(b, 1);
        return {a.last, b.last};
    }

    // The weights of both lanes' distances.
    __m128d pairWeights(__m128d travelled)
    {
        if constexpr (std::is_same_v<Weights, SmootherDirectWeights>) {
            return m_weights.pair(travelled);
        } else {
            const double weightA = m_weights(_mm_cvtsd_f64(travelled));
            const double weightB = m_weights(_mm_cvtsd_f64(_mm_unpackhi_pd(travelled, travelled)));
            return _mm_set_pd(weightB, weightA);
        }
    }

    double& factor(ptrdiff_t offset, int k) { return m_offsets[2 * offset + k]; }

    // Adds point k's terms for offsets from..to (inclusive) to its mean, one at a time.
    void addTerms(double& result, int k, double total, ptrdiff_t from, ptrdiff_t to)
    {
        for (ptrdiff_t o = from; o <= to; ++o)
            result += m_points[size_t(ptrdiff_t(m_index[k]) + o)].alt * (factor(o, k) / total);
    }

    std::array<double, 2> mean()
    {
        const double self = smootherGauss(0.0, m_maxDistance);
        factor(0, 0) = self;
        factor(0, 1) = self;
        const std::array<double, 2> total{self + m_sum[0], self + m_sum[1]};
        const std::array<ptrdiff_t, 2> from{ptrdiff_t(m_left[0]) - ptrdiff_t(m_index[0]),
                                            ptrdiff_t(m_left[1]) - ptrdiff_t(m_index[1])};
        const std::array<ptrdiff_t, 2> to{ptrdiff_t(m_right[0]) - ptrdiff_t(m_index[0]),
                                          ptrdiff_t(m_right[1]) - ptrdiff_t(m_index[1])};
        // The offsets both windows hold (offset 0 at least) are added two at a time; a point's
        // offsets before and after them one at a time, before and after.
        const ptrdiff_t bothFrom = std::max(from[0], from[1]);
        const ptrdiff_t bothTo = std::min(to[0], to[1]);
        std::array<double, 2> result{0.0, 0.0};
        for (int k = 0; k < 2; ++k) addTerms(result[k], k, total[k], from[k], bothFrom - 1);
        __m128d sums = _mm_loadu_pd(result.data());
        const __m128d totals = _mm_loadu_pd(total.data());
        for (ptrdiff_t o = bothFrom; o <= bothTo; ++o) {
            const size_t j = size_t(ptrdiff_t(m_index[0]) + o);
            const __m128d alts = _mm_loadh_pd(_mm_load_sd(&m_points[j].alt), &m_points[j + 1].alt);
            sums = _mm_add_pd(sums, _mm_mul_pd(alts, _mm_div_pd(_mm_loadu_pd(&factor(o, 0)), totals)));
        }
        _mm_storeu_pd(result.data(), sums);
        for (int k = 0; k < 2; ++k) addTerms(result[k], k, total[k], bothTo + 1, to[k]);
        return result;
    }

    std::span<const KesaElevationSmootherPoint> m_points;
    double m_maxDistance;
    double* m_offsets;
    Weights& m_weights;
    std::array<size_t, 2> m_index{};
    std::array<double, 2> m_sum{};
    std::array<size_t, 2> m_left{};
    std::array<size_t, 2> m_right{};
};

// Smooths the pairs of points from..to (exclusive; an even count of points) with these weights.
template <class Weights>
void smootherPairs(std::vector<KesaElevationSmootherPoint>& points, size_t from, size_t to, double maxDistance,
                   double* centre, Weights& weights)
{
    SmootherPair<Weights> pair(points, maxDistance, centre, weights);
    for (size_t i = from; i + 1 < to; i += 2) {
        const std::array<double, 2> smoothed = pair.smooth(i);
        points[i].smoothenedAlt = smoothed[0];
        points[i + 1].smoothenedAlt = smoothed[1];
    }
}

// Smooths the points from..to (exclusive) two at a time (a last odd one alone), with room for
// the weights of a pair by offset (2 * (2 * count - 1) slots). The first pairs look their weights
// up; when those mostly missed, the rest of the block works every weight out without looking.
void smootherRun(std::vector<KesaElevationSmootherPoint>& points, size_t from, size_t to, double maxDistance,
                 double* offsetRoom, SmootherWeights& weights)
{
    platform::clearUpperVectorState();
    const std::span<const KesaElevationSmootherPoint> all(points);
    double* const centre = offsetRoom + 2 * (points.size() - 1);
    // Eight pairs: the first fills the empty slots, those after it show whether sums repeat.
    constexpr size_t kTrialPoints = 16;
    const size_t pairsEnd = from + (to - from) / 2 * 2;
    const size_t trialEnd = std::min(pairsEnd, from + kTrialPoints);
    SmootherWeights::Counting counting{weights};
    smootherPairs(points, from, trialEnd, maxDistance, centre, counting);
    if (weights.mostlyMissed()) {
        SmootherDirectWeights direct{maxDistance};
        smootherPairs(points, trialEnd, pairsEnd, maxDistance, centre, direct);
    } else {
        smootherPairs(points, trialEnd, pairsEnd, maxDistance, centre, weights);
    }
    const size_t i = pairsEnd;
    if (i < to) {
        const auto factorAt = [centre, i](size_t j) -> double& { return centre[2 * (ptrdiff_t(j) - ptrdiff_t(i))]; };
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
        // A pair's walks write the weights of its windows, which its means then read: the slots by
        // the centre that the widest window reaches are all it touches, so the room is not cleared
        // (nor its untouched pages faulted in).
        const std::unique_ptr<double[]> offsetRoom(new double[2 * (2 * count - 1)]);
        SmootherWeights weights(maxDistance);
        const size_t from = block * kSmootherBlock;
        smootherRun(points, from, std::min(count, from + kSmootherBlock), maxDistance, offsetRoom.get(), weights);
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
