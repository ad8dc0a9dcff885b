// Thinning a line or dot series to what its drawing can show. Points are marked visible or hidden,
// never copied or removed. The shape is kept by a Ramer-Douglas-Peucker selection on pixel
// coordinates, run with an explicit stack (a recursion could go as deep as the series is long)
// into bit vectors; its farthest-point questions go to a BRChartShapeTree per value index, kept
// with what the reduction read from the points until they change, so that reducing the same
// points at another zoom asks only what it has not asked before.
#include "BRFramework/chart/series/BRChartSeries.h"

#include "BRFramework/chart/series/BRChartShapeTree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

// Named, not anonymous: the reductions' memory (declared in the series' header) holds such sets.
namespace BRChartReduction {

// A set of point indexes, a bit each.
class IndexBits {
public:
    // Empties the set and makes room for indexes 0 ... count - 1.
    void reset(size_t count)
    {
        m_count = count;
        m_words.assign((count + 63) / 64, 0);
    }
    // Puts every index 0 ... count - 1 in the set, or none.
    void fill(bool all)
    {
        std::fill(m_words.begin(), m_words.end(), all ? ~uint64_t(0) : 0);
        if (all && m_count % 64) m_words.back() = (uint64_t(1) << (m_count % 64)) - 1;
    }
    void insert(int64_t index) { m_words[size_t(index) >> 6] |= uint64_t(1) << (index & 63); }
    void set(int64_t index, bool in)
    {
        const uint64_t bit = uint64_t(1) << (index & 63);
        uint64_t& word = m_words[size_t(index) >> 6];
        word = in ? word | bit : word & ~bit;
    }
    bool contains(int64_t index) const { return (m_words[size_t(index) >> 6] >> (index & 63)) & 1; }
    // Adds every index of other (made for the same count).
    void unite(const IndexBits& other)
    {
        for (size_t w = 0; w < m_words.size(); ++w) m_words[w] |= other.m_words[w];
    }
    // The first index from on in the set, or the count.
    size_t next(size_t from) const
    {
        if (from >= m_count) return m_count;
        size_t w = from >> 6;
        uint64_t word = m_words[w] & (~uint64_t(0) << (from & 63));
        while (!word) {
            if (++w == m_words.size()) return m_count;
            word = m_words[w];
        }
        return (w << 6) + size_t(std::countr_zero(word));
    }
    // Calls changed(index) for each index that is in this set or in other (made for the same
    // count), not in both.
    template <typename Changed>
    void forEachDifference(const IndexBits& other, Changed&& changed) const
    {
        for (size_t w = 0; w < m_words.size(); ++w) {
            for (uint64_t diff = m_words[w] ^ other.m_words[w]; diff; diff &= diff - 1)
                changed(int64_t((w << 6) + size_t(std::countr_zero(diff))));
        }
    }

private:
    size_t m_count = 0;
    std::vector<uint64_t> m_words;
};

} // namespace BRChartReduction

namespace {

using BRChartReduction::IndexBits;

// The automatic tolerance in pixels: finer where points are sparse on the screen.
double automaticReductionEpsilon(double pixelsPerPoint, int64_t pointCount)
{
    const double g = pixelsPerPoint;
    if (g > 1.5) return 0.025;
    if (g > 1.0) return 0.05;
    if (g > 0.7) return 0.1;
    if (g > 0.5) return 0.17;
    if (g > 0.25) return 0.2;
    if (pointCount > 3000 && g < 0.02) return 0.5;
    if (pointCount > 3000 && g < 0.1) return 0.4;
    return 0.25;
}

// Ramer-Douglas-Peucker on one value index at a tolerance and at up to three doublings of it (the
// levels), in one pass. A larger tolerance splits only spans that a smaller one splits too, and at
// the same point (the farthest one), so each level's selection lies inside the finest one's: a
// span is looked at for the levels up to the highest one at which the point that made it stands
// out. Spans of higher levels go first, and a level that keeps more points than the width allows
// is given up (a doubled tolerance would replace it), except the last, whose selection stands
// whatever it keeps: the spans only lower, given-up levels would look at are never scanned.
//
// The spans are nodes of a BRChartShapeTree, asked on the raw line: a point stands out at a
// tolerance when its raw cross product times sx * sy (the pixels per unit of x and of y) is above
// the tolerance times the chord's length in pixels.
class LevelledSelection {
public:
    static constexpr int kMaxLevels = 4;

