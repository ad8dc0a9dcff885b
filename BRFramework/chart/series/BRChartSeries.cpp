/*
 * Stores a chart series' points and keeps its minimum, maximum, sums and average current as points
 * arrive, so those getters need no walk over the data. Each added point is totalled once, and the
 * totals are then noted in the series and up the chain of super-series. Resets run the other way,
 * down into the sub-series or in one series alone, and leave the parents' statistics as they were.
 * Changes of the points end in pointsDidChange(), whose counters tell cached reductions and
 * layouts that they are stale. Extents are worked out on request, from the sub-series when there
 * are any.
 */
#include "BRFramework/chart/series/BRChartSeries.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/PropertyTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace {
// Its negative is the lowest finite double; numeric_limits<double>::min() would be the smallest
// positive normal value instead.
constexpr double kLargest = std::numeric_limits<double>::max();
} // namespace

BRChartSeries::BRChartSeries() : m_drawData(std::make_shared<BRChartDataPointsDrawData>())
{
    // The zeros from the member initialisers would not do as a start: with a first value of 5,
    // std::min(0, 5) would keep a minimum of 0.
    resetOwnStatistics();
}

BRChartSeries::~BRChartSeries()
{
    // Sub-series that outlive their parent (held elsewhere) must not point back to it.
    for (const auto& sub : m_subSeries) sub->m_superSeries = nullptr;
}

const platform::PropertyTable& BRChartSeries::staticPropertyTable()
{
    // Built on first use and shared by every series. The keys "displaysAverage" and "subSeries"
    // must match the names the change notices are sent under. "subSeries" and "identifier" have no
    // setter here.
    static const platform::PropertyTable table =
        platform::PropertyTable(Observable::staticPropertyTable())
            .property("displaysAverage", &BRChartSeries::displaysAverage, &BRChartSeries::setDisplaysAverage)
            .property("subSeries", &BRChartSeries::subSeries)
            .property("identifier", &BRChartSeries::identifier);
    return table;
}

const platform::PropertyTable& BRChartSeries::propertyTable() const { return staticPropertyTable(); }

std::shared_ptr<BRChartSeries> BRChartSeries::seriesWithIdentifier(const QString& identifier,
                                                                   std::vector<BRChartPoint> points)
{
    auto series = std::make_shared<BRChartSeries>();
    series->setIdentifier(identifier);
    series->addPoints(std::move(points));
    return series;
}

namespace {

// What a series notes of one point, in one walk over its values: minValue(), maxValue(),
// negativePointValuesSum(), positivePointValuesSum() and pointValuesSum() of the point, each
// summed in the same order as those give it. A long series notes every point as it is added, and
// up its parents, where five walks (and five calls) a point were much of the adding.
struct PointTotals {
    // The order of the fields matters: totalsOfPoint() fills them by position.
    double min, max, negativeSum, positiveSum, sum;
};

PointTotals totalsOfPoint(const BRChartPoint& point)
{
    const std::span<const BRChartDataPointValue> values = point.pointValues();
    // A point without values counts as 0 in the minimum and maximum. A point holding only NaN
    // keeps the extreme start values below, so it moves neither.
    if (values.empty()) return {0.0, 0.0, 0.0, 0.0, 0.0};
    PointTotals totals{std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 0.0, 0.0, 0.0};
    for (const BRChartDataPointValue& one : values) {
        const double v = one.value;
        // NaN is kept out of the sum, which it would turn into NaN for good. The sign tests below
        // need no such guard, as comparisons with NaN are false. Values 3, -1 and NaN give min -1,
        // max 3, sum 2, positive sum 3 and negative sum -1.
        if (!std::isnan(v)) {
            if (v < totals.min) totals.min = v;
            if (v > totals.max) totals.max = v;
            totals.sum += v;
        }
        if (v > 0.0) totals.positiveSum += v;
        if (v < 0.0) totals.negativeSum += v;
    }
    return totals;
}

} // namespace

// ---- Points ----

void BRChartSeries::addPoint(BRChartPoint point)
{
    // Read before the append, so the count is the place the point is about to take.
    point.setPointIndex(count());
    m_points.push_back(std::move(point));
    // The parameter has been moved from by now, so the stored point is the one to note.
    noteAddedPoint(m_points.back());
}

