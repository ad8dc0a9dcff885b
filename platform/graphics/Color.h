#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

namespace platform {

// A colour in sRGB with alpha, remembering the colour space it was made in (calibrated or device
// RGB, calibrated or device white) because archives and some colour rules depend on it. All
// components are 0 to 1. Calibrated and device spaces are both taken as sRGB here.
class Color {
public:
    enum class Space : uint8_t { CalibratedRGB, DeviceRGB, CalibratedWhite, DeviceWhite };
    // Colour space models as the design numbers them.
    enum Model : int { MonochromeModel = 0, RGBModel = 1 };

    // Opaque black in calibrated RGB.
    constexpr Color() = default;

    static Color calibratedRGB(double red, double green, double blue, double alpha = 1.0);
    static Color deviceRGB(double red, double green, double blue, double alpha = 1.0);
    static Color calibratedWhite(double white, double alpha = 1.0);
    static Color deviceWhite(double white, double alpha = 1.0);
    // Hue 0 to 1 (1 is the same red as 0), saturation and brightness 0 to 1.
    static Color calibratedHSB(double hue, double saturation, double brightness, double alpha = 1.0);
    // The desktop's colour for text: the text colour of the application palette while a GUI
    // application runs, black otherwise. Read on the main thread.
    static Color textColor();

    Space space() const { return m_space; }
    bool isWhite() const { return m_space == Space::CalibratedWhite || m_space == Space::DeviceWhite; }
    Model colorSpaceModel() const { return isWhite() ? MonochromeModel : RGBModel; }
    // Components including alpha: 2 for white colours, 4 for RGB colours.
    int numberOfComponents() const { return isWhite() ? 2 : 4; }

    double redComponent() const { return m_red; }
    double greenComponent() const { return m_green; }
    double blueComponent() const { return m_blue; }
    double alphaComponent() const { return m_alpha; }
    // The grey level: the stored level of a white colour; for an RGB colour its relative
    // luminance (sRGB weights on linear light), encoded back to sRGB.
    double whiteComponent() const;
    double hueComponent() const;
    double saturationComponent() const;
    double brightnessComponent() const;
    void getHSB(double* hue, double* saturation, double* brightness) const;

    Color withAlphaComponent(double alpha) const;
    // The same colour in calibrated RGB, and its grey in calibrated white.
    Color toCalibratedRGB() const;
    Color toCalibratedWhite() const;

    // Component-wise mix in calibrated RGB, alpha included: 0 gives this colour, 1 gives other.
    Color blendedColor(double fraction, const Color& other) const;
    // Blended toward white / black by the fraction level.
    Color highlight(double level) const;
    Color shadow(double level) const;

    QColor toQColor() const;
    static Color fromQColor(const QColor& color);

    // Same space and components exactly.
    bool operator==(const Color& other) const;
    bool operator!=(const Color& other) const { return !(*this == other); }
    // RGB components and alpha each within tolerance, whatever the spaces.
    bool isApproximatelyEqual(const Color& other, double tolerance = 1e-6) const;

    QString debugDescription() const;

private:
    constexpr Color(Space space, double r, double g, double b, double a)
        : m_space(space), m_red(r), m_green(g), m_blue(b), m_alpha(a) {}

    Space m_space = Space::CalibratedRGB;
    double m_red = 0.0;   // for white colours all three hold the white level
    double m_green = 0.0;
    double m_blue = 0.0;
    double m_alpha = 1.0;
};

} // namespace platform
