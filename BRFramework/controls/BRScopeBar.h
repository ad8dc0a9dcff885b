#pragma once

#include "BRFramework/controls/BRScopeBarButton.h"
#include "platform/input/HostServices.h"

#include <memory>
#include <vector>

class BRScopeBar;
class BRScopeBarBackgroundBand;

// What a scope bar tells its host. All three are sent without asking.
class BRScopeBarDelegate {
public:
    virtual ~BRScopeBarDelegate() = default;
    // At the end of every selectButton, after the selection changed, whatever the mode and also for
    // items that are not selectable; button may be null.
    virtual void BRScopeBarDidSelectButton(BRScopeBar& bar, BRScopeBarButton* button) = 0;
    // While the item is drawn pressed with its popup part: the host opens the item's menu (usually
    // with popupMenuForButton, which returns when the menu has closed) or an accessory popover.
    virtual void BRScopeBarDidSelectPopupForButton(BRScopeBar& bar, BRScopeBarButton& button) = 0;
    // A selected, pressed item was dragged 4 points or more: location is where the item's origin
    // goes under the pointer (host-layer points), image the item's look. The host starts its drag.
    virtual void BRScopeBarRequestsDragStartForButton(BRScopeBar& bar, BRScopeBarButton& button,
                                                      platform::Point location, const QImage& image) = 0;
};

// Selection rule of a bar's clicks.
enum BRScopeBarButtonMode : int {
    BRScopeBarButtonModeRadio = 0,     // at most one item selected; a click selects the clicked item
    BRScopeBarButtonModeToggle = 1,    // each click flips the clicked item
    BRScopeBarButtonModeMomentary = 2, // nothing stays selected
};

// A segmented scope bar: a row (or, multiline, several rows) of items — buttons, labels and
// separators (BRScopeBarButton) — that select what a pane shows, open menus and accessory popovers
// and can be dragged out. It is not a widget: it lives on a host layer, where each item keeps one
// sublayer. Its host forwards pointer events as points in the host layer's coordinates (y up),
// asks it to lay out when its size changes (updateLayoutForBounds), and draws the bar background
// from its own drawing (drawInRect). Hosts: the scope bar view, chart areas, the calendar, popovers.
//
// Layout: items in list order, the left group from the left end and the right group from the right
// end with 2 points between items and 4 at the ends; when crowded, titles shrink (the left group
// first), and when even that does not do, the row runs one way from the left. Layout runs in one
// transaction with actions disabled: item layers jump to their frames.
//
// Lifetime: bars live in shared pointers (create); the bar holds its items, the host layer and the
// placeholder. The delegate is a plain pointer that its owner clears before it dies. A popup runs a
// nested event loop in which the host, and with it this bar, may be destroyed: the bar keeps a weak
// reference to itself across every delegate call that may open one and touches nothing afterwards
// unless it still holds. Main thread only.
class BRScopeBar : public std::enable_shared_from_this<BRScopeBar>, public BRScopeBarButtonOwner {
    struct Private {};

public:
    using Color = platform::Color;
    using Point = platform::Point;
    using Rect = platform::Rect;
    using Size = platform::Size;

    static std::shared_ptr<BRScopeBar> create(const platform::LayerPtr& layer,
                                              const platform::TextAttributes& buttonTextAttributes,
                                              const platform::TextAttributes& labelTextAttributes);
    BRScopeBar(Private, const platform::LayerPtr& layer, const platform::TextAttributes& buttonTextAttributes,
               const platform::TextAttributes& labelTextAttributes);
    ~BRScopeBar();
    BRScopeBar(const BRScopeBar&) = delete;
    BRScopeBar& operator=(const BRScopeBar&) = delete;

    // --- items ---
    const std::vector<BRScopeBarButtonPtr>& items() const { return m_items; }
    const platform::LayerPtr& layer() const { return m_layer; }
    BRScopeBarButtonPtr addButtonWithTitle(const QString& title, const std::optional<Color>& color,
                                           const QImage& image, int alignment = BRScopeBarItemAlignmentLeft);
    BRScopeBarButtonPtr addLabelWithTitle(const QString& title);
    BRScopeBarButtonPtr addSeparator();
    void addButton(const BRScopeBarButtonPtr& button);
    // Lets every item go that is not permanent (from the last to the first).
    void clear();
    // The first item whose represented object is object (identity), or null.
    BRScopeBarButtonPtr buttonRepresentingObject(const void* object) const;
    void removeButtonRepresentingObject(const void* object);

