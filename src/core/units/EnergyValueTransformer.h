#pragma once

#include "platform/foundation/values/ValueTransformer.h"

// Energy in stored joules to kilojoules and back.
class EnergyValueTransformer : public platform::ValueTransformer {
public:
    const char* className() const override { return "EnergyValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
    platform::Value reverseTransformedValue(const platform::Value& value) const override;
};

// The display value as text with its unit. Reading an edited text back takes its leading number.
class EnergyDisplayValueTransformer : public EnergyValueTransformer {
public:
    const char* className() const override { return "EnergyDisplayValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
};