    // levels (1 ... 4) tolerances from epsilon on, each twice the one before.
    LevelledSelection(double epsilon, int levels, double xWidth, int64_t pointCount)
        : m_levels(levels), m_firstTooMany(firstTooMany(xWidth))
    {
        m_epsilon[0] = epsilon;
        for (int level = 1; level < levels; ++level) m_epsilon[size_t(level)] = m_epsilon[size_t(level - 1)] * 2.0;
        for (int level = 0; level < levels; ++level) m_kept[size_t(level)].reset(size_t(pointCount));
    }

    // Selects from the tree's root at sx and sy pixels per raw unit; the ends of each span looked
    // at are kept, not counted.
    void run(BRChartShapeTree& tree, double sx, double sy)
    {
        m_rawPerPixel = 1.0 / (sx * sy);
        m_spans[size_t(m_levels - 1)].push_back(BRChartShapeTree::root());
        for (;;) {
            int level = m_levels - 1;
            while (level >= m_lowestLive && m_spans[size_t(level)].empty()) --level;
            if (level < m_lowestLive) return;
            const BRChartShapeTree::NodeId span = m_spans[size_t(level)].back();
            m_spans[size_t(level)].pop_back();
            split(tree, sx, sy, span, level);
        }
    }

    // Whether the selection of a level keeps more points than the width allows (a given-up level
    // always does): a number of points c is too many when the width over c is below 0.6.
    bool keepsTooMany(int level) const { return level < m_lowestLive || m_count[size_t(level)] >= m_firstTooMany; }
    const IndexBits& kept(int level) const { return m_kept[size_t(level)]; }

private:
    // The fewest points (at least 1) that are too many for the width: the width over them is not
    // at least 0.6 (NaN included); beyond any count of points for a width of 0.6 * 2^52 or more.
    // Found once, as the spans count their points one at a time: the quotient never grows with
    // the count, so every larger count is too many as well.
    static int64_t firstTooMany(double xWidth)
    {
        const auto tooMany = [xWidth](int64_t count) { return !(xWidth / double(count) >= 0.6); };
        if (tooMany(1)) return 1;
        const double estimate = xWidth / 0.6;
        if (!(estimate < 0x1p52)) return std::numeric_limits<int64_t>::max();
        int64_t count = std::max<int64_t>(1, int64_t(estimate));
        while (count > 1 && tooMany(count - 1)) --count;
        while (!tooMany(count)) ++count;
        return count;
    }

    // Looks at one span for the levels 0 ... level and pushes the spans its farthest point makes.
    void split(BRChartShapeTree& tree, double sx, double sy, BRChartShapeTree::NodeId span, int level)
    {
        const BRChartShapeTree::Chord& chord = tree.chord(span);
        if (!chord.exists()) return;
        const int64_t a = chord.a, b = chord.b;
        for (int l = 0; l <= level; ++l) {
            m_kept[size_t(l)].insert(a);
            m_kept[size_t(l)].insert(b);
        }
        const double dx = chord.dx * sx, dy = chord.dy * sy;
        const double length = std::sqrt(dx * dx + dy * dy);
        // A chord without length (or without a value at an end) has no distances: nothing wins.
        if (!(length > 0.0)) return;

        // The raw cross product a point must pass at a level.
        const auto threshold = [&](int l) { return m_epsilon[size_t(l)] * length * m_rawPerPixel; };
        double farthest = 0.0;
        const int64_t candidate = tree.farthestAbove(span, threshold(0), farthest);
        if (candidate == -1) return;
        // The highest level whose threshold the candidate exceeds (it exceeds level 0's).
        int made = 0;
        while (made < level && farthest > threshold(made + 1)) ++made;
        for (int l = 0; l <= made; ++l) {
            m_kept[size_t(l)].insert(candidate);
            ++m_count[size_t(l)];
        }
        while (m_lowestLive < m_levels - 1 && m_count[size_t(m_lowestLive)] >= m_firstTooMany) ++m_lowestLive;
        auto& stack = m_spans[size_t(made)];
        if (b - candidate >= 2) stack.push_back(tree.upperPart(span));
        if (candidate - a >= 2) stack.push_back(tree.lowerPart(span));
    }

