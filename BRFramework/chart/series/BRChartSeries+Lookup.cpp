// Finding the point under the pointer, and mapping source index ranges to points. Positions are in
// the coordinates the drawer placed the value rectangles in.
#include "BRFramework/chart/series/BRChartSeries.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using platform::Point;
using platform::Rect;

namespace {

// How far beside its rectangle a line or dot value still counts as hit.
constexpr double kLineHitSlop = 5.0;

// Truncation is toward zero, so a shift of less than one unit either way counts as no movement:
// 10.7 against 10.0 gives 0, and 8.4 against 10.0 gives -1. Callers test for 0 and for the sign.
int64_t pointerMovement(Point position, Point referencePoint)
{
    return int64_t(std::trunc(position.x - referencePoint.x));
}

// The neighbour search orders points by their first value's x, so that x stands for the whole
// point, however many values it has.
double firstValueScreenX(const BRChartPoint& point) { return point.valuePointAtIndex(0).x; }

} // namespace

// The hit holds shared ownership of the series, taken through weak_from_this(), so its series
// pointer is null unless a shared_ptr owns this series. valueIndex may be BRChartNotFound for a
// hit on a point as a whole.
BRChartPointHit BRChartSeries::hit(int64_t pointIndex, int64_t valueIndex)
{
    return {std::static_pointer_cast<BRChartSeries>(weak_from_this().lock()), pointIndex, valueIndex};
}

// A series with sub-series searches those and not its own points. onlyIn limits the search to one
// of them, null admits them all, and a series without sub-series ignores it.
BRChartPointHit BRChartSeries::findChartDataPointByPoint(Point position, Point referencePoint,
                                                         bool findingSelectionStart, bool findByXValueOnly,
                                                         const BRChartSeries* onlyIn)
{
    if (m_subSeries.empty())
        return subFindChartDataPointByPoint(position, referencePoint, findingSelectionStart, findByXValueOnly);

    // Of overlapping sub-series the value nearest zero is the one in front.
    BRChartPointHit best;
    double bestMagnitude = std::numeric_limits<double>::infinity();
    for (const auto& sub : m_subSeries) {
        if (onlyIn && sub.get() != onlyIn) continue;
        BRChartPointHit found =
            sub->subFindChartDataPointByPoint(position, referencePoint, findingSelectionStart, findByXValueOnly);
        if (!found) continue;
        const double magnitude = std::fabs(sub->m_points[size_t(found.pointIndex)].valueAtIndex(found.valueIndex));
        // The comparison uses magnitudes, so -12 wins over 30. It is strict, so of two equal
        // magnitudes the earlier sub-series stays.
        if (magnitude < bestMagnitude) {
            bestMagnitude = magnitude;
            best = std::move(found);
        }
    }
    return best;
}

// Each display type uses only part of the input: a pie needs just the position, and bars take the
// reference point only as a whole-number sideways movement.
BRChartPointHit BRChartSeries::subFindChartDataPointByPoint(Point position, Point referencePoint,
                                                            bool findingSelectionStart, bool findByXValueOnly)
{
    switch (m_displayType) {
    case BRChartDisplayTypeLine:
    case BRChartDisplayTypeDots:
        return findLineChartDataPointByPoint(position, referencePoint, findingSelectionStart, findByXValueOnly);
    case BRChartDisplayTypePie: return findPieChartDataPointByPoint(position);
    case BRChartDisplayTypeBar:
        return findBarChartDataPointByPoint(position, pointerMovement(position, referencePoint), findByXValueOnly);
    }
    return {};
}

