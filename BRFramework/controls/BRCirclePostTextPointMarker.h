#pragma once

#include "BRFramework/controls/BRTextMarker.h"

// A circle on a post 20 points high, its foot at the parent layer's origin, with the value text
// in the circle. Not used by the program; kept small.
class BRCirclePostTextPointMarker : public BRTextMarker {
public:
    BRCirclePostTextPointMarker(std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer,
                                double zPosition);

    platform::Size measureSizeWithValueText(const QString& text);
    void drawCirclePostWithText(platform::GraphicsContext& context, const QString& text, const platform::Rect& rect);

    platform::Size sizeOfContent() override { return measureSizeWithValueText(valueText()); }
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;
    void positionLayerFrameWithContentSize(platform::Size size) override;

    static constexpr double kPostLength = 20.0;
};
