/*
 * Makes the interface fonts and converts a font sized in drawing units into one Qt renders at that
 * size. fontForDevice is the last step before drawing or measuring and is applied once, since a
 * second pass would scale the size again.
 */
#include "platform/graphics/Font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QFontInfo>
#include <QPaintDevice>

namespace platform {

namespace {

constexpr double kDefaultFontSize = 12.0;
constexpr double kPointsPerInch = 72.0;

} // namespace

double systemFontSizeForControlSize(ControlSize size)
{
    switch (size) {
    case ControlSize::Regular: return 13.0;
    case ControlSize::Small: return 11.0;
    case ControlSize::Mini: return 9.0;
    }
    return 13.0;
}

QFont systemFont(double pointSize)
{
    // QFontDatabase needs a running QGuiApplication; without one a default-constructed QFont takes
    // its place.
    QFont font = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
        : QFont();
    font.setPointSizeF(pointSize > 0.0 ? pointSize : kDefaultFontSize);
    font.setWeight(QFont::Normal);
    return font;
}

QFont boldSystemFont(double pointSize)
{
    QFont font = systemFont(pointSize);
    font.setWeight(QFont::Bold);
    return font;
}

double fontPointSize(const QFont& font)
{
    const double size = font.pointSizeF();
    return size > 0.0 ? size : 0.0;
}

namespace {

// The resolution QFontMetricsF uses without a device: a 72-point font is that many pixels high.
// Taken once (it is the primary screen's, fixed while the program runs).
double defaultFontDpi()
{
    static const double dpi = [] {
        QFont probe;
        probe.setPointSizeF(kPointsPerInch);
        const int pixels = QFontInfo(probe).pixelSize();
        return pixels > 0 ? double(pixels) : 96.0;
    }();
    return dpi;
}

} // namespace

QFont fontForDevice(const QFont& font, const QPaintDevice* device)
{
    QFont adjusted = font;
    // A device that reports no DPI counts as 72, which leaves the size unchanged.
    const double dpi = device ? (device->logicalDpiY() > 0 ? device->logicalDpiY() : kPointsPerInch) : defaultFontDpi();
    // A font sized in pixels has no point size (Qt gives -1), so its pixel count is taken as
    // units.
    const double size = font.pointSizeF() > 0.0 ? font.pointSizeF()
                      : font.pixelSize() > 0    ? font.pixelSize()
                                                : kDefaultFontSize;
    // Qt multiplies points by dpi / 72 to get pixels, and this cancels it: 13 at 96 dpi becomes
    // 9.75, drawn 13 pixels high.
    adjusted.setPointSizeF(size * kPointsPerInch / dpi);
    adjusted.setHintingPreference(QFont::PreferNoHinting);
    return adjusted;
}

} // namespace platform
