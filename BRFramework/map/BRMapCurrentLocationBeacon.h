#pragma once

#include "BRFramework/controls/BRMarker.h"
#include "BRFramework/map/BRMapCoordinate.h"

class BRMap;

// The current location on the map: a plain dot in the pulse colour, centred on the location's view
// point. Main thread only.
class BRMapCurrentLocationBeacon : public BRMarker {
public:
    BRMapCurrentLocationBeacon(std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer);

    static constexpr double kDotDiameter = 14.0;

    const BRMapCoordinatePtr& location() const { return m_location; }
    void setLocation(BRMapCoordinatePtr location) { m_location = std::move(location); }
    // Moves the dot to the location's view point.
    void updateWithMap(const BRMap& map);
    void pulseWithColor(const platform::Color& color);

    double margin() const override { return 3.0; }
    platform::Size sizeOfContent() override;
    void positionLayerFrameWithContentSize(platform::Size size) override;
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;

private:
    BRMapCoordinatePtr m_location;
};
