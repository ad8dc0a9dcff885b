/*
 * Answers which unit a chart type's axis shows and how the x axis of a distance or time basis is
 * scaled. Both answers start from constant tables: the chart type is a direct index into
 * kUnitLabels, while the basis and the metric flag pick one of three axis rows. The tables hold
 * only keys and unit names; these become display text at each call, with the unit options the
 * caller passes, so nothing here has to be refreshed when the options change.
 */
#include "src/presentation/panes/ChartSeriesTables.h"

#include "platform/foundation/text/TextTable.h"

namespace chartseriestables {

namespace {

// The four helpers are the ways to fill a row. None of them sets a text key and a unit name
// together, so a row has a single source for its label.
constexpr UnitLabelRow none() { return {}; }
constexpr UnitLabelRow text(const char* key) { return {key, std::nullopt, std::nullopt}; }
// The null text key is what lets the look-up go on to the unit names.
constexpr UnitLabelRow unit(UnitName name) { return {nullptr, name, std::nullopt}; }
// Both names are set because the ordinary one is still needed when the caller does not ask for
// nautical units.
constexpr UnitLabelRow nauticalUnit(UnitName name, UnitName nautical) { return {nullptr, name, nautical}; }

} // namespace

// A row's position is its chart type's number; the numbers at the line ends are comments that the
// compiler does not check. Inserting or moving a row shifts the labels of the types after it. A
// row left out still compiles, because the array's size is fixed by KLChartTypeCount: the later
// rows move up by one and the last type gets an empty row, which reads as no label.
const std::array<UnitLabelRow, KLChartTypeCount> kUnitLabels = {
    nauticalUnit(UnitName::Speed, UnitName::NauticalSpeed),       // 0 Speed
    unit(UnitName::Pace),                                         // 1 Pace
    text("UNIT:h:m:s"),                                           // 2 Duration
    nauticalUnit(UnitName::Distance, UnitName::NauticalDistance), // 3 Distance
    unit(UnitName::SmallDistance),                                // 4 Elevation
    unit(UnitName::SmallDistance),                                // 5 Elevation (raw)
    text("UNIT:bpm"),                                             // 6 Heart Rate
    text("UNIT:rpm"),                                             // 7 Cadence
    text("UNIT:watt"),                                            // 8 Power
    text("UNIT:kcal"),                                            // 9 Calories
    text("UNIT:%"),                                               // 10 Gradient
    unit(UnitName::SmallDistance),                                // 11 Ascent
    unit(UnitName::SmallDistance),                                // 12 Climb
    unit(UnitName::SmallDistance),                                // 13 Rate of Climb
    none(),                                                       // 14 Samples
    text("UNIT:kJ"),                                              // 15 Energy
    unit(UnitName::Temperature),                                  // 16 Temperature
    text("UNIT:bpms"),                                            // 17 Trimp
    none(),                                                       // 18 TSL
    unit(UnitName::Speed),                                        // 19 Best Speed
    unit(UnitName::Pace),                                         // 20 Best Pace
    text("UNIT:watt"),                                            // 21 Best Power
    none(),                                                       // 22 LTS
    none(),                                                       // 23 STS
    none(),                                                       // 24 SB
    unit(UnitName::SwimPace),                                     // 25 Swim Pace
    text("UNIT:#/length"),                                        // 26 Swim Strokes
    none(),                                                       // 27 SWOLF
    none(),                                                       // 28 Normalized SWOLF
    none(),                                                       // 29 Normalized Speed
    none(),                                                       // 30 EXP2
    text("UNIT:h:m:s"),                                           // 31 Best Duration
    text("UNIT:h:m:s"),                                           // 32 Swim Duration
    text("UNIT:mm"),                                              // 33 Vertical Oscillation
    text("UNIT:ms"),                                              // 34 Stance Time
    text("UNIT:%"),                                               // 35 Left-Right Balance
    none(),                                                       // 36 CS
    unit(UnitName::Weight),                                       // 37 Weight
    none(),                                                       // 38 BMI
    text("UNIT:bpm"),                                             // 39 athlete heart rate
    text("UNIT:ml/kg/min"),                                       // 40 VO2max
    text("UNIT:kcal"),                                            // 41 Intake
    unit(UnitName::Weight),                                       // 42 Fat
    text("UNIT:%"),                                               // 43 Fat %
    text("UNIT:%"),                                               // 44 Water
    text("UNIT:kcal"),                                            // 45 Metabolism
    text("UNIT:Years"),                                           // 46 Metabolic age
    unit(UnitName::Weight),                                       // 47 Bone
    unit(UnitName::Weight),                                       // 48 Muscle
    unit(UnitName::Weight),                                       // 49 Visceral fat
    text("UNIT:%"),                                               // 50 Visceral fat %
    text("UNIT:mm"),                                              // 51 Skin
    text("UNIT:mmHG"),                                            // 52 Blood pressure
    text("UNIT:Hours"),                                           // 53 Sleep
    unit(UnitName::Pace),                                         // 54 LTP
    text("UNIT:watt"),                                            // 55 LTPow
    text("UNIT:bpms"),                                            // 56 LTTrimp
    text("UNIT:%"),                                               // 57 Humidity
    unit(UnitName::Temperature),                                  // 58 Apparent temperature
    unit(UnitName::Cholesterol),                                  // 59 Cholesterol
    unit(UnitName::BloodSugar),                                   // 60 Blood sugar
    none(),                                                       // 61 Bone density
    nauticalUnit(UnitName::Speed, UnitName::NauticalSpeed),       // 62 Wind Speed
    text("UNIT:%"),                                               // 63 Heart Rate % HRmax
    unit(UnitName::SwimPace),                                     // 64 LTSwimP
    text("UNIT:bpm"),                                             // 65 Heart Rate Variability
    text("UNIT:watt"),                                            // 66 Effective Power
    none(),                                                       // 67 Gears
};

// A text key comes first, then the nautical name if it is asked for and present, then the ordinary
// name. Type 3 (Distance) gives NauticalDistance with useNauticalUnits and Distance without it.
// Type 19 (Best Speed) has no nautical name, so it gives Speed in both cases, and type 14
// (Samples) falls through to the empty text.
QString unitLabelForChartType(KLChartType type, bool useNauticalUnits, int64_t unitOptions)
{
    // The range is checked before the cast to size_t, which would turn a negative type into a huge
    // index.
    if (type < 0 || type >= KLChartTypeCount) return QString();
    const UnitLabelRow& row = kUnitLabels[size_t(type)];
    // A row with a text key ignores both unit arguments: the label of type 6 is looked up as
    // "UNIT:bpm" whatever units the user has chosen.
    if (row.textKey) return platform::localized(QString::fromLatin1(row.textKey));
    if (useNauticalUnits && row.nauticalName) return units::unitName(*row.nauticalName, unitOptions);
    if (row.unitName) return units::unitName(*row.unitName, unitOptions);
    return QString();
}

// The split changes the label step but not the scale. On the metric distance axis a splitDistance
// of 0 gives the unit value 0.001, the step 0.1 and no multiples; a splitDistance of 1000 keeps
// 0.001, makes the step 1000 and turns multiples on.
XAxis xAxisForBasis(int32_t basis, bool metricDistance, double splitDistance)
{
    // Any basis other than 1 counts as distance, and metricDistance has no effect on the time
    // axis.
    const XAxisRow& row = basis == 1 ? kTimeAxis : metricDistance ? kMetricDistanceAxis : kImperialDistanceAxis;
    // Zero, a negative value or NaN counts as no split, so the row's own step stays in use. The
    // test does not look at the basis: a positive split replaces the 30 of the time axis too.
    const bool hasSplit = splitDistance > 0;
    return XAxis{.unitValue = row.unitValue,
                 .unitMinIncrease = hasSplit ? splitDistance : row.defaultMinIncrease,
                 .increaseUnitsInMultiplesOfUnitMinIncrease = hasSplit,
                 .xValueType = row.xValueType};
}

QString xAxisUnitLabel(int32_t basis, int64_t unitOptions)
{
    // This is the same test on basis as in xAxisForBasis; the two must agree, or a time axis would
    // carry a distance unit.
    return basis == 1 ? QString() : units::unitName(UnitName::Distance, unitOptions);
}

} // namespace chartseriestables
