#pragma once

#include "BRFramework/map/BRMapInfoOverlay.h"

#include <QImage>
#include <QString>

// A small panel button with an image (or, without one, a built-in glyph of three dots) in a slot
// of the given size; the map uses 22 × 22. Main thread only.
class BRMapButton : public BRMapInfoOverlay {
public:
    BRMapButton(std::shared_ptr<const BRMapPreferences> preferences, std::shared_ptr<BRMap> map,
                platform::Layer* parentLayer, platform::Size size);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    const QImage& image() const { return m_image; }
    void setImage(const QImage& image);
    platform::Size size() const { return m_size; }

    BRMapInnerMargin innerMargin() const override { return {3, 3, 3, 3}; }
    double cornerRadius() const override { return 4.0; }
    platform::Size sizeOfContent() override;
    void drawInnerRect(platform::GraphicsContext& context, const platform::Rect& inner,
                       const platform::Rect& boundsRect) override;
    // The configuration image in bounds reduced by the inner margin (the popover's anchor).
    void drawButtonInBounds(platform::GraphicsContext& context, const platform::Rect& bounds, bool highlit,
                            bool selected) const;

private:
    void drawGlyph(platform::GraphicsContext& context, const QImage& image, const platform::Rect& rect, bool highlit,
                   bool selected) const;

    QString m_text;
    QImage m_image;
    platform::Size m_size;
};
