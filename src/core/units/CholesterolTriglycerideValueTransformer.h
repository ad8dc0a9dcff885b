/*
 * Declares a two-way numeric conversion for triglycerides and a text form derived from it. The
 * numeric class reports Number and allows the reverse direction; the display class reports String
 * and refuses it, since its text is meant for reading only. The display class still inherits the
 * numeric reverse method, so callers must ask allowsReverseTransformation first.
 */
#pragma once

#include "src/core/units/UnitValueTransformer.h"

// Triglycerides in stored mmol/l to mmol/l or mg/dl (cholesterol bit) and back.
class CholesterolTriglycerideValueTransformer : public UnitValueTransformer {
public:
    const char* className() const override { return "CholesterolTriglycerideValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
    platform::Value reverseTransformedValue(const platform::Value& value) const override;
};

// The display value as text with its unit.
class CholesterolTriglycerideDisplayValueTransformer : public CholesterolTriglycerideValueTransformer {
public:
    const char* className() const override { return "CholesterolTriglycerideDisplayValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override;
};
