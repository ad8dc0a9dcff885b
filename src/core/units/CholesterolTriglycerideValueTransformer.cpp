/*
 * Converts triglycerides between stored mmol/l and the display unit. There is no separate option
 * for them: the cholesterol bit selects the unit and the cholesterol unit name labels the text.
 * The factor is their own, through the triglyceride functions of units, so the cholesterol
 * functions can't stand in for them.
 */
#include "src/core/units/CholesterolTriglycerideValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "src/core/units/Units.h"

using platform::Value;

Value CholesterolTriglycerideValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    const bool metric = units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricCholesterol);
    return Value(units::triglycerideFromMmoll(x, metric));
}

Value CholesterolTriglycerideValueTransformer::reverseTransformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    const bool metric = units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricCholesterol);
    return Value(units::mmollFromTriglyceride(x, metric));
}

Value CholesterolTriglycerideDisplayValueTransformer::transformedValue(const Value& value) const
{
    const Value number = CholesterolTriglycerideValueTransformer::transformedValue(value);
    // A null from the numeric conversion is passed on before formatting, so missing input does not
    // appear as a zero amount.
    if (number.isNull()) return Value();
    return Value(platform::format(units::localizedOrKey("METR-CHOL:%.1f\\U200A%@"), number.toDouble(), units::unitName(UnitName::Cholesterol, unitOptions())));
}
