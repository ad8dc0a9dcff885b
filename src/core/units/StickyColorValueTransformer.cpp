/*
 * Maps a flag to one of two colours and wraps the result as a colour object.
 */
#include "src/core/units/StickyColorValueTransformer.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/ColorObject.h"

using platform::Value;

Value StickyColorValueTransformer::transformedValue(const Value& value) const
{
    // Null is answered before the flag is read, so a missing value is not reported as invalid.
    if (value.isNull()) return Value();
    const std::optional<bool> flag = boolValue(value);
    if (!flag) {
        reportInvalidValue(QStringLiteral("Value (%1) does not respond to -doubleValue.").arg(valueClassName(value)));
        return Value();
    }
    const platform::Color color = *flag ? BRColors::redColor() : platform::Color::textColor();
    return Value(std::make_shared<platform::ColorObject>(color));
}
