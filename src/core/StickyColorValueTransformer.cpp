/*
 * Maps a flag to a text colour, red for true and black for false. Null passes through silently,
 * while a value that cannot be read as a flag is reported before it too becomes null.
 */
#include "src/core/StickyColorValueTransformer.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/ColorObject.h"

using platform::Value;

Value StickyColorValueTransformer::transformedValue(const Value& value) const
{
    if (value.isNull()) return Value();
    const std::optional<bool> flag = boolValue(value);
    if (!flag) {
        reportInvalidValue(QStringLiteral("Value (%1) does not respond to -doubleValue.").arg(valueClassName(value)));
        return Value();
    }
    // The system's text colour: black on the light appearance the application uses.
    const platform::Color color = *flag ? BRColors::redColor() : platform::Color::calibratedWhite(0.0);
    return Value(std::make_shared<platform::ColorObject>(color));
}