// Only x gets the slop: a line value's rectangle spanning x 100 to 102 accepts 95 to 107, while
// its vertical extent stays as it is. With ignoreYCoordinate both vertical edges count as inside.
bool BRChartSeries::isPointInValueRect(Point position, Rect rect, bool ignoreYCoordinate) const
{
    if (m_displayType == BRChartDisplayTypeLine || m_displayType == BRChartDisplayTypeDots)
        rect = Rect(rect.minX() - kLineHitSlop, rect.minY(), rect.width() + 2 * kLineHitSlop, rect.height());
    if (ignoreYCoordinate) return rect.minX() <= position.x && position.x <= rect.maxX();
    return rect.contains(position);
}

// Every value of every visible point competes, and the smallest distance wins, the first found on
// a tie. Inside a bar the distance runs to its nearer horizontal edge, so with a bar from y 40 to
// 100 a pointer at 45 scores 5. This lets overlapping bars be told apart.
BRChartPointHit BRChartSeries::findBarChartDataPointByPoint(Point position, int64_t movement, bool ignoreYCoordinate)
{
    int64_t bestPoint = BRChartNotFound, bestValue = BRChartNotFound;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& point : m_points) {
        if (!point.visible()) continue;
        for (int64_t v = 0; v < point.valueCount(); ++v) {
            const Rect r = point.normalizedValueRectAtIndex(v);
            double distance;
            if (isPointInValueRect(position, r, ignoreYCoordinate)) {
                distance = std::min(std::fabs(position.y - r.minY()), std::fabs(position.y - r.maxY()));
            } else if (movement != 0 && r.minX() <= position.x && position.x <= r.maxX()) {
                // While dragging sideways, the bar in the pointer's column counts even above or below it.
                distance = std::hypot(position.x - r.midX(), position.y - r.midY());
            } else {
                continue;
            }
            if (distance < bestDistance) {
                bestDistance = distance;
                // findChartDataPointByPoint indexes m_points with this number, so a point's
                // pointIndex() has to equal its position in m_points.
                bestPoint = point.pointIndex();
                bestValue = v;
            }
        }
    }
    return bestPoint == BRChartNotFound ? BRChartPointHit{} : hit(bestPoint, bestValue);
}

// The list is built on demand and kept until m_generation changes, so whatever shows or hides
// points must also change the generation, or the searches go on using old indexes. Though const,
// the call can rewrite the cached list, and the returned reference sees that.
const std::vector<int64_t>& BRChartSeries::visibleIndexes() const
{
    if (m_visibleIndexesGeneration != m_generation) {
        // After a reduction most points are hidden: its bits tell the kept ones without reading
        // every (large) point.
        if (!visibleIndexesFromReduction(m_visibleIndexes)) {
            m_visibleIndexes.clear();
            for (size_t i = 0; i < m_points.size(); ++i)
                if (m_points[i].visible()) m_visibleIndexes.push_back(int64_t(i));
        }
        m_visibleIndexesGeneration = m_generation;
    }
    return m_visibleIndexes;
}

// Left is the last visible point at or before x, right the first at or after it, and
// BRChartNotFound stands for a missing side. With points at 10, 20 and 30, x = 25 gives 20 and 30,
// x = 20 gives the middle point twice, and x = 5 gives no left.
std::pair<int64_t, int64_t> BRChartSeries::findLineNeighborPointsForPoint(double x) const
{
    // The visible points lie in x order: both neighbours by binary search, no scan.
    const std::vector<int64_t>& visible = visibleIndexes();
    auto screenX = [this](int64_t index) { return firstValueScreenX(m_points[size_t(index)]); };
    const auto firstAtOrRight =
        std::partition_point(visible.begin(), visible.end(), [&](int64_t i) { return screenX(i) < x; });
    // Everything before firstAtOrRight is already known to lie left of x, so the second search
    // starts there. The two iterators differ only when points lie exactly at x.
    const auto firstRight =
        std::partition_point(firstAtOrRight, visible.end(), [&](int64_t i) { return screenX(i) <= x; });
    const int64_t left = firstRight == visible.begin() ? BRChartNotFound : *(firstRight - 1);
    const int64_t right = firstAtOrRight == visible.end() ? BRChartNotFound : *firstAtOrRight;
    return {left, right};
}

