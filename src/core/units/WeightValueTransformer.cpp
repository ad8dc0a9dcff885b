/*
 * Converts weights between stored kilograms and the unit picked by the weight bit, and writes them
 * as text; input that yields no number gives a null value in each direction.
 */
#include "src/core/units/WeightValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "src/core/units/Units.h"

using platform::Value;

Value WeightValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    const bool metric = units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricWeight);
    return Value(units::weightFromKilograms(x, metric));
}

Value WeightValueTransformer::reverseTransformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    // Tests the same bit as the forward direction, so an edited number is read in the unit it was
    // shown in.
    const bool metric = units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricWeight);
    return Value(units::kilogramsFromWeight(x, metric));
}

Value WeightDisplayValueTransformer::transformedValue(const Value& value) const
{
    // The qualified call picks the base conversion; unqualified, this method would call itself
    // without end.
    const Value number = WeightValueTransformer::transformedValue(value);
    if (number.isNull()) return Value();
    // The unit's placeholder in the key is a real %@, so that the key itself still formats where a
    // language has no entry for it.
    return Value(platform::format(units::localizedOrKey("METR-WEIGHT:%.1f\\U200A%@"), number.toDouble(), units::unitName(UnitName::Weight, unitOptions())));
}
