#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextAttributes.h"

#include <optional>

// Builds the attribute dictionaries of texts drawn straight into views and layers, and replaces
// single entries of existing ones. Entries are set in this order: font, foreground colour, the
// underline style 1 (only when underlined), a paragraph style with the alignment and line-break
// mode, a shadow (only with a shadow colour: blur 1, one unit down), the kerning (only when not 0).
// Pure functions of their arguments, callable on any thread.
class BRTextAttributesManager {
public:
    using TextAttributes = platform::TextAttributes;
    using Color = platform::Color;
    using TextAlignment = platform::TextAlignment;
    using LineBreakMode = platform::LineBreakMode;

    static TextAttributes attributesWithFont(const QFont& font, bool underline, const Color& color,
                                             TextAlignment alignment, LineBreakMode lineBreak,
                                             const std::optional<Color>& shadowColor, double kerning = 0.0);
    // The bold or regular system font of the size.
    static TextAttributes attributesWithFontSize(double fontSize, bool bold, bool underline, const Color& color,
                                                 TextAlignment alignment, LineBreakMode lineBreak,
                                                 const std::optional<Color>& shadowColor, double kerning);
    // Not underlined.
    static TextAttributes attributesWithFontSize(double fontSize, bool bold, const Color& color, TextAlignment alignment,
                                                 LineBreakMode lineBreak, const std::optional<Color>& shadowColor,
                                                 double kerning = 0.0);
    // Left aligned, no shadow, not underlined, no kerning.
    static TextAttributes attributesWithFontSize(double fontSize, bool bold, const Color& color, LineBreakMode lineBreak);
    // Bold system font, left aligned, tail truncated, no shadow.
    static TextAttributes symbolAttributesWithFontSize(double fontSize, const Color& color);
    // The system font size of the control size, word wrapping, no shadow, no kerning.
    static TextAttributes attributesWithControlSize(platform::ControlSize controlSize, bool bold, const Color& color,
                                                    TextAlignment alignment);
    static TextAttributes attributesWithControlSize(platform::ControlSize controlSize, bool bold, bool underline,
                                                    const Color& color, TextAlignment alignment);

    // A copy with key set to value; the attributes unchanged when there is no value (or when the
    // value's type is not the key's).
    static TextAttributes attributesByReplacingObjectForKey(platform::TextAttributeKey key,
                                                            const TextAttributes& attributes,
                                                            const std::optional<platform::TextAttributeValue>& value);
    static TextAttributes attributesByReplacingFontInAttributes(const TextAttributes& attributes,
                                                                const std::optional<QFont>& font);
    static TextAttributes attributesByReplacingColorInAttributes(const TextAttributes& attributes,
                                                                 const std::optional<Color>& color);
    // The point size of the attributes' font, 0 without a font.
    static float fontSizeInAttributes(const TextAttributes& attributes);
};
