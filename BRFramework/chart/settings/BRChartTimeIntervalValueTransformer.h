#pragma once

#include "platform/foundation/values/ValueTransformer.h"

// Seconds as a duration text for chart labels: "1:05" (minutes and seconds) under an hour, "1:02:03"
// under a day, "2:01:02:03" from a day on, a sign in front of negative values. Seconds are rounded
// (halves away from zero) and carried upwards. The formats, the sign and the separator come from
// the text table ("BRCHART:" keys; a key without an entry is its own text).
//
// Reading back splits the text at the separator and adds the parts from the right as seconds,
// minutes, hours and days (further parts count as days too).
//
// A value without a number (a date, data, a collection) gives null and a log line; null gives null.
class BRChartTimeIntervalValueTransformer : public platform::ValueTransformer {
public:
    const char* className() const override { return "BRChartTimeIntervalValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
    // A text -> seconds; null for anything that is not a text.
    platform::Value reverseTransformedValue(const platform::Value& value) const override;
};
