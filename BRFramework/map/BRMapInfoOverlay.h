#pragma once

#include "BRFramework/controls/BRMarker.h"
#include "platform/foundation/dispatch/MainQueue.h"

#include <QImage>
#include <memory>

class BRMap;
class BRMapPreferences;

// Space kept inside a panel's visible rectangle: left, right, top, bottom (y up).
struct BRMapInnerMargin {
    double left = 0, right = 0, top = 0, bottom = 0;
};

// The base of the panels that sit at a fixed place of the map's visible area instead of a
// coordinate (attribution and ruler, status text, buttons, zoom control). The place is one of the
// 3 × 3 attachment areas of the map's content layout rectangle, numbered row by row from the top
// (0 top-left … 8 bottom-right). An overlay slides out sideways in the left and right columns,
// upward at the top centre and downward at the bottom centre (slideOut), and back in (slideIn:
// placed off screen at once, then animated in 0.01 s later on the main queue).
//
// Drawing: a rounded panel (background, inner glow, border, shadow) inset by margin, and the
// subclass's content in the inner rectangle. Main thread only; the map is kept.
class BRMapInfoOverlay : public BRMarker {
public:
    BRMapInfoOverlay(std::shared_ptr<const BRMapPreferences> preferences, std::shared_ptr<BRMap> map,
                     platform::Layer* parentLayer);
    ~BRMapInfoOverlay() override;

    const std::shared_ptr<BRMap>& map() const { return m_map; }
    const std::shared_ptr<const BRMapPreferences>& mapPreferences() const { return m_mapPreferences; }
    int attachmentArea() const { return m_attachmentArea; }
    void setAttachmentArea(int area) { m_attachmentArea = area; }
    bool focusRing() const { return m_focusRing; }
    void setFocusRing(bool on) { m_focusRing = on; }
    bool isHighlit() const { return m_highlit; }
    void setHighlit(bool highlit);
    bool isPressed() const { return m_pressed; }
    void setPressed(bool pressed);
    bool isOffScreen() const { return m_offScreen; }
    void setOffScreen(bool offScreen) { m_offScreen = offScreen; }

    platform::Rect visibleFrame() const;
    platform::Rect visibleBounds() const;
    // A point in the parent layer.
    virtual bool isPointInVisibleFrame(platform::Point point) const;
    // Measures again and places without animation.
    virtual void updateContentAndPosition();
    void slideOut();
    void slideIn();

    double margin() const override { return 10.0; }
    virtual BRMapInnerMargin innerMargin() const { return {7, 7, 4, 4}; }
    virtual double cornerRadius() const { return 5.0; }
    void positionLayerFrameWithContentSize(platform::Size size) override;
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;

    platform::Color foregroundColorHovering(bool hovering, bool active) const;
    virtual std::optional<platform::Color> backgroundColor() const;
    virtual std::optional<platform::Color> borderColor() const;
    virtual std::optional<platform::Color> highlightColor() const;
    virtual platform::BezierPath backgroundPathWithRect(const platform::Rect& rect) const;
    virtual void drawBackgroundInRect(platform::GraphicsContext& context, const platform::Rect& rect);
    virtual void drawInnerRect(platform::GraphicsContext& context, const platform::Rect& inner,
                               const platform::Rect& boundsRect)
    {
    }
    // The image fitted and centred in rect, tinted when highlit.
    void drawImage(platform::GraphicsContext& context, const QImage& image, const platform::Rect& rect, bool highlit,
                   bool selected) const;
    // The inner rectangle of a visible rectangle.
    platform::Rect innerRectOf(const platform::Rect& visible) const;

private:
    std::shared_ptr<const BRMapPreferences> m_mapPreferences;
    std::shared_ptr<BRMap> m_map;
    int m_attachmentArea = 0;
    bool m_focusRing = false, m_highlit = false, m_pressed = false, m_offScreen = false;
    platform::CancellationToken m_slideIn;
};