// The y distance picks among the values whose rectangles match, even when ignoreYCoordinate lets y
// play no part in matching. Equal distances keep the lowest index, and -1 means no value matched.
int64_t BRChartSeries::exactMatchValueIndex(const BRChartPoint& point, Point position, bool ignoreYCoordinate) const
{
    int64_t best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int64_t v = 0; v < point.valueCount(); ++v) {
        if (!isPointInValueRect(position, point.valueRectAtIndex(v), ignoreYCoordinate)) continue;
        const double distance = std::fabs(point.valuePointAtIndex(v).y - position.y);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = v;
        }
    }
    return best;
}

namespace {

// The last value index whose area between the line from left to right and the value's base holds
// position (strictly between base and line); -1 for none.
int64_t lineAreaValueIndex(const BRChartPoint& left, const BRChartPoint& right, Point position)
{
    // Values are paired by index across the two points, so the counts must agree.
    if (left.valueCount() == 0 || left.valueCount() != right.valueCount()) return -1;
    int64_t found = -1;
    for (int64_t i = 0; i < left.valueCount(); ++i) {
        const Point p1 = left.valuePointAtIndex(i);
        const Point p2 = right.valuePointAtIndex(i);
        // Linear interpolation at the pointer's x: from (10, 100) to (20, 50), x = 14 gives 0.4 *
        // -50 + 100 = 80. When the pointer is exactly at the x of both points this is 0 / 0, and
        // the resulting NaN fails each comparison below, so no area matches.
        const double lineY = (position.x - p1.x) / (p2.x - p1.x) * (p2.y - p1.y) + p1.y;
        const double base = left.valueRectAtIndex(i).origin.y;
        const double y = position.y;
        // The two halves cover a line on either side of its base. The loop goes on after a match,
        // so where areas overlap the highest value index wins.
        if ((base < lineY && y < lineY && base < y) || (base > lineY && y > lineY && base > y)) found = i;
    }
    return found;
}

} // namespace

// A hit on a value's own rectangle comes first, the left neighbour before the right, and needs no
// movement. Only then does the area under the line count, and only for a pointer between two
// visible points that has moved sideways.
BRChartPointHit BRChartSeries::findLineChartDataPointByPoint(Point position, Point referencePoint,
                                                             bool findingSelectionStart, bool ignoreYCoordinate)
{
    const auto [left, right] = findLineNeighborPointsForPoint(position.x);
    for (int64_t index : {left, right}) {
        if (index == BRChartNotFound) continue;
        const int64_t v = exactMatchValueIndex(m_points[size_t(index)], position, ignoreYCoordinate);
        if (v >= 0) return hit(index, v);
    }
    if (left == BRChartNotFound || right == BRChartNotFound) return {};

    const int64_t movement = pointerMovement(position, referencePoint);
    if (movement == 0) return {};
    const int64_t areaValue = lineAreaValueIndex(m_points[size_t(left)], m_points[size_t(right)], position);
    if (areaValue < 0) return {};
    // Outside a selection start, the hit is the neighbour on the side the pointer came from, and
    // it names the point without a value.
    if (!findingSelectionStart) return hit(movement < 0 ? right : left, BRChartNotFound);

    // A selection starts only from the stretch of line the movement began on.
    const auto [referenceLeft, referenceRight] = findLineNeighborPointsForPoint(referencePoint.x);
    // The pointer must have crossed into the adjoining stretch: with points A, B and C, moving
    // left from between B and C to between A and B makes right and referenceLeft both B, which is
    // the hit. While the pointer stays between the same two points neither test holds.
    if (movement < 0 && right == referenceLeft) return hit(right, areaValue);
    if (movement > 0 && left == referenceRight) return hit(left, areaValue);
    return {};
}

