#pragma once

#include "platform/foundation/values/Object.h"
#include "platform/graphics/Color.h"

#include <QAnyStringView>
#include <optional>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// A colour as an archived object: the NSColor class. "NSColorSpace" 1 calibrated RGB / 2 device
// RGB with "NSRGB" ("r g b[ a]" as ASCII bytes ending in NUL, alpha left out when 1), 3 calibrated
// white / 4 device white with "NSWhite" ("w[ a]"). Reading also takes a named (catalog) colour
// through its stored fallback colour.
//
// The class is registered by the library's entry point, platform_graphics::registerArchiveClasses().
class ColorObject : public Object {
public:
    ColorObject();
    explicit ColorObject(const Color& color);

    const Color& color() const { return m_color; }
    const char* className() const override { return "NSColor"; }

    void encodeWithCoder(KeyedArchiver& coder) const;
    bool initWithCoder(KeyedUnarchiver& coder);

private:
    Color m_color;
};

// Writes a colour (nullopt: a null reference) under key.
void encodeColor(KeyedArchiver& coder, const std::optional<Color>& color, QAnyStringView key);
// Reads a colour written under key; nullopt when absent (or when the decode failed: see the coder).
std::optional<Color> decodeColor(KeyedUnarchiver& coder, QAnyStringView key);

} // namespace platform
