#pragma once

#include <bit>
#include <cstdint>

// The geometry the data drawer computes each time it prepares a series for a drawing rectangle.
// A series and all its sub-series share one object, so that the sub-series draw on one scale.
struct BRChartDataPointsDrawData {
    double unitWidth = 0.0;             // screen points per point unit
    double unitOffset = 0.0;            // this series' unitStartValue minus the x-axis series', in units
    int64_t maximumNumberOfValues = 0;  // the series' maximumNumberOfValuesInPoints()
    double zeroYOffset = 0.0;           // height of the zero line above the rectangle's bottom
    double posHeight = 0.0;             // room above the zero line
    double negHeight = 0.0;             // room below the zero line
    double zeroY = 0.0;                 // y of the zero line
};

// What the line layout placed a series' values by, vertically, when it last wrote the heights of
// its points' value rectangles (BRChartDataDrawer+Lines.cpp): the series' values stamp, how the
// values are summed and how many there are, the axis' range, the heights around the zero line
// and the base. While all of it is the same (bit for bit), the heights written then still stand,
// and a layout after a pure zoom places the points along x only. Kept by the series whose points
// hold the heights; a valuesStamp of 0 stands for none (a series' stamps begin at 1).
struct BRChartLineHeightsKey {
    uint64_t valuesStamp = 0;
    bool stacked = false;
    int64_t valueCount = 0;
    double valueOffset = 0.0, minValue = 0.0, maxValue = 0.0;
    double posHeight = 0.0, negHeight = 0.0, zeroY = 0.0, baseY = 0.0;

    bool operator==(const BRChartLineHeightsKey& other) const
    {
        const auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
        return valuesStamp == other.valuesStamp && stacked == other.stacked && valueCount == other.valueCount
            && same(valueOffset, other.valueOffset) && same(minValue, other.minValue) && same(maxValue, other.maxValue)
            && same(posHeight, other.posHeight) && same(negHeight, other.negHeight) && same(zeroY, other.zeroY)
            && same(baseY, other.baseY);
    }
};
