/*
 * Answers questions about a chart type by looking its number up in fixed tables: title,
 * identifier, number format, default drawing style, athlete history keys and a row of traits. The
 * key and style tables are built at compile time and indexed directly by the enum value, so their
 * order is tied to the enum. The lookup functions hold no state, and those that index a table
 * check the range first and fall back to an empty string or a default. Titles pass through the
 * application's text table, while identifiers return the raw key. The traits are filled in two
 * passes, rows first and groups second, and published as one constant array.
 */
#include "src/core/settings/KesaCharting.h"

#include "platform/foundation/values/Log.h"
#include "src/core/model/TrackPoint.h"

#include <array>
#include "platform/foundation/text/TextTable.h"

namespace {

// Position is meaning here: entry n belongs to the chart type numbered n, so entry 0 is "CT:Speed"
// and entry 14 is "CT:Samples". Inserting a key in the middle shifts the title and identifier of
// each later type. The strings serve both as text table keys and as the identifiers handed out by
// KLChartTypeIdentifier, so rewording one changes both.
constexpr const char* kChartTypeKeys[KLChartTypeCount] = {
    "CT:Speed", "CT:Pace", "CT:Duration", "CT:Distance", "CT:Elevation", "CT:Elevation (raw)",
    "CT:Heart Rate", "CT:Cadence", "CT:Power", "CT:Calories", "CT:Gradient", "CT:Ascent", "CT:Climb",
    "CT:Rate of Climb", "CT:Samples", "CT:Energy", "CT:Temperature", "CT:Trimp", "CT:TSL", "CT:Best Speed",
    "CT:Best Pace", "CT:Best Power", "CT:LTS", "CT:STS", "CT:SB", "CT:Swim Pace", "CT:Swim Strokes",
    "CT:SWOLF", "CT:Normalized SWOLF", "CT:NORMSPEED", "CT:EXP2", "CT:Best Duration", "CT:Swim Duration",
    "CT:Vertical Oscillation", "CT:Stance Time", "CT:Left-Right Balance", "CT:CS", "CT:ATHLETE:Weight",
    "CT:ATHLETE:BMI", "CT:ATHLETE:HR", "CT:ATHLETE:VO2max", "CT:ATHLETE:Intake", "CT:ATHLETE:Fat",
    "CT:ATHLETE:Fat %", "CT:ATHLETE:Water", "CT:ATHLETE:Metabolism", "CT:ATHLETE:M. Age", "CT:ATHLETE:Bone",
    "CT:ATHLETE:Muscle", "CT:ATHLETE:V. Fat", "CT:ATHLETE:V. Fat %", "CT:ATHLETE:Skin", "CT:ATHLETE:BP",
    "CT:ATHLETE:Sleep", "CT:LTP", "CT:LTPow", "CT:LTTrimp", "CT:Humidity", "CT:Temperature (apparent)",
    "CT:ATHLETE:Cholesterol", "CT:ATHLETE:Blood Sugar", "CT:ATHLETE:Bone Density", "CT:Wind Speed",
    "CT:Heart Rate % HRmax", "CT:LTSwimP", "CT:Heart Rate Variability", "CT:Effective Power", "CT:Gears",
};

// Indexed by KesaChartValueType. The title function checks against a literal 5, which has to
// change together with this list.
constexpr const char* kValueTypeKeys[] = {"CVT:Average", "CVT:Minimum", "CVT:Maximum", "CVT:Delta", "CVT:Total"};
// Indexed by KesaChartDisplayType, with its length repeated as a literal 4 in the title function.
constexpr const char* kDisplayTypeKeys[] = {"CDT:Bar", "CDT:Line", "CDT:Dot", "CDT:Pie"};
// Indexed by KesaHistoryInterval; the matching bound is the literal 4 in KLMakeChartIntervalTitle.
constexpr const char* kIntervalKeys[] = {"UI-WRKS:Daily", "UI-WRKS:Weekly", "UI-WRKS:Monthly", "UI-WRKS:Yearly"};

// Half-open check: with a count of 4, values 0 to 3 pass while -1 and 4 fail. Enum arguments
// convert to int32_t, so a negative or oversized number cast to an enum is caught before it
// indexes a table.
constexpr bool inRange(int32_t v, int32_t count) { return v >= 0 && v < count; }

// Every user-visible chart text goes through here: the application's text table, empty default.
QString localizedTitle(const char* key) { return platform::localized(QString::fromLatin1(key)); }

// Number format per chart type, filled in by the constructor so the table can be a compile-time
// constant.
struct SeriesValueTypes {
    // Zero-initialised, so a type the constructor doesn't list keeps the enumerator whose value is
    // 0.
    BRChartValueType table[KLChartTypeCount] = {};
    constexpr SeriesValueTypes()
    {
        // The numbers are positions in kChartTypeKeys: 1 is "CT:Pace", 2 is "CT:Duration", 20 is
        // "CT:Best Pace". Paces are formatted as time intervals just like durations. Renumbering
        // the enum means revisiting these lists, because nothing ties them to the enumerator
        // names.
        for (int t : {1, 2, 20, 25, 31, 32, 54, 64}) table[t] = BRChartValueTypeTimeInterval;
        for (int t : {6, 7, 8, 9, 14, 26, 33, 34, 39, 40, 41, 45, 46, 52, 56, 66}) table[t] = BRChartValueTypeInteger;
        // Gradient (10) and heart rate as a share of HRmax (63).
        for (int t : {10, 63}) table[t] = BRChartValueTypePercentage;
        // Entry 35 is "CT:Left-Right Balance", the one type with a custom format.
        table[35] = BRChartValueTypeCustom;
    }
};
constexpr SeriesValueTypes kSeriesValueTypes;

// Default drawing style per chart type, indexed in the same way as the number formats.
struct DefaultDisplayTypes {
    KesaChartDisplayType table[KLChartTypeCount] = {};
    constexpr DefaultDisplayTypes()
    {
        // Line is the base value and has to be written first; the bar and dot assignments below
        // overwrite single entries.
        for (auto& d : table) d = KesaChartDisplayTypeLine;
        // Again key positions, for example 3 for "CT:Distance" and 67 for "CT:Gears". Temperature
        // (16) is absent because KLDefaultDisplayTypeFromChartType decides it before reading the
        // table.
        for (int t : {2, 3, 9, 12, 13, 14, 18, 19, 20, 21, 25, 26, 27, 28, 31, 32, 67}) table[t] = KesaChartDisplayTypeBar;
        table[35] = KesaChartDisplayTypeDot;
    }
};
constexpr DefaultDisplayTypes kDefaultDisplayTypes;

// Builds the list in the order given, so callers receive multi-key results such as systolic before
// diastolic in a fixed sequence.
QStringList keys(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* n : names) list.append(QString::fromLatin1(n));
    return list;
}

} // namespace

