/*
 * Turns fractions into percentages and back; the display classes get that number through their
 * base and format it as text. Archiving stores nothing, so a decoded object gets its flags from
 * its constructor and, for rounding, from initWithCoder.
 */
#include "src/core/units/PercentValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/units/Units.h"

#include <cmath>

using platform::Value;

Value PercentValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    // Wins over rounding: with both flags set, 52.6 passes as 52.6.
    if (m_isIntegerPercentage) return Value(*number);
    const double percent = *number * 100.0;
    // With rounding 0.57 gives 57, although the product in doubles lies just below it.
    return Value(m_roundToInt ? std::round(percent) : percent);
}

Value PercentValueTransformer::reverseTransformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    return Value(m_isIntegerPercentage ? *number : *number / 100.0);
}

void PercentValueTransformer::encodeWithCoder(platform::KeyedArchiver&) const {}

bool PercentValueTransformer::initWithCoder(platform::KeyedUnarchiver&) { return true; }

bool RoundingPercentValueTransformer::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!PercentValueTransformer::initWithCoder(coder)) return false;
    // The flag is not in the archive, so it is set again here.
    setRoundToInt(true);
    return true;
}

Value GradientDisplayValueTransformer::transformedValue(const Value& value) const
{
    const Value number = GradientValueTransformer::transformedValue(value);
    if (number.isNull()) return Value();
    return Value(platform::format(units::localizedOrKey("METR-GRAD:%.1f\\U200A%%"), number.toDouble()));
}

Value RoundingPercentDisplayValueTransformer::transformedValue(const Value& value) const
{
    const Value number = RoundingPercentValueTransformer::transformedValue(value);
    if (number.isNull()) return Value();
    if (m_displayAsInteger) {
        // Drops the fraction: a rounded 88 is unaffected, but a stored percentage of 52.6, which
        // skipped rounding, shows as 52.
        return Value(platform::format(units::localizedOrKey("METR-PERCENT:%ld\\U200A%%"),
                                      truncatedInteger(number.toDouble())));
    }
    // A rounded fraction still gets its decimal here: 0.876 shows as 88.0.
    return Value(platform::format(units::localizedOrKey("METR-HR:%.1f\\U200A%%"), number.toDouble()));
}
