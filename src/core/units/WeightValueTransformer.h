#pragma once

#include "src/core/units/UnitValueTransformer.h"

// Weights in stored kilograms to kilograms or pounds (weight bit) and back.
class WeightValueTransformer : public UnitValueTransformer {
public:
    const char* className() const override { return "WeightValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
    platform::Value reverseTransformedValue(const platform::Value& value) const override;
};

// The display value as text with its unit. Reading an edited text back takes its leading number.
class WeightDisplayValueTransformer : public WeightValueTransformer {
public:
    const char* className() const override { return "WeightDisplayValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
};
