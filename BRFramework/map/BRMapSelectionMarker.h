#pragma once

#include "BRFramework/controls/BRMarker.h"
#include "BRFramework/geo/BRMapCoordinate.h"

// The gate across the track at one end of a range selection (z 148): two dots on either side of
// the track joined by a short bar, perpendicular to the direction from the previous coordinate.
// 30 points square, 40 while highlit, centred on the rounded map point (the size changes about the
// centre). Starts hidden; drawn again when its bounds change. Main thread only; std::make_shared.
class BRMapSelectionMarker : public BRMarker {
public:
    BRMapSelectionMarker(std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer);
    static constexpr double kZPosition = 148;
    static constexpr double kSide = 30, kHighlitSide = 40;

    const BRMapCoordinatePtr& coordinate() const { return m_coordinate; }
    void setCoordinate(BRMapCoordinatePtr coordinate);
    const BRMapCoordinatePtr& previousCoordinate() const { return m_previousCoordinate; }
    void setPreviousCoordinate(BRMapCoordinatePtr coordinate);
    bool highlit() const { return m_highlit; }
    // On a change the layer's bounds and the frame take the new size at once.
    void setHighlit(bool highlit);

    double margin() const override { return 2; }
    std::optional<platform::Color> magnifyingGlassFillColor() const override;
    platform::Size sizeOfContent() override;
    void positionLayerFrameWithContentSize(platform::Size size) override;
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;

private:
    BRMapCoordinatePtr m_coordinate, m_previousCoordinate;
    bool m_highlit = false;
};

// The lens under the pointer on a track (z 148), rimmed in the hovered point's decoration colour:
// 18 points square, 10 in edit mode, centred on the rounded map point. Main thread only;
// std::make_shared.
class BRMapHoverMarker : public BRMarker {
public:
    BRMapHoverMarker(std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer);
    static constexpr double kZPosition = 148;
    static constexpr double kSide = 18, kEditSide = 10;

    const BRMapCoordinatePtr& coordinate() const { return m_coordinate; }
    void setCoordinate(BRMapCoordinatePtr coordinate) { m_coordinate = std::move(coordinate); }
    bool editMode() const { return m_editMode; }
    // On a change the layer's bounds take the new size at once.
    void setEditMode(bool editMode);

    double margin() const override { return 2; }
    platform::Size sizeOfContent() override;
    void positionLayerFrameWithContentSize(platform::Size size) override;
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;

private:
    BRMapCoordinatePtr m_coordinate;
    bool m_editMode = false;
};
