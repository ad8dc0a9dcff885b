#pragma once

#include "BRFramework/map/BRMapMultilineMetricMarker.h"

// The bubble of a range selection (z 157), 16 points off the track and without a spring. It
// collapses to a tab 20 points wide and expands again (toggle); the state it starts in and the
// last one chosen live in the settings' collapseSelectionMetricMarker. The tab shows three dots in
// place of the metrics, which would be too small there to read. Its resting transform is
// the collapsed or the expanded one, not the activation's. Main thread only; make it with create().
class BRMapSelectionMultilineMetricMarker : public BRMapDragableMultilineMetricMarker {
public:
    static constexpr double kZPosition = 157;
    static constexpr double kCollapsedWidth = 20;

    BRMapSelectionMultilineMetricMarker(BRMapCoordinatePtr coordinate, BRMapCoordinatePtr previousCoordinate,
                                        BRMapExtentsPtr extents, BRMapPreferencesPtr preferences,
                                        platform::Layer* parentLayer, double zPosition = kZPosition);

    bool collapsed() const { return m_collapsed; }
    bool supportsCollapse() const { return m_supportsCollapse; }
    void setSupportsCollapse(bool supports) { m_supportsCollapse = supports; }
    // Flips the state, writes it to the settings and animates to it.
    virtual void toggle();
    platform::Transform3D currentTransform() const { return m_collapsed ? inactiveTransform() : activeTransform(); }

    void makeCompanionMarker() override {}
    double distanceFromTrack() const override { return 16; }
    void positionLayerFrameWithContentSize(platform::Size size) override;
    platform::Transform3D inactiveTransform() const override;
    platform::Transform3D underdriveTransform() const override;
    void drawGlossyContentInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;

protected:
    void setCollapsed(bool collapsed) { m_collapsed = collapsed; }

private:
    // The scale of the collapsed tab for the current frame.
    double collapsedScale() const;

    bool m_collapsed = false;
    bool m_supportsCollapse = false;
};

// The bubble of the hovered point (z 160), shown while Option is held: a selection bubble that is
// never collapsed. Main thread only; make it with create().
class BRMapPointHoverMultilineMetricMarker : public BRMapSelectionMultilineMetricMarker {
public:
    static constexpr double kZPosition = 160;
    BRMapPointHoverMultilineMetricMarker(BRMapCoordinatePtr coordinate, BRMapCoordinatePtr previousCoordinate,
                                         BRMapExtentsPtr extents, BRMapPreferencesPtr preferences,
                                         platform::Layer* parentLayer);
    void toggle() override {}
};
