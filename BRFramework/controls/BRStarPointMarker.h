#pragma once

#include "BRFramework/controls/BRMarker.h"

// The star: a shadowed pentagon with its tip up, 16 points across, of the Attention type (yellow
// with an orange border), centred on the parent layer's origin (map stars move it). Main thread
// only.
class BRStarPointMarker : public BRMarker {
public:
    BRStarPointMarker(std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer,
                      double zPosition);

    // The pentagon (shadow, blur 6, gloss pass) in rect.
    void drawStarInRect(platform::GraphicsContext& context, const platform::Rect& rect);

    platform::Size sizeOfContent() override;
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;
    void positionLayerFrameWithContentSize(platform::Size size) override;

    static constexpr double kStarSize = 16.0;
};
