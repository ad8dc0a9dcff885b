#pragma once

#include "BRFramework/chartdata/BRChartValueType.h"
#include "src/core/units/Units.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// The chart types every chart names what it shows by, with their companion enumerations and the
// plain functions that describe them. Chart type numbers are stored as plain integers in settings,
// zone sets and the zone index: they never change. Every function answers any integer.

enum KLChartType : int32_t {
    KLSpeedChartType = 0,
    KLPaceChartType = 1,
    KLDurationChartType = 2,
    KLDistanceChartType = 3,
    KLElevationChartType = 4,
    KLRawElevationChartType = 5,
    KLHeartRateChartType = 6,
    KLCadenceChartType = 7,
    KLPowerChartType = 8,
    KLCaloriesChartType = 9,
    KLGradientChartType = 10,
    KLAscentChartType = 11,
    KLClimbChartType = 12,
    KLRateOfClimbChartType = 13,
    KLSamplesChartType = 14,
    KLEnergyChartType = 15,
    KLTemperatureChartType = 16,
    KLTrimpChartType = 17,
    KLTSLChartType = 18,
    KLBestSpeedChartType = 19,
    KLBestPaceChartType = 20,
    KLBestPowerChartType = 21,
    KLLTSChartType = 22,
    KLSTSChartType = 23,
    KLSBChartType = 24,
    KLSwimPaceChartType = 25,
    KLSwimStrokesChartType = 26,
    KLSWOLFChartType = 27,
    KLNormalizedSWOLFChartType = 28,
    KLNormalizedSpeedChartType = 29,
    KLEXP2ChartType = 30,
    KLBestDurationChartType = 31,
    KLSwimDurationChartType = 32,
    KLVerticalOscillationChartType = 33,
    KLStanceTimeChartType = 34,
    KLLeftRightBalanceChartType = 35,
    KLCSChartType = 36,
    KLAthleteWeightChartType = 37,
    KLAthleteBMIChartType = 38,
    KLAthleteHeartRateChartType = 39,
    KLAthleteVO2maxChartType = 40,
    KLAthleteIntakeChartType = 41,
    KLAthleteFatChartType = 42,
    KLAthleteFatPercentChartType = 43,
    KLAthleteWaterChartType = 44,
    KLAthleteMetabolismChartType = 45,
    KLAthleteMetabolicAgeChartType = 46,
    KLAthleteBoneChartType = 47,
    KLAthleteMuscleChartType = 48,
    KLAthleteVisceralFatChartType = 49,
    KLAthleteVisceralFatPercentChartType = 50,
    KLAthleteSkinChartType = 51,
    KLAthleteBloodPressureChartType = 52,
    KLAthleteSleepChartType = 53,
    KLLTPChartType = 54,
    KLLTPowChartType = 55,
    KLLTTrimpChartType = 56,
    KLHumidityChartType = 57,
    KLApparentTemperatureChartType = 58,
    KLAthleteCholesterolChartType = 59,
    KLAthleteBloodSugarChartType = 60,
    KLAthleteBoneDensityChartType = 61,
    KLWindSpeedChartType = 62,
    KLHeartRatePercentHRmaxChartType = 63,
    KLLTSwimPChartType = 64,
    KLHeartRateVariabilityChartType = 65,
    KLEffectivePowerChartType = 66,
    KLGearsChartType = 67,
};
inline constexpr int32_t KLChartTypeCount = 68;

// What a series shows of each interval.
enum KesaChartValueType : int32_t {
    KesaChartValueTypeAverage = 0,
    KesaChartValueTypeMinimum = 1,
    KesaChartValueTypeMaximum = 2,
    KesaChartValueTypeDelta = 3,
    KesaChartValueTypeTotal = 4,
};

enum KesaChartDisplayType : int32_t {
    KesaChartDisplayTypeBar = 0,
    KesaChartDisplayTypeLine = 1,
    KesaChartDisplayTypeDot = 2,
    KesaChartDisplayTypePie = 3,
};

enum KesaHistoryInterval : int32_t {
    KesaHistoryIntervalDaily = 0,
    KesaHistoryIntervalWeekly = 1,
    KesaHistoryIntervalMonthly = 2,
    KesaHistoryIntervalYearly = 3,
};

