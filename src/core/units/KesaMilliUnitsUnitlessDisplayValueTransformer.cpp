/*
 * Multiplies by 1000 for display and divides by 1000 on the way back, giving null where no number
 * can be read.
 */
#include "src/core/units/KesaMilliUnitsUnitlessDisplayValueTransformer.h"

using platform::Value;

Value KesaMilliUnitsUnitlessDisplayValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    return number ? Value(*number * 1000.0) : Value();
}

Value KesaMilliUnitsUnitlessDisplayValueTransformer::reverseTransformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    return number ? Value(*number / 1000.0) : Value();
}
