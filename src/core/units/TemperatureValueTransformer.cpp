/*
 * Converts stored Celsius values to the chosen temperature unit and back, and formats the
 * converted number with its unit name. The display class replaces only the forward direction here
 * and inherits the reverse one.
 */
#include "src/core/units/TemperatureValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "src/core/units/Units.h"

using platform::Value;

Value TemperatureValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    const bool metric = units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricTemperature);
    // Fahrenheit adds an offset as well as a factor: 20 becomes 20 * 1.8 + 32 = 68. A temperature
    // difference must therefore not be passed through here.
    return Value(units::temperatureFromCelsius(x, metric));
}

Value TemperatureValueTransformer::reverseTransformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    const bool metric = units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricTemperature);
    return Value(units::celsiusFromTemperature(x, metric));
}

Value TemperatureDisplayValueTransformer::transformedValue(const Value& value) const
{
    const Value number = TemperatureValueTransformer::transformedValue(value);
    if (number.isNull()) return Value();
    return Value(platform::format(units::localizedOrKey("METR-TEMP:%.1f\\U200A%@"), number.toDouble(), units::unitName(UnitName::Temperature, unitOptions())));
}