// The totals climb to the super-series, but the units are added to this series only; a parent's
// totalUnits() asks its sub-series.
void BRChartSeries::noteAddedPoint(const BRChartPoint& point)
{
    takeNoteOfPointForMinMaxAverage(point);
    m_totalUnits += point.units();
    m_maximumValueCount = 0;
    pointsDidChange();
}

void BRChartSeries::addPoints(std::vector<BRChartPoint> points)
{
    if (m_points.empty()) {
        // Taken over whole: a long series is neither copied nor written to fresh memory twice. The
        // most values a point holds is noted on the way, while each point is at hand: counted
        // later, it would be another pass over every point. The average is worked out once, from
        // the sums every point was added to in turn: a division for each point was most of the walk.
        m_points = std::move(points);
        // An empty list changes no data, so the generation stays and drawings keyed by it remain
        // valid.
        if (m_points.empty()) {
            if (m_subSeries.empty()) m_maximumValueCount = 0;
            return;
        }
        noteStatisticsOfEveryPoint([](size_t i, BRChartPoint& point) { point.setPointIndex(int64_t(i)); });
        return;
    }
    m_points.reserve(m_points.size() + points.size());
    for (auto& point : points) addPoint(std::move(point));
}

// The returned reference points into the point array: the next addition may reallocate it and
// leave the reference dangling.
BRChartPoint& BRChartSeries::addNamedPoint(const QString& name, const std::vector<double>& numbers, double units,
                                           int64_t startIndex, int64_t endIndex, std::optional<platform::Color> color)
{
    addPoint(BRChartPoint(name, numbers, units, startIndex, endIndex, std::move(color)));
    return m_points.back();
}

void BRChartSeries::addSecondaryPoints(const std::vector<BRChartPoint>& points)
{
    // Points are paired by position, and entries beyond the own points are ignored.
    for (size_t i = 0; i < m_points.size(); ++i) {
        BRChartPoint& own = m_points[i];
        if (i < points.size()) {
            for (const auto& value : points[i].pointValues()) own.addSecondaryValue(value.value);
            takeNoteOfPointForMinMaxAverage(own);
        } else {
            own.addSecondaryValue(std::numeric_limits<double>::quiet_NaN());
        }
    }
    // The points now hold more values: the cached count is stale like after any other change.
    m_maximumValueCount = 0;
    pointsDidChange();
}

void BRChartSeries::removeAllPoints()
{
    m_points.clear();
    resetMinMaxAverage();
    m_maximumValueCount = 0;
    pointsDidChange();
    for (const auto& sub : m_subSeries) sub->removeAllPoints();
}

std::vector<BRChartPoint> BRChartSeries::takePoints()
{
    std::vector<BRChartPoint> points = std::exchange(m_points, {});
    // Resets this series alone, where removeAllPoints() goes through the sub-series as well.
    resetOwnStatistics();
    m_maximumValueCount = 0;
    pointsDidChange();
    return points;
}

void BRChartSeries::clear()
{
    m_axisPoints.reset();
    m_points.clear();
    resetOwnStatistics();
    m_maximumValueCount = 0;
    pointsDidChange();
    m_chartColors.clear();
    m_valueNames.clear();
    for (const auto& sub : m_subSeries) sub->clear();
}

void BRChartSeries::pointsDidChange()
{
    // Caches remember the generation they were built for, so moving the counter is enough to make
    // them stale.
    ++m_generation;
    ++m_valuesStamp;
}

const BRChartPoint* BRChartSeries::pointAtIndex(int64_t index) const
{
    // Tested while still signed: a negative index cast to size_t would become a huge one.
    if (index < 0 || index >= count()) {
        BR_LOG("BRChartSeries: no point at index %lld of %lld", static_cast<long long>(index),
               static_cast<long long>(count()));
        return nullptr;
    }
    return &m_points[size_t(index)];
}

BRChartPoint* BRChartSeries::pointAtIndex(int64_t index)
{
    // Keeps the range check and log line in one place. The const being cast away was only added by
    // as_const, since this object is not const here.
    return const_cast<BRChartPoint*>(std::as_const(*this).pointAtIndex(index));
}

