#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Shadow.h"

#include <QFont>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// Paragraph alignment and line breaking, numbered as stored and as the toolkit numbers them.
enum class TextAlignment : int { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };
enum class LineBreakMode : int {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::ByWordWrapping;
    bool operator==(const ParagraphStyle&) const = default;
};

// The attributes a text is drawn with. Each key holds a value of one type:
//   Font -> QFont, ForegroundColor -> Color, UnderlineStyle -> int (1 a single line),
//   ParagraphStyle -> ParagraphStyle, Shadow -> Shadow, Kerning -> double (extra units between
//   characters).
enum class TextAttributeKey : uint8_t { Font, ForegroundColor, UnderlineStyle, ParagraphStyle, Shadow, Kerning };
using TextAttributeValue = std::variant<QFont, Color, int, ParagraphStyle, Shadow, double>;

// An attribute dictionary: entries in the order they were first set; a key is there or not (a
// missing entry means the drawing default: the 12-point system font, black, no underline, natural
// alignment with word wrapping, no shadow, no kerning). A plain value.
class TextAttributes {
public:
    bool contains(TextAttributeKey key) const;
    int count() const { return static_cast<int>(m_entries.size()); }
    // Keys in the order they were first set.
    std::vector<TextAttributeKey> keys() const;
    std::optional<TextAttributeValue> value(TextAttributeKey key) const;

    // Sets key to value; false (and nothing changed) when the value's type is not the key's.
    bool set(TextAttributeKey key, TextAttributeValue value);
    void remove(TextAttributeKey key);

    void setFont(const QFont& font) { set(TextAttributeKey::Font, font); }
    void setForegroundColor(const Color& color) { set(TextAttributeKey::ForegroundColor, color); }
    void setUnderlineStyle(int style) { set(TextAttributeKey::UnderlineStyle, style); }
    void setParagraphStyle(const ParagraphStyle& style) { set(TextAttributeKey::ParagraphStyle, style); }
    void setShadow(const Shadow& shadow) { set(TextAttributeKey::Shadow, shadow); }
    void setKerning(double kerning) { set(TextAttributeKey::Kerning, kerning); }

    std::optional<QFont> font() const { return get<QFont>(TextAttributeKey::Font); }
    std::optional<Color> foregroundColor() const { return get<Color>(TextAttributeKey::ForegroundColor); }
    std::optional<int> underlineStyle() const { return get<int>(TextAttributeKey::UnderlineStyle); }
    std::optional<ParagraphStyle> paragraphStyle() const { return get<ParagraphStyle>(TextAttributeKey::ParagraphStyle); }
    std::optional<Shadow> shadow() const { return get<Shadow>(TextAttributeKey::Shadow); }
    std::optional<double> kerning() const { return get<double>(TextAttributeKey::Kerning); }

    // What drawing uses: the entry or its default.
    QFont effectiveFont() const;
    Color effectiveForegroundColor() const;
    ParagraphStyle effectiveParagraphStyle() const;

    bool operator==(const TextAttributes& other) const { return m_entries == other.m_entries; }

private:
    template <class T>
    std::optional<T> get(TextAttributeKey key) const
    {
        const auto v = value(key);
        if (v && std::holds_alternative<T>(*v)) return std::get<T>(*v);
        return std::nullopt;
    }

    std::vector<std::pair<TextAttributeKey, TextAttributeValue>> m_entries;
};

} // namespace platform
