#pragma once

#include "src/core/units/UnitValueTransformer.h"

// Speeds in stored metres per second to km/h or mph (speed bit), or knots with
// `usesNauticalUnits`, and back.
class SpeedValueTransformer : public UnitValueTransformer {
public:
    const char* className() const override { return "SpeedValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
    platform::Value reverseTransformedValue(const platform::Value& value) const override;

    bool usesNauticalUnits() const { return m_usesNauticalUnits; }
    void setUsesNauticalUnits(bool value) { m_usesNauticalUnits = value; }

private:
    bool m_usesNauticalUnits = false;
};

// The speed as text with one decimal and its unit.
class SpeedDisplayValueTransformer : public SpeedValueTransformer {
public:
    const char* className() const override { return "SpeedDisplayValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override;
};

class ZonesSpeedValueTransformer : public SpeedDisplayValueTransformer {
public:
    const char* className() const override { return "ZonesSpeedValueTransformer"; }
};