    // --- settings ---
    const platform::TextAttributes& buttonTextAttributes() const { return m_buttonTextAttributes; }
    // Items created afterwards take the new attributes.
    void setButtonTextAttributes(const platform::TextAttributes& attributes) { m_buttonTextAttributes = attributes; }
    const platform::TextAttributes& labelTextAttributes() const { return m_labelTextAttributes; }
    void setLabelTextAttributes(const platform::TextAttributes& attributes) { m_labelTextAttributes = attributes; }
    BRScopeBarDelegate* delegate() const { return m_delegate; }
    void setDelegate(BRScopeBarDelegate* delegate) { m_delegate = delegate; }
    bool allItemsFit() const { return m_allItemsFit; }
    // The colour and background setters redraw the host layer when the value changes.
    const std::optional<Color>& barBackgroundColor() const { return m_barBackgroundColor; }
    void setBarBackgroundColor(const std::optional<Color>& color);
    const std::optional<Color>& bottomLineColor() const { return m_bottomLineColor; }
    void setBottomLineColor(const std::optional<Color>& color);
    const std::optional<Color>& backgroundOverlayColor() const { return m_backgroundOverlayColor; }
    void setBackgroundOverlayColor(const std::optional<Color>& color);
    bool transparentBackground() const override { return m_transparentBackground; }
    void setTransparentBackground(bool transparent);
    bool glassBackground() const { return m_glassBackground; }
    void setGlassBackground(bool glass);
    bool buttonsDragable() const { return m_buttonsDragable; }
    void setButtonsDragable(bool dragable) { m_buttonsDragable = dragable; }
    int buttonMode() const { return m_buttonMode; }
    void setButtonMode(int mode) { m_buttonMode = mode; }
    bool enabled() const override { return m_enabled; }
    // Redraws every item when the value changes.
    void setEnabled(bool enabled);
    bool multiline() const { return m_multiline; }
    void setMultiline(bool multiline) { m_multiline = multiline; }
    bool centerItems() const { return m_centerItems; }
    void setCenterItems(bool center) { m_centerItems = center; }
    // Whether the look has a background to draw (not transparent, or transparent with glass).
    bool drawsBackground() const { return !m_transparentBackground || m_glassBackground; }
    // With true, the bar draws its background itself, into a band layer under its items in the host
    // layer (BRScopeBarBackgroundBand): a host layer that changes only its width is then not drawn
    // again. The host layer must mask to its bounds, and the host must not draw the background into
    // it as well (it draws nothing into the host layer). With false (the default) the host draws it
    // with drawInRect.
    void setDrawsBackgroundInOwnLayer(bool draws);
    // The band layer while the bar draws its background itself, else null.
    platform::LayerPtr backgroundLayer() const;
    // Kept for hosts; the bar's drawing does not read it.
    const std::optional<Color>& windowTintColor() const { return m_windowTintColor; }
    void setWindowTintColor(const std::optional<Color>& color) { m_windowTintColor = color; }

    // --- selection and states ---
    // The click rule of the mode; always ends by telling the delegate (also for null).
    void selectButton(BRScopeBarButton* button);
    // Selects button (non-null) in place of the selected one, without telling the delegate.
    void setSelectedButton(BRScopeBarButton* button);
    void selectButtonRepresentingObject(const void* object);
    // Draws the item pressed with its popup part while the delegate opens its popup.
    void showPopupForButton(BRScopeBarButton& button);
    BRScopeBarButton* findSelectedButton() const;
    BRScopeBarButton* findPressedButton() const;
    BRScopeBarButton* findHighlightButton() const;
    void clearHighlights();
    void clearPressed();
    void setNeedsDisplayButtons(bool needs);
    void updateButtons();

    // --- measuring and layout ---
    // Measures every item for frame, shrinking titles when crowded; sets allItemsFit. The size the
    // items need, grown by the margins (zero for no item of positive size).
    Size sizeInFrame(const Rect& frame);
    // Measures for bounds, then lays out in one transaction without actions.
    void updateLayoutForBounds(const Rect& bounds);
    // Lays out in the host layer's bounds by the last measurement (and fits the background band to
    // them).
    void setItemFrames();
    void setItemFramesInRect(const Rect& rect);
    void setItemFramesInRectBidirectionally(const Rect& rect);
    Rect setItemFramesUniDirectionallyStartingAt(const Rect& start, int alignment);
    void setItemFramesMultilinedInRect(const Rect& rect);
    void setMultilineItemFramesFromButtonIndex(size_t first, size_t last, Point lineTopLeft, const Rect& lineRect,
                                               double distributeSpace);
    double centeredItemsOffsetInAvailableWidth(double width) const;

