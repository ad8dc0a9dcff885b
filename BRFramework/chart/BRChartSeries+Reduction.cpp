// Thinning a line or dot series to what its drawing can show. Points are marked visible or hidden,
// never copied or removed. The shape is kept by a Ramer-Douglas-Peucker selection on pixel
// coordinates, run with an explicit stack (a recursion could go as deep as the series is long)
// into bit vectors.
#include "BRFramework/chart/BRChartSeries.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

using IndexBits = std::vector<bool>;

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

// One value index of the series in pixels, packed so that the selection's many passes over the
// points stay in the cache: x the right edge of each point, y the value (NaN where the point has
// none). Only points whose first value is a number end a span (anchor).
struct PixelLine {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<char> anchor;
};

// The first index from `from` in direction (+1 / -1) that may end a span; -1 for none.
int64_t anchorFrom(const PixelLine& line, int64_t from, int64_t direction)
{
    for (int64_t i = from; i >= 0 && i < int64_t(line.anchor.size()); i += direction)
        if (line.anchor[size_t(i)]) return i;
    return -1;
}

// The first index from `from` in direction whose value k is a number; -1 for none.
int64_t firstNonNaNValueAtValueIndex(std::span<const BRChartPoint> points, int64_t valueIndex, int64_t from,
                                     int64_t direction)
{
    for (int64_t i = from; i >= 0 && i < int64_t(points.size()); i += direction)
        if (!std::isnan(points[size_t(i)].valueAtIndex(valueIndex))) return i;
    return -1;
}

// The point strictly between a and b farthest from the line through the chord from a to b, when
// its distance times the chord's length is above threshold; the lowest index among equals; -1 for
// none. x grows along the series, so the distance times the length is the cross product. Points
// without a value (NaN) never win.
int64_t farthestPoint(const PixelLine& line, int64_t a, int64_t b, double threshold)
{
    const double* xs = line.x.data();
    const double* ys = line.y.data();
    const double xa = xs[a], ya = ys[a];
    const double dx = xs[b] - xa, dy = ys[b] - ya;
    int64_t candidate = -1;
    double farthest = threshold;
    for (int64_t i = a + 1; i < b; ++i) {
        const double cross = std::fabs((ys[i] - ya) * dx - (xs[i] - xa) * dy);
        if (cross > farthest) { // false for NaN
            farthest = cross;
            candidate = i;
        }
    }
    return candidate;
}

// Ramer-Douglas-Peucker between from and to: marks the kept points in kept and answers how many
// points it kept between the ends (the ends of each span are marked, not counted).
int64_t selectShapePoints(const PixelLine& line, double epsilon, int64_t from, int64_t to, IndexBits& kept)
{
    int64_t keptCount = 0;
    std::vector<std::pair<int64_t, int64_t>> spans{{from, to}};
    while (!spans.empty()) {
        const auto [spanFrom, spanTo] = spans.back();
        spans.pop_back();
        const int64_t a = anchorFrom(line, spanFrom, +1);
        const int64_t b = anchorFrom(line, spanTo, -1);
        if (a == -1 || b == -1 || a >= b) continue;
        kept[size_t(a)] = true;
        kept[size_t(b)] = true;

        const double dx = line.x[size_t(b)] - line.x[size_t(a)];
        const double dy = line.y[size_t(b)] - line.y[size_t(a)];
        const double length = std::sqrt(dx * dx + dy * dy);
        // A chord without length (or without a value at an end) has no distances: nothing wins.
        if (!(length > 0.0)) continue;

        const int64_t candidate = farthestPoint(line, a, b, epsilon * length);
        if (candidate == -1) continue;
        kept[size_t(candidate)] = true;
        ++keptCount;
        if (b - candidate >= 2) spans.emplace_back(candidate, b);
        if (candidate - a >= 2) spans.emplace_back(a, candidate);
    }
    return keptCount;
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
        calculateAccumulatedPixelUnitsForTotalWidth(xWidth);
        reduceVisibleDataPointsWithEpsilon(epsilon, yPixelsPerUnit, xWidth);
        makeRequiredPointsVisible();
        fillVisibleGaps();
    }
    // Visibility changed: the lookup's list of visible points must be rebuilt, but the key stays
    // what this reduction produced.
    pointsDidChange();
    m_lastReduction = ReductionKey{xWidth, yPixelsPerUnit, epsilon, m_generation};
}

