/*
 * Converts cholesterol between stored mmol/l and the unit chosen by the cholesterol bit, in both
 * directions. The display class takes the forward result and writes it with one decimal and the
 * unit name. Input that yields no number becomes a null value in place of text or zero.
 */
#include "src/core/units/CholesterolDensityValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "src/core/units/Units.h"

using platform::Value;

Value CholesterolDensityValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    const bool metric = units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricCholesterol);
    return Value(units::cholesterolFromMmoll(x, metric));
}

Value CholesterolDensityValueTransformer::reverseTransformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    const bool metric = units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricCholesterol);
    return Value(units::mmollFromCholesterol(x, metric));
}

Value CholesterolDensityDisplayValueTransformer::transformedValue(const Value& value) const
{
    // The base is named explicitly because the call would otherwise recurse. Number and unit name
    // both follow unitOptions(), so they belong together.
    const Value number = CholesterolDensityValueTransformer::transformedValue(value);
    if (number.isNull()) return Value();
    return Value(platform::format(units::localizedOrKey("METR-CHOL:%.1f\\U200A%@"), number.toDouble(), units::unitName(UnitName::Cholesterol, unitOptions())));
}
