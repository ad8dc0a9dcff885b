/*
 * Funnels a family of convenience calls into one builder of text attributes. The control-size
 * calls look up a font size, the font-size calls choose a bold or regular system font, and
 * attributesWithFont sets the entries. On the way, each shorter overload fills in fixed values for
 * the arguments it does not take. The replacing calls change a copy, so the attributes passed in
 * stay as they were.
 */
#include "BRFramework/BRTextAttributesManager.h"

using platform::TextAttributeKey;

namespace {

constexpr double kTextShadowBlurRadius = 1.0;
constexpr platform::Size kTextShadowOffset{0.0, -1.0}; // one unit down (y up)

} // namespace

platform::TextAttributes BRTextAttributesManager::attributesWithFont(const QFont& font, bool underline,
                                                                     const Color& color, TextAlignment alignment,
                                                                     LineBreakMode lineBreak,
                                                                     const std::optional<Color>& shadowColor,
                                                                     double kerning)
{
    TextAttributes attributes;
    attributes.setFont(font);
    attributes.setForegroundColor(color);
    // Unwanted optional entries are left out rather than set to a neutral value, so code reading
    // the result must expect no underline, shadow or kerning entry.
    if (underline) attributes.setUnderlineStyle(1);
    // Alignment and line-break mode share one entry, so replacing the paragraph style later
    // replaces both.
    attributes.setParagraphStyle({alignment, lineBreak});
    // An empty optional means no shadow, while a fully transparent colour would still add the
    // entry.
    if (shadowColor) attributes.setShadow({kTextShadowOffset, kTextShadowBlurRadius, *shadowColor});
    if (kerning != 0.0) attributes.setKerning(kerning);
    return attributes;
}

platform::TextAttributes BRTextAttributesManager::attributesWithFontSize(double fontSize, bool bold, bool underline,
                                                                         const Color& color, TextAlignment alignment,
                                                                         LineBreakMode lineBreak,
                                                                         const std::optional<Color>& shadowColor,
                                                                         double kerning)
{
    // From here on the system font is handled like any font a caller supplies.
    return attributesWithFont(bold ? platform::boldSystemFont(fontSize) : platform::systemFont(fontSize), underline,
                              color, alignment, lineBreak, shadowColor, kerning);
}

platform::TextAttributes BRTextAttributesManager::attributesWithFontSize(double fontSize, bool bold, const Color& color,
                                                                         TextAlignment alignment,
                                                                         LineBreakMode lineBreak,
                                                                         const std::optional<Color>& shadowColor,
                                                                         double kerning)
{
    // The inserted false selects the overload with an underline argument. Without it the call
    // would resolve to this same method and recurse without end.
    return attributesWithFontSize(fontSize, bold, false, color, alignment, lineBreak, shadowColor, kerning);
}

platform::TextAttributes BRTextAttributesManager::attributesWithFontSize(double fontSize, bool bold, const Color& color,
                                                                         LineBreakMode lineBreak)
{
    // The overload called here has no default for the kerning, so 0.0 has to be written out;
    // together with std::nullopt it makes the builder skip both the kerning and the shadow.
    return attributesWithFontSize(fontSize, bold, false, color, TextAlignment::Left, lineBreak, std::nullopt, 0.0);
}

platform::TextAttributes BRTextAttributesManager::symbolAttributesWithFontSize(double fontSize, const Color& color)
{
    // The first flag is bold, the second underline; both are bool, so swapping them would compile
    // unnoticed.
    return attributesWithFontSize(fontSize, true, false, color, TextAlignment::Left, LineBreakMode::ByTruncatingTail,
                                  std::nullopt, 0.0);
}

platform::TextAttributes BRTextAttributesManager::attributesWithControlSize(platform::ControlSize controlSize, bool bold,
                                                                            const Color& color, TextAlignment alignment)
{
    // As with the font sizes, the extra false leads to the underline overload and keeps this one
    // from calling itself.
    return attributesWithControlSize(controlSize, bold, false, color, alignment);
}

platform::TextAttributes BRTextAttributesManager::attributesWithControlSize(platform::ControlSize controlSize, bool bold,
                                                                            bool underline, const Color& color,
                                                                            TextAlignment alignment)
{
    // The control size becomes a point size here, so the result carries just a font and would have
    // to be rebuilt for another control size.
    return attributesWithFontSize(platform::systemFontSizeForControlSize(controlSize), bold, underline, color,
                                  alignment, LineBreakMode::ByWordWrapping, std::nullopt, 0.0);
}

platform::TextAttributes BRTextAttributesManager::attributesByReplacingObjectForKey(
    TextAttributeKey key, const TextAttributes& attributes, const std::optional<platform::TextAttributeValue>& value)
{
    // No value means "leave as it is", not "remove": an entry cannot be deleted through this
    // method.
    if (!value) return attributes;
    TextAttributes copy = attributes;
    copy.set(key, *value);
    return copy;
}

platform::TextAttributes BRTextAttributesManager::attributesByReplacingFontInAttributes(const TextAttributes& attributes,
                                                                                        const std::optional<QFont>& font)
{
    // The optional may be dereferenced below only when it holds a font, so the empty case has to
    // return first.
    if (!font) return attributes;
    return attributesByReplacingObjectForKey(TextAttributeKey::Font, attributes, *font);
}

platform::TextAttributes BRTextAttributesManager::attributesByReplacingColorInAttributes(
    const TextAttributes& attributes, const std::optional<Color>& color)
{
    // Same guard as for the font: an empty colour keeps the existing one.
    if (!color) return attributes;
    return attributesByReplacingObjectForKey(TextAttributeKey::ForegroundColor, attributes, *color);
}

float BRTextAttributesManager::fontSizeInAttributes(const TextAttributes& attributes)
{
    const auto font = attributes.font();
    // 0 stands for "no font", so callers should test for it before dividing by the size or scaling
    // with it.
    return font ? static_cast<float>(platform::fontPointSize(*font)) : 0.0f;
}
