/*
 * Formats numbers as currency with a formatter set up once in the constructor. Null gives null
 * silently, while anything else that is not a number is reported first.
 */
#include "src/core/units/CurrencyDisplayValueTransformer.h"

using platform::Value;

CurrencyDisplayValueTransformer::CurrencyDisplayValueTransformer()
    : m_formatter(platform::NumberFormatter::Style::Currency)
{
    m_formatter.setMaximumFractionDigits(1);
}

Value CurrencyDisplayValueTransformer::transformedValue(const Value& value) const
{
    if (value.isNull()) return Value();
    if (!value.isNumber()) {
        reportInvalidValue(QStringLiteral("Value (%1) is not an NSNumber class.").arg(valueClassName(value)));
        return Value();
    }
    // Doubles keep their fraction; other numbers go through the integer overload.
    if (value.isDouble()) return Value(m_formatter.stringFromNumber(value.toDouble()));
    return Value(m_formatter.stringFromNumber(int64_t(value.toInt())));
}