// An out-of-range type gives a null QString. The history flag matters for one type only: samples
// become "CT:Number of Activities" instead of "CT:Samples".
QString KLMakeChartTypeTitleForHistory(KLChartType type, bool history)
{
    if (!inRange(type, KLChartTypeCount)) return QString();
    if (type == KLSamplesChartType && history) return localizedTitle("CT:Number of Activities");
    return localizedTitle(kChartTypeKeys[type]);
}

QString KLMakeChartTypeTitle(KLChartType type) { return KLMakeChartTypeTitleForHistory(type, false); }

// Returns the untranslated key, so the result doesn't depend on the interface language. Unlike the
// title functions it never returns an empty string: an out-of-range type yields entry 0,
// "CT:Speed", which callers can't tell apart from a real speed chart.
QString KLChartTypeIdentifier(KLChartType type)
{
    return QString::fromLatin1(kChartTypeKeys[inRange(type, KLChartTypeCount) ? type : 0]);
}

QString KLMakeChartValueTypeTitle(KesaChartValueType valueType)
{
    return inRange(valueType, 5) ? localizedTitle(kValueTypeKeys[valueType]) : QString();
}

QString KLMakeChartDisplayTypeTitle(KesaChartDisplayType displayType)
{
    return inRange(displayType, 4) ? localizedTitle(kDisplayTypeKeys[displayType]) : QString();
}

