#pragma once

#include "BRFramework/map/BRMapInfoOverlay.h"

namespace platform {
class KeyValueObserver;
}

// What the zoom control asks of its owner (the map controller).
class BRMapZoomControlOwner {
public:
    virtual ~BRMapZoomControlOwner() = default;
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    // Option 2: always animated. True when something was fitted.
    virtual bool zoomAllWithOption(int option) = 0;
};

// The rectangles of the zoom control's parts for one layout rectangle (y up). Parts that do not
// exist are zero rectangles.
struct BRMapZoomControlParts {
    platform::Rect topButton, bottomButton, zoomAllButton, slider, thumbRect, thumbRectInner;
};

// The zoom control: zoom-in (top), zoom-out and zoom-to-all buttons of 22 × 22 and, between the
// zoom buttons, an autozoom slider whose thumb follows the map's autozoom delta (−0.35 … 0.35).
// With the settings' zoomAllButtonOnly only the zoom-all button exists: no slider or thumb is
// drawn or hit. Input comes in the control's layer coordinates; a button acts when the release
// falls on the part that was pressed; dragging the thumb runs the map's autozoom. Main thread
// only; the owner is not retained.
class BRMapZoomControl : public BRMapInfoOverlay {
public:
    BRMapZoomControl(std::shared_ptr<const BRMapPreferences> preferences, std::shared_ptr<BRMap> map,
                     BRMapZoomControlOwner* owner, platform::Layer* parentLayer);
    ~BRMapZoomControl() override;

    static constexpr double kButtonSide = 22.0;
    static constexpr double kMaximumAutozoomDelta = 0.35;

    bool hasSlider() const;
    BRMapZoomControlParts controlPartRectsWithRect(const platform::Rect& rect) const;
    double autozoomDeltaFromThumbPoint(platform::Point point, const platform::Rect& slider) const;

    bool mouseDownAtPoint(platform::Point point);
    bool mouseDraggedToPoint(platform::Point point);
    bool mouseUpAtPoint(platform::Point point);
    bool mouseMoveAtPoint(platform::Point point);
    bool isPointInVisibleFrame(platform::Point point) const override;

    bool topButtonHighlit() const { return m_topButtonHighlit; }
    bool bottomButtonHighlit() const { return m_bottomButtonHighlit; }
    bool zoomAllButtonHighlit() const { return m_zoomAllButtonHighlit; }
    bool thumbHighlit() const { return m_thumbHighlit; }
    platform::Rect mouseDownRect() const { return m_mouseDownRect; }

    platform::Transform3D inactiveTransform() const override;
    double cornerRadius() const override { return 4.0; }
    platform::Size sizeOfContent() override;
    platform::BezierPath backgroundPathWithRect(const platform::Rect& rect) const override;
    void drawInnerRect(platform::GraphicsContext& context, const platform::Rect& inner,
                       const platform::Rect& boundsRect) override;

private:
    BRMapZoomControlOwner* m_owner; // not owned
    std::shared_ptr<platform::KeyValueObserver> m_autozoomObservation;
    platform::Rect m_mouseDownRect;
    bool m_topButtonHighlit = false, m_bottomButtonHighlit = false, m_sliderThumbHighlit = false,
         m_zoomAllButtonHighlit = false, m_thumbHighlit = false;
    bool m_thumbClicked = false;
    double m_thumbClickYOffset = 0.0;
};
