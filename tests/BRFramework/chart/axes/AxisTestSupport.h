#pragma once

#include "BRFramework/chart/axes/BRChartAxis.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <cmath>

namespace charttest {

// A text measure with fixed sizes, so that label choice does not depend on fonts: the width given
// for a text, else defaultWidth; every text height high.
struct FixedTextMeasure {
    double defaultWidth = 40.0;
    double height = 12.0;
    QHash<QString, double> widths;

    BRChartTextMeasure function() const
    {
        return [copy = *this](const QString& text, const platform::TextAttributes&) {
            return platform::Size{copy.widths.value(text, copy.defaultWidth), copy.height};
        };
    }
};

// The pixel at (x, y) in points of a y-up picture drawn at scale.
inline QColor pixelAt(const QImage& image, double x, double y, double scale = 1.0)
{
    const int px = int(std::floor(x * scale));
    const int py = image.height() - 1 - int(std::floor(y * scale));
    return image.pixelColor(px, py);
}

// Whether anything was drawn at (x, y).
inline bool isPainted(const QImage& image, double x, double y, double scale = 1.0)
{
    return pixelAt(image, x, y, scale).alpha() > 0;
}

} // namespace charttest
