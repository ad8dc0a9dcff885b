// The farthest-point search of the line thinning: which point between two others lies farthest
// from the straight line through them, on a series packed as pixel coordinates.
//
// Two searches give the same answer for the same question: BRChartFarthestPointByScan looks at
// every point of the span; BRChartFarthestPointFinder skips the blocks of points whose bounding
// box cannot hold a point farther than the farthest one found so far. A noisy series thinned for a
// narrow plot asks thousands of questions about long spans, so the finder does much less work
// there; it answers exactly what the scan answers (the same point, ties included), so the thinning
// keeps the same points with either.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// One value index of a series in pixels: x the right edge of each point (growing along the
// series), y the value (NaN where the point has none). Only points whose anchor is set end a span.
struct BRChartPixelLine {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<char> anchor;
};

// The scan, inline: a thinning asks mostly about short spans, where a call costs as much as
// the scan.
namespace brchartfarthest {

// The chord from a to b, and how far a point lies from the line through it: x grows along the
// series, so the distance times the chord's length is the cross product (NaN without a value).
struct Chord {
    Chord(const BRChartPixelLine& line, int64_t a, int64_t b)
        : xs(line.x.data()), ys(line.y.data()), xa(xs[a]), ya(ys[a]), dx(xs[b] - xa), dy(ys[b] - ya)
    {
    }
    double cross(int64_t i) const { return std::fabs((ys[i] - ya) * dx - (xs[i] - xa) * dy); }

    const double* xs;
    const double* ys;
    double xa, ya, dx, dy;
};

// Points in a block: the smallest part of a span looked at point by point.
constexpr int64_t kBlock = 16;

// The largest cross product of the block of kBlock points from i, at least floor; NaN never
// counts. Vectorised, it does the same operations in the same order as Chord::cross, so it finds
// the same numbers.
[[gnu::always_inline]] inline double blockLargest(const Chord& chord, int64_t i, double floor)
{
#if defined(__SSE2__)
    const __m128d xa = _mm_set1_pd(chord.xa), ya = _mm_set1_pd(chord.ya);
    const __m128d dx = _mm_set1_pd(chord.dx), dy = _mm_set1_pd(chord.dy);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const auto cross = [&](int64_t j) {
        const __m128d yTerm = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(chord.ys + j), ya), dx);
        const __m128d xTerm = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(chord.xs + j), xa), dy);
        return _mm_and_pd(magnitude, _mm_sub_pd(yTerm, xTerm));
    };
    // Two running maxima to overlap the steps; _mm_max_pd answers its second argument when the
    // first is NaN.
    __m128d largest0 = _mm_set1_pd(floor), largest1 = largest0;
    for (int64_t j = i; j < i + kBlock; j += 4) {
        largest0 = _mm_max_pd(cross(j), largest0);
        largest1 = _mm_max_pd(cross(j + 2), largest1);
    }
    const __m128d largest = _mm_max_pd(largest0, largest1);
    return std::max(_mm_cvtsd_f64(largest), _mm_cvtsd_f64(_mm_unpackhi_pd(largest, largest)));
#else
    double largest = floor;
    for (int64_t j = i; j < i + kBlock; ++j) largest = std::max(chord.cross(j), largest); // NaN loses
    return largest;
#endif
}

// The first index from `from` whose cross product equals value (the caller knows one does).
inline int64_t firstHolding(const Chord& chord, int64_t from, double value)
{
    while (chord.cross(from) != value) ++from;
    return from;
}

