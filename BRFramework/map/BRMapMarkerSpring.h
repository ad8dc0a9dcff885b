#pragma once

#include "BRFramework/controls/BRMarker.h"
#include "BRFramework/geo/BRMapCoordinate.h"

// The line with a lens at each end that ties a marker (a metric bubble) to its track point: its
// layer (z 105) spans from the target's coordinate T to the target's anchor A (the layer frame
// origin of the target's group master when grouped, else of the target), with a margin of 6.
// Thicker, with larger lenses, while the target is active. Its layer cross-fades each new drawing
// from the one before over kContentFadeDuration. The target is not retained.
// Main thread only; std::make_shared.
class BRMapMarkerSpring : public BRMarker {
public:
    BRMapMarkerSpring(std::weak_ptr<BRMarker> target, BRMapCoordinatePtr targetCoordinate,
                      std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer);
    static constexpr double kZPosition = 105;
    static constexpr double kMargin = 6;
    static constexpr double kContentFadeDuration = 0.1;

    std::shared_ptr<BRMarker> targetMarker() const { return m_target.lock(); }
    const BRMapCoordinatePtr& targetCoordinate() const { return m_targetCoordinate; }
    void setTargetCoordinate(BRMapCoordinatePtr coordinate) { m_targetCoordinate = std::move(coordinate); }
    platform::Point targetLayerAnchor() const;

    double margin() const override { return kMargin; }
    platform::Size sizeOfContent() override;
    void positionLayerFrameWithContentSize(platform::Size size) override;
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;

private:
    platform::Point targetPoint() const;

    std::weak_ptr<BRMarker> m_target;
    BRMapCoordinatePtr m_targetCoordinate;
};
