#pragma once

// Shared pieces of the marker tests: text styles in DejaVu Sans with a distinct colour each (so a
// pixel tells which style drew it), and drawing a marker's layer the way its host would.
#include "BRFramework/controls/BRMarker.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"
#include "platform/layers/Transaction.h"

#include <QFont>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>

namespace markertest {

inline platform::TextAttributes style(const platform::Color& color, double size = 11.0)
{
    platform::TextAttributes attributes;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(size);
    attributes.setFont(font);
    attributes.setForegroundColor(color);
    return attributes;
}

struct Styles {
    platform::Color normal = platform::Color::calibratedWhite(0.1);
    platform::Color normalRelief = platform::Color::calibratedWhite(1.0, 0.9);
    platform::Color attention = platform::Color::calibratedRGB(0.35, 0.2, 0.0);
    platform::Color attentionRelief = platform::Color::calibratedRGB(1.0, 1.0, 0.8);
    platform::Color selected = platform::Color::calibratedWhite(1.0);
    platform::Color selectedRelief = platform::Color::calibratedWhite(0.0, 0.6);
    platform::Color background = platform::Color::calibratedWhite(0.3);
    // Never drawn: Background markers have no relief.
    platform::Color backgroundRelief = platform::Color::calibratedRGB(1.0, 0.0, 0.0);
};

class TestPreferences : public BRMarkerPreferences {
public:
    explicit TestPreferences(double fontSize = 11.0) : m_size(fontSize) {}
    platform::TextAttributes markerBubbleNormalTextAttributes() const override { return style(s.normal, m_size); }
    platform::TextAttributes markerBubbleAttentionTextAttributes() const override { return style(s.attention, m_size); }
    platform::TextAttributes markerBubbleSelectedTextAttributes() const override { return style(s.selected, m_size); }
    platform::TextAttributes markerBubbleBackgroundTextAttributes() const override { return style(s.background, m_size); }
    platform::TextAttributes markerBubbleNormalTextShadowAttributes() const override { return style(s.normalRelief, m_size); }
    platform::TextAttributes markerBubbleAttentionTextShadowAttributes() const override
    {
        return style(s.attentionRelief, m_size);
    }
    platform::TextAttributes markerBubbleSelectedTextShadowAttributes() const override
    {
        return style(s.selectedRelief, m_size);
    }
    platform::TextAttributes markerBubbleBackgroundTextShadowAttributes() const override
    {
        return style(s.backgroundRelief, m_size);
    }

    Styles s;

private:
    double m_size;
};

inline std::shared_ptr<TestPreferences> preferences(double fontSize = 11.0)
{
    return std::make_shared<TestPreferences>(fontSize);
}

// The measured size of a text in the normal style.
inline platform::Size textSize(const QString& text, double fontSize = 11.0)
{
    return platform::sizeWithAttributes(text, style(platform::Color(), fontSize));
}

// The marker's layer content as its host draws it: the layer's bounds at scale, over a
// transparent or the given background.
inline QImage drawLayer(BRMarker& marker, double scale = 1.0, std::optional<platform::Color> background = {})
{
    const platform::Rect bounds = marker.layer()->bounds();
    platform::BitmapContext bitmap(bounds.size, scale);
    if (background) {
        bitmap.context().setFillColor(*background);
        bitmap.context().fillRect(platform::Rect(0, 0, bounds.width(), bounds.height()));
    }
    marker.drawLayer(*marker.layer(), bitmap.context());
    QImage image = bitmap.takeImage();
    image.setDevicePixelRatio(1.0);
    return image;
}

// The pixel under the point (x, y) of the layer's y-up coordinates.
inline QColor pixelAt(const QImage& image, double x, double y, double scale = 1.0)
{
    return image.pixelColor(int(std::floor(x * scale)), image.height() - 1 - int(std::floor(y * scale)));
}

inline int channelDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
                     std::abs(a.alpha() - b.alpha())});
}

// Applies what a test changed outside an explicit transaction.
inline void settle() { platform::Transaction::flush(); }

} // namespace markertest