// Looks at every point of the span.
[[gnu::always_inline]] inline int64_t scanSpan(const BRChartPixelLine& line, int64_t a, int64_t b, double threshold,
                                               double& farthest)
{
    const Chord chord(line, a, b);
    int64_t candidate = -1;
    farthest = threshold;
    int64_t i = a + 1;
    // Whole blocks first: the first block holding the largest, then its first point holding it.
    int64_t farthestBlock = -1;
    for (; i + kBlock <= b; i += kBlock) {
        const double largest = blockLargest(chord, i, farthest);
        if (largest > farthest) {
            farthest = largest;
            farthestBlock = i;
        }
    }
    if (farthestBlock != -1) candidate = firstHolding(chord, farthestBlock, farthest);
    for (; i < b; ++i) {
        const double cross = chord.cross(i);
        if (cross > farthest) { // false for NaN
            farthest = cross;
            candidate = i;
        }
    }
    return candidate;
}

} // namespace brchartfarthest

// The point strictly between a and b (a < b, both with a value) farthest from the line through
// them, when its distance times the chord's length (the cross product) is above threshold; the
// lowest index among equals; -1 for none. The largest cross product (or threshold, for none) comes
// back in farthest. Points without a value (NaN) never win.
inline int64_t BRChartFarthestPointByScan(const BRChartPixelLine& line, int64_t a, int64_t b, double threshold,
                                          double& farthest)
{
    return brchartfarthest::scanSpan(line, a, b, threshold, farthest);
}

// The same search with bounding boxes of blocks of points, measured once for a line and asked
// many times. A smooth line's thinning asks mostly about short spans, where the boxes save less
// than they cost: the finder scans until its scans have covered the line's length scanBudget
// times, and only then measures the boxes (a noisy line gets there within its first few long
// questions). Measuring them costs about one scan of the line, so a few scans of it are budget
// enough: a jagged line of 36,000 points scanned 64 lengths first, an eighth of its thinning. It
// keeps a pointer to the line: the line must outlive it and keep its x and y unchanged from
// setLine() on. Not thread-safe (the boxes are measured on demand).
class BRChartFarthestPointFinder {
public:
    static constexpr int64_t kBlock = brchartfarthest::kBlock;
    // Spans of fewer blocks are always scanned.
    static constexpr int64_t kShortestSearchedSpan = 64;
    static constexpr double kDefaultScanBudget = 4;

    explicit BRChartFarthestPointFinder(double scanBudget = kDefaultScanBudget) : m_scanBudget(scanBudget) {}

    // Answers about line from now on; its boxes are measured when first needed.
    void setLine(const BRChartPixelLine& line);

    // As BRChartFarthestPointByScan on the line given to setLine(), with the same result.
    int64_t farthestPoint(int64_t a, int64_t b, double threshold, double& farthest)
    {
        const int64_t firstBlock = (a + kBlock) / kBlock, endBlock = b / kBlock;
        if (endBlock - firstBlock < kShortestSearchedSpan)
            return brchartfarthest::scanSpan(*m_line, a, b, threshold, farthest);
        return searchLongSpan(a, b, threshold, farthest);
    }

private:
    struct Box {
        double xMin, xMax, yMin, yMax; // yMin > yMax: no point of the box has a value
    };
    struct Best;
    struct Query;

    int64_t searchLongSpan(int64_t a, int64_t b, double threshold, double& farthest);
    void measureBoxes();
    Box blockBox(int64_t from, int64_t to) const;
    // The box of exactly the blocks firstBlock ... endBlock - 1.
    Box rangeBox(int64_t firstBlock, int64_t endBlock) const;
    void searchBlocks(const Query& query, int64_t firstBlock, int64_t endBlock, Best& best) const;
    void searchBlock(const Query& query, int64_t block, Best& best) const;
    // The points from ... to - 1, kBlock to 2 * kBlock of them.
    static void searchRun(const Query& query, int64_t from, int64_t to, Best& best);

    double m_scanBudget;
    const BRChartPixelLine* m_line = nullptr;
    // The points scanned since setLine(), while no boxes are measured.
    double m_scanned = 0;
    // m_levels[0] holds one box per block; each next level one per two boxes of the one before.
    std::vector<std::vector<Box>> m_levels;
    // The blocks first ... end - 1 between the ends of the last long span searched, and their box.
    struct Inner {
        int64_t first = -1, end = -1;
        Box box{};
    } m_inner;
};