    // --- drag-in placeholder (not an item: searches, hit tests and layouts do not see it) ---
    void showPlaceHolderButtonWithTitle(const QString& title, const std::optional<Color>& color, const QImage& image,
                                        const platform::PopupMenuPtr& menu, bool displayAccessoryButton);
    void hidePlaceHolderButton();
    const BRScopeBarButtonPtr& placeHolder() const { return m_placeHolder; }
    void insertLocationForPlaceHolder(double* leftMaxX, double* rightMinX) const;
    void makeRoomForPlaceholderWithLeftOffsetX(double leftOffset, double rightOffset);
    // Has no effect.
    void removePlaceHolder(BRScopeBarButton*) {}

    // --- drawing (the host's layer drawing) ---
    void drawInRect(platform::GraphicsContext& context, const Rect& rect) const;
    void drawBackgroundInRect(platform::GraphicsContext& context, const Rect& rect) const;
    // The bar background behind a label, in the label's layer coordinates.
    void drawBackgroundInButton(platform::GraphicsContext& context, const BRScopeBarButton& button) const override;

    // --- pointer events, host-layer points; ignored while disabled ---
    void respondToClickOrTapAtPoint(Point point);
    void respondToClickOrTapEndAtPoint(Point point, double timestamp);
    void respondToMoveAtPoint(Point point);
    // distance: straight from the mouse-down point, computed by the host.
    void respondToMouseDragToPoint(Point point, double distance, double timestamp);
    void respondToMouseExit();
    // Whether the last mouse-down opened a popup (so the host can drop the rest of that press).
    bool didDisplayPopup() const { return m_didDisplayPopupInResponseToEvent; }
    // The item under point; null over labels and separators and where no item is.
    BRScopeBarButton* findButtonAtPoint(Point point) const;
    bool isPointInSelectedButton(Point point) const;
    bool pointInPopupButton(Point point, const BRScopeBarButton& button) const;
    void resetHighlightsForButtonAtPoint(Point point);

    // --- keyboard focus ---
    // The first index from index on in direction (+1 or -1) whose item can take focus; -1 for none.
    int focusableButtonIndexBeginningAtIndex(int index, int direction) const;
    bool setFocusToButtonBeginningAtIndex(int index, int direction, bool testOnly);
    bool setFocusToFirstButton(bool testOnly);
    bool setFocusToLastButton(bool testOnly);
    void setFocusedButton(BRScopeBarButton* button);
    BRScopeBarButton* focusedButton() const;
    int findFocusedButtonIndex() const;
    bool moveFocusToNextButtonWithDirection(int direction);
    bool moveFocusToNextButton() { return moveFocusToNextButtonWithDirection(1); }
    bool moveFocusToPreviousButton() { return moveFocusToNextButtonWithDirection(-1); }
    // Opens the focused item's popup when it has one (and is not a split popup button), else
    // selects it.
    void selectFocusedButton();

    // Pops button's menu up through host, under the item or, with atMenuItem (an index into the
    // menu), with that item over the bar item; in the small control font, at least as wide as the
    // item. coordinateLayer is the layer whose coordinates host expects (the host's root layer).
    // Returns when the menu has closed.
    void popupMenuForButton(BRScopeBarButton& button, std::optional<size_t> atMenuItem, platform::HostServices& host,
                            const platform::Layer* coordinateLayer);

private:
    BRScopeBarButtonPtr makeItem(const platform::TextAttributes& attributes);
    // The shared pointer of one of the items; null for anything else.
    BRScopeBarButtonPtr itemPointer(const BRScopeBarButton* button) const;
    // The look changed: the host layer, or the bar's own background band, is drawn again.
    void redrawHostLayer();

    std::vector<BRScopeBarButtonPtr> m_items;
    platform::LayerPtr m_layer;
    platform::TextAttributes m_buttonTextAttributes;
    platform::TextAttributes m_labelTextAttributes;
    BRScopeBarButtonPtr m_placeHolder;
    BRScopeBarDelegate* m_delegate = nullptr; // not owned; cleared by its owner
    std::weak_ptr<BRScopeBarButton> m_previouslyPressedButton;
    Point m_clickedButtonPoint;
    bool m_allItemsFit = true;
    bool m_didDisplayPopupInResponseToEvent = false;
    std::optional<Color> m_barBackgroundColor;
    std::optional<Color> m_bottomLineColor;
    std::optional<Color> m_backgroundOverlayColor;
    bool m_buttonsDragable = true;
    int m_buttonMode = BRScopeBarButtonModeRadio;
    bool m_enabled = true;
    bool m_transparentBackground = false;
    bool m_glassBackground = false;
    bool m_multiline = false;
    bool m_centerItems = false;
    std::optional<Color> m_windowTintColor;
    std::unique_ptr<BRScopeBarBackgroundBand> m_backgroundBand; // while the bar draws its background itself
};

using BRScopeBarPtr = std::shared_ptr<BRScopeBar>;
