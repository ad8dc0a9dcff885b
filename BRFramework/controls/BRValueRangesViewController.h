#pragma once

#include "BRFramework/controls/BRValueRange.h"
#include "BRFramework/controls/BRValueRangeMarkers.h"
#include "BRFramework/controls/BRValueRangesViewPreferences.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/dispatch/Timer.h"
#include "platform/input/HostServices.h"
#include "platform/input/InputEvent.h"
#include "platform/layers/Layer.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class BRValueRangesViewController;

// The owner of a value-ranges bar. Every call is optional in effect: a bar without a delegate
// shows empty marker texts and tells nobody.
class BRValueRangesViewDelegate {
public:
    virtual ~BRValueRangesViewDelegate() = default;
    // The text of the range's boundary, for its value marker.
    virtual QString valueRangesNeedsTextForRange(BRValueRangesViewController& bar, const BRValueRange& range) = 0;
    // On mouse down: a click on a range (with it) or on a divider (with null).
    virtual void valueRangesDidClickRange(BRValueRangesViewController& bar, BRValueRange* range) = 0;
    // On mouse up after a divider was dragged or hovered, with that divider's range.
    virtual void valueRangesDidCompleteDragOfRange(BRValueRangesViewController& bar, BRValueRange& range) = 0;
};

// The shared colour panel as a bar uses it: a click on a range takes the panel over (its colour,
// changes reported continuously); the bar gives it back when it goes.
class BRValueRangesColorPanel {
public:
    virtual ~BRValueRangesColorPanel() = default;
    // Shows the panel with color (alpha shown, continuous) and reports each change to onChange
    // until the next takeOver or giveBack.
    virtual void takeOver(const platform::Color& color, std::function<void(const platform::Color&)> onChange) = 0;
    // Forgets onChange and closes the panel.
    virtual void giveBack() = 0;
};