    int m_levels;
    int64_t m_firstTooMany;
    // Raw units of cross product per pixel of distance times pixel of length at the run's scales.
    double m_rawPerPixel = 0.0;
    std::array<double, kMaxLevels> m_epsilon{};
    std::array<IndexBits, kMaxLevels> m_kept;
    std::array<int64_t, kMaxLevels> m_count{};
    // The spans still to look at, by the highest level they are looked at for.
    std::array<std::vector<BRChartShapeTree::NodeId>, kMaxLevels> m_spans;
    // Levels below it are given up.
    int m_lowestLive = 0;
};

} // namespace

// What a reduction reads from the points, kept while they stay unchanged (the series' generation
// moves only by the reductions' own changes of visibility): each point's running sum of units,
// which points must show, and a tree of splits for each value index (none for an index without a
// value). The points are large (their values with their drawing state), so reading them is much
// of a reduction's work; a zoom step reduces the same points again at another width.
struct BRChartReductionMemory {
    uint64_t generation = 0;
    std::vector<double> running;
    // Whether the running sums are finite and never fall (no point of negative width): the x of
    // the points then never falls either, and the gaps can be searched instead of walked.
    bool runningRises = false;
    BRChartReduction::IndexBits required;
    // Each point's visibility as the points hold it: read with the rest (or none, where the points
    // were hidden as they were read), then kept current by the reductions and the series' own
    // changes of visibility, so that a reduction finds the points whose visibility changes
    // without reading every point.
    BRChartReduction::IndexBits visible;
    // The points whose values are all NaN, in order (found as the points are read).
    std::optional<std::vector<int64_t>> nanPoints;
    std::vector<std::optional<BRChartShapeTree>> trees;
};

void BRChartReductionMemoryDeleter::operator()(BRChartReductionMemory* memory) const { delete memory; }