// Angles are in degrees and fall from startAngle to endAngle, so startAngle is the larger one.
bool BRChartSeries::isPointInPieSlice(Point position, Point center, double radius, double startAngle, double endAngle)
{
    const double dx = position.x - center.x;
    const double dy = position.y - center.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance > radius) return false;
    double angle = std::asin(dy / distance) * 180.0 / std::numbers::pi;
    // asin covers only -90 to 90, so the half with negative dx is mirrored into -270 to -90. The
    // offset (-3, -3) has asin -45 and becomes -135, which a slice from -90 to -180 holds. The two
    // halves meet without a jump at -90.
    if (dx < 0) angle = -180.0 - angle;
    // Both ends are inclusive, so a pointer on the border of two slices goes to the one the caller
    // tests first.
    return endAngle <= angle && angle <= startAngle;
}

BRChartPointHit BRChartSeries::findPieChartDataPointByPoint(Point position)
{
    for (const auto& point : m_points) {
        if (!point.visible()) continue;
        const auto values = point.pointValues();
        for (size_t v = 0; v < values.size(); ++v) {
            // A slice keeps its centre as origin and its start and end angles as its dimensions.
            const auto& value = values[v];
            if (isPointInPieSlice(position, value.origin, value.radius, value.dimensions.width, value.dimensions.height))
                return hit(point.pointIndex(), int64_t(v));
        }
    }
    return {};
}

// ---- Index mapping ----

int64_t BRChartSeries::pointIndexOfPointWithStartOrEndIndex(int64_t sourceIndex, int64_t startingAt, bool isFirst,
                                                            bool isLast) const
{
    // The first and last source indexes may snap forward to a point that doesn't contain them, and
    // those between may not. With points covering 0-4 and 10-14, index 7 finds the second point as
    // the first or last source, but nothing as a middle one.
    for (int64_t i = std::max<int64_t>(startingAt, 0); i < count(); ++i) {
        const BRChartPoint& p = m_points[size_t(i)];
        if ((isFirst && sourceIndex < p.startIndex()) || (p.startIndex() <= sourceIndex && sourceIndex <= p.endIndex())
            || (isLast && sourceIndex < p.endIndex() && i > startingAt))
            return i;
    }
    return BRChartNotFound;
}

std::vector<int64_t> BRChartSeries::pointIndexesForStartEndIndexes(const std::vector<int64_t>& sourceIndexes) const
{
    std::vector<int64_t> sources = sourceIndexes;
    // Ascending order lets each search resume where the last one matched, and makes front() and
    // back() the ends of the range.
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());

    std::vector<int64_t> result;
    if (sources.empty()) return result;
    int64_t searchStart = 0;
    int64_t lastMatched = BRChartNotFound;
    for (int64_t t : sources) {
        const int64_t found =
            pointIndexOfPointWithStartOrEndIndex(t, searchStart, t == sources.front(), t == sources.back());
        if (found == BRChartNotFound) continue;
        if (result.empty() || result.back() != found) result.push_back(found);
        // The search resumes at the matched point itself, not after it, because the next source
        // index may lie in the same point. A source without a match leaves the start where it was.
        searchStart = found;
        lastMatched = t;
    }
    // A range given by its two ends that reaches past the data on one side also covers the point
    // at that edge.
    if (sources.size() == 2 && result.size() == 1) {
        // For points covering 10-19 and 20-29, the sources 15 and 40 match only point 0. Since 40
        // lies past 29, the last point is added and the result is 0, 1.
        if (lastMatched == sources.back() && sources.front() < m_points.front().startIndex())
            result.insert(result.begin(), 0);
        else if (lastMatched == sources.front() && m_points.back().endIndex() < sources.back())
            result.push_back(count() - 1);
        // The edge point may be the very one already matched, as with sources 25 and 40 in that
        // example, and would otherwise appear twice.
        result.erase(std::unique(result.begin(), result.end()), result.end());
    }
    return result;
}
