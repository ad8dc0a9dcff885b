#pragma once

#include "src/core/units/UnitValueTransformer.h"

// Distances in stored metres to the display unit and back. The first set flag decides the unit:
// `usesSmallUnit` metres or feet (elevation bit), `usesSwimUnits` metres or yards (swim distance
// bit), `usesNauticalUnits` nautical miles whatever the choice; without a flag km or miles
// (distance bit). The unit choice is read at every call.
class DistanceValueTransformer : public UnitValueTransformer {
public:
    const char* className() const override { return "DistanceValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    // Metres -> number in the display unit; null for null (and for a value without a number).
    platform::Value transformedValue(const platform::Value& value) const override;
    // Number or text in the display unit -> metres.
    platform::Value reverseTransformedValue(const platform::Value& value) const override;

    bool usesSmallUnit() const { return m_usesSmallUnit; }
    void setUsesSmallUnit(bool value) { m_usesSmallUnit = value; }
    bool usesSwimUnits() const { return m_usesSwimUnits; }
    void setUsesSwimUnits(bool value) { m_usesSwimUnits = value; }
    bool usesNauticalUnits() const { return m_usesNauticalUnits; }
    void setUsesNauticalUnits(bool value) { m_usesNauticalUnits = value; }

private:
    bool m_usesSmallUnit = false;
    bool m_usesSwimUnits = false;
    bool m_usesNauticalUnits = false;
};

// Metres or feet.
class SmallDistanceValueTransformer : public DistanceValueTransformer {
public:
    SmallDistanceValueTransformer() { setUsesSmallUnit(true); }
    const char* className() const override { return "SmallDistanceValueTransformer"; }
};

// The distance as text with its unit: "12.35 km" (or whole numbers with `integralOnly`).
class DistanceDisplayValueTransformer : public DistanceValueTransformer {
public:
    const char* className() const override { return "DistanceDisplayValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override;

    bool integralOnly() const { return m_integralOnly; }
    void setIntegralOnly(bool value) { m_integralOnly = value; }

private:
    bool m_integralOnly = false;
};

// A short distance as whole metres or feet with the unit.
class SmallDistanceDisplayValueTransformer : public SmallDistanceValueTransformer {
public:
    const char* className() const override { return "SmallDistanceDisplayValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override;
};

class ZonesElevationValueTransformer : public SmallDistanceDisplayValueTransformer {
public:
    const char* className() const override { return "ZonesElevationValueTransformer"; }
};

// Body size in stored metres as text: centimetres (body size bit set) or feet and inches
// ("5ʹ 11ʺ"); edited texts are read back to metres.
class BodySizeValueTransformer : public DistanceValueTransformer {
public:
    const char* className() const override { return "BodySizeValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
    platform::Value reverseTransformedValue(const platform::Value& value) const override;

    // With the unit: centimetres are written with "cm".
    bool useBodySizeUnits() const { return m_useBodySizeUnits; }
    void setUseBodySizeUnits(bool value) { m_useBodySizeUnits = value; }

private:
    bool m_useBodySizeUnits = false;
};

class BodySizeDisplayValueTransformer : public BodySizeValueTransformer {
public:
    BodySizeDisplayValueTransformer() { setUseBodySizeUnits(true); }
    const char* className() const override { return "BodySizeDisplayValueTransformer"; }
};