// The families some chart types belong to (the traits' `group`).
enum class KLChartTypeGroup : uint8_t {
    None,
    BestEffort,     // best speed, pace, power and duration over distances
    TrainingStress, // the long- and short-term stress, stress balance and critical speed
    Swim,           // swim pace, strokes, SWOLF and duration
    Athlete,        // values that come from the athlete log
    Weather,        // humidity, apparent temperature and wind speed
};

// What the series producers need to know of a chart type, one row per type in KesaCharting.cpp
// (types without a row have none of these traits). Algorithms that differ per type stay in the
// producers; these are the yes/no facts they would otherwise each switch over.
struct KLChartTypeTraits {
    bool averaged = false;      // a split's value is the (time- or distance-weighted) average of its samples
    bool carried = false;       // a sample without a reading carries the last one; a split without any has none
    bool rounded = false;       // split values are whole numbers
    bool altitudeBased = false; // computed from the altitude, gaps interpolated along the track
    units::ChartQuantity displayQuantity = units::ChartQuantity::None; // what the display units convert
    bool nauticalUnits = false; // shown in knots or nautical miles when nautical units are asked for
    uint64_t neededTrackFlag = 0; // the TrackFlag bit the activity must have before a last value is looked up
    KLChartTypeGroup group = KLChartTypeGroup::None;
};
namespace klcharting {
// The rows (KesaCharting.cpp); read through KLChartTypeTraitsOf, which the per-sample loops inline.
extern const std::array<KLChartTypeTraits, KLChartTypeCount> kChartTypeTraits;
inline constexpr KLChartTypeTraits kNoChartTypeTraits{};
} // namespace klcharting
// The row of a type; the empty row for a value outside the enumeration.
inline const KLChartTypeTraits& KLChartTypeTraitsOf(KLChartType type)
{
    if (type < 0 || type >= KLChartTypeCount) return klcharting::kNoChartTypeTraits;
    return klcharting::kChartTypeTraits[size_t(type)];
}

// Whether a stored chart type number belongs to a group (false for a number outside the types).
inline bool KLIsChartTypeOfGroup(int32_t type, KLChartTypeGroup group)
{
    return KLChartTypeTraitsOf(KLChartType(type)).group == group;
}
inline bool KLIsTrainingStressChartType(int32_t t) { return KLIsChartTypeOfGroup(t, KLChartTypeGroup::TrainingStress); }
inline bool KLIsBestEffortChartType(int32_t t) { return KLIsChartTypeOfGroup(t, KLChartTypeGroup::BestEffort); }
inline bool KLIsSwimChartType(int32_t t) { return KLIsChartTypeOfGroup(t, KLChartTypeGroup::Swim); }
inline bool KLIsAthleteChartType(int32_t t) { return KLIsChartTypeOfGroup(t, KLChartTypeGroup::Athlete); }
inline bool KLIsWeatherChartType(int32_t t) { return KLIsChartTypeOfGroup(t, KLChartTypeGroup::Weather); }


// The localised title of a chart type; type 14 in a history chart is "CT:Number of Activities".
// A null text for a value outside 0 to 67.
QString KLMakeChartTypeTitleForHistory(KLChartType type, bool history);
QString KLMakeChartTypeTitle(KLChartType type);
// The type's key, not localised, under which its series are made; "CT:Speed" for any value
// outside 1 to 67.
QString KLChartTypeIdentifier(KLChartType type);
// Localised titles of the companion enumerations; a null text for a value outside them.
QString KLMakeChartValueTypeTitle(KesaChartValueType valueType);
QString KLMakeChartDisplayTypeTitle(KesaChartDisplayType displayType);
QString KLMakeChartIntervalTitle(KesaHistoryInterval interval);

// How the chart engine formats the y values of a series of the type.
BRChartValueType KLSeriesValueTypeFromChartType(KLChartType type);
// Whether minimum, maximum and delta values are worked out per interval (all but Duration).
bool KLChartTypeSupportsValueTypes(KLChartType type);
// The athlete log keys whose values the chart of an athlete type draws, one series each, in order.
// Only athlete types may be passed: any other is a contract violation (asserted; empty list).
QStringList KLHistoryItemKeysFromAthleteChartType(KLChartType type);
// The display type of a new series of the type in a history chart or the activity chart.
KesaChartDisplayType KLDefaultDisplayTypeFromChartType(KLChartType type, bool history);
// Whether the history bars of the type, grouped by activity type, may be stacked.
bool KLChartTypeAllowsStackedGroups(KLChartType type);
