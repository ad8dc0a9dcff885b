/*
 * Converts between stored mmol/l and the unit chosen by the blood sugar bit, which is read on
 * every call, so a changed option applies to the next conversion. The display class builds on the
 * forward conversion and adds one decimal and the unit name. Input without a number gives a null
 * value.
 */
#include "src/core/units/BloodSugarValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "src/core/units/Units.h"

using platform::Value;

Value BloodSugarValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    const bool metric = units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricBloodSugar);
    return Value(units::bloodSugarFromMmoll(x, metric));
}

Value BloodSugarValueTransformer::reverseTransformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    const bool metric = units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricBloodSugar);
    return Value(units::mmollFromBloodSugar(x, metric));
}

Value BloodSugarDisplayValueTransformer::transformedValue(const Value& value) const
{
    // The qualified call runs the numeric conversion; unqualified, it would call this override
    // again without end.
    const Value number = BloodSugarValueTransformer::transformedValue(value);
    if (number.isNull()) return Value();
    return Value(platform::format(units::localizedOrKey("METR-GLUC:%.1f\\U200A%@"), number.toDouble(), units::unitName(UnitName::BloodSugar, unitOptions())));
}
