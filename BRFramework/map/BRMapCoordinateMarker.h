#pragma once

#include "BRFramework/controls/BRMarker.h"
#include "BRFramework/geo/BRMapCoordinate.h"

// The base of markers anchored at a track coordinate: the owner sets the coordinate's map point
// (view space, y up) and asks the marker to move into place. The layer sits at z 130 unless a
// subclass says otherwise. hideTemporarily / show clear the space near the pointer.
// Main thread only; create with std::make_shared.
class BRMapCoordinateMarker : public BRMarker {
public:
    BRMapCoordinateMarker(BRMapCoordinatePtr coordinate, std::shared_ptr<const BRMarkerPreferences> preferences,
                          platform::Layer* parentLayer, double zPosition = kZPosition);
    static constexpr double kZPosition = 130;

    const BRMapCoordinatePtr& coordinate() const { return m_coordinate; }
    // Where the marker stands on the track, for overlap tests: the layer's frame.
    virtual platform::Rect frameOnTrack() const { return layerFrame(); }
    // Hides the layer / shows it again.
    virtual void hideTemporarily();
    virtual void show();
    bool isTemporarilyHidden() const { return m_temporarilyHidden; }

protected:
    void setCoordinate(BRMapCoordinatePtr coordinate) { m_coordinate = std::move(coordinate); }
    void setTemporarilyHidden(bool hidden) { m_temporarilyHidden = hidden; }

private:
    BRMapCoordinatePtr m_coordinate;
    bool m_temporarilyHidden = false;
};

// A round badge on the track with an arrow in the direction of travel (from the previous
// coordinate to this one), 22 points square, centred on the rounded map point at z 150. It shows
// a dot instead where there is no direction: the previous coordinate is missing (a first fix) or
// at the same map point. Revealed from 1 % through 115 %.
class BRMapDirectionMarker : public BRMapCoordinateMarker {
public:
    BRMapDirectionMarker(BRMapCoordinatePtr coordinate, BRMapCoordinatePtr previousCoordinate,
                         std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer);
    static constexpr double kZPosition = 150;
    static constexpr double kSide = 22;
    // How far a temporarily hidden arrow steps aside, to the right of the direction of travel.
    static constexpr double kHiddenOffset = 16;
    static constexpr double kHiddenOpacity = 0.3;

    const BRMapCoordinatePtr& previousCoordinate() const { return m_previousCoordinate; }
    // False where the marker draws a dot.
    bool showsDirection() const;

    struct BadgeStyle {
        double diameter = 14, arrowLength = 9;
        bool fill = true, stroke = false;
    };
    virtual BadgeStyle markerDrawStyle() const { return {}; }
    platform::Transform3D transformWithScale(double scale) const { return platform::Transform3D::makeScale(scale, scale); }

    platform::Size sizeOfContent() override { return {kSide, kSide}; }
    void positionLayerFrameWithContentSize(platform::Size size) override;
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;
    // The content size centred on the map point.
    platform::Rect frameOnTrack() const override;
    // Once: steps 16 points to the right of travel at 30 % opacity; show puts it back, opaque.
    void hideTemporarily() override;
    void show() override;
    bool supportsRevealing() const override { return true; }
    platform::Transform3D inactiveTransform() const override { return {}; }
    platform::Transform3D revealStartTransform() const override { return transformWithScale(0.01); }
    platform::Transform3D revealOverdriveTransform() const override { return transformWithScale(1.15); }

protected:
    // Derived markers of their own size.
    BRMapDirectionMarker(BRMapCoordinatePtr coordinate, BRMapCoordinatePtr previousCoordinate,
                         std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer,
                         double side);
    void setPreviousCoordinate(BRMapCoordinatePtr coordinate) { m_previousCoordinate = std::move(coordinate); }

private:
    BRMapCoordinatePtr m_previousCoordinate;
    double m_side = kSide;
};

// A small lens on a selected track point in edit mode: the track's thickness plus a margin of 1 on
// each side, centred exactly (not rounded) on the map point, in the settings' track-selection
// colour with a rim 20 % darker. Drawn again when its bounds change.
class BRMapCoordinateSelectionPointMarker : public BRMapCoordinateMarker {
public:
    BRMapCoordinateSelectionPointMarker(BRMapCoordinatePtr coordinate, std::shared_ptr<const BRMarkerPreferences> preferences,
                                        platform::Layer* parentLayer, double trackThickness,
                                        platform::Color trackSelectionColor);
    bool highlit() const { return m_highlit; }
    void setHighlit(bool highlit) { m_highlit = highlit; }

    double margin() const override { return 1.0; }
    platform::Size sizeOfContent() override;
    void positionLayerFrameWithContentSize(platform::Size size) override;
    std::optional<platform::Color> magnifyingGlassFillColor() const override { return m_colour; }
    std::optional<platform::Color> magnifyingGlassRimColor() const override { return m_colour.shadow(0.2); }
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;

private:
    double m_trackThickness;
    platform::Color m_colour;
    bool m_highlit = false;
};

// Both components rounded, halves away from zero.
platform::Point BRMapRoundedPoint(platform::Point p);
