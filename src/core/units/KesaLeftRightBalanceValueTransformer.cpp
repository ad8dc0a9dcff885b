/*
 * Writes a left/right balance as a side prefix with a percentage and reads such text back. The
 * display class wraps both directions: it shifts a percentage around 50 into a balance before
 * formatting, and shifts the parsed balance back. Writing and reading look up the same prefix
 * keys, so the parser follows the translation.
 */
#include "src/core/units/KesaLeftRightBalanceValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "src/core/units/Units.h"

#include <algorithm>
#include <cmath>

using platform::Value;

Value KesaLeftRightBalanceValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    const QString prefix = x > 0 ? units::localizedOrKey("LRT:PREFIX:L ")
                         : x < 0 ? units::localizedOrKey("LRT:PREFIX:R ")
                                 : QString();
    // The side is in the prefix, so only the size is formatted: -0.02 gives the right prefix and
    // (0.02 + 0.5) * 100 = 52.
    return Value(platform::formatC(units::localizedOrKey("LRT:FMT:%@%.0f"), prefix, (std::fabs(x) + 0.5) * 100.0));
}

Value KesaLeftRightBalanceValueTransformer::reverseTransformedValue(const Value& value) const
{
    if (value.isNull()) return Value();
    QString text;
    if (value.isString() || value.isNumber()) {
        text = value.toString();
    } else {
        reportInvalidValue(QStringLiteral("Value (%1) does not respond to -stringValue.").arg(valueClassName(value)));
        return Value();
    }
    // Trimmed so that "L52", typed without the space, is recognised too.
    const QString leftPrefix = units::localizedOrKey("LRT:PREFIX:L ").trimmed();
    const QString rightPrefix = units::localizedOrKey("LRT:PREFIX:R ").trimmed();
    double sign = -1.0;
    // Any text starts with an empty prefix, so without the isEmpty check an empty translation
    // would match all input.
    if (!leftPrefix.isEmpty() && text.startsWith(leftPrefix, Qt::CaseInsensitive)) {
        text.remove(0, leftPrefix.size());
        sign = 1.0;
    } else if (!rightPrefix.isEmpty() && text.startsWith(rightPrefix, Qt::CaseInsensitive)) {
        text.remove(0, rightPrefix.size());
    }
    // A share below 50 is raised to even, not moved to the other side: "L 48" gives 50 and so a
    // balance of 0.
    const double share = std::clamp(std::round(std::fabs(platform::leadingDoubleValue(text.trimmed()))), 50.0, 100.0);
    return Value((share / 100.0 - 0.5) * sign);
}

Value KesaLeftRightBalanceDisplayValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    return KesaLeftRightBalanceValueTransformer::transformedValue(Value((*number - 50.0) / 100.0));
}

Value KesaLeftRightBalanceDisplayValueTransformer::reverseTransformedValue(const Value& value) const
{
    const Value balance = KesaLeftRightBalanceValueTransformer::reverseTransformedValue(value);
    if (balance.isNull()) return Value();
    // "R 52" is parsed to -0.02 and comes back as 48.
    return Value(balance.toDouble() * 100.0 + 50.0);
}
