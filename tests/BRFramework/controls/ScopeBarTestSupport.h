#pragma once

#include "BRFramework/controls/BRScopeBar.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <cmath>
#include <vector>

namespace scopebartest {

// The attributes the scope bar view gives its buttons: bold 11-point system font, white.
inline platform::TextAttributes buttonAttributes()
{
    platform::TextAttributes attributes;
    attributes.setFont(platform::boldSystemFont(11));
    attributes.setForegroundColor(platform::Color::calibratedRGB(1, 1, 1));
    attributes.setParagraphStyle({platform::TextAlignment::Natural, platform::LineBreakMode::ByTruncatingTail});
    return attributes;
}

// An item that measures to a fixed size and shrinkable width, as a title of that width would.
class FixedItem : public BRScopeBarButton {
public:
    FixedItem(BRScopeBar& bar, Size size, double shrinkable, int alignment)
        : BRScopeBarButton(&bar, *bar.layer(), buttonAttributes()), m_size(size), m_shrinkable(shrinkable)
    {
        setAlignment(alignment);
    }
    Size sizeInFrame(const Rect&) override
    {
        setPreferredSize(m_size);
        setShrinkableWidth(m_shrinkable);
        return m_size;
    }

private:
    Size m_size;
    double m_shrinkable;
};

// Records what the bar tells its delegate.
struct RecordingDelegate : BRScopeBarDelegate {
    void BRScopeBarDidSelectButton(BRScopeBar&, BRScopeBarButton* button) override { selected.push_back(button); }
    void BRScopeBarDidSelectPopupForButton(BRScopeBar& bar, BRScopeBarButton& button) override
    {
        popups.push_back(&button);
        pressedDuringPopup = button.pressed() && button.popupPressed();
        if (onPopup) onPopup(bar, button);
    }
    void BRScopeBarRequestsDragStartForButton(BRScopeBar&, BRScopeBarButton& button, platform::Point location,
                                              const QImage& image) override
    {
        drags.push_back({&button, location, image});
    }
    struct Drag {
        BRScopeBarButton* button;
        platform::Point location;
        QImage image;
    };
    std::vector<BRScopeBarButton*> selected;
    std::vector<BRScopeBarButton*> popups;
    std::vector<Drag> drags;
    bool pressedDuringPopup = false;
    std::function<void(BRScopeBar&, BRScopeBarButton&)> onPopup;
};

// A bar on a host layer of the given size, with the view's button and label attributes.
inline std::shared_ptr<BRScopeBar> makeBar(double width, double height = 30)
{
    auto layer = platform::Layer::layer();
    layer->setAnchorPoint({0, 0});
    layer->setFrame(platform::Rect(0, 0, width, height));
    platform::TextAttributes labels = buttonAttributes();
    labels.setFont(platform::boldSystemFont(11 * 0.9));
    return BRScopeBar::create(layer, buttonAttributes(), labels);
}

// The colour at a y-up point of an image drawn at scale 1 (the pixel whose square holds it).
inline QColor probe(const QImage& image, double x, double y)
{
    return image.pixelColor(int(std::floor(x)), image.height() - 1 - int(std::floor(y)));
}

inline QColor grey(int level, int alpha = 255) { return QColor(level, level, level, alpha); }

// The colour of text drawn over background in the rectangle: of the fully opaque pixels, the one
// farthest from the background in grey (text strokes fully cover some pixels); over a transparent
// background the first opaque pixel. An invalid colour when no pixel is opaque.
inline QColor textPixel(const QImage& image, const platform::Rect& area, const QColor& background = QColor(0, 0, 0, 0))
{
    QColor best;
    int distance = -1;
    for (int y = int(area.minY()); y < int(area.maxY()); ++y)
        for (int x = int(area.minX()); x < int(area.maxX()); ++x) {
            const QColor c = probe(image, x + 0.5, y + 0.5);
            if (c.alpha() != 255) continue;
            const int d = background.alpha() == 0 ? 0 : std::abs(c.red() - background.red());
            if (d > distance) best = c, distance = d;
        }
    return best;
}

} // namespace scopebartest
