#include "BRFramework/chart/series/BRChartFarthestPoint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace brchartfarthest;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

// The farthest point found so far: index -1 while none is above the threshold (value).
struct BRChartFarthestPointFinder::Best {
    double value;
    int64_t index = -1;

    // Whether a point at index with this cross product replaces the best: a larger one, or an
    // equal one earlier in the series. False for NaN.
    bool isBeatenBy(double cross, int64_t at) const
    {
        return cross > value || (cross == value && index != -1 && at < index);
    }
    void consider(double cross, int64_t at)
    {
        if (isBeatenBy(cross, at)) {
            value = cross;
            index = at;
        }
    }
};

// One question: its chord, and what bounds the cross products of a box's points.
struct BRChartFarthestPointFinder::Query {
    Chord chord;

    // No point of the box has a computed cross product above this. The cross product is linear in
    // x and y, so its extremes over a box lie at the corners, and the corners' terms are computed
    // with the same operations as a point's: rounding keeps order, so no point's rounded value
    // passes them. The margin (far above any rounding) keeps that true should a compiler fuse a
    // multiply and add in one place and not the other. A box without values bounds nothing
    // (-infinity); one with infinite values bounds nothing useful (+infinity).
    double bound(const Box& box) const
    {
        if (box.yMin > box.yMax) return -kInfinity;
        const double y0 = (box.yMin - chord.ya) * chord.dx, y1 = (box.yMax - chord.ya) * chord.dx;
        const double x0 = (box.xMin - chord.xa) * chord.dy, x1 = (box.xMax - chord.xa) * chord.dy;
        if (!std::isfinite(y0 + y1 + x0 + x1)) return kInfinity;
        const double high = std::max(y0, y1) - std::min(x0, x1);
        const double low = std::min(y0, y1) - std::max(x0, x1);
        const double margin = 1e-12 * (std::max(std::fabs(y0), std::fabs(y1)) + std::max(std::fabs(x0), std::fabs(x1)));
        return std::max(std::fabs(high), std::fabs(low)) + margin + 1e-300;
    }
};

BRChartFarthestPointFinder::Box BRChartFarthestPointFinder::blockBox(int64_t from, int64_t to) const
{
    const double* xs = m_line->x.data();
    const double* ys = m_line->y.data();
    Box box{kInfinity, -kInfinity, kInfinity, -kInfinity};
    for (int64_t i = from; i < to; ++i) {
        box.xMin = std::min(box.xMin, xs[i]);
        box.xMax = std::max(box.xMax, xs[i]);
        if (std::isnan(ys[i])) continue;
        box.yMin = std::min(box.yMin, ys[i]);
        box.yMax = std::max(box.yMax, ys[i]);
    }
    return box;
}

void BRChartFarthestPointFinder::setLine(const BRChartPixelLine& line)
{
    m_line = &line;
    m_scanned = 0;
    m_levels.clear();
    m_inner = Inner{};
}

void BRChartFarthestPointFinder::measureBoxes()
{
    const int64_t n = int64_t(m_line->x.size());
    m_levels.resize(1);
    std::vector<Box>& blocks = m_levels[0];
    blocks.clear();
    for (int64_t from = 0; from < n; from += kBlock) blocks.push_back(blockBox(from, std::min(from + kBlock, n)));
    size_t level = 0;
    while (m_levels[level].size() > 1) {
        std::vector<Box> next;
        const std::vector<Box>& below = m_levels[level];
        next.reserve((below.size() + 1) / 2);
        for (size_t k = 0; k < below.size(); k += 2) {
            Box box = below[k];
            if (k + 1 < below.size()) {
                const Box& other = below[k + 1];
                box = Box{std::min(box.xMin, other.xMin), std::max(box.xMax, other.xMax),
                          std::min(box.yMin, other.yMin), std::max(box.yMax, other.yMax)};
            }
            next.push_back(box);
        }
        m_levels.push_back(std::move(next));
        ++level;
    }
}

BRChartFarthestPointFinder::Box BRChartFarthestPointFinder::rangeBox(int64_t firstBlock, int64_t endBlock) const
{
    // The fewest boxes that cover the range exactly: upwards from the blocks, the box at an end
    // that its neighbour at that end does not pair with.
    Box box{kInfinity, -kInfinity, kInfinity, -kInfinity};
    const auto take = [&box](const Box& other) {
        box = Box{std::min(box.xMin, other.xMin), std::max(box.xMax, other.xMax), std::min(box.yMin, other.yMin),
                  std::max(box.yMax, other.yMax)};
    };
    for (size_t level = 0; firstBlock < endBlock; ++level, firstBlock /= 2, endBlock /= 2) {
        const std::vector<Box>& boxes = m_levels[level];
        if (firstBlock % 2) take(boxes[size_t(firstBlock++)]);
        if (endBlock % 2) take(boxes[size_t(--endBlock)]);
    }
    return box;
}

