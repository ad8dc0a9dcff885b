#pragma once

#include "BRFramework/controls/BRTextMarker.h"

// The price-tag label: a body rounded at one end and pointed at the other, the text inside. The
// layer's anchor point is its right middle (1, 0.5); the tag markers of the chart and map engines
// move the frame and may point it left (anchorLocation Right). Its text height is rounded up to an
// even number of points so that the point falls on a whole point. Main thread only.
class BRTagTextPointMarker : public BRTextMarker {
public:
    BRTagTextPointMarker(std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer,
                         double zPosition);

    // The largest text box; zero is unbounded (the map's track annotations limit it).
    virtual platform::Size maxTextSize() const { return {}; }
    const BRMarkerContentSpacing& contentSpacing() const { return m_contentSpacing; }
    platform::Point layerOffset() const { return m_layerOffset; }
    void setLayerOffset(platform::Point offset) { m_layerOffset = offset; }

    // The layer size for the text (a null text measures as a 1 x 10 text); stores textRect and
    // textOffset.
    platform::Size measureSizeWithValueText(const QString& text);
    // Outline (shadow, blur 4, gloss pass) and, for a text, the text.
    void drawTagWithText(platform::GraphicsContext& context, const QString& text, const platform::Rect& rect);

    double margin() const override { return 6.0; }
    platform::Size sizeOfContent() override { return measureSizeWithValueText(valueText()); }
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;
    void positionLayerFrameWithContentSize(platform::Size size) override;

protected:
    // Space around the text inside the body (chart tags use less); set before the first measuring.
    void setContentSpacing(const BRMarkerContentSpacing& spacing) { m_contentSpacing = spacing; }

private:
    platform::Point m_layerOffset;
    BRMarkerContentSpacing m_contentSpacing{5.0, 4.0, 1.0, 1.0};
};
