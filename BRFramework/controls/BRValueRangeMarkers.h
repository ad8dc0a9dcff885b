#pragma once

#include "BRFramework/controls/BRBubbleTextPointMarker.h"
#include "BRFramework/controls/BRValueRange.h"
#include "BRFramework/controls/BRValueRangesViewPreferences.h"

#include <memory>

class BRValueRangeValueMarker;

// What the dividers and value markers of a bar ask of the bar (its controller): where the bar
// lies, where a boundary lies on it, and a boundary's text.
class BRValueRangeMarkerOwner {
public:
    virtual ~BRValueRangeMarkerOwner() = default;
    // The bar's rectangle in the container layer.
    virtual platform::Rect contentRect() const = 0;
    // The range's boundary from the bar's left edge.
    virtual double offsetForRange(const BRValueRange* range) const = 0;
    virtual QString textForRange(const BRValueRange& range) = 0;
};

// The draggable knob-and-line at a boundary of a value-ranges bar. The line covers the bar's
// height; the knob (a sphere, or a small tip on a fixed divider) sits just outside the bar on the
// side away from the boundary's value marker. Raised (highlit or dragging) the line grows 4 pt at
// each end and the knob moves 4 pt out, animated over 0.15 s; the value marker follows the
// raised state. The nudge moves a fixed divider sideways in steps of 2 pt as feedback.
//
// The owner (the bar's controller) gives the geometry; it outlives the divider's use by the bar
// and clears itself (detachOwner) when it lets the divider go. Main thread only.
class BRValueRangeDivider : public BRMarker {
public:
    BRValueRangeDivider(BRValueRangeMarkerOwner* owner, BRValueRangePtr range,
                        std::shared_ptr<const BRValueRangesViewPreferences> preferences, platform::Layer* parentLayer);
    ~BRValueRangeDivider() override;

    const BRValueRangePtr& range() const { return m_range; }
    void detachOwner() { m_owner = nullptr; }

    bool highlit() const { return m_highlit; }
    void setHighlit(bool highlit);
    bool dragging() const { return m_dragging; }
    void setDragging(bool dragging);
    bool focused() const { return m_focused; }
    void setFocused(bool focused);
    bool raised() const { return m_highlit || m_dragging; }
    const std::shared_ptr<BRValueRangeValueMarker>& marker() const { return m_marker; }
    void setMarker(std::shared_ptr<BRValueRangeValueMarker> marker) { m_marker = std::move(marker); }
    bool isFixed() const { return m_isFixed; }
    void setIsFixed(bool fixed) { m_isFixed = fixed; }
    double nudge() const { return m_nudge; }
    void setNudge(double nudge);
    // Whether the value marker stands above the bar (the knob then sits below it).
    bool markerAbove() const;

    double margin() const override { return 6.0; }
    platform::Size sizeOfContent() override;
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;
    void positionLayerFrameWithContentSize(platform::Size size) override;
    std::optional<platform::Color> magnifyingGlassFillColor() const override;

    static constexpr double kStateDuration = 0.15;

private:
    void setState(bool& field, bool value);

    BRValueRangeMarkerOwner* m_owner;
    BRValueRangePtr m_range;
    std::shared_ptr<const BRValueRangesViewPreferences> m_barPreferences;
    std::shared_ptr<BRValueRangeValueMarker> m_marker;
    bool m_highlit = false;
    bool m_dragging = false;
    bool m_focused = false;
    bool m_isFixed = false;
    double m_nudge = 0.0;
};

// The bubble showing a boundary's value, centred on the boundary above the bar (tip down) or
// below it (tip up); 4 pt farther out and in front while highlit. Its text comes from the bar's
// delegate. The bar may move the bubble sideways (offsetLayerFrameAndAdjustTip) to keep bubbles
// apart; the tip keeps pointing at the boundary. Follows the preferences' isInteractive by moving
// into place with animation. Owner as for the divider. Main thread only.
class BRValueRangeValueMarker : public BRBubbleTextPointMarker, private platform::KeyValueObserver {
public:
    BRValueRangeValueMarker(BRValueRangeMarkerOwner* owner, BRValueRangePtr range,
                            std::shared_ptr<BRValueRangesViewPreferences> preferences, platform::Layer* parentLayer);
    ~BRValueRangeValueMarker() override;

    const BRValueRangePtr& range() const { return m_range; }
    void detachOwner() { m_owner = nullptr; }

    bool bottom() const { return m_bottom; }
    void setBottom(bool bottom) { m_bottom = bottom; }
    bool highlit() const { return m_highlit; }
    void setHighlit(bool highlit);
    double nudge() const { return m_nudge; }
    void setNudge(double nudge);
    bool bigSize() const { return m_bigSize; }
    void setBigSize(bool big) { m_bigSize = big; }

    // How far the bubble may move sideways while its tip stays on its straight edge.
    double maximumBubbleOffset();
    // Moves the layer sideways by x; the tip is drawn shifted back by x.
    void offsetLayerFrameAndAdjustTip(double x) { setLayerPositionOffset({x, 0}); }

    QString valueText() const override;
    double bubbleTextHorizontalSpacing() const override { return 0.0; }
    void positionLayerFrameWithContentSize(platform::Size size) override;

private:
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                const platform::ValueDictionary& change, const void* context) override;

    BRValueRangeMarkerOwner* m_owner;
    BRValueRangePtr m_range;
    std::shared_ptr<BRValueRangesViewPreferences> m_barPreferences;
    bool m_bottom = false;
    bool m_highlit = false;
    double m_nudge = 0.0;
    bool m_bigSize = false;
};

using BRValueRangeDividerPtr = std::shared_ptr<BRValueRangeDivider>;
using BRValueRangeValueMarkerPtr = std::shared_ptr<BRValueRangeValueMarker>;