namespace {

// Reads the points: running sums, anchors (points with a first value), required points, their
// visibility, and for each value index its raw line and tree. With hide, each point is hidden as
// it is read instead, for the reduction that reads them to show the ones it keeps: a series'
// first reduction hides nearly all of its points (they begin visible), and a long series' pass of
// its own to hide them read every (large) point from memory again. Points reduced before are
// mostly hidden already, and those shown mostly stay so: hiding them would mean showing them again.
void readPoints(std::span<BRChartPoint> points, int64_t valueCount, bool hide, BRChartReductionMemory& memory)
{
    const size_t n = points.size();
    memory.running.resize(n);
    memory.required.reset(n);
    memory.visible.reset(n);
    std::vector<char> anchor(n);
    // The first value's line and the points without a value are read on the same walk (the
    // display hides those after every reduction): a long series is read once, not once for each.
    std::vector<double> firstValues(n);
    int64_t firstValued = -1, lastValued = -1;
    std::vector<int64_t> nanPoints;
    double running = 0.0;
    bool rises = true;
    for (size_t i = 0; i < n; ++i) {
        BRChartPoint& point = points[i];
        const double before = running;
        running += point.units();
        rises = rises && std::isfinite(running) && running >= before;
        memory.running[i] = running;
        const double value = point.valueAtIndex(0);
        firstValues[i] = value;
        anchor[i] = !std::isnan(value);
        if (anchor[i]) {
            if (firstValued == -1) firstValued = int64_t(i);
            lastValued = int64_t(i);
        }
        if (point.needsToBeDisplayed()) memory.required.insert(int64_t(i));
        if (point.visible()) {
            if (hide) {
                point.setVisible(false);
            } else {
                memory.visible.insert(int64_t(i));
            }
        }
        // isNanPoint(), answered from the value at hand for the usual point of one value.
        const int64_t values = point.valueCount();
        if (values <= 1 ? values == 0 || !anchor[i] : point.isNanPoint()) nanPoints.push_back(int64_t(i));
    }
    memory.nanPoints = std::move(nanPoints);
    memory.runningRises = rises;
    memory.trees.clear();
    for (int64_t k = 0; k < valueCount; ++k) {
        BRChartPixelLine line;
        int64_t first = firstValued, last = lastValued;
        if (k == 0) {
            line.y = std::move(firstValues);
        } else {
            line.y.resize(n);
            first = last = -1;
            for (size_t i = 0; i < n; ++i) {
                const double value = points[i].valueAtIndex(k);
                line.y[i] = value;
                if (std::isnan(value)) continue;
                if (first == -1) first = int64_t(i);
                last = int64_t(i);
            }
        }
        if (first == -1) {
            memory.trees.emplace_back();
            continue;
        }
        line.x = memory.running;
        line.anchor = anchor;
        memory.trees.emplace_back(std::in_place, std::move(line), first, last);
    }
}

// The points kept for the shape: for each value index, its selection and its first and last
// point. A given tolerance is used as it is; the automatic one may be doubled, at most three times
// in all value indexes together. sx: pixels per unit of running sum.
IndexBits selectShape(BRChartReductionMemory& memory, double epsilon, double sx, double yPixelsPerUnit, double xWidth)
{
    const int64_t n = int64_t(memory.running.size());
    int tries = 4;
    if (epsilon <= 0.0) {
        tries = 1;
        epsilon = automaticReductionEpsilon(xWidth / double(n), n);
    }
    IndexBits result;
    result.reset(size_t(n));
    for (auto& tree : memory.trees) {
        if (!tree) continue;
        // The tolerance and each doubling still allowed, selected at once; then the first of them
        // that keeps few enough points, as trying them one after the other would find it.
        LevelledSelection selection(epsilon, tries > 3 ? 1 : 4 - tries, xWidth, n);
        selection.run(*tree, sx, yPixelsPerUnit);
        int level = 0;
        for (;;) {
            if (tries > 3 || !selection.keepsTooMany(level)) break;
            ++tries;
            epsilon *= 2.0;
            if (tries >= 4) break;
            ++level;
        }
        result.unite(selection.kept(level));
        result.insert(tree->first());
        result.insert(tree->last());
    }
    return result;
}

// At least one point about every 2 pixels, but never one that crowds a visible neighbour closer
// than a pixel: walking the points in order, a hidden point is shown when it lies more than 2
// pixels right of the last visible one and the point after it is not a visible one less than a
// pixel away. A point's right edge is running[i] * sx pixels. Where x never falls (rises), the
// first point of a gap past the 2 pixels is searched for: a long line at a zoom has some ten
// hidden points for each one shown.
void fillVisibleGaps(const std::vector<double>& running, bool rises, double sx, IndexBits& visible)
{
    const size_t n = running.size();
    const auto x = [&](size_t i) { return running[i] * sx; };
    // The first index in (from, to) more than 2 pixels right of from (as the walk compares), or to.
    const auto firstPastTwoPixels = [&](size_t from, size_t to) {
        const auto past = [&, x0 = x(from)](size_t i) { return !(x(i) - x0 <= 2.0); };
        if (!rises) {
            size_t i = from + 1;
            while (i < to && !past(i)) ++i;
            return i;
        }
        // x never falls, so neither does past: gallop to a point past, then halve.
        size_t below = from, above = from + 1, step = 1;
        while (above < to && !past(above)) {
            below = above;
            step *= 2;
            above = from + step;
        }
        above = std::min(above, to);
        while (above - below > 1) {
            const size_t middle = below + (above - below) / 2;
            (past(middle) ? above : below) = middle;
        }
        return above;
    };
    size_t reference = visible.next(0);
    while (reference < n) {
        const size_t nextVisible = visible.next(reference + 1);
        const size_t i = firstPastTwoPixels(reference, nextVisible);
        const bool crowdsNext = i + 1 == nextVisible && nextVisible < n && x(i + 1) - x(i) < 1.0;
        if (i == nextVisible || crowdsNext) {
            reference = nextVisible;
            continue;
        }
        visible.insert(int64_t(i));
        reference = i;
    }
}

// Marks the points a drawing shows: the shape, the points that must show, and the gaps filled.
// A zoom step keeps most points as they were, so only the points whose visibility changes are
// touched (the memory's copy says which): a long series does not fit in cache, and a pass over
// all of its points costs a cache line each.
void reducePoints(std::span<BRChartPoint> points, BRChartReductionMemory& memory, const IndexBits& shape, double sx)
{
    IndexBits visible = memory.required;
    visible.unite(shape);
    fillVisibleGaps(memory.running, memory.runningRises && sx > 0.0 && std::isfinite(sx), sx, visible);
    visible.forEachDifference(memory.visible, [&](int64_t i) { points[size_t(i)].setVisible(visible.contains(i)); });
    memory.visible = std::move(visible);
}

} // namespace

void BRChartSeries::reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(double yPixelsPerUnit, double xWidth,
                                                                       double epsilon)
{
    if (m_subSeries.empty()) {
        subReduceVisibleDataPointsByAdjustingToYPixelsPerUnit(yPixelsPerUnit, xWidth, epsilon);
        return;
    }
    for (const auto& sub : m_subSeries)
        sub->subReduceVisibleDataPointsByAdjustingToYPixelsPerUnit(yPixelsPerUnit, xWidth, epsilon);
}