QString KLMakeChartIntervalTitle(KesaHistoryInterval interval)
{
    return inRange(interval, 4) ? localizedTitle(kIntervalKeys[interval]) : QString();
}

// Out-of-range types are formatted as decimals.
BRChartValueType KLSeriesValueTypeFromChartType(KLChartType type)
{
    return inRange(type, KLChartTypeCount) ? kSeriesValueTypes.table[type] : BRChartValueTypeDecimal;
}

// No range check is needed since no table is read; any value other than the duration type returns
// true.
bool KLChartTypeSupportsValueTypes(KLChartType type) { return type != KLDurationChartType; }

// Maps an athlete chart to the names of the history values it draws, one key per curve source. The
// accepted types are the same ones placed in the Athlete group in makeChartTypeTraits, so a new
// athlete type has to be added in both places.
QStringList KLHistoryItemKeysFromAthleteChartType(KLChartType type)
{
    switch (type) {
    case KLAthleteWeightChartType:
    // BMI shares the weight key; no separate BMI value is named here.
    case KLAthleteBMIChartType: return keys({"weight"});
    case KLAthleteHeartRateChartType: return keys({"restingHeartrate", "maximumHeartrate", "recoveryHeartrate"});
    case KLAthleteVO2maxChartType: return keys({"VO2max"});
    case KLAthleteIntakeChartType: return keys({"calorieIntake"});
    case KLAthleteFatChartType: return keys({"bodyFatMass"});
    case KLAthleteFatPercentChartType: return keys({"bodyFatPercent"});
    case KLAthleteWaterChartType: return keys({"totalBodyWater"});
    // calorieIntake also feeds the intake chart, so a key can belong to more than one chart type.
    case KLAthleteMetabolismChartType: return keys({"basalMetabolicRate", "activeMetabolicRate", "calorieIntake"});
    case KLAthleteMetabolicAgeChartType: return keys({"metabolicAge"});
    case KLAthleteBoneChartType: return keys({"boneMass"});
    case KLAthleteMuscleChartType: return keys({"muscleMass"});
    case KLAthleteVisceralFatChartType: return keys({"visceralFatMass"});
    case KLAthleteVisceralFatPercentChartType: return keys({"visceralFatRating"});
    case KLAthleteSkinChartType: return keys({"skinfold"});
    case KLAthleteBloodPressureChartType: return keys({"bloodPressureSystolic", "bloodPressureDiastolic"});
    case KLAthleteSleepChartType: return keys({"sleepHours"});
    case KLLTPChartType: return keys({"lactateThresholdPace"});
    case KLLTPowChartType: return keys({"lactateThresholdPower"});
    case KLLTTrimpChartType: return keys({"lactateThresholdTrimp"});
    case KLAthleteCholesterolChartType:
        return keys({"cholesterolLowDensity", "cholesterolHighDensity", "cholesterolTriglyceride"});
    case KLAthleteBloodSugarChartType: return keys({"bloodSugarFastening", "bloodSugarTolerance"});
    case KLAthleteBoneDensityChartType: return keys({"boneDensity"});
    case KLLTSwimPChartType: return keys({"lactateThresholdSwimPace"});
    default: break;
    }
    // Reached for any type without a case above. If the assertion handler returns, the caller gets
    // an empty list.
    platform::assertionFailed("Illegal chart type: Only athlete chart types allowed here", __PRETTY_FUNCTION__,
                              __FILE__, __LINE__);
    return {};
}

