#pragma once

#include "BRFramework/controls/BRBubbleTextPointMarker.h"
#include "BRFramework/controls/BRTagTextPointMarker.h"
#include "BRFramework/geo/BRMapCoordinate.h"

// A labelled tag at a track point, standing across the track (z 110): its point rests on the
// rounded map point and it is turned so that it stands perpendicular to the direction from the
// previous coordinate, upright, on the side given by orientationFlipped. Text at most 100 points
// wide. Rests at 65 % and pops to full size when active. Main thread only; std::make_shared.
class BRMapTrackAnnotationMarker : public BRTagTextPointMarker {
public:
    BRMapTrackAnnotationMarker(BRMapCoordinatePtr coordinate, BRMapCoordinatePtr previousCoordinate,
                               std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer);
    static constexpr double kZPosition = 110;
    static constexpr double kRestingScale = 0.65;

    const BRMapCoordinatePtr& coordinate() const { return m_coordinate; }
    const BRMapCoordinatePtr& previousCoordinate() const { return m_previousCoordinate; }
    const QString& markerText() const { return m_markerText; }
    void setMarkerText(const QString& text) { m_markerText = text; }
    bool orientationFlipped() const { return m_orientationFlipped; }
    void setOrientationFlipped(bool flipped) { m_orientationFlipped = flipped; }
    const std::shared_ptr<void>& userInfo() const { return m_userInfo; }
    void setUserInfo(std::shared_ptr<void> info) { m_userInfo = std::move(info); }

    // Degrees about z: 0 for a track running north or south, 90 running east (270 flipped).
    double angle() const;
    // Scaled, turned by angle, then moved out by the margin along the turned x axis.
    platform::Transform3D transformWithScale(double scale) const;

    platform::Size maxTextSize() const override { return {100, 0}; }
    void positionLayerFrameWithContentSize(platform::Size size) override;
    QString valueText() const override { return m_markerText; }
    bool supportsActivation() const override { return true; }
    bool supportsRevealing() const override { return true; }
    platform::Transform3D activeTransform() const override { return transformWithScale(1.0); }
    platform::Transform3D overdriveTransform() const override { return transformWithScale(1.1); }
    platform::Transform3D inactiveTransform() const override { return transformWithScale(kRestingScale); }
    platform::Transform3D revealStartTransform() const override { return transformWithScale(0.01); }
    platform::Transform3D revealOverdriveTransform() const override { return transformWithScale(0.7475); }

private:
    BRMapCoordinatePtr m_coordinate, m_previousCoordinate;
    QString m_markerText;
    bool m_orientationFlipped = false;
    std::shared_ptr<void> m_userInfo;
};

// A text bubble whose tip rests on a track point (z 145), at 65 % while at rest, popping to full
// size about its tip when active. Main thread only; std::make_shared.
class BRMapPointHighlightMarker : public BRBubbleTextPointMarker {
public:
    BRMapPointHighlightMarker(BRMapCoordinatePtr coordinate, BRMapCoordinatePtr previousCoordinate,
                              std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer);
    static constexpr double kZPosition = 145;

    const BRMapCoordinatePtr& coordinate() const { return m_coordinate; }
    const BRMapCoordinatePtr& previousCoordinate() const { return m_previousCoordinate; }
    const QString& markerText() const { return m_markerText; }
    void setMarkerText(const QString& text) { m_markerText = text; }

    // Scaled about the bubble's tip.
    platform::Transform3D transformWithScale(double scale) const;

    void positionLayerFrameWithContentSize(platform::Size size) override;
    QString valueText() const override { return m_markerText; }
    bool supportsActivation() const override { return true; }
    bool supportsRevealing() const override { return true; }
    platform::Transform3D activeTransform() const override { return transformWithScale(1.0); }
    platform::Transform3D overdriveTransform() const override { return transformWithScale(1.1); }
    platform::Transform3D inactiveTransform() const override { return transformWithScale(0.65); }
    platform::Transform3D revealStartTransform() const override { return transformWithScale(0.01); }
    platform::Transform3D revealOverdriveTransform() const override { return transformWithScale(0.7475); }

private:
    BRMapCoordinatePtr m_coordinate, m_previousCoordinate;
    QString m_markerText;
    platform::Point m_tip; // in the layer
};
