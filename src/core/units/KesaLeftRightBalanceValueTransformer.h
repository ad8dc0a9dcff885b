#pragma once

#include "platform/foundation/values/ValueTransformer.h"

// A left/right balance x from -0.5 to 0.5 (positive: more on the left) as text: the side's prefix
// and the share of that side in percent, "L 52" for 0.02, "50" without prefix when even. Edited
// texts are read back: a left prefix gives a left share, anything else a right share, the number
// limited to 50..100.
class KesaLeftRightBalanceValueTransformer : public platform::ValueTransformer {
public:
    const char* className() const override { return "KesaLeftRightBalanceValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return true; }
    platform::Value transformedValue(const platform::Value& value) const override;
    platform::Value reverseTransformedValue(const platform::Value& value) const override;
};

// The same for a stored percentage p (50 = even): the balance is (p - 50) / 100.
class KesaLeftRightBalanceDisplayValueTransformer : public KesaLeftRightBalanceValueTransformer {
public:
    const char* className() const override { return "KesaLeftRightBalanceDisplayValueTransformer"; }
    platform::Value transformedValue(const platform::Value& value) const override;
    platform::Value reverseTransformedValue(const platform::Value& value) const override;
};
