/*
 * Converts joules to kilojoules and back, giving null for a value without a number. The display
 * class runs the number conversion first and formats its result; edited text goes back through the
 * inherited reverse method.
 */
#include "src/core/units/EnergyValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "src/core/units/Units.h"

using platform::Value;

Value EnergyValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    return Value(units::kilojoulesFromJoules(x));
}

Value EnergyValueTransformer::reverseTransformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    return Value(units::joulesFromKilojoules(x));
}

Value EnergyDisplayValueTransformer::transformedValue(const Value& value) const
{
    const Value number = EnergyValueTransformer::transformedValue(value);
    if (number.isNull()) return Value();
    // The format's %.0f rounds, it does not truncate: 1234600 J becomes 1234.6 kJ and shows as
    // 1235.
    return Value(platform::format(units::localizedOrKey("METR-ENE:%.0f\\U200AkJ"), number.toDouble()));
}
