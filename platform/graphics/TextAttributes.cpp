/*
 * Keeps text attributes as a small vector of key and value pairs searched linearly, which holds at
 * most one entry per key because set overwrites a match before it would append. The typed getters
 * and the effective ones read through value, with defaults filled in only on reading and never
 * stored.
 */
#include "platform/graphics/TextAttributes.h"

#include "platform/graphics/Font.h"

#include <algorithm>

namespace platform {

namespace {

// The variant alternative each key holds.
size_t alternativeForKey(TextAttributeKey key)
{
    switch (key) {
    // These numbers are positions in TextAttributeValue's type list, so reordering that variant
    // means renumbering here.
    case TextAttributeKey::Font: return 0;
    case TextAttributeKey::ForegroundColor: return 1;
    case TextAttributeKey::UnderlineStyle: return 2;
    case TextAttributeKey::ParagraphStyle: return 3;
    case TextAttributeKey::Shadow: return 4;
    case TextAttributeKey::Kerning: return 5;
    }
    return std::variant_npos;
}

constexpr double kDefaultTextFontSize = 12.0;

} // namespace

bool TextAttributes::contains(TextAttributeKey key) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [key](const auto& e) { return e.first == key; });
}

std::vector<TextAttributeKey> TextAttributes::keys() const
{
    std::vector<TextAttributeKey> keys;
    keys.reserve(m_entries.size());
    for (const auto& e : m_entries) keys.push_back(e.first);
    return keys;
}

std::optional<TextAttributeValue> TextAttributes::value(TextAttributeKey key) const
{
    for (const auto& e : m_entries) {
        if (e.first == key) return e.second;
    }
    return std::nullopt;
}

bool TextAttributes::set(TextAttributeKey key, TextAttributeValue value)
{
    // Kerning given as the int 2 has index 2, not 5, and is refused; it must be a double.
    if (value.index() != alternativeForKey(key)) return false;
    for (auto& e : m_entries) {
        if (e.first == key) {
            // Overwriting in place keeps the key's position, which keys() and operator== both
            // depend on.
            e.second = std::move(value);
            return true;
        }
    }
    // Attributes are mostly set a few at a time (a font, a colour, a shadow): room for them at
    // once instead of a vector grown one entry at a time.
    constexpr size_t kUsualEntries = 4;
    if (m_entries.capacity() == 0) m_entries.reserve(kUsualEntries);
    m_entries.emplace_back(key, std::move(value));
    return true;
}

void TextAttributes::remove(TextAttributeKey key)
{
    // An absent key changes nothing; a removed key that is set again goes to the end.
    std::erase_if(m_entries, [key](const auto& e) { return e.first == key; });
}

QFont TextAttributes::effectiveFont() const
{
    return font().value_or(systemFont(kDefaultTextFontSize));
}

Color TextAttributes::effectiveForegroundColor() const
{
    return foregroundColor().value_or(Color::calibratedWhite(0.0));
}

ParagraphStyle TextAttributes::effectiveParagraphStyle() const
{
    return paragraphStyle().value_or(ParagraphStyle());
}

} // namespace platform
