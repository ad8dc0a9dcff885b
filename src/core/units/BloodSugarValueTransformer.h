#pragma once

#include "src/core/units/UnitValueTransformer.h"

// Blood sugar in stored mmol/l to mmol/l or mg/dl (blood sugar bit) and back.
class BloodSugarValueTransformer : public UnitValueTransformer {
public:
    const char* className() const override { return "BloodSugarValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
    platform::Value reverseTransformedValue(const platform::Value& value) const override;
};

// The display value as text with its unit.
class BloodSugarDisplayValueTransformer : public BloodSugarValueTransformer {
public:
    const char* className() const override { return "BloodSugarDisplayValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override;
};
