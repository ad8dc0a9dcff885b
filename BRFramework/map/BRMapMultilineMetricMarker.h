#pragma once

#include "BRFramework/controls/BRMultiLineMetricMarker.h"
#include "BRFramework/geo/BRMapCoordinate.h"
#include "BRFramework/map/settings/BRMapPreferences.h"

#include <memory>

// A metric bubble beside a track point: the multi-line metric marker placed distanceFromTrack
// points off the track, on the side the settings' trackDecorationOrientation chooses (1: right of
// the direction of travel from previousCoordinate to coordinate, y up; else left;
// invertTrackOrientation swaps the sides), its edge or corner that faces the point resting there,
// and tied to the point by a spring (its companion marker). Frame sizes are made even so that the
// centre lies on whole points. Scales: active 1, overdrive 1.1, inactive 0.65, reveal from 0.01
// through 0.7475; each scale keeps the visible body touching its resting point.
//
// Make bubbles with create(): the spring needs the bubble's shared pointer. Main thread only.
class BRMapMultilineMetricMarker : public BRMultiLineMetricMarker {
public:
    static constexpr double kZPosition = 155;
    static constexpr double kBorder = 4;

    template <class Marker, class... Args>
    static std::shared_ptr<Marker> create(Args&&... args)
    {
        auto marker = std::make_shared<Marker>(std::forward<Args>(args)...);
        marker->makeCompanionMarker();
        return marker;
    }

    BRMapMultilineMetricMarker(BRMapCoordinatePtr coordinate, BRMapCoordinatePtr previousCoordinate,
                               BRMapExtentsPtr extents, BRMapPreferencesPtr preferences, platform::Layer* parentLayer,
                               double zPosition = kZPosition);

    const BRMapCoordinatePtr& coordinate() const { return m_coordinate; }
    // Each setter flags the content as changed.
    void setCoordinate(BRMapCoordinatePtr coordinate);
    const BRMapCoordinatePtr& previousCoordinate() const { return m_previousCoordinate; }
    void setPreviousCoordinate(BRMapCoordinatePtr coordinate);
    const BRMapExtentsPtr& extents() const { return m_extents; }
    bool invertTrackOrientation() const { return m_invertTrackOrientation; }
    void setInvertTrackOrientation(bool invert) { m_invertTrackOrientation = invert; }
    const std::shared_ptr<void>& userInfo() const { return m_userInfo; }
    void setUserInfo(std::shared_ptr<void> info) { m_userInfo = std::move(info); }
    const BRMapPreferencesPtr& mapPreferences() const { return m_mapPreferences; }

    // The spring to the point; the selection bubbles have none.
    virtual void makeCompanionMarker();
    virtual double distanceFromTrack() const { return 20; }
    // Added to distanceFromTrack by the track's placement pass, which moves a bubble out from the
    // track until it covers no bubble placed before it (0 when it covers none).
    double extraDistanceFromTrack() const { return m_extraDistanceFromTrack; }
    void setExtraDistanceFromTrack(double distance) { m_extraDistanceFromTrack = distance; }
    // The body (without margin and border) where the frame being placed puts it, at the scale of
    // the bubble's state: its edge or corner facing the point rests on the resting point.
    platform::Rect placedBodyFrame() const;
    static constexpr double kInactiveScale = 0.65;
    // Scaled by s about the anchor, moved so that the body inside margin and border keeps its edge
    // on the resting point.
    platform::Transform3D transformWithScale(double scale) const;

    bool isGroupable() const override { return true; }
    void positionLayerFrameWithContentSize(platform::Size size) override;
    bool supportsActivation() const override { return true; }
    bool supportsRevealing() const override { return true; }
    platform::Transform3D activeTransform() const override { return transformWithScale(1.0); }
    platform::Transform3D overdriveTransform() const override { return transformWithScale(1.1); }
    platform::Transform3D inactiveTransform() const override { return transformWithScale(kInactiveScale); }
    platform::Transform3D revealStartTransform() const override { return transformWithScale(0.01); }
    platform::Transform3D revealOverdriveTransform() const override { return transformWithScale(0.7475); }

protected:
    // The inherited placement without storing a transform.
    void placeFrameWithContentSize(platform::Size size);

private:
    BRMapCoordinatePtr m_coordinate, m_previousCoordinate;
    BRMapExtentsPtr m_extents;
    BRMapPreferencesPtr m_mapPreferences;
    bool m_invertTrackOrientation = false;
    double m_extraDistanceFromTrack = 0;
    std::shared_ptr<void> m_userInfo;
};

// A metric bubble the pointer can drag: within kTearOffDistance of the press it follows on a
// rubber band (at most kRubberBandMaximum points) and springs back when released; from there on it
// follows the pointer, is torn off (drawn grey, its spring faded out) and stays where it is
// dropped. It stays opaque: a bubble under it never shows its text through. The grey comes from drawing the content into an image and greying that
// (grayscaleImage), not from a live filter.
//
// The moves use the layer's implicit animations: 0.08 s when the torn-off state changes, then
// 0.38 s for the spring's fade; 0.1 s (ease in) for the way back. Main thread only.
class BRMapDragableMultilineMetricMarker : public BRMapMultilineMetricMarker {
public:
    static constexpr double kTearOffDistance = 60;
    static constexpr double kRubberBandMaximum = 15;
    // A release further than this from the press is a drag, not a click.
    static constexpr double kClickSlop = 8;

    using BRMapMultilineMetricMarker::BRMapMultilineMetricMarker;

    platform::Point dragStartPoint() const { return m_dragStartPoint; }
    bool didTearOff() const { return m_tornOff; }

    virtual void respondToClickOrTapAtPoint(platform::Point point);
    // Base: nothing.
    virtual void respondToMoveToPoint(platform::Point point) {}
    virtual void respondToDragToPoint(platform::Point point);
    // True when the press became a drag (more than kClickSlop points, or torn off); false for a click.
    virtual bool respondToClickOrTapEndAtPoint(platform::Point point);

    // Draws through a grey image while torn off.
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;

private:
    platform::Point m_dragStartPoint;
    bool m_tornOff = false;
};
