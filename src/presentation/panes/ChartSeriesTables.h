#pragma once

#include "BRFramework/chartdata/BRChartValueType.h"
#include "src/core/settings/KesaCharting.h"
#include "src/core/units/Units.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The facts of an activity chart's series that are tables rather than algorithms: the unit label
// of each chart type and the x axis of each basis. Pure data and plain look-ups; the unit choices
// come from the caller (read on the main thread).
namespace chartseriestables {

// Where the label of a chart type comes from: none, a text-table key ("UNIT:bpm"), or a unit name
// of the user's units; nauticalName, when set, replaces unitName for nautical activities.
struct UnitLabelRow {
    const char* textKey = nullptr;
    std::optional<UnitName> unitName;
    std::optional<UnitName> nauticalName;
};

// One row per chart type 0 to 67, in type order.
extern const std::array<UnitLabelRow, KLChartTypeCount> kUnitLabels;

// The label of a chart type's axis; the empty text for a type without one (or outside 0 to 67).
QString unitLabelForChartType(KLChartType type, bool useNauticalUnits, int64_t unitOptions);

// The x axis of a sequence or splits series.
struct XAxis {
    double unitValue = 1.0;       // x units per metre (distance) or second (time)
    double unitMinIncrease = 0.0; // the smallest label step, in metres or seconds
    bool increaseUnitsInMultiplesOfUnitMinIncrease = false;
    BRChartValueType xValueType = BRChartValueTypeDecimal;
};

// One row per case of the x-axis table: the unit value, the label step without a split and the
// value type. With a split (splitDistance above 0) the step is the split and labels go in
// multiples of it.
struct XAxisRow {
    double unitValue;
    double defaultMinIncrease;
    BRChartValueType xValueType;
};
inline constexpr XAxisRow kTimeAxis{1.0, 30.0, BRChartValueTypeTimeInterval};
inline constexpr XAxisRow kMetricDistanceAxis{0.001, 0.1, BRChartValueTypeDecimal};
inline constexpr XAxisRow kImperialDistanceAxis{0.000621371192237334, 0.1609344, BRChartValueTypeDecimal};

// basis: 0 distance, 1 time; metricDistance: the user's distance unit is metric.
XAxis xAxisForBasis(int32_t basis, bool metricDistance, double splitDistance);

// The unit shown at the right end of the x axis: the user's distance unit for the distance basis;
// none for time, whose labels read as durations.
QString xAxisUnitLabel(int32_t basis, int64_t unitOptions);

} // namespace chartseriestables
