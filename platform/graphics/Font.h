#pragma once

#include <QFont>

class QPaintDevice;

namespace platform {

// Sizes of controls, as the interface toolkit names them.
enum class ControlSize : int { Regular = 0, Small = 1, Mini = 2 };

// Fonts are QFonts whose point size is the size in drawing units: a 13-point font is 13 units
// high wherever it is drawn (the contexts' user space is in points, whatever the device's DPI).

// The system font's size for a control size: 13, 11 and 9 points.
double systemFontSizeForControlSize(ControlSize size);
// The desktop's general font at the given size (12 points when size is not positive).
QFont systemFont(double pointSize);
QFont boldSystemFont(double pointSize);
// The font's size in points (0 for a font without a point size).
double fontPointSize(const QFont& font);

// The font to hand to Qt for drawing on device so that one point of the font is one unit of the
// context's user space; with a null device, the font for QFontMetricsF(font) without a device
// (which measures at Qt's default resolution). Layout is unhinted so that measured and drawn
// widths agree at every scale. (Metrics made for a device drop the letter spacing, so measuring
// goes without one.)
QFont fontForDevice(const QFont& font, const QPaintDevice* device);

} // namespace platform