// The fallback for an out-of-range type is a bar, although the table's own base value is a line.
KesaChartDisplayType KLDefaultDisplayTypeFromChartType(KLChartType type, bool history)
{
    if (!inRange(type, KLChartTypeCount)) return KesaChartDisplayTypeBar;
    // Temperature is the only type whose default depends on the history flag: bars in history, a
    // line otherwise.
    if (type == KLTemperatureChartType) return history ? KesaChartDisplayTypeBar : KesaChartDisplayTypeLine;
    return kDefaultDisplayTypes.table[type];
}

// Works as an allow list: a newly added or out-of-range type is not stackable until it gets a case
// here.
bool KLChartTypeAllowsStackedGroups(KLChartType type)
{
    switch (type) {
    case KLDurationChartType:
    case KLDistanceChartType:
    case KLCaloriesChartType:
    case KLClimbChartType:
    case KLSamplesChartType:
    case KLEnergyChartType: return true;
    default: return false;
    }
}

// ---- Traits ------------------------------------------------------------------------------------

namespace {

using units::ChartQuantity;

// Starts from value-initialised traits, so a type without a row, such as KLEXP2ChartType or
// KLSWOLFChartType, keeps the struct's defaults. Rows are addressed by enumerator name, so their
// order in this function is free, unlike the key table.
constexpr std::array<KLChartTypeTraits, KLChartTypeCount> makeChartTypeTraits()
{
    std::array<KLChartTypeTraits, KLChartTypeCount> t{};
    // Returns a reference into t, which lets each line below assign a whole traits object. The
    // braces are positional and must follow the column heading.
    const auto row = [&t](KLChartType type) -> KLChartTypeTraits& { return t[size_t(type)]; };
    //                                          averaged carried rounded altitude display quantity    nautical track flag
    row(KLSpeedChartType) =                    {false,   false,  false,  false,   ChartQuantity::Speed,       true,  0};
    row(KLNormalizedSpeedChartType) =          {false,   false,  false,  false,   ChartQuantity::Speed,       true,  0};
    row(KLWindSpeedChartType) =                {false,   false,  false,  false,   ChartQuantity::Speed,       true,  0};
    // Best speed uses the speed quantity but leaves the nautical column false, unlike the three
    // speed rows above.
    row(KLBestSpeedChartType) =                {false,   false,  false,  false,   ChartQuantity::Speed,       false, 0};
    row(KLPaceChartType) =                     {false,   false,  false,  false,   ChartQuantity::Pace,        false, 0};
    row(KLBestPaceChartType) =                 {false,   false,  false,  false,   ChartQuantity::Pace,        false, 0};
    row(KLDistanceChartType) =                 {false,   false,  false,  false,   ChartQuantity::Distance,    true,  0};
    row(KLElevationChartType) =                {true,    true,   false,  true,    ChartQuantity::Elevation,   false, 0};
    row(KLRawElevationChartType) =             {true,    true,   false,  true,    ChartQuantity::Elevation,   false, 0};
    row(KLAscentChartType) =                   {false,   false,  false,  true,    ChartQuantity::Elevation,   false, 0};
    row(KLClimbChartType) =                    {false,   false,  false,  true,    ChartQuantity::Elevation,   false, 0};
    // The raw elevation flag sits on gradient; the raw elevation row itself carries 0.
    row(KLGradientChartType) =                 {false,   false,  false,  true,    ChartQuantity::None,        false, TrackFlagRawElevation};
    row(KLRateOfClimbChartType) =              {false,   false,  false,  true,    ChartQuantity::None,        false, 0};
    row(KLHeartRateChartType) =                {true,    true,   true,   false,   ChartQuantity::None,        false, TrackFlagHeartrate};
    // Shares the heart rate track flag with the plain heart rate chart but isn't rounded.
    row(KLHeartRatePercentHRmaxChartType) =    {true,    true,   false,  false,   ChartQuantity::None,        false, TrackFlagHeartrate};
    row(KLCadenceChartType) =                  {true,    true,   true,   false,   ChartQuantity::None,        false, TrackFlagCadence};
    row(KLPowerChartType) =                    {true,    true,   true,   false,   ChartQuantity::None,        false, TrackFlagPower};
    row(KLCaloriesChartType) =                 {false,   false,  true,   false,   ChartQuantity::None,        false, 0};
    row(KLTemperatureChartType) =              {true,    true,   true,   false,   ChartQuantity::Temperature, false, 0};
    // Averaged like measured temperature, but not carried.
    row(KLApparentTemperatureChartType) =      {true,    false,  true,   false,   ChartQuantity::Temperature, false, 0};
    row(KLHumidityChartType) =                 {true,    false,  false,  false,   ChartQuantity::None,        false, 0};
    row(KLTrimpChartType) =                    {true,    false,  false,  false,   ChartQuantity::None,        false, 0};
    row(KLTSLChartType) =                      {true,    false,  false,  false,   ChartQuantity::None,        false, 0};
    row(KLVerticalOscillationChartType) =      {true,    true,   false,  false,   ChartQuantity::None,        false, 0};
    row(KLStanceTimeChartType) =               {true,    true,   false,  false,   ChartQuantity::None,        false, 0};
    // The only row that is carried without being averaged.
    row(KLLeftRightBalanceChartType) =         {false,   true,   false,  false,   ChartQuantity::None,        false, 0};
    row(KLGearsChartType) =                    {false,   false,  false,  false,   ChartQuantity::None,        false, TrackFlagGear};

    // Sets just the group and keeps the other columns. It has to run after the rows, because
    // assigning a row replaces the whole object: wind speed gets its speed quantity above and its
    // Weather group below, and the reverse order would reset the group.
    const auto group = [&row](KLChartTypeGroup group, std::initializer_list<KLChartType> types) {
        for (KLChartType type : types) row(type).group = group;
    };
    group(KLChartTypeGroup::BestEffort,
          {KLBestSpeedChartType, KLBestPaceChartType, KLBestPowerChartType, KLBestDurationChartType});
    group(KLChartTypeGroup::TrainingStress, {KLLTSChartType, KLSTSChartType, KLSBChartType, KLCSChartType});
    group(KLChartTypeGroup::Swim, {KLSwimPaceChartType, KLSwimStrokesChartType, KLSWOLFChartType,
                                   KLNormalizedSWOLFChartType, KLSwimDurationChartType});
    group(KLChartTypeGroup::Athlete,
          {KLAthleteWeightChartType, KLAthleteBMIChartType, KLAthleteHeartRateChartType, KLAthleteVO2maxChartType,
           KLAthleteIntakeChartType, KLAthleteFatChartType, KLAthleteFatPercentChartType, KLAthleteWaterChartType,
           KLAthleteMetabolismChartType, KLAthleteMetabolicAgeChartType, KLAthleteBoneChartType,
           KLAthleteMuscleChartType, KLAthleteVisceralFatChartType, KLAthleteVisceralFatPercentChartType,
           KLAthleteSkinChartType, KLAthleteBloodPressureChartType, KLAthleteSleepChartType, KLLTPChartType,
           KLLTPowChartType, KLLTTrimpChartType, KLAthleteCholesterolChartType, KLAthleteBloodSugarChartType,
           KLAthleteBoneDensityChartType, KLLTSwimPChartType});
    group(KLChartTypeGroup::Weather, {KLHumidityChartType, KLApparentTemperatureChartType, KLWindSpeedChartType});
    return t;
}

} // namespace

namespace klcharting {
// Indexed by the numeric chart type. Reading the array performs no range check, so callers must
// pass a value from 0 to KLChartTypeCount - 1.
const std::array<KLChartTypeTraits, KLChartTypeCount> kChartTypeTraits = makeChartTypeTraits();
} // namespace klcharting

