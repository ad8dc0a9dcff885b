/*
 * Holds the arithmetic between stored metric quantities and display units, the table of unit
 * names, and the hook that supplies the current unit choices. The plain converters take the metric
 * decision as a bool, so their caller tests the option bit; the chart and name functions take the
 * whole set of options and test it themselves. Converters come in pairs that must remain inverses,
 * since edited values are converted back for storage. The only state changed at run time here is
 * the atomic source pointer.
 */
#include "src/core/units/Units.h"

#include "platform/foundation/text/TextTable.h"

#include <atomic>

namespace units {

namespace {
std::atomic<UnitOptionsSource> unitOptionsSource{nullptr};
} // namespace

int64_t currentUnitOptions()
{
    // The pointer is loaded once, so the null test and the call see the same source even if
    // another thread swaps it in between. Until a source is set, everything is metric.
    const UnitOptionsSource source = unitOptionsSource.load(std::memory_order_acquire);
    return source ? source() : kUnitOptionsAllMetric;
}

UnitOptionsSource setCurrentUnitOptionsSource(UnitOptionsSource source)
{
    // Returns the previous source so that a caller can put it back later. Passing null restores
    // the all-metric default.
    return unitOptionsSource.exchange(source, std::memory_order_acq_rel);
}

double distanceFromMetres(double metres, bool metric)
{
    // 5000 m gives 5 km, or about 3.11 miles.
    return metric ? metres / 1000.0 : metres * kMilesPerKilometre / 1000.0;
}
double metresFromDistance(double distance, bool metric)
{
    return metric ? distance * 1000.0 : distance * 1000.0 * kKilometresPerMile;
}
double nauticalMilesFromMetres(double metres) { return metres * kNauticalMilesPerKilometre / 1000.0; }
double metresFromNauticalMiles(double nauticalMiles) { return nauticalMiles * kKilometresPerNauticalMile * 1000.0; }

double smallDistanceFromMetres(double metres, bool metric) { return metric ? metres : metres * kFeetPerMetre; }
double metresFromSmallDistance(double distance, bool metric) { return metric ? distance : distance * kMetresPerFoot; }
double swimDistanceFromMetres(double metres, bool metric) { return metric ? metres : metres * kYardsPerMetre; }
double metresFromSwimDistance(double distance, bool metric) { return metric ? distance : distance * kMetresPerYard; }

double speedFromMetresPerSecond(double speed, bool metric)
{
    // Metres per hour come first, then the change to miles, then the division by 1000: 10 m/s
    // gives 36000 and so 36 km/h, or about 22.4 mph.
    double x = speed * 3600.0;
    if (!metric) x *= kMilesPerKilometre;
    return x / 1000.0;
}
double metresPerSecondFromSpeed(double speed, bool metric)
{
    double x = metric ? speed : speed * kKilometresPerMile;
    return x * 1000.0 / 3600.0;
}
double knotsFromMetresPerSecond(double speed) { return speed * 3600.0 * kNauticalMilesPerKilometre / 1000.0; }
double metresPerSecondFromKnots(double knots) { return knots * kKilometresPerNauticalMile * 1000.0 / 3600.0; }

double paceFromMetresPerSecond(double speed, bool metric)
{
    // Standing still has no finite pace; 0 stands in for it and avoids dividing by zero.
    if (speed == 0) return 0;
    const double pace = 1000.0 / speed;
    // Pace is time per distance, so the longer mile multiplies it, where a speed would be divided:
    // 5 m/s is 200 s per km and about 322 s per mile.
    return metric ? pace : pace * kKilometresPerMile;
}
double metresPerSecondFromPace(double pace, bool metric)
{
    const double perKilometre = metric ? pace : pace / kKilometresPerMile;
    // A pace of 0 comes out infinite, so callers must test the result before storing it, as
    // PaceValueTransformer does.
    return 1.0 / (perKilometre / 1000.0);
}
double swimPaceFromMetresPerSecond(double speed, bool metric)
{
    if (speed == 0) return 0;
    const double pace = 100.0 / speed;
    // 100 yards are shorter than 100 metres, so the pace shrinks: 80 s becomes about 73.2 s.
    return metric ? pace : pace * kMetresPerYard;
}
double metresPerSecondFromSwimPace(double pace, bool metric)
{
    const double perHundredMetres = metric ? pace : pace / kMetresPerYard;
    return 1.0 / (perHundredMetres / 100.0);
}

double temperatureFromCelsius(double celsius, bool metric) { return metric ? celsius : celsius * 1.8 + 32.0; }
double celsiusFromTemperature(double temperature, bool metric)
{
    return metric ? temperature : (temperature - 32.0) / 1.8;
}
double chartValueInDisplayUnits(ChartQuantity quantity, double value, int64_t options, bool nautical)
{
    // Chart input is already in metric display units, not in stored ones: speed in km/h, pace per
    // km and distance in km. Passing m/s would give wrong results, as no factor of 3.6 is applied.
    // The nautical flag affects only speed and distance.
    switch (quantity) {
    case ChartQuantity::Speed:
        if (nautical) return value / kKilometresPerNauticalMile;
        return isIncludedUnitFlag(options, kUnitOptionMetricSpeed) ? value : value / kKilometresPerMile;
    case ChartQuantity::Pace:
        // Multiplied, unlike speed and distance, because a pace has the distance in its
        // denominator.
        return isIncludedUnitFlag(options, kUnitOptionMetricSpeed) ? value : value * kKilometresPerMile;
    case ChartQuantity::Distance:
        if (nautical) return value / kKilometresPerNauticalMile;
        return isIncludedUnitFlag(options, kUnitOptionMetricDistance) ? value : value / kKilometresPerMile;
    case ChartQuantity::Elevation:
        return isIncludedUnitFlag(options, kUnitOptionMetricElevation) ? value : value * kFeetPerMetre;
    case ChartQuantity::Temperature:
        return temperatureFromCelsius(value, isIncludedUnitFlag(options, kUnitOptionMetricTemperature));
    // Leaves the switch and returns the value unchanged.
    case ChartQuantity::None: break;
    }
    return value;
}
double weightFromKilograms(double kilograms, bool metric) { return metric ? kilograms : kilograms * kPoundsPerKilogram; }
double kilogramsFromWeight(double weight, bool metric) { return metric ? weight : weight / kPoundsPerKilogram; }
// The metric side is centimetres, the other decimal feet: 1.8 m gives 180 or about 5.91. Splitting
// feet into inches is left to the caller.
double bodySizeFromMetres(double metres, bool metric) { return metric ? metres * 100.0 : metres * kFeetPerMetre; }
double metresFromBodySize(double size, bool metric) { return metric ? size / 100.0 : size * kMetresPerFoot; }

// Each substance needs its own factor, because converting mmol to mg depends on its molar mass.
double cholesterolFromMmoll(double value, bool metric) { return metric ? value : value * kCholesterolMgdlPerMmoll; }
double mmollFromCholesterol(double value, bool metric) { return metric ? value : value / kCholesterolMgdlPerMmoll; }
double triglycerideFromMmoll(double value, bool metric) { return metric ? value : value * kTriglycerideMgdlPerMmoll; }
double mmollFromTriglyceride(double value, bool metric) { return metric ? value : value / kTriglycerideMgdlPerMmoll; }
double bloodSugarFromMmoll(double value, bool metric) { return metric ? value : value * kBloodSugarMgdlPerMmoll; }
double mmollFromBloodSugar(double value, bool metric) { return metric ? value : value / kBloodSugarMgdlPerMmoll; }

namespace {

struct UnitNameEntry {
    int64_t flag; // 0: follows no bit
    const char* keyWhenSet;
    const char* keyWhenClear;
};

// In the order of the UnitName enumeration.
const UnitNameEntry kUnitNames[] = {
    {kUnitOptionMetricDistance, "UNIT:km", "UNIT:mi."},
    {kUnitOptionMetricElevation, "UNIT:m", "UNIT:ft"},
    {kUnitOptionMetricSwimDistance, "UNIT:m", "UNIT:yd"},
    {0, "UNIT:nmi", "UNIT:nmi"},
    {kUnitOptionMetricSpeed, "UNIT:km/h", "UNIT:mph"},
    {0, "UNIT:kn", "UNIT:kn"},
    {kUnitOptionMetricSpeed, "UNIT:min/km", "UNIT:min/mi."},
    {kUnitOptionMetricSwimDistance, "UNIT:min/100m", "UNIT:min/100yd"},
    {kUnitOptionMetricSpeed, "UNIT:m/km", "UNIT:m/mi."},
    {kUnitOptionMetricTemperature, "UNIT:\\U2103", "UNIT:\\U2109"},
    {kUnitOptionMetricWeight, "UNIT:kg", "UNIT:lbs"},
    {kUnitOptionDHMSTimeIntervals, "UNIT:d:h:m:s", "UNIT:h:m:s"},
    {kUnitOptionMetricBodySize, "UNIT:cm", "UNIT:ft/in"},
    {kUnitOptionMetricCholesterol, "UNIT:mmol/l", "UNIT:mg/dl"},
    {kUnitOptionMetricBloodSugar, "UNIT:mmol/l", "UNIT:mg/dl"},
};
// Catches an entry added to only one side, provided BloodSugar stays the last name. It cannot
// detect entries in the wrong order.
static_assert(std::size(kUnitNames) == size_t(UnitName::BloodSugar) + 1);

} // namespace

// The name indexes the table directly, so it must be a real enumerator. A result of 0 means the
// unit is the same under all options.
int64_t unitNameFlag(UnitName name) { return kUnitNames[size_t(name)].flag; }

QString unitNameKey(UnitName name, int64_t options)
{
    const UnitNameEntry& entry = kUnitNames[size_t(name)];
    // Flag 0 is handled separately and takes keyWhenSet, so such names never depend on a bit test.
    const bool set = entry.flag != 0 && isIncludedUnitFlag(options, entry.flag);
    return QString::fromUtf8(set || entry.flag == 0 ? entry.keyWhenSet : entry.keyWhenClear);
}

QString unitName(UnitName name, int64_t options) { return localizedOrKey(unitNameKey(name, options)); }

QString localizedOrKey(const QString& key)
{
    // An empty lookup result falls back to the key, so the user sees some text instead of a blank.
    QString text = platform::localized(key);
    return text.isEmpty() ? key : text;
}

} // namespace units
