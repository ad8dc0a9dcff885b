#pragma once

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
