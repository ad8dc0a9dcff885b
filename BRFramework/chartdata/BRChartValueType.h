#pragma once

#include <cstdint>

// How a chart series' values are turned into label texts: decimal, integer, percentage (a fraction
// shown times 100), time interval (seconds shown as a duration), or custom (through the series'
// number transformer; without one, as a decimal).
enum BRChartValueType : int32_t {
    BRChartValueTypeDecimal = 0,
    BRChartValueTypeInteger = 1,
    BRChartValueTypePercentage = 2,
    BRChartValueTypeTimeInterval = 3,
    BRChartValueTypeCustom = 4,
};
