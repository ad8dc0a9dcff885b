#pragma once

#include "platform/foundation/values/ValueTransformer.h"

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}

// Fractions to percentages (× 100, rounded to whole numbers with `roundToInt`) and back; with
// `isIntegerPercentage` the stored value already is a percentage and passes unchanged.
class PercentValueTransformer : public platform::ValueTransformer {
public:
    const char* className() const override { return "PercentValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
    platform::Value reverseTransformedValue(const platform::Value& value) const override;

    bool roundToInt() const { return m_roundToInt; }
    void setRoundToInt(bool value) { m_roundToInt = value; }
    bool isIntegerPercentage() const { return m_isIntegerPercentage; }
    void setIsIntegerPercentage(bool value) { m_isIntegerPercentage = value; }

    // The archived form holds no keys: decoding gives a freshly made instance.
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    virtual bool initWithCoder(platform::KeyedUnarchiver& coder);

private:
    bool m_roundToInt = false;
    bool m_isIntegerPercentage = false;
};

class GradientValueTransformer : public PercentValueTransformer {
public:
    const char* className() const override { return "GradientValueTransformer"; }
};

// A gradient as text with one decimal and "%".
class GradientDisplayValueTransformer : public GradientValueTransformer {
public:
    const char* className() const override { return "GradientDisplayValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override;
};

class ZonesGradientValueTransformer : public GradientDisplayValueTransformer {
public:
    const char* className() const override { return "ZonesGradientValueTransformer"; }
};

// Percentages rounded to whole numbers (also when decoded).
class RoundingPercentValueTransformer : public PercentValueTransformer {
public:
    RoundingPercentValueTransformer() { setRoundToInt(true); }
    const char* className() const override { return "RoundingPercentValueTransformer"; }
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;
};

// The rounded percentage as text: the integer value with `displayAsInteger`, else one decimal.
class RoundingPercentDisplayValueTransformer : public RoundingPercentValueTransformer {
public:
    const char* className() const override { return "RoundingPercentDisplayValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override;

    bool displayAsInteger() const { return m_displayAsInteger; }
    void setDisplayAsInteger(bool value) { m_displayAsInteger = value; }

private:
    bool m_displayAsInteger = false;
};

class RoundingIntegerPercentDisplayValueTransformer : public RoundingPercentDisplayValueTransformer {
public:
    RoundingIntegerPercentDisplayValueTransformer() { setDisplayAsInteger(true); }
    const char* className() const override { return "RoundingIntegerPercentDisplayValueTransformer"; }
};

// A stored percentage (not a fraction) as whole-number text.
class IntegerPercentageDisplayValueTransformer : public RoundingPercentDisplayValueTransformer {
public:
    IntegerPercentageDisplayValueTransformer()
    {
        setIsIntegerPercentage(true);
        setDisplayAsInteger(true);
    }
    const char* className() const override { return "IntegerPercentageDisplayValueTransformer"; }
};

class ZonesHeartratePercentValueTransformer : public RoundingPercentDisplayValueTransformer {
public:
    const char* className() const override { return "ZonesHeartratePercentValueTransformer"; }
};
