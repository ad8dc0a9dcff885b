// Thinning a line or dot series to what its drawing can show. Points are marked visible or hidden,
// never copied or removed. The shape is kept by a Ramer-Douglas-Peucker selection on pixel
// coordinates, run with an explicit stack (a recursion could go as deep as the series is long)
// into bit vectors; its farthest-point questions go to a BRChartFarthestPointFinder.
#include "BRFramework/chart/series/BRChartSeries.h"

#include "BRFramework/chart/series/BRChartFarthestPoint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace {

// A set of point indexes, a bit each.
class IndexBits {
public:
    // Empties the set and makes room for indexes 0 ... count - 1.
    void reset(size_t count) { m_words.assign((count + 63) / 64, 0); }
    void insert(int64_t index) { m_words[size_t(index) >> 6] |= uint64_t(1) << (index & 63); }
    bool contains(int64_t index) const { return (m_words[size_t(index) >> 6] >> (index & 63)) & 1; }
    // Adds every index of other (made for the same count).
    void unite(const IndexBits& other)
    {
        for (size_t w = 0; w < m_words.size(); ++w) m_words[w] |= other.m_words[w];
    }

private:
    std::vector<uint64_t> m_words;
};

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

// The first index from `from` in direction (+1 / -1) that may end a span; -1 for none.
int64_t anchorFrom(const BRChartPixelLine& line, int64_t from, int64_t direction)
{
    for (int64_t i = from; i >= 0 && i < int64_t(line.anchor.size()); i += direction)
        if (line.anchor[size_t(i)]) return i;
    return -1;
}

// Ramer-Douglas-Peucker on one value index at a tolerance and at up to three doublings of it (the
// levels), in one pass. A larger tolerance splits only spans that a smaller one splits too, and at
// the same point (the farthest one), so each level's selection lies inside the finest one's: a
// span is looked at for the levels up to the highest one at which the point that made it stands
// out. Spans of higher levels go first, and a level that keeps more points than the width allows
// is given up (a doubled tolerance would replace it), except the last, whose selection stands
// whatever it keeps: the spans only lower, given-up levels would look at are never scanned.
class LevelledSelection {
public:
    static constexpr int kMaxLevels = 4;

    // levels (1 ... 4) tolerances from epsilon on, each twice the one before.
    LevelledSelection(double epsilon, int levels, double xWidth, int64_t pointCount)
        : m_levels(levels), m_xWidth(xWidth)
    {
        m_epsilon[0] = epsilon;
        for (int level = 1; level < levels; ++level) m_epsilon[size_t(level)] = m_epsilon[size_t(level - 1)] * 2.0;
        for (int level = 0; level < levels; ++level) m_kept[size_t(level)].reset(size_t(pointCount));
    }

    // Selects between from and to on line, which finder answers about; the ends of each span
    // looked at are kept, not counted.
    void run(const BRChartPixelLine& line, BRChartFarthestPointFinder& finder, int64_t from, int64_t to)
    {
        m_spans[size_t(m_levels - 1)].push_back({from, to});
        for (;;) {
            int level = m_levels - 1;
            while (level >= m_lowestLive && m_spans[size_t(level)].empty()) --level;
            if (level < m_lowestLive) return;
            const Span span = m_spans[size_t(level)].back();
            m_spans[size_t(level)].pop_back();
            split(line, finder, span, level);
        }
    }

    // Whether the selection of a level keeps more points than the width allows (a given-up level
    // always does): a number of points c is too many when the width over c is below 0.6.
    bool keepsTooMany(int level) const { return level < m_lowestLive || tooMany(m_count[size_t(level)]); }
    const IndexBits& kept(int level) const { return m_kept[size_t(level)]; }

private:
    struct Span {
        int64_t from, to;
    };

    bool tooMany(int64_t count) const { return count > 0 && !(m_xWidth / double(count) >= 0.6); }

    // Looks at one span for the levels 0 ... level and pushes the spans its farthest point makes.
    void split(const BRChartPixelLine& line, BRChartFarthestPointFinder& finder, Span span, int level)
    {
        const int64_t a = anchorFrom(line, span.from, +1);
        const int64_t b = anchorFrom(line, span.to, -1);
        if (a == -1 || b == -1 || a >= b) return;
        for (int l = 0; l <= level; ++l) {
            m_kept[size_t(l)].insert(a);
            m_kept[size_t(l)].insert(b);
        }
        const double dx = line.x[size_t(b)] - line.x[size_t(a)];
        const double dy = line.y[size_t(b)] - line.y[size_t(a)];
        const double length = std::sqrt(dx * dx + dy * dy);
        // A chord without length (or without a value at an end) has no distances: nothing wins.
        if (!(length > 0.0)) return;

        double farthest = 0.0;
        const int64_t candidate = finder.farthestPoint(a, b, m_epsilon[0] * length, farthest);
        if (candidate == -1) return;
        // The highest level whose threshold the candidate exceeds (it exceeds level 0's).
        int made = 0;
        while (made < level && farthest > m_epsilon[size_t(made + 1)] * length) ++made;
        for (int l = 0; l <= made; ++l) {
            m_kept[size_t(l)].insert(candidate);
            ++m_count[size_t(l)];
        }
        while (m_lowestLive < m_levels - 1 && tooMany(m_count[size_t(m_lowestLive)])) ++m_lowestLive;
        auto& stack = m_spans[size_t(made)];
        if (b - candidate >= 2) stack.push_back({candidate, b});
        if (candidate - a >= 2) stack.push_back({a, candidate});
    }

    int m_levels;
    double m_xWidth;
    std::array<double, kMaxLevels> m_epsilon{};
    std::array<IndexBits, kMaxLevels> m_kept;
    std::array<int64_t, kMaxLevels> m_count{};
    // The spans still to look at, by the highest level they are looked at for.
    std::array<std::vector<Span>, kMaxLevels> m_spans;
    // Levels below it are given up.
    int m_lowestLive = 0;
};

