/*
 * Converts stored metres per second into the speed number shown to the user and back, and puts
 * text with a unit on top of that number. Both directions choose the unit from the nautical flag
 * and the speed bit, so a number must be read back under the same choices it was shown with.
 */
#include "src/core/units/SpeedValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "src/core/units/Units.h"

using platform::Value;

Value SpeedValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    // Nautical mode is tested first, so the speed bit has no effect there. Otherwise 10 m/s
    // becomes 36 with the bit set.
    if (m_usesNauticalUnits) return Value(units::knotsFromMetresPerSecond(*number));
    return Value(units::speedFromMetresPerSecond(
        *number, units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricSpeed)));
}

Value SpeedValueTransformer::reverseTransformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    if (m_usesNauticalUnits) return Value(units::metresPerSecondFromKnots(*number));
    return Value(units::metresPerSecondFromSpeed(
        *number, units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricSpeed)));
}

Value SpeedDisplayValueTransformer::transformedValue(const Value& value) const
{
    const Value number = SpeedValueTransformer::transformedValue(value);
    if (number.isNull()) return Value();
    const QString unit = units::unitName(usesNauticalUnits() ? UnitName::NauticalSpeed : UnitName::Speed, unitOptions());
    return Value(platform::format(units::localizedOrKey("METR-SPEED:%.1f\\U200A%@"), number.toDouble(), unit));
}