// All the logic of a value-ranges bar: a horizontal capsule of adjacent coloured ranges over a
// numeric scale, with a divider (knob and line) and a value marker (bubble) at each visible
// boundary. The host (BRValueRangesView, or a test) hands it its bounds (setFrame), its pointer
// and key events, focus changes and window activation; it draws into its container layer (the
// host's root layer: background, outline, extension indicators, focus ring) and an overlay layer
// of the ranges, and places the markers in the container layer.
//
// Geometry (y up, points): the content rectangle is the bounds less 10 pt at each side, as high as
// the bar (14, or 8 with smallSize), centred vertically, or kept a strip (15 pt; 5 pt for a display
// bar that cannot activate) from the bottom edge (markers above) or the top edge (markers below).
// The scale runs inside it from one overhang (25, or 15) to the other. A scale whose minimum equals
// its maximum puts every value at its left end.
//
// The value rule: a boundary stays at least effectiveMinimumDifferenceBetweenValues from its
// neighbours' boundaries (NaN neighbours set no limit), not below 0 with positiveValues, rounded
// with integerValues. Interaction (only while the preferences are interactive): dragging
// dividers (Control pushes the neighbours along, Shift moves at most one minimum difference per
// step), automatic extension of the scale while a drag presses against a limit (0.4 s, then every
// 0.1 s, on platform::Timer), clicks on ranges (colour panel, delegate) and dividers, hover, and
// the keyboard (Tab from divider to divider, arrows move the focused one). The bar takes the focus
// only from Tab and Shift-Tab.
//
// Observes its preferences' "isInteractive" and every range's "maxValue" and "tint": setting them
// updates the bar. Lifetime: the delegate and the colour panel are not owned (their owner clears
// them first); the controller owns its layers, preferences, ranges, dividers and markers, and on
// destruction stops observing, stops the extension and gives the colour panel back. Main thread.
class BRValueRangesViewController : public platform::LayerDrawingDelegate,
                                    public BRValueRangeMarkerOwner,
                                    private platform::KeyValueObserver {
public:
    // Takes containerLayer as its own (null: makes one).
    explicit BRValueRangesViewController(platform::LayerPtr containerLayer = nullptr);
    ~BRValueRangesViewController() override;
    BRValueRangesViewController(const BRValueRangesViewController&) = delete;
    BRValueRangesViewController& operator=(const BRValueRangesViewController&) = delete;

    static platform::Size adjustSizeToMinimumSize(platform::Size size, int32_t markerAttachment);

    const platform::LayerPtr& containerLayer() const { return m_containerLayer; }
    const platform::LayerPtr& rangesLayer() const { return m_rangesLayer; }
    const std::shared_ptr<BRValueRangesViewPreferences>& preferences() const { return m_preferences; }
    BRValueRangesViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(BRValueRangesViewDelegate* delegate) { m_delegate = delegate; }
    void setColorPanel(BRValueRangesColorPanel* panel) { m_colorPanel = panel; }

    // Replaces ranges, dividers and markers (lowest range first); links the neighbours.
    void setRanges(std::vector<BRValueRangePtr> ranges, bool integerValues, double minimumDifference,
                   bool positiveValues, bool animated);
    void clear();
    const std::vector<BRValueRangePtr>& ranges() const { return m_ranges; }
    const std::vector<BRValueRangeDividerPtr>& dividers() const { return m_dividers; }
    const std::vector<BRValueRangeValueMarkerPtr>& valueMarkers() const { return m_valueMarkers; }
    bool integerValues() const { return m_integerValues; }
    double minimumDifference() const { return m_minimumDifference; }
    bool positiveValues() const { return m_positiveValues; }
    // Negative (the default): minimumDifference applies.
    double minimumDifferenceBetweenValues() const { return m_minimumDifferenceBetweenValues; }
    void setMinimumDifferenceBetweenValues(double d) { m_minimumDifferenceBetweenValues = d; }
    double effectiveMinimumDifferenceBetweenValues() const;

    // The host's bounds (origin included); lays out again.
    void setFrame(const platform::Rect& bounds);
    platform::Rect bounds() const { return m_bounds; }
    void updateAll();
    void updateDividerPositions(bool keepHidden);
    void updateValuePositions();
    bool isOpaque() const { return !m_preferences->transparentBackground(); }

    // --- geometry ---
    double barHeight() const;
    double contentOverhang() const;
    platform::Rect contentRect() const override;
    double minimumValue() const;
    double maximumValue() const;
    double xOffsetForValue(double value, const platform::Rect& rect) const;
    // From the content rectangle's left edge: the overhang for null, the scale's end plus the
    // overhang for an open range.
    double offsetForRange(const BRValueRange* range) const override;
    platform::Rect dividerFrameForRangeValue(double value, const platform::Rect& containerRect) const;
    BRValueRangeDivider* dividerForRange(const BRValueRange* range) const;
    BRValueRangeValueMarker* markerForRange(const BRValueRange* range) const;
    // The delegate's text; a null text without a delegate.
    QString textForRange(const BRValueRange& range) override;

    // The value rule for the wanted boundary of the divider's range; direction: -1 held at the
    // lower limit, +1 at the upper one, 0 free.
    double adjustRangeMaxValue(double value, const BRValueRangeDivider& divider, int* direction) const;

    // --- interaction ---
    BRValueRangeDivider* dividerForPoint(platform::Point p) const;
    BRValueRange* rangeForPoint(platform::Point p) const;
    // Moves by a value; answers the range's new boundary.
    double movePositionOfDivider(BRValueRangeDivider& divider, double delta, bool adjustDelta, bool recursive,
                                 bool precisionMovement, int* direction);
    // Moves by points; answers how far the divider really went, in points.
    double movePositionOfDividerByDeltaX(BRValueRangeDivider& divider, double deltaX, bool adjustDelta,
                                         bool recursive, bool precisionMovement, int* direction);
    void startAutoAdjustingDivider(BRValueRangeDivider* divider, int direction);
    void stopAutoAdjustingMinMax();
    void autoAdjustmentWithAcceleration();
    bool isAutoAdjusting() const { return m_autoTimer != nullptr; }
    int autoMinMaxAdjustmentAccelerationIndex() const { return m_autoAccelerationIndex; }

    // Pointer events located in the container layer (the host's root layer).
    void mouseDown(const platform::InputEvent& event);
    void mouseUp(const platform::InputEvent& event);
    void mouseMoved(const platform::InputEvent& event);
    void mouseDragged(const platform::InputEvent& event);
    void mouseExited(const platform::InputEvent& event);
    // True when the bar took the key (an arrow that moved the focused divider).
    bool keyDown(const platform::InputEvent& event);
    // The next or previous divider takes the keyboard; false when none is left (the host then
    // moves the focus to the next or previous key view).
    bool insertTab();
    bool insertBacktab();
    bool acceptsFirstResponder(platform::FocusReason reason) const;
    bool becomeFirstResponder(platform::FocusReason reason);
    void resignFirstResponder();
    void windowDidBecomeKey(bool key);
    bool focused() const { return m_focused; }

    BRValueRangeDivider* mouseDivider() const { return m_mouseDivider; }
    BRValueRangeDivider* keyboardDivider() const { return m_keyboardDivider; }
    BRValueRange* highlitRange() const { return m_highlitRange; }
    BRValueRange* colorPanelRange() const { return m_colorPanelRange; }
    void colorPanelUpdatedColor(const platform::Color& color);

    // --- drawing (layer delegate) ---
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;
    std::optional<platform::BasicAnimationPtr> actionForLayer(platform::Layer& layer, const QString& key) override;
    void drawContainerBackgroundInRect(platform::GraphicsContext& context, const platform::Rect& rect);
    void drawRangesInRect(platform::GraphicsContext& context, const platform::Rect& rect);

    static constexpr double kAutoAdjustmentFirstDelay = 0.4;
    static constexpr double kAutoAdjustmentInterval = 0.1;

private:
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                const platform::ValueDictionary& change, const void* context) override;
    void buildDividersAndMarkers();
    void showDividers(bool show);
    void layoutOverlay();
    void maxValueChanged(BRValueRange& range);
    void applyMarkerTint(BRValueRangeValueMarker& marker) const;
    void autoMinMaxAdjustmentTimerExpired(platform::Timer& timer);
    void setKeyboardDivider(BRValueRangeDivider* divider);
    bool moveToNextKeyboardDividerWithDirection(int direction);
    bool moveKeyboardDividerWithDirection(int direction, const platform::InputEvent& event);
    void dividerDraggingBeganOnDivider(BRValueRangeDivider* divider);
    void dividerDraggingEndedOnDivider(BRValueRangeDivider* divider);
    void mouseMovedOverDivider(BRValueRangeDivider* divider);
    void mouseMovedAway();
    int indexOfDivider(const BRValueRangeDivider* divider) const;

    platform::LayerPtr m_containerLayer;
    platform::LayerPtr m_rangesLayer;
    std::shared_ptr<BRValueRangesViewPreferences> m_preferences;
    BRValueRangesViewDelegate* m_delegate = nullptr;
    BRValueRangesColorPanel* m_colorPanel = nullptr;
    platform::Rect m_bounds;
    std::vector<BRValueRangePtr> m_ranges;
    std::vector<BRValueRangeDividerPtr> m_dividers;
    std::vector<BRValueRangeValueMarkerPtr> m_valueMarkers;
    bool m_integerValues = false;
    double m_minimumDifference = 0.0;
    double m_minimumDifferenceBetweenValues = -1.7976931348623157e308;
    bool m_positiveValues = false;
    platform::Point m_mousePoint;
    platform::Point m_mouseMovementPoint;
    BRValueRangeDivider* m_mouseDivider = nullptr;
    BRValueRangeDivider* m_keyboardDivider = nullptr;
    BRValueRange* m_colorPanelRange = nullptr;
    bool m_focused = false;
    bool m_windowKey = true;
    BRValueRange* m_highlitRange = nullptr;
    bool m_usedColorPanel = false;
    BRValueRangeDivider* m_autoAdjustmentDivider = nullptr;
    int m_autoDirection = 0;
    int m_autoAccelerationIndex = 0;
    int m_autoAccelerationCounter = 0;
    std::shared_ptr<platform::Timer> m_autoTimer;
};
