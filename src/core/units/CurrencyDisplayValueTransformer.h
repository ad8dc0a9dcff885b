#pragma once

#include "platform/foundation/text/NumberFormatter.h"
#include "platform/foundation/values/ValueTransformer.h"

// An amount of money as text in the user's locale and its currency, with at most one fraction
// digit ("$12.5"). Only numbers are amounts.
class CurrencyDisplayValueTransformer : public platform::ValueTransformer {
public:
    CurrencyDisplayValueTransformer();

    const char* className() const override { return "CurrencyDisplayValueTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override;

    const platform::NumberFormatter& formatter() const { return m_formatter; }

private:
    platform::NumberFormatter m_formatter;
};