// Each point's right edge in pixels (the running sum of the units, scaled so that the last point
// ends at width), which points may end a span, and which must show. The points are large (their
// values with their drawing state), so a reduction reads them once for these, once for each value
// index, and writes them once at the end.
void readPositions(std::span<const BRChartPoint> points, double width, BRChartPixelLine& line, std::vector<char>& required)
{
    const size_t n = points.size();
    line.x.resize(n);
    line.anchor.resize(n);
    required.resize(n);
    double running = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const BRChartPoint& point = points[i];
        running += point.units();
        line.x[i] = running;
        line.anchor[i] = !std::isnan(point.valueAtIndex(0));
        required[i] = point.needsToBeDisplayed();
    }
    const double scale = width / running;
    for (double& x : line.x) x *= scale;
}

// Value index k of every point in pixels, with the first and last point where it is a number (-1
// for none).
void readValues(std::span<const BRChartPoint> points, int64_t valueIndex, double yPixelsPerUnit, BRChartPixelLine& line,
                int64_t& first, int64_t& last)
{
    const size_t n = points.size();
    line.y.resize(n);
    first = last = -1;
    for (size_t i = 0; i < n; ++i) {
        const double value = points[i].valueAtIndex(valueIndex);
        line.y[i] = value * yPixelsPerUnit;
        if (std::isnan(value)) continue;
        if (first == -1) first = int64_t(i);
        last = int64_t(i);
    }
}

// The points kept for the shape: for each value index, its selection and its first and last
// point. A given tolerance is used as it is; the automatic one may be doubled, at most three times
// in all value indexes together.
IndexBits selectShape(std::span<const BRChartPoint> points, int64_t valueCount, BRChartPixelLine& line, double epsilon,
                      double yPixelsPerUnit, double xWidth)
{
    const int64_t n = int64_t(points.size());
    int tries = 4;
    if (epsilon <= 0.0) {
        tries = 1;
        epsilon = automaticReductionEpsilon(xWidth / double(n), n);
    }
    IndexBits result;
    result.reset(size_t(n));
    BRChartFarthestPointFinder finder;
    for (int64_t k = 0; k < valueCount; ++k) {
        int64_t first, last;
        readValues(points, k, yPixelsPerUnit, line, first, last);
        if (first == -1) continue;
        finder.setLine(line);
        // The tolerance and each doubling still allowed, selected at once; then the first of them
        // that keeps few enough points, as trying them one after the other would find it.
        LevelledSelection selection(epsilon, tries > 3 ? 1 : 4 - tries, xWidth, n);
        selection.run(line, finder, first, last);
        int level = 0;
        for (;;) {
            if (tries > 3 || !selection.keepsTooMany(level)) break;
            ++tries;
            epsilon *= 2.0;
            if (tries >= 4) break;
            ++level;
        }
        result.unite(selection.kept(level));
        result.insert(first);
        result.insert(last);
    }
    return result;
}

// At least one point about every 2 pixels, but never one that crowds a visible neighbour closer
// than a pixel.
void fillVisibleGaps(const std::vector<double>& x, std::vector<char>& visible)
{
    const size_t n = x.size();
    size_t reference = n; // none
    for (size_t i = 0; i < n; ++i) {
        if (visible[i]) {
            reference = i;
            continue;
        }
        if (reference == n || x[i] - x[reference] <= 2.0) continue;
        const bool crowdsNext = i + 1 < n && visible[i + 1] && x[i + 1] - x[i] < 1.0;
        if (crowdsNext) continue;
        visible[i] = 1;
        reference = i;
    }
}

// Marks the points a drawing shows: the shape, the points that must show, and the gaps filled;
// each point's accumulatedUnits() becomes its right edge in pixels.
void reducePoints(std::span<BRChartPoint> points, int64_t valueCount, double yPixelsPerUnit, double xWidth,
                  double epsilon)
{
    BRChartPixelLine line;
    std::vector<char> visible;
    readPositions(points, xWidth, line, visible);
    const IndexBits shape = selectShape(points, valueCount, line, epsilon, yPixelsPerUnit, xWidth);
    for (size_t i = 0; i < visible.size(); ++i)
        if (shape.contains(int64_t(i))) visible[i] = 1;
    fillVisibleGaps(line.x, visible);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].setAccumulatedUnits(line.x[i]);
        points[i].setVisible(visible[i]);
    }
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
        reducePoints(m_points, maximumNumberOfValuesInPoints(), yPixelsPerUnit, xWidth, epsilon);
    }
    // Visibility changed: the lookup's list of visible points must be rebuilt, but the key stays
    // what this reduction produced.
    pointsDidChange();
    m_lastReduction = ReductionKey{xWidth, yPixelsPerUnit, epsilon, m_generation};
}

void BRChartSeries::setNanPointsVisible(bool visible)
{
    bool changed = false;
    for (auto& point : m_points) {
        if (!point.isNanPoint() || point.visible() == visible) continue;
        point.setVisible(visible);
        changed = true;
    }
    if (!changed) return;
    // The lookup must see the change. Hiding them right after a reduction (as the display does)
    // keeps the reduction's key: repeating it would end in the same state.
    const bool keep = !visible && m_lastReduction && m_lastReduction->generation == m_generation;
    pointsDidChange();
    if (keep) m_lastReduction->generation = m_generation;
}

void BRChartSeries::resetPointVisibility(bool visible)
{
    bool changed = false;
    for (auto& point : m_points) {
        if (point.visible() == visible) continue;
        point.setVisible(visible);
        changed = true;
    }
    if (changed) pointsDidChange();
}
