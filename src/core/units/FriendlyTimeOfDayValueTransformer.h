#pragma once

#include "platform/foundation/values/ValueTransformer.h"

// A date as a word for its time of day in the local time zone: morning (5-8 h), late morning
// (9-11), noon (12-13), afternoon (14-16), evening (17-20), night (21-4).
class FriendlyTimeOfDayValueTransformer : public platform::ValueTransformer {
public:
    const char* className() const override { return "FriendlyTimeOfDayValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override;
};