void BRChartFarthestPointFinder::searchBlock(const Query& query, int64_t block, Best& best) const
{
    const int64_t from = block * kBlock;
    // Seeded below every cross product, so it answers the block's own largest (-infinity when no
    // point has a value, which beats nothing).
    const double largest = blockLargest(query.chord, from, -kInfinity);
    if (best.isBeatenBy(largest, from)) best.consider(largest, firstHolding(query.chord, from, largest));
}

void BRChartFarthestPointFinder::searchRun(const Query& query, int64_t from, int64_t to, Best& best)
{
    // Two blocks of points that overlap where the run is shorter than both.
    const double largest =
        std::max(blockLargest(query.chord, from, -kInfinity), blockLargest(query.chord, to - kBlock, -kInfinity));
    if (best.isBeatenBy(largest, from)) best.consider(largest, firstHolding(query.chord, from, largest));
}

// Looks at the whole blocks firstBlock ... endBlock - 1 from the widest boxes down, the box with
// the larger bound first, and passes over every box that cannot hold a point beating the best.
void BRChartFarthestPointFinder::searchBlocks(const Query& query, int64_t firstBlock, int64_t endBlock,
                                              Best& best) const
{
    struct Entry {
        int level;
        int64_t node;
        double bound;
    };
    // A box's bound also bounds its part inside the range; the earliest point it may hold there
    // decides an equal bound.
    const auto mayBeat = [&](const Entry& e) {
        return best.isBeatenBy(e.bound, std::max(e.node << e.level, firstBlock) * kBlock);
    };
    const auto entry = [&](int level, int64_t node) {
        return Entry{level, node, query.bound(m_levels[size_t(level)][size_t(node)])};
    };
    // Depth first, so the stack holds at most one box waiting at each level besides the one
    // looked at (fewer than 64 levels: the line's length is an int64_t).
    std::array<Entry, 66> stack;
    size_t depth = 0;
    stack[depth++] = entry(int(m_levels.size()) - 1, 0);
    while (depth > 0) {
        const Entry e = stack[--depth];
        if (!mayBeat(e)) continue;
        if (e.level == 0) {
            searchBlock(query, e.node, best);
            continue;
        }
        const int level = e.level - 1;
        const std::vector<Box>& boxes = m_levels[size_t(level)];
        Entry children[2];
        int count = 0;
        for (int64_t child = e.node * 2; child <= e.node * 2 + 1; ++child) {
            const int64_t first = child << level, end = (child + 1) << level;
            if (size_t(child) >= boxes.size() || end <= firstBlock || first >= endBlock) continue;
            children[count++] = entry(level, child);
        }
        // The larger bound is looked at first: it likely raises the best, and the other may then
        // be passed over.
        if (count == 2 && children[0].bound > children[1].bound) std::swap(children[0], children[1]);
        for (int c = 0; c < count; ++c)
            if (mayBeat(children[c])) stack[depth++] = children[c];
    }
}

int64_t BRChartFarthestPointFinder::searchLongSpan(int64_t a, int64_t b, double threshold, double& farthest)
{
    if (m_levels.empty()) {
        m_scanned += double(b - a);
        if (m_scanned <= m_scanBudget * double(m_line->x.size())) return scanSpan(*m_line, a, b, threshold, farthest);
        measureBoxes();
    }
    const int64_t firstBlock = (a + kBlock) / kBlock, endBlock = b / kBlock;
    const Query query{Chord(*m_line, a, b)};
    Best best{threshold};
    // The points at the ends first, then the box of all the others: a line that steps up and
    // down (a cadence) has the farthest point of most long spans next to an end, and then that box
    // passes over the rest at once. Such a line's questions come one after the other for spans
    // that share an end, so the box of the blocks between is often the one asked last.
    searchRun(query, a + 1, (firstBlock + 1) * kBlock, best);
    searchRun(query, (endBlock - 1) * kBlock, b, best);
    if (m_inner.first != firstBlock + 1 || m_inner.end != endBlock - 1)
        m_inner = Inner{firstBlock + 1, endBlock - 1, rangeBox(firstBlock + 1, endBlock - 1)};
    if (best.isBeatenBy(query.bound(m_inner.box), m_inner.first * kBlock))
        searchBlocks(query, m_inner.first, m_inner.end, best);
    farthest = best.value;
    return best.index;
}
