/*
 * Turns one or two track indexes into the chart points that bound a selection.
 * selectionEndsForTrackRange asks the series which points hold them and passes the answer on,
 * together with the original track indexes, to selectionEndsForPointIndexes. That one works on
 * ordered values, trims ends that only touch the range, and restores the direction last.
 */
#include "src/presentation/panes/ChartSelectionMapping.h"

#include "BRFramework/chart/series/BRChartSeries.h"

#include <algorithm>

namespace chartselectionmapping {

namespace {

bool coversMoreThanOneSample(const BRChartPoint& point)
{
    return point.endIndex() > point.startIndex();
}

} // namespace

std::optional<SelectionEnds> selectionEndsForPointIndexes(std::span<const BRChartPoint> points,
                                                          const std::vector<int64_t>& pointIndexes, int64_t from,
                                                          int64_t to)
{
    const auto inside = [&](int64_t i) { return i >= 0 && i < int64_t(points.size()); };
    if (pointIndexes.empty() || pointIndexes.size() > 2) return std::nullopt;
    if (!std::all_of(pointIndexes.begin(), pointIndexes.end(), inside)) return std::nullopt;
    if (pointIndexes.size() == 1) return SelectionEnds{pointIndexes.front(), pointIndexes.front()};

    int64_t i1 = std::min(pointIndexes[0], pointIndexes[1]);
    int64_t i2 = std::max(pointIndexes[0], pointIndexes[1]);
    const int64_t lo = std::min(from, to);
    const int64_t hi = std::max(from, to);
    const BRChartPoint& p1 = points[size_t(i1)];
    // With points covering 0-10, 10-20 and 20-30, a range of 10 to 20 and the point indexes 0 and
    // 2, i1 becomes 1 here and i2 becomes 1 below, which leaves the middle point alone.
    if (p1.endIndex() == lo && coversMoreThanOneSample(p1)) ++i1;
    // Once i1 has reached i2, moving i2 back as well would put the end before the start.
    if (i1 < i2) {
        const BRChartPoint& p2 = points[size_t(i2)];
        if (p2.startIndex() == hi && coversMoreThanOneSample(p2)) --i2;
    }
    if (from <= to) return SelectionEnds{i1, i2};
    return SelectionEnds{i2, i1};
}

std::optional<SelectionEnds> selectionEndsForTrackRange(const BRChartSeries& series, int64_t from, int64_t to)
{
    if (from < 0 || to < 0) return std::nullopt;
    const std::vector<int64_t> sources = from == to ? std::vector<int64_t>{from} : std::vector<int64_t>{from, to};
    return selectionEndsForPointIndexes(series.pointsData(), series.pointIndexesForStartEndIndexes(sources), from, to);
}

} // namespace chartselectionmapping
