/*
 * Makes colours from RGB, grey or HSB numbers, converts between those models, mixes colours and
 * exchanges them with Qt. The public factories clamp their numbers to 0 to 1, and the other
 * methods rely on that: they copy stored components unchecked or go back through a factory. White
 * colours repeat their level in all three channels, so the RGB arithmetic here needs no separate
 * case for them.
 */
#include "platform/graphics/Color.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

double clamp01(double v)
{
    // std::clamp would hand a NaN back, since its comparisons with NaN are all false.
    if (std::isnan(v)) return 0.0;
    return std::clamp(v, 0.0, 1.0);
}

double toLinear(double c)
{
    // The sRGB curve is a straight line near zero and a power above it; fromLinear switches at the
    // same point on the linear side (0.04045 / 12.92 is about 0.0031308).
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double fromLinear(double c)
{
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

} // namespace

Color Color::calibratedRGB(double red, double green, double blue, double alpha)
{
    return Color(Space::CalibratedRGB, clamp01(red), clamp01(green), clamp01(blue), clamp01(alpha));
}

Color Color::deviceRGB(double red, double green, double blue, double alpha)
{
    return Color(Space::DeviceRGB, clamp01(red), clamp01(green), clamp01(blue), clamp01(alpha));
}

Color Color::calibratedWhite(double white, double alpha)
{
    const double w = clamp01(white);
    return Color(Space::CalibratedWhite, w, w, w, clamp01(alpha));
}

Color Color::deviceWhite(double white, double alpha)
{
    const double w = clamp01(white);
    return Color(Space::DeviceWhite, w, w, w, clamp01(alpha));
}

Color Color::calibratedHSB(double hue, double saturation, double brightness, double alpha)
{
    // Only the fraction of the hue counts, so 1.0 becomes 0 and -0.25 becomes 0.75.
    double h = std::isnan(hue) ? 0.0 : std::fmod(hue, 1.0);
    if (h < 0) h += 1.0;
    const double s = clamp01(saturation);
    const double v = clamp01(brightness);
    const double sector = h * 6.0;
    // Adding 1 to a tiny negative hue can round to exactly 1.0, making sector 6; held at 5, f is 1
    // and q equals p, which is still red.
    const int i = std::min(5, int(std::floor(sector)));
    const double f = sector - i;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    double r = v, g = t, b = p;
    // Each sixth of the circle has one channel at v, one at p and one moving between them. Hue 0.5
    // with full saturation and brightness gives i = 3, f = 0, q = 1, so (0, 1, 1), cyan.
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    return calibratedRGB(r, g, b, alpha);
}

double Color::whiteComponent() const
{
    if (isWhite()) return m_red;
    // The weights apply to linear light, so the channels are decoded first and the sum encoded
    // again: pure green gives 0.7152, which encodes to about 0.86.
    const double y = 0.2126 * toLinear(m_red) + 0.7152 * toLinear(m_green) + 0.0722 * toLinear(m_blue);
    return clamp01(fromLinear(y));
}

void Color::getHSB(double* hue, double* saturation, double* brightness) const
{
    const double maxC = std::max({m_red, m_green, m_blue});
    const double minC = std::min({m_red, m_green, m_blue});
    const double delta = maxC - minC;
    double h = 0.0;
    // Greys skip this division by zero and report hue 0.
    if (delta > 0.0) {
        if (maxC == m_red) h = (m_green - m_blue) / delta;
        else if (maxC == m_green) h = 2.0 + (m_blue - m_red) / delta;
        else h = 4.0 + (m_red - m_green) / delta;
        h /= 6.0;
        // Reds leaning to blue come out negative: magenta (1, 0, 1) gives -1, then -1/6, then 5/6.
        if (h < 0.0) h += 1.0;
    }
    if (hue) *hue = h;
    if (saturation) *saturation = maxC > 0.0 ? delta / maxC : 0.0;
    if (brightness) *brightness = maxC;
}

double Color::hueComponent() const
{
    double h = 0;
    getHSB(&h, nullptr, nullptr);
    return h;
}

double Color::saturationComponent() const
{
    double s = 0;
    getHSB(nullptr, &s, nullptr);
    return s;
}

double Color::brightnessComponent() const
{
    return std::max({m_red, m_green, m_blue});
}

Color Color::withAlphaComponent(double alpha) const
{
    Color c = *this;
    c.m_alpha = clamp01(alpha);
    return c;
}

Color Color::toCalibratedRGB() const
{
    return Color(Space::CalibratedRGB, m_red, m_green, m_blue, m_alpha);
}

Color Color::toCalibratedWhite() const
{
    return calibratedWhite(whiteComponent(), m_alpha);
}

Color Color::blendedColor(double fraction, const Color& other) const
{
    const double f = clamp01(fraction);
    auto mix = [f](double a, double b) { return a + (b - a) * f; };
    // The result is calibrated RGB even at fraction 0, so a device or white colour then no longer
    // equals itself by operator==.
    return calibratedRGB(mix(m_red, other.m_red), mix(m_green, other.m_green), mix(m_blue, other.m_blue),
                         mix(m_alpha, other.m_alpha));
}

Color Color::highlight(double level) const
{
    // The white is opaque and alpha is mixed too: alpha 0.5 at level 0.5 becomes 0.75.
    return blendedColor(level, calibratedWhite(1.0));
}

Color Color::shadow(double level) const
{
    return blendedColor(level, calibratedWhite(0.0));
}

QColor Color::toQColor() const
{
    return QColor::fromRgbF(float(m_red), float(m_green), float(m_blue), float(m_alpha));
}

Color Color::fromQColor(const QColor& color)
{
    // A QColor may hold HSV or another model; the conversion makes its channels RGB before they
    // are read.
    const QColor rgb = color.toRgb();
    return calibratedRGB(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

Color Color::textColor()
{
    // The cast gives null both without an application and with one that has no GUI, where there is
    // no palette to ask.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return calibratedWhite(0.0);
    return fromQColor(QGuiApplication::palette().color(QPalette::Active, QPalette::Text));
}

bool Color::operator==(const Color& other) const
{
    return m_space == other.m_space && m_red == other.m_red && m_green == other.m_green
           && m_blue == other.m_blue && m_alpha == other.m_alpha;
}

bool Color::isApproximatelyEqual(const Color& other, double tolerance) const
{
    return std::fabs(m_red - other.m_red) <= tolerance && std::fabs(m_green - other.m_green) <= tolerance
           && std::fabs(m_blue - other.m_blue) <= tolerance && std::fabs(m_alpha - other.m_alpha) <= tolerance;
}

QString Color::debugDescription() const
{
    // Indexed by the value of Space, so the order must follow that enum.
    static const char* const names[] = {"calibratedRGB", "deviceRGB", "calibratedWhite", "deviceWhite"};
    if (isWhite()) {
        return QStringLiteral("%1(%2, %3)").arg(QLatin1String(names[int(m_space)])).arg(m_red).arg(m_alpha);
    }
    return QStringLiteral("%1(%2, %3, %4, %5)")
        .arg(QLatin1String(names[int(m_space)]))
        .arg(m_red)
        .arg(m_green)
        .arg(m_blue)
        .arg(m_alpha);
}

} // namespace platform
