#pragma once

#include <QString>
#include <cstdint>

// The unit system. Stored values always use metres, metres per second, seconds, degrees Celsius,
// kilograms, metres of body size, joules and millimoles per litre; what is shown follows the bit
// set `unitOptions` of the application settings, one bit per quantity. A set bit means the metric
// unit (for bit 64: durations split into days); a clear bit the imperial one. Nautical units are
// not chosen by a bit: a transformer asks for them explicitly.
enum UnitOptionFlag : int64_t {
    kUnitOptionMetricDistance = 2,        // km / miles
    kUnitOptionMetricSpeed = 4,           // km/h and pace per km / mph and pace per mile
    kUnitOptionMetricElevation = 8,       // metres / feet (elevation and other short distances)
    kUnitOptionMetricTemperature = 16,    // °C / °F
    kUnitOptionMetricWeight = 32,         // kg / lbs
    kUnitOptionDHMSTimeIntervals = 64,    // d:h:m:s / h:m:s (hours may exceed 23)
    kUnitOptionMetricBodySize = 128,      // cm / feet and inches
    kUnitOptionMetricSwimDistance = 256,  // metres and pace per 100 m / yards and pace per 100 yd
    kUnitOptionMetricCholesterol = 512,   // mmol/l / mg/dl
    kUnitOptionMetricBloodSugar = 1024,   // mmol/l / mg/dl
};

// Every metric bit, durations without days: the registered default in metric locales.
inline constexpr int64_t kUnitOptionsAllMetric = 1982;

// The display names of units, each a property of the application settings.
enum class UnitName {
    Distance,
    SmallDistance,
    SwimDistance,
    NauticalDistance,
    Speed,
    NauticalSpeed,
    Pace,
    SwimPace,
    ShortPace,
    Temperature,
    Weight,
    TimeInterval,
    BodySize,
    Cholesterol,
    BloodSugar,
};