bool BRChartSeries::setPointIsSelectionStartOrEnd(int64_t index, bool flag)
{
    BRChartPoint* point = pointAtIndex(index);
    if (!point) return false;
    // Setting the flag a point already has must not move the generation, or the next reduction
    // would run again for nothing.
    if (point->isSelectionStartOrEnd() != flag) {
        point->setIsSelectionStartOrEnd(flag);
        pointsDidChange();
    }
    return true;
}

// ---- Sub-series ----

void BRChartSeries::addSubSeries(const std::shared_ptr<BRChartSeries>& series)
{
    if (!BR_ASSERT(series && series.get() != this && !series->m_superSeries)) return;
    m_subSeries.push_back(series);
    m_maximumValueCount = 0; // now counted over the sub-series
    series->m_superSeries = this;
    series->m_drawData = m_drawData;
}

void BRChartSeries::removeSubSeries()
{
    willChange(QStringLiteral("subSeries"));
    // The back links go first, because a sub-series held elsewhere survives the clear() below.
    for (const auto& sub : m_subSeries) sub->m_superSeries = nullptr;
    m_subSeries.clear();
    m_maximumValueCount = 0;
    didChange(QStringLiteral("subSeries"));
}

// ---- Statistics ----

void BRChartSeries::takeNoteOfPointForMinMaxAverage(const BRChartPoint& point)
{
    // The average is worked out from the sums, so the totals must be added first.
    takeNoteOfPointTotals(point);
    noteAverage();
}

void BRChartSeries::takeNoteOfPointTotals(const BRChartPoint& point)
{
    const PointTotals totals = totalsOfPoint(point);
    for (BRChartSeries* series = this; series; series = series->m_superSeries) {
        series->m_minPointValue = std::min(series->m_minPointValue, totals.min);
        series->m_maxPointValue = std::max(series->m_maxPointValue, totals.max);
        // This and the positive counterpart are extremes of the sums per point, not running
        // totals: points with negative sums of -3 and -5 leave -5 here.
        series->m_negativePointValuesSum = std::min(series->m_negativePointValuesSum, totals.negativeSum);
        series->m_positivePointValuesSum = std::max(series->m_positivePointValuesSum, totals.positiveSum);
        series->m_averageUnitsSum += point.units();
        // Values 2 and 3 in a point of 2 units add 5 x 2 = 10; a value of 8 in a point of 1 unit
        // adds 8. The average is then 18 / 3 = 6.
        series->m_averageValueUnitsSum += totals.sum * point.units();
    }
}

void BRChartSeries::noteAverage()
{
    for (BRChartSeries* series = this; series; series = series->m_superSeries)
        series->m_averageValue =
            series->m_averageUnitsSum != 0.0 ? series->m_averageValueUnitsSum / series->m_averageUnitsSum : 0.0;
}

void BRChartSeries::resetOwnStatistics()
{
    // Minimums start at the top and maximums at the bottom, so the first number noted replaces
    // them.
    m_minPointValue = kLargest;
    m_negativePointValuesSum = kLargest;
    m_maxPointValue = -kLargest;
    m_positivePointValuesSum = -kLargest;
    m_averageUnitsSum = 0.0;
    m_averageValueUnitsSum = 0.0;
    m_averageValue = 0.0;
    m_totalUnits = 0.0;
    // A leaf's count follows its own points, and every change of them resets it; a parent's
    // follows its sub-series, which change without telling it.
    if (!m_subSeries.empty()) m_maximumValueCount = 0;
}

void BRChartSeries::resetMinMaxAverage()
{
    // Clears the total units too, although the points stay: xEndValue() of a leaf falls back to
    // its start value until the units are added again, which takeNoteOfPointForMinMaxAverage()
    // does not do.
    resetOwnStatistics();
    for (const auto& sub : m_subSeries) sub->resetMinMaxAverage();
}

// ---- Extents ----

double BRChartSeries::xStartValue() const
{
    if (m_subSeries.empty()) return m_unitStartValue;
    double start = kLargest;
    for (const auto& sub : m_subSeries) start = std::min(start, sub->xStartValue());
    return start;
}

double BRChartSeries::xEndValue() const
{
    // A start of 10 with 20 units of 0.5 each ends at 20.
    if (m_subSeries.empty()) return m_unitStartValue + m_unitValue * m_totalUnits;
    double end = 0.0;
    for (const auto& sub : m_subSeries) end = std::max(end, sub->xEndValue());
    return end;
}

