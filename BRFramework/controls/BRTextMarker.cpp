/*
 * Measures text with the marker's attributes, or default ones, without touching the stored
 * textRect or textOffset.
 */
#include "BRFramework/controls/BRTextMarker.h"

#include "platform/graphics/TextDrawing.h"

using namespace platform;

Size BRTextMarker::measuredTextSize(const QString& text) const
{
    if (text.isNull()) return {};
    return sizeWithAttributes(text, bubbleTextAttr().value_or(TextAttributes()));
}
