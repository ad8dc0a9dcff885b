#pragma once

// Declared-property rows of colours (platform/foundation/files/DeclaredProperty.h): include this header
// where such rows are defined. A colour is archived as an NSColor object (encodeColor); an optional
// colour that is none as a null reference, read back as none. A plain colour reads an absent or
// unreadable one as opaque black. In the key-value table a colour is a ColorObject.

#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/ColorObject.h"

#include <memory>
#include <optional>

namespace platform {

template <>
struct DeclaredArchiveForm<std::optional<Color>> {
    static void encode(KeyedArchiver& coder, const std::optional<Color>& color, const char* key)
    {
        encodeColor(coder, color, QLatin1StringView(key));
    }
    static std::optional<Color> decode(KeyedUnarchiver& coder, const char* key)
    {
        return decodeColor(coder, QLatin1StringView(key));
    }
};
template <>
struct DeclaredArchiveForm<Color> {
    static void encode(KeyedArchiver& coder, const Color& color, const char* key)
    {
        encodeColor(coder, color, QLatin1StringView(key));
    }
    static Color decode(KeyedUnarchiver& coder, const char* key)
    {
        return decodeColor(coder, QLatin1StringView(key)).value_or(Color());
    }
};

// A value that is no colour object sets opaque black (an optional colour: none when null). A plain
// colour always has one: null goes to setNilValueForKey and leaves the colour as it was.
template <>
struct ValueConvert<Color> {
    static constexpr bool scalar = true;
    static Value to(const Color& color) { return Value(std::make_shared<ColorObject>(color)); }
    static Color from(const Value& value)
    {
        const auto object = value.toObject<ColorObject>();
        return object ? object->color() : Color();
    }
};

} // namespace platform
