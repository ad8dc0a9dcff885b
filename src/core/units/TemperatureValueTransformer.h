#pragma once

#include "src/core/units/UnitValueTransformer.h"

// Temperatures in stored degrees Celsius to °C or °F (temperature bit) and back.
class TemperatureValueTransformer : public UnitValueTransformer {
public:
    const char* className() const override { return "TemperatureValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
    platform::Value reverseTransformedValue(const platform::Value& value) const override;
};

// The display value as text with its unit. Reading an edited text back takes its leading number.
class TemperatureDisplayValueTransformer : public TemperatureValueTransformer {
public:
    const char* className() const override { return "TemperatureDisplayValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
};
