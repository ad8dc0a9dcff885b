/*
 * Declares a two-way number transformer that scales by 1000: 0.25 is shown as 250, and 250 is read
 * back as 0.25.
 */
#pragma once

#include "platform/foundation/values/ValueTransformer.h"

// A unitless stored value shown in thousandths (× 1000) and read back (÷ 1000).
class KesaMilliUnitsUnitlessDisplayValueTransformer : public platform::ValueTransformer {
public:
    const char* className() const override { return "KesaMilliUnitsUnitlessDisplayValueTransformer"; }
    // The result stays a number; no unit or text format is added.
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
    platform::Value reverseTransformedValue(const platform::Value& value) const override;
};
