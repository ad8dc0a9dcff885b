#pragma once

#include "platform/foundation/values/ValueTransformer.h"

// A flag as a colour: red when set, the text colour when not.
class StickyColorValueTransformer : public platform::ValueTransformer {
public:
    const char* className() const override { return "StickyColorValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::Color; }
    bool allowsReverseTransformation() const override { return false; }
    // A colour object (platform::ColorObject); null for null.
    platform::Value transformedValue(const platform::Value& value) const override;
};