void BRChartSeries::subReduceVisibleDataPointsByAdjustingToYPixelsPerUnit(double yPixelsPerUnit, double xWidth,
                                                                          double epsilon)
{
    const ReductionKey key{xWidth, yPixelsPerUnit, epsilon, m_generation};
    if (m_lastReduction == key) return;
    ++m_reductionCount;

    const int64_t n = count();
    if (n < 3 || xWidth >= 2.0 * double(n)) {
        resetPointVisibility(true);
    } else {
        if (!m_reductionMemory || m_reductionMemory->generation != m_generation) {
            const bool first = !m_reductionMemory;
            if (first) m_reductionMemory.reset(new BRChartReductionMemory);
            readPoints(m_points, maximumNumberOfValuesInPoints(), first, *m_reductionMemory);
            m_reductionMemory->generation = m_generation;
        }
        const double sx = xWidth / m_reductionMemory->running.back();
        const IndexBits shape = selectShape(*m_reductionMemory, epsilon, sx, yPixelsPerUnit, xWidth);
        reducePoints(m_points, *m_reductionMemory, shape, sx);
    }
    // Visibility changed: the lookup's list of visible points must be rebuilt, but the key stays
    // what this reduction produced.
    visibilityDidChange();
    m_lastReduction = ReductionKey{xWidth, yPixelsPerUnit, epsilon, m_generation};
}

void BRChartSeries::readPointsAheadOfReduction()
{
    const BRChartDisplayType type = displayType();
    if ((type != BRChartDisplayTypeLine && type != BRChartDisplayTypeDots) || !m_subSeries.empty() || count() < 3 ||
        m_reductionMemory)
        return;
    m_reductionMemory.reset(new BRChartReductionMemory);
    readPoints(m_points, maximumNumberOfValuesInPoints(), true, *m_reductionMemory);
    m_reductionMemory->generation = m_generation;
    visibilityDidChange();
}

void BRChartSeries::visibilityDidChange()
{
    // Only the generation moves: the reduction does not read visibility, so what it kept of the
    // points stays valid, and the values (valuesStamp) are as they were.
    const bool keepMemory = m_reductionMemory && m_reductionMemory->generation == m_generation;
    ++m_generation;
    if (keepMemory) m_reductionMemory->generation = m_generation;
}

bool BRChartSeries::visibleIndexesFromReduction(std::vector<int64_t>& indexes) const
{
    if (!m_reductionMemory || m_reductionMemory->generation != m_generation) return false;
    const IndexBits& visible = m_reductionMemory->visible;
    indexes.clear();
    for (size_t i = visible.next(0); i < m_points.size(); i = visible.next(i + 1)) indexes.push_back(int64_t(i));
    return true;
}

void BRChartSeries::setNanPointsVisible(bool visible)
{
    bool changed = false;
    const auto set = [&](BRChartPoint& point) {
        if (point.visible() == visible) return;
        point.setVisible(visible);
        changed = true;
    };
    // Right after a reduction (as the display calls it) they are found once for all the
    // reductions of the same points.
    if (m_reductionMemory && m_reductionMemory->generation == m_generation) {
        auto& nanPoints = m_reductionMemory->nanPoints;
        if (!nanPoints) {
            nanPoints.emplace();
            for (size_t i = 0; i < m_points.size(); ++i)
                if (m_points[i].isNanPoint()) nanPoints->push_back(int64_t(i));
        }
        for (const int64_t i : *nanPoints) {
            set(m_points[size_t(i)]);
            m_reductionMemory->visible.set(i, visible);
        }
    } else {
        for (auto& point : m_points)
            if (point.isNanPoint()) set(point);
    }
    if (!changed) return;
    // The lookup must see the change. Hiding them right after a reduction (as the display does)
    // keeps the reduction's key: repeating it would end in the same state.
    const bool keep = !visible && m_lastReduction && m_lastReduction->generation == m_generation;
    visibilityDidChange();
    if (keep) m_lastReduction->generation = m_generation;
}

void BRChartSeries::resetPointVisibility(bool visible)
{
    if (m_reductionMemory && m_reductionMemory->generation == m_generation)
        m_reductionMemory->visible.fill(visible);
    bool changed = false;
    for (auto& point : m_points) {
        if (point.visible() == visible) continue;
        point.setVisible(visible);
        changed = true;
    }
    if (changed) visibilityDidChange();
}