double BRChartSeries::totalUnits() const
{
    if (m_subSeries.empty()) return m_totalUnits;
    double total = 0.0;
    // The widest sub-series decides and widths are not added up: 10 and 12 units give 12.
    for (const auto& sub : m_subSeries) total = std::max(total, sub->totalUnits());
    return total;
}

int64_t BRChartSeries::subMaximumNumberOfValuesInPoints() const
{
    int64_t most = 0;
    for (const auto& point : m_points) most = std::max(most, point.valueCount());
    return most;
}

int64_t BRChartSeries::maximumNumberOfValuesInPoints() const
{
    // As 0 also means not computed, a series without any values is counted again on each call.
    if (m_maximumValueCount == 0) {
        if (m_subSeries.empty()) {
            m_maximumValueCount = subMaximumNumberOfValuesInPoints();
        } else {
            for (const auto& sub : m_subSeries)
                m_maximumValueCount = std::max(m_maximumValueCount, sub->subMaximumNumberOfValuesInPoints());
        }
    }
    return m_maximumValueCount;
}

double BRChartSeries::maximumPointUnitsAtIndex(int64_t index) const
{
    if (m_subSeries.empty()) return index >= 0 && index < count() ? m_points[size_t(index)].units() : 0.0;
    double most = 0.0;
    for (const auto& sub : m_subSeries)
        if (index >= 0 && index < sub->count()) most = std::max(most, sub->m_points[size_t(index)].units());
    return most;
}

double BRChartSeries::totalValueSumAtValueIndex(int64_t valueIndex) const
{
    // Without points the sum is 0, not NaN.
    double sum = 0.0;
    for (const auto& point : m_points) {
        // A point without a value there has no number to add: the sum is unknown.
        if (valueIndex < 0 || valueIndex >= point.valueCount()) return std::numeric_limits<double>::quiet_NaN();
        sum += point.valueAtIndex(valueIndex);
    }
    return sum;
}

// ---- Colours and zones ----

std::optional<platform::Color> BRChartSeries::chartColor() const
{
    if (m_chartColors.empty()) return std::nullopt;
    return m_chartColors.back();
}

QString BRChartSeries::shownEmptyStateText() const
{
    QString text = m_emptyStateText;
    if (count() > 0) return QString();
    for (const auto& sub : m_subSeries) {
        // The walk goes on after a text is found, since a point in any later sub-series still
        // means that no text is shown. The own text comes first, then the first non-empty one of a
        // sub-series.
        if (sub->count() > 0) return QString();
        if (text.isEmpty()) text = sub->emptyStateText();
    }
    return text;
}

std::vector<std::shared_ptr<BRChartSeries>> BRChartSeries::axisPointsOf() const
{
    std::vector<std::shared_ptr<BRChartSeries>> series;
    for (const auto& weak : m_axisPointsOf)
        if (auto strong = weak.lock()) series.push_back(std::move(strong));
    return series;
}

void BRChartSeries::addZone(const QString& name, std::optional<platform::Color> color, double maxValue)
{
    // Nothing is sorted here, and zoneOfValue() relies on the ascending order.
    m_zones.emplace_back(name, std::move(color), maxValue);
}

void BRChartSeries::clearZones()
{
    m_zones.clear();
    m_zonesMirrorNegative = false;
}

const BRChartDataPointsZone* BRChartSeries::zoneOfValue(double value) const
{
    const double v = m_zonesMirrorNegative ? std::fabs(value) : value;
    const BRChartDataPointsZone* found = nullptr;
    // Walks down from the highest bound and keeps the last zone that still reaches the value. With
    // bounds 10, 20 and 30, the value 15 passes 30 and 20, stops at 10 and gets the zone of 20;
    // the value 20 gets it too. The pointer returned is into the zone list, so adding or clearing
    // zones can invalidate it.
    for (auto it = m_zones.rbegin(); it != m_zones.rend(); ++it) {
        // Written as a negated test so that NaN stops at the first step and finds no zone;
        // maxValue < v would let it through.
        if (!(it->maxValue >= v)) break;
        found = &*it;
    }
    return found;
}