namespace units {

// Conversion factors (exact decimal literals; the forward and backward factors are not exact
// inverses of each other, and results depend on applying them in the order given below).
inline constexpr double kMilesPerKilometre = 0.621371192237334;
inline constexpr double kKilometresPerMile = 1.609344;
// A statute mile in metres (distance targets of whole and quarter miles are multiples of it).
inline constexpr double kMetresPerMile = 1609.344;
inline constexpr double kNauticalMilesPerKilometre = 0.5399568034557235;
inline constexpr double kKilometresPerNauticalMile = 1.852;
inline constexpr double kFeetPerMetre = 3.2808399;
inline constexpr double kMetresPerFoot = 0.304799999536704;
inline constexpr double kYardsPerMetre = 1.0936133;
inline constexpr double kMetresPerYard = 0.9143999986101121;
inline constexpr double kPoundsPerKilogram = 2.20462262;
inline constexpr double kCholesterolMgdlPerMmoll = 38.67;
inline constexpr double kTriglycerideMgdlPerMmoll = 88.57;
inline constexpr double kBloodSugarMgdlPerMmoll = 18.02;
// Energy: the thermochemical calorie, and both directions for joules read from files.
inline constexpr double kKilojoulesPerKilocalorie = 4.184;
inline constexpr double kKilocaloriesPerJoule = 0.000239005736;
// Temperature: kelvin of 0 °C.
inline constexpr double kKelvinAtZeroCelsius = 273.15;
// Speed: km/h in one m/s, as services and tables in km/h are scaled directly (x * 3.6, x / 3.6).
inline constexpr double kKilometresPerHourPerMetrePerSecond = 3.6;

// The unit choices in force now, read from the installed source at every call, so a changed
// choice applies to the next value converted. The application settings install theirs when they are
// first made (AppPreferences::sharedPreferences()): it reads their `unitOptions`. With no source
// installed every unit is metric (kUnitOptionsAllMetric). The unit module itself never reads the
// settings, so that it stays below them.
int64_t currentUnitOptions();
using UnitOptionsSource = int64_t (*)();
// Installs the source of currentUnitOptions() (nullptr: none); returns the previous one.
UnitOptionsSource setCurrentUnitOptionsSource(UnitOptionsSource source);

// True when every bit of mask is set in options (a mask of 0 gives true).
inline bool isIncludedUnitFlag(int64_t options, int64_t mask) { return (options & mask) == mask; }
// options with the bits of mask set (value true) or cleared.
inline int64_t unitOptionsWithFlag(int64_t options, int64_t mask, bool value)
{
    return value ? (options | mask) : (options & ~mask);
}

// Stored value -> display value and back; `metric` is the bit of the quantity.
double distanceFromMetres(double metres, bool metric);          // km or miles
double metresFromDistance(double distance, bool metric);
double nauticalMilesFromMetres(double metres);
double metresFromNauticalMiles(double nauticalMiles);
double smallDistanceFromMetres(double metres, bool metric);     // m or ft
double metresFromSmallDistance(double distance, bool metric);
double swimDistanceFromMetres(double metres, bool metric);      // m or yd
double metresFromSwimDistance(double distance, bool metric);
double speedFromMetresPerSecond(double speed, bool metric);     // km/h or mph
double metresPerSecondFromSpeed(double speed, bool metric);
double knotsFromMetresPerSecond(double speed);
double metresPerSecondFromKnots(double knots);
// Pace in seconds per km (metric) or mile from a speed in m/s; a speed of 0 gives 0.
double paceFromMetresPerSecond(double speed, bool metric);
// Speed in m/s from a pace in seconds per km or mile (a pace of 0 gives an infinite speed).
double metresPerSecondFromPace(double pace, bool metric);
// Swim pace in seconds per 100 m (metric) or 100 yd; a speed of 0 gives 0.
double swimPaceFromMetresPerSecond(double speed, bool metric);
double metresPerSecondFromSwimPace(double pace, bool metric);
double temperatureFromCelsius(double celsius, bool metric);     // °C or °F
double celsiusFromTemperature(double temperature, bool metric);
double weightFromKilograms(double kilograms, bool metric);      // kg or lbs
double kilogramsFromWeight(double weight, bool metric);
double bodySizeFromMetres(double metres, bool metric);          // cm or (fractional) feet
double metresFromBodySize(double size, bool metric);
inline double kilojoulesFromJoules(double joules) { return joules / 1000.0; }
inline double joulesFromKilojoules(double kilojoules) { return kilojoules * 1000.0; }
double cholesterolFromMmoll(double value, bool metric);         // mmol/l or mg/dl
double mmollFromCholesterol(double value, bool metric);
double triglycerideFromMmoll(double value, bool metric);
double mmollFromTriglyceride(double value, bool metric);
double bloodSugarFromMmoll(double value, bool metric);
double mmollFromBloodSugar(double value, bool metric);

// What a chart value measures, in the metric unit charts compute in (km/h, s/km, km, m, °C).
enum class ChartQuantity { None, Speed, Pace, Distance, Elevation, Temperature };
// A chart value in display units under the given unit choices. nautical: speeds in knots and
// distances in nautical miles, whatever the choices; ChartQuantity::None passes the value through.
double chartValueInDisplayUnits(ChartQuantity quantity, double value, int64_t options, bool nautical);

// The text-table key of a unit name under the given unit choices ("UNIT:km", "UNIT:mi." ...).
// Keys written with "\U" and four hex digits hold those six characters literally.
QString unitNameKey(UnitName name, int64_t options);
// The unit bit a name follows; 0 for the nautical names, which follow none.
int64_t unitNameFlag(UnitName name);
// The localized unit name (the key itself when the text table has no entry for it).
QString unitName(UnitName name, int64_t options);

// The translated text of a key, or the key itself when the text table has no entry: unit names,
// number formats and duration formats are looked up this way, so an untranslated format still
// formats.
QString localizedOrKey(const QString& key);
inline QString localizedOrKey(const char* key) { return localizedOrKey(QString::fromUtf8(key)); }

} // namespace units
