#pragma once

#include "BRFramework/map/BRMapCoordinateMarker.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/layers/ShapeLayer.h"

class BRMap;

// The current location: a direction badge 28 points square (diameter 20, arrow 13) pointing from
// the last fix to this one, filled while the settings' signalQuality is above 0.5, else outlined,
// blue turning grey as the quality drops below 1. A first fix shows the dot.
//
// A pulse (pulseWithColor) is a ring in a shape layer beside the marker's: shown at the marker,
// grown to 3.5 times in 0.75 s, then to 4.8 times while fading out in 0.39 s, then hidden; each
// stage starts from the end of the one before, on the layers' animation clock. Pulses asked for
// while one runs are dropped.
//
// Observes the settings' "signalQuality" until destroyed. Main thread only; std::make_shared.
class BRMapCurrentLocationBeacon : public BRMapDirectionMarker {
public:
    BRMapCurrentLocationBeacon(BRMapPreferencesPtr preferences, platform::Layer* parentLayer);
    ~BRMapCurrentLocationBeacon() override;

    static constexpr double kSide = 28;
    static constexpr double kPulseDiameter = 20;
    static constexpr double kFirstStageDuration = 0.75, kSecondStageDuration = 0.39;
    static constexpr double kFirstStageScale = 3.5, kSecondStageScale = 4.8;

    // The last location becomes the previous one; the new one is copied.
    void setCurrentLocation(const BRMapCoordinatePtr& location);
    // Both map points from the map, the marker moved without animation, a visible pulse along.
    void updateWithMap(const BRMap& map);
    void pulseWithColor(const platform::Color& color);
    bool pulseInProgress() const { return m_pulseInProgress; }
    const std::shared_ptr<platform::ShapeLayer>& pulseLayer() const { return m_pulseLayer; }

    BadgeStyle markerDrawStyle() const override;
    std::optional<platform::Color> bubbleContentColor() const override;

private:
    void setupPulseShape();
    void expandPulseWithColor(const platform::Color& color);

    BRMapPreferencesPtr m_mapPreferences;
    std::shared_ptr<platform::ShapeLayer> m_pulseLayer;
    std::shared_ptr<platform::KeyValueObserver> m_qualityObservation;
    bool m_pulseInProgress = false;
};
