/*
 * Stores a colour in a keyed archive and reads it back. Writing puts a space number beside a text
 * of components, and reading uses that number to choose the key to parse and the Color factory to
 * call. Reading is more lenient than writing: it also accepts named colours and unknown space
 * numbers. The two free functions wrap an optional colour in a ColorObject, so that it is archived
 * as an object reference.
 */
#include "platform/graphics/ColorObject.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"

#include <QList>
#include <cmath>

namespace platform {

namespace {

// These numbers are stored in archives, so changing one would make existing data read as another
// space. kNamedSpace is only read; encodeWithCoder does not write it.
enum : int {
    kCalibratedRGBSpace = 1,
    kDeviceRGBSpace = 2,
    kCalibratedWhiteSpace = 3,
    kDeviceWhiteSpace = 4,
    kNamedSpace = 6,
};

QByteArray componentText(std::initializer_list<double> components, double alpha)
{
    QStringList parts;
    for (double c : components) parts << valueDescription(Value(c), FormatFlavour::C);
    // Alpha goes last and only when it is not 1, so the reader tells its presence from the count:
    // {1, 0, 0} with alpha 0.5 gives four numbers, with alpha 1 three.
    if (alpha != 1.0) parts << valueDescription(Value(alpha), FormatFlavour::C);
    QByteArray bytes = parts.join(u' ').toLatin1();
    bytes.append('\0');
    return bytes;
}

// The numbers of an "NSRGB" / "NSWhite" text; empty when one of them is not a finite number.
QList<double> parseComponents(const QByteArray& raw)
{
    QByteArray text = raw;
    // Text ends at the first NUL, if there is one; anything behind it is ignored.
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0) text.truncate(nul);
    QList<double> numbers;
    for (const QByteArray& part : text.simplified().split(' ')) {
        // Splitting an empty text still yields one empty part, which must not count as a bad
        // number.
        if (part.isEmpty()) continue;
        bool ok = false;
        const double v = part.toDouble(&ok); // C locale
        // One bad number discards the whole list, so that later components cannot slide into the
        // wrong channel.
        if (!ok || !std::isfinite(v)) return {};
        numbers << v;
    }
    return numbers;
}

} // namespace

ColorObject::ColorObject() = default;

ColorObject::ColorObject(const Color& color) : m_color(color) {}

void ColorObject::encodeWithCoder(KeyedArchiver& coder) const
{
    switch (m_color.space()) {
    case Color::Space::CalibratedRGB:
    case Color::Space::DeviceRGB:
        coder.encodeInt64(m_color.space() == Color::Space::CalibratedRGB ? kCalibratedRGBSpace : kDeviceRGBSpace,
                          u"NSColorSpace");
        coder.encodeBytes(componentText({m_color.redComponent(), m_color.greenComponent(), m_color.blueComponent()},
                                        m_color.alphaComponent()),
                          u"NSRGB");
        break;
    case Color::Space::CalibratedWhite:
    case Color::Space::DeviceWhite:
        coder.encodeInt64(m_color.space() == Color::Space::CalibratedWhite ? kCalibratedWhiteSpace : kDeviceWhiteSpace,
                          u"NSColorSpace");
        coder.encodeBytes(componentText({m_color.whiteComponent()}, m_color.alphaComponent()), u"NSWhite");
        break;
    }
}

bool ColorObject::initWithCoder(KeyedUnarchiver& coder)
{
    const int64_t space = coder.decodeInt64ForKey(u"NSColorSpace");
    if (space == kNamedSpace) {
        // A named colour of a catalog: its stored fallback colour stands in.
        const auto fallback = coder.decodeObjectOfClass<ColorObject>("NSColor", u"NSColor");
        // Checked before the null test, so that a failure already recorded is not followed by the
        // message below.
        if (coder.hasFailed()) return false;
        if (!fallback) {
            coder.failWithText(QStringLiteral("A named colour without a fallback colour."));
            return false;
        }
        m_color = fallback->m_color;
        return true;
    }
    // An unknown space number is settled by the keys present: NSWhite alone means white, while
    // NSRGB, or neither key, means RGB. Space 9 with only NSWhite is therefore read as calibrated
    // white.
    const bool white = space == kCalibratedWhiteSpace || space == kDeviceWhiteSpace
                       || (space != kCalibratedRGBSpace && space != kDeviceRGBSpace && !coder.containsValueForKey(u"NSRGB")
                           && coder.containsValueForKey(u"NSWhite"));
    const QList<double> c = parseComponents(coder.decodeBytesForKey(white ? u"NSWhite" : u"NSRGB"));
    if (coder.hasFailed()) return false;
    // White needs one number and RGB three; the next one, if present, is alpha, and further ones
    // are ignored. Two numbers under NSRGB fall through to the failure below, leaving m_color as
    // it was.
    if (white && !c.isEmpty()) {
        const double alpha = c.size() > 1 ? c[1] : 1.0;
        // The factory clamps the numbers, so an archived level of 1.5 becomes 1.
        m_color = space == kDeviceWhiteSpace ? Color::deviceWhite(c[0], alpha) : Color::calibratedWhite(c[0], alpha);
        return true;
    }
    if (!white && c.size() >= 3) {
        const double alpha = c.size() > 3 ? c[3] : 1.0;
        m_color = space == kDeviceRGBSpace ? Color::deviceRGB(c[0], c[1], c[2], alpha)
                                           : Color::calibratedRGB(c[0], c[1], c[2], alpha);
        return true;
    }
    coder.failWithText(QStringLiteral("The colour (space %1) has no readable components.").arg(space));
    return false;
}

void encodeColor(KeyedArchiver& coder, const std::optional<Color>& color, QAnyStringView key)
{
    // An empty Value is still encoded under the key when there is no colour.
    coder.encodeObject(color ? Value(std::make_shared<ColorObject>(*color)) : Value(), key);
}

std::optional<Color> decodeColor(KeyedUnarchiver& coder, QAnyStringView key)
{
    const auto object = coder.decodeObjectOfClass<ColorObject>("NSColor", key);
    if (!object) return std::nullopt;
    // The colour is copied into the result, so it does not depend on the decoded object staying
    // alive.
    return object->color();
}

} // namespace platform
