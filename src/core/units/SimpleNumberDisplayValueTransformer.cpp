/*
 * Translates preset keys at construction and formats numbers with the resulting text.
 */
#include "src/core/units/SimpleNumberDisplayValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "src/core/units/Units.h"

using platform::Value;

// A nullptr unit key leaves the unit text null, which later means no unit argument.
SimpleNumberDisplayValueTransformer::SimpleNumberDisplayValueTransformer(PresetKeys, const char* formatKey,
                                                                         bool isDouble, const char* unitKey)
    : m_formatString(units::localizedOrKey(formatKey)),
      m_numberIsDouble(isDouble),
      m_unitString(unitKey ? units::localizedOrKey(unitKey) : QString())
{
}

Value SimpleNumberDisplayValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    // The argument type must fit the format: a double for %.2f, an integer for %ld, where 72.9
    // becomes 72.
    const Value argument = m_numberIsDouble ? Value(*number) : Value(truncatedInteger(*number));
    platform::ValueArray arguments{argument};
    // Comes second, as %@ follows the number in the presets.
    if (!m_unitString.isNull()) arguments.emplace_back(m_unitString);
    return Value(platform::formatWithArguments(m_formatString, arguments));
}