void BRChartSeries::calculateAccumulatedPixelUnitsForTotalWidth(double width)
{
    double running = 0.0;
    for (auto& point : m_points) {
        running += point.units();
        point.setAccumulatedUnits(running);
    }
    const double scale = width / running;
    for (auto& point : m_points) point.setAccumulatedUnits(point.accumulatedUnits() * scale);
}

void BRChartSeries::reduceVisibleDataPointsWithEpsilon(double epsilon, double yPixelsPerUnit, double xWidth)
{
    const int64_t n = count();
    // A given tolerance is used as it is; the automatic one may be doubled, at most three times in
    // all value indexes together.
    int tries = 4;
    if (epsilon <= 0.0) {
        tries = 1;
        epsilon = automaticReductionEpsilon(xWidth / double(n), n);
    }

    for (auto& point : m_points) point.setVisible(false);
    IndexBits result(size_t(n), false);
    IndexBits working(size_t(n), false);
    PixelLine line;
    line.x.reserve(size_t(n));
    line.anchor.reserve(size_t(n));
    for (const auto& point : m_points) {
        line.x.push_back(point.accumulatedUnits());
        line.anchor.push_back(!std::isnan(point.valueAtIndex(0)));
    }
    const int64_t valueCount = maximumNumberOfValuesInPoints();
    for (int64_t k = 0; k < valueCount; ++k) {
        const int64_t first = firstNonNaNValueAtValueIndex(m_points, k, 0, +1);
        const int64_t last = firstNonNaNValueAtValueIndex(m_points, k, n - 1, -1);
        if (first == -1 || last == -1) continue;
        line.y.clear();
        for (const auto& point : m_points) line.y.push_back(point.valueAtIndex(k) * yPixelsPerUnit);
        do {
            working.assign(size_t(n), false);
            const int64_t kept = selectShapePoints(line, epsilon, first, last, working);
            if (tries > 3 || kept == 0 || xWidth / double(kept) >= 0.6) break;
            ++tries;
            epsilon *= 2.0;
        } while (tries < 4);
        for (int64_t i = 0; i < n; ++i)
            if (working[size_t(i)]) result[size_t(i)] = true;
        result[size_t(first)] = true;
        result[size_t(last)] = true;
    }
    for (int64_t i = 0; i < n; ++i)
        if (result[size_t(i)]) m_points[size_t(i)].setVisible(true);
}

void BRChartSeries::makeRequiredPointsVisible()
{
    for (auto& point : m_points)
        if (point.needsToBeDisplayed()) point.setVisible(true);
}

void BRChartSeries::fillVisibleGaps()
{
    // At least one point about every 2 pixels, but never one that crowds a visible neighbour
    // closer than a pixel.
    const BRChartPoint* reference = nullptr;
    const size_t n = m_points.size();
    for (size_t i = 0; i < n; ++i) {
        BRChartPoint& point = m_points[i];
        if (point.visible()) {
            reference = &point;
            continue;
        }
        if (!reference || point.accumulatedUnits() - reference->accumulatedUnits() <= 2.0) continue;
        const bool crowdsNext = i + 1 < n && m_points[i + 1].visible()
            && m_points[i + 1].accumulatedUnits() - point.accumulatedUnits() < 1.0;
        if (crowdsNext) continue;
        point.setVisible(true);
        reference = &point;
    }
}

void BRChartSeries::setNanPointsVisible(bool visible)
{
    for (auto& point : m_points)
        if (point.isNanPoint()) point.setVisible(visible);
    // The lookup must see the change. Hiding them right after a reduction (as the display does)
    // keeps the reduction's key: repeating it would end in the same state.
    const bool keep = !visible && m_lastReduction && m_lastReduction->generation == m_generation;
    pointsDidChange();
    if (keep) m_lastReduction->generation = m_generation;
}

void BRChartSeries::resetPointVisibility(bool visible)
{
    for (auto& point : m_points) point.setVisible(visible);
    pointsDidChange();
}
