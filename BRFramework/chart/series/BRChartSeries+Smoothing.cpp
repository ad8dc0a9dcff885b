// Smoothing a series: every value becomes the units-weighted moving average of its neighbourhood.
// The window's sum moves with its edges, so a pass is linear in the number of points. The values
// from before the first smoothing are kept in each value's backup.
#include "BRFramework/chart/series/BRChartSeries.h"

#include <algorithm>
#include <cmath>
#include <vector>

void BRChartSeries::prepareForApplyingRollingInterpolation() { resetMinMaxAverage(); }

void BRChartSeries::applyRollingInterpolationUsingWidth(double width, bool usingOriginalValues)
{
    if (m_subSeries.empty()) {
        subApplyRollingInterpolationUsingWidth(width, usingOriginalValues);
        return;
    }
    for (const auto& sub : m_subSeries) sub->subApplyRollingInterpolationUsingWidth(width, usingOriginalValues);
}

void BRChartSeries::subApplyRollingInterpolationUsingWidth(double width, bool usingOriginalValues)
{
    // Each step that goes over every point takes each point in turn once: a long series does not
    // stay in cache from one walk to the next.
    for (auto& point : m_points) {
        if (usingOriginalValues) point.restoreValuesFromBackup();
        point.backupValues();
    }
    const bool smoothing = width > 0.0;
    if (smoothing) {
        const int64_t valueCount = maximumNumberOfValuesInPoints();
        for (int64_t k = 0; k < valueCount; ++k) {
            runInterpolation(width, k);
            cleanLeadingAndTrailingNaNValuesForIndex(k);
        }
    }
    // The statistics were reset by prepareForApplyingRollingInterpolation(): note every point again,
    // and the most values a point holds (smoothing changes values, not how many).
    noteStatisticsOfEveryPoint([smoothing](size_t, BRChartPoint& point) {
        if (smoothing) point.copyTemporaryValues();
    });
}

namespace {

BRChartDataPointValue* smoothedValue(BRChartPoint& point, int64_t valueIndex)
{
    auto values = point.pointValues();
    return valueIndex >= 0 && valueIndex < int64_t(values.size()) ? &values[size_t(valueIndex)] : nullptr;
}

} // namespace

void BRChartSeries::runInterpolation(double width, int64_t valueIndex)
{
    const int64_t n = count();
    const bool pointSum = m_usePointSumForRollingInterpolation;
    // The window's two edges and its middle walk the points apart: each point's units and value
    // are read once into arrays the edges walk, so that a long series is read once, not three
    // times over.
    std::vector<double> units(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const BRChartPoint& p = m_points[size_t(i)];
        units[size_t(i)] = p.units();
        values[size_t(i)] = pointSum ? p.pointValuesSum() : p.valueAtIndex(valueIndex);
    }

    double sum = 0.0;
    int64_t left = 0, right = 0;
    double leftUnits = 0.0, rightUnits = 0.0;
    // Units of NaN points at an edge, carried into the weight of the next point with a value.
    double leftCarry = 0.0, rightCarry = 0.0;
    for (int64_t i = 0; i < n; ++i) {
        while (leftUnits > width && left < i - 1) {
            const double weight = units[size_t(left)] + leftCarry;
            const double v = values[size_t(left)];
            if (std::isnan(v)) {
                leftCarry = weight;
            } else {
                sum -= v * weight;
                leftUnits -= weight;
                leftCarry = 0.0;
            }
            ++left;
        }
        do {
            if (right >= n) break;
            const double weight = units[size_t(right)] + rightCarry;
            const double v = values[size_t(right)];
            if (std::isnan(v)) {
                rightCarry = weight;
            } else {
                sum += v * weight;
                rightUnits += weight;
                rightCarry = 0.0;
            }
            ++right;
        } while (rightUnits <= width);

        const double total = leftUnits + rightUnits;
        if (total > 0.0)
            if (auto* value = smoothedValue(m_points[size_t(i)], valueIndex)) value->tempValue = sum / total;
        leftUnits += units[size_t(i)];
        rightUnits -= units[size_t(i)];
    }
}

void BRChartSeries::cleanLeadingAndTrailingNaNValuesForIndex(int64_t valueIndex)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int64_t n = count();
    for (int64_t i = 0; i < n && std::isnan(m_points[size_t(i)].valueAtIndex(valueIndex)); ++i)
        if (auto* value = smoothedValue(m_points[size_t(i)], valueIndex)) value->tempValue = nan;
    for (int64_t i = n - 1; i >= 0 && std::isnan(m_points[size_t(i)].valueAtIndex(valueIndex)); --i)
        if (auto* value = smoothedValue(m_points[size_t(i)], valueIndex)) value->tempValue = nan;
}
