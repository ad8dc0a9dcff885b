#pragma once

#include "BRFramework/controls/BRCollectionViewItem.h"
#include "BRFramework/controls/BRMarkerPreferences.h"
#include "platform/foundation/values/IndexSet.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/values/Observable.h"
#include "platform/graphics/TextAttributes.h"
#include "platform/input/InputReceiver.h"
#include "platform/layers/Layer.h"

#include <climits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class BRCollectionViewController;
class BRValueAnimation;

// Insets around the tiles (contentSpacing) or of the scroll bar's track (scrollerSpacing), points.
struct BRCollectionSpacing {
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    bool operator==(const BRCollectionSpacing&) const = default;
};

// The owner of a collection grid: draws the tiles and hears about the user's doings. "item" is
// the arranged object, "index" its index, "layer" its tile's layer, "location" a point in the tile
// layer's coordinates, isSelected whether the index is in the bound selection at the call.
// Owners draw the tiles; every other call has a default that does nothing (no badge, scrolling
// allowed). Every call comes on the main thread.
class BRCollectionViewDelegate {
public:
    virtual ~BRCollectionViewDelegate() = default;
    // An object gets a tile in a layout pass (a new or a reused layer).
    virtual void collectionViewWillDisplayItem(BRCollectionViewController& grid, const platform::Value& item,
                                               int index) {}
    // An object loses its tile (left the laid-out rows, content changed or unbound); index is the
    // tile's last index.
    virtual void collectionViewWillRemoveItem(BRCollectionViewController& grid, const platform::Value& item,
                                              int index) {}
    // The tile's layer draws: the owner draws into context (the layer's bounds, y up). The answer
    // is not used.
    virtual bool collectionViewNeedsDisplayOfItem(BRCollectionViewController& grid, const platform::Value& item,
                                                  int index, BRCollectionItemLayer& layer,
                                                  platform::GraphicsContext& context, bool isSelected) = 0;
    // Asked right after collectionViewWillDisplayItem: the badge text, or a null text for none.
    virtual QString collectionViewNeedsBadgeForItem(BRCollectionViewController& grid, const platform::Value& item,
                                                    int index, BRCollectionItemLayer& layer) { return {}; }
    // Mouse down on a tile, after the selection was updated.
    virtual void collectionViewMouseDown(BRCollectionViewController& grid, const platform::InputEvent& event,
                                         platform::Point location, const platform::Value& item, int index,
                                         BRCollectionItemLayer& layer, bool isSelected) {}
    // Mouse up after a mouse down on a tile, unless the click dragged the content.
    virtual void collectionViewMouseUp(BRCollectionViewController& grid, const platform::InputEvent& event,
                                       platform::Point location, const platform::Value& item, int index,
                                       BRCollectionItemLayer& layer, bool isSelected) {}
    virtual void collectionViewMouseMoved(BRCollectionViewController& grid, const platform::InputEvent& event,
                                          platform::Point location, const platform::Value& item, int index,
                                          BRCollectionItemLayer& layer, bool isSelected) {}
    // Dragged after a mouse down on a tile: owners start drag and drop here.
    virtual void collectionViewMouseDragged(BRCollectionViewController& grid, const platform::InputEvent& event,
                                            platform::Point location, const platform::Value& item, int index,
                                            BRCollectionItemLayer& layer, bool isSelected) {}
    // The hovered tile changed or the pointer left.
    virtual void collectionViewMouseMovedAway(BRCollectionViewController& grid, const platform::Value& item, int index,
                                              BRCollectionItemLayer& layer, bool isSelected) {}
    // Declared for owners; the grid does not ask or send them.
    virtual bool collectionViewShouldStartScrolling(BRCollectionViewController& grid) { return true; }
    virtual void collectionViewWillStartScrolling(BRCollectionViewController& grid) {}
    // A scroll animation ended or was stopped by a resize, or a click that moved the content ended.
    virtual void collectionViewDidEndScrolling(BRCollectionViewController& grid) {}
    // selectItemAtPoint selected an item.
    virtual void collectionViewDidSelectItem(BRCollectionViewController& grid, const platform::Value& item,
                                             BRCollectionItemLayer& layer, bool longPress) {}
};

// The collection grid: an ordered list of objects shown as a grid of equal tiles, each one layer
// its owner (the delegate) draws. It is not a widget: it owns a layer tree (the container layer,
// which its host widget shows as its root) and takes the host's input as event values
// (InputReceiver). Activity and equipment browsers, pickers and the dashboard's type strip use it.
//
// Content and selection come from bindings ("content", "selectionIndexes"): observation of an
// object's key path plus key-value access; the grid reads them afresh each time and writes the
// selection back through key-value access, following its own writes through the change notice.
// An index set travels as an array of integers (platform::IndexSet).
//
// Layout: tiles of itemSize, itemSpacing apart, inside the view less the 12-pt scroll bar on the
// right and less contentSpacing; rows scroll vertically (scrollOffset: points scrolled down from
// the top, 0 ... scrollOffsetMax). Only the laid-out rows (those that fit plus one, and rows
// scrolled up under a top inset) have tiles; a pass keeps the tiles of objects still laid out
// (found by object identity, never equality), reuses the layers of those that left for newly shown
// objects, and moves every layer in one transaction with actions disabled; only new and reused
// tiles are drawn. Content notices arriving inside beginChangingContent / finishedChangingContent,
// or from a BRArrayController with willRearrangeLater set, are ignored. Only objects can be shown:
// other values in the content keep their cells empty.
//
// Input and scrolling: clicks and keys select (selection rules on setSelectionIndex), the own
// scroll bar pages (0.45 s, then every 0.07 s) and drags, wheels scroll (precise deltas at once,
// notches animated) — all timed on platform::Clock.
//
// Lifetime: the host owns the controller. The delegate is a plain pointer its owner clears before
// it dies. Bound objects are held until unbound. On destruction the controller cancels paging and
// animation, unbinds, and takes its layers out of the tree. The badge markers take their text
// styles from the controller (BRMarkerPreferences). Main thread only.
class BRCollectionViewController : public platform::LayerDrawingDelegate,
                                   public platform::KeyValueObserver,
                                   public platform::InputReceiver,
                                   public BRMarkerPreferences {
public:
    using Point = platform::Point;
    using Rect = platform::Rect;
    using Size = platform::Size;
    using Value = platform::Value;
    // "No index", as an index that is never inside a list.
    static constexpr int NotFound = INT_MAX;

    // With a container layer the grid draws into it; with none it makes one (masking to bounds).
    // frame: the host view's frame (only its size matters).
    explicit BRCollectionViewController(const Rect& frame, platform::LayerPtr containerLayer = nullptr);
    ~BRCollectionViewController() override;
    BRCollectionViewController(const BRCollectionViewController&) = delete;
    BRCollectionViewController& operator=(const BRCollectionViewController&) = delete;

    // --- layers and settings ---
    const platform::LayerPtr& containerLayer() const { return m_containerLayer; }
    const platform::LayerPtr& scrollerLayer() const { return m_scrollerLayer; }
    const platform::LayerPtr& topFadeLayer() const { return m_topFadeLayer; }
    const platform::LayerPtr& bottomFadeLayer() const { return m_bottomFadeLayer; }
    BRCollectionViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(BRCollectionViewDelegate* delegate) { m_delegate = delegate; }

    Size itemSize() const { return m_itemSize; }
    // Tiles shown take the new size and redraw.
    void setItemSize(Size size);
    Size itemSpacing() const { return m_itemSpacing; }
    void setItemSpacing(Size spacing);
    const BRCollectionSpacing& contentSpacing() const { return m_contentSpacing; }
    void setContentSpacing(const BRCollectionSpacing& spacing);
    const BRCollectionSpacing& scrollerSpacing() const { return m_scrollerSpacing; }
    void setScrollerSpacing(const BRCollectionSpacing& spacing);
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);
    bool centersContent() const { return m_centersContent; }
    void setCentersContent(bool centers) { m_centersContent = centers; }
    bool showsFadeLayers() const { return m_showsFadeLayers; }
    void setShowsFadeLayers(bool shows);
    bool fadesScrollBar() const { return m_fadesScrollBar; }
    void setFadesScrollBar(bool fades);
    bool requiresSelection() const { return m_requiresSelection; }
    void setRequiresSelection(bool required) { m_requiresSelection = required; }
    bool supportsMultiSelection() const { return m_supportsMultiSelection; }
    void setSupportsMultiSelection(bool supports) { m_supportsMultiSelection = supports; }
    bool selectionToggleMode() const { return m_selectionToggleMode; }
    void setSelectionToggleMode(bool toggle) { m_selectionToggleMode = toggle; }
    const platform::TextAttributes& badgeTextAttributes() const { return m_badgeTextAttributes; }
    const platform::TextAttributes& badgeTextShadowAttributes() const { return m_badgeTextShadowAttributes; }
    static constexpr double scrollBarWidth() { return 12.0; }
    // The host's new size: reframes fades and scroll bar and lays out again.
    void setFrameSize(Size size);
    bool isOpaque() const { return m_drawsBackground; }

    // --- bindings ("content", "selectionIndexes"; other names are ignored) ---
    void bind(const QString& binding, std::shared_ptr<platform::Observable> object, const QString& keyPath);
    void unbind(const QString& binding);
    // "NSObservedObject" and "NSObservedKeyPath" of a bound name; nullopt otherwise.
    std::optional<platform::ValueDictionary> infoForBinding(const QString& binding) const;
    // Read from the bound key paths each time (null / empty when unbound).
    Value arrangedObjects() const;
    platform::IndexSet selectionIndexes() const;
    void beginChangingContent() { ++m_contentUpdateCounter; }
    // The outermost call lays out.
    void finishedChangingContent();

    // --- tiles ---
    BRCollectionViewItem* viewItemForItem(const Value& item) const;
    std::shared_ptr<BRCollectionItemLayer> layerRepresentingItem(const Value& item) const;
    void setBadgeForItem(const QString& badge, const Value& item);
    void setNeedsDisplayItemLayers();
    void setNeedsDisplayItemLayer(const Value& item);
    // Geometry, layout pass, scroller, in that order.
    void updateItemLayers();
    int rowForIndex(int index) const { return index / m_columns; }
    int columnForIndex(int index) const { return index % m_columns; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int visibleRows() const { return m_visibleRows; }
    // Layers reused by the last layout pass.
    int reusedLayers() const { return m_reusedLayers; }
    // The host view's bounds less the scroll bar and the content insets.
    Rect itemsContentRect() const;
    double totalHeightNeeded() const;
    // The visible tiles, in no particular order.
    std::vector<BRCollectionViewItem*> visibleItems() const;

    // --- selection ---
    const platform::IndexSet& currentSelectionIndexes() const { return m_currentSelectionIndexes; }
    int lastSelectionIndex() const { return m_lastSelectionIndex; }
    // Writes a new selection to the bound object: index NotFound clears; with multiple selection
    // and add (or toggle mode), toggles index, or adds the range to fillFromIndex when given;
    // otherwise just index. The anchor moves unless a range was added. With requiresSelection an
    // empty selection is not written.
    void setSelectionIndex(int index, bool add, int fillFromIndex);
    void setSelectionIndexAddingRange(int index, bool add, bool addRange);
    void clearSelection() { setSelectionIndex(NotFound, false, NotFound); }
    // False for an index outside the objects; otherwise scrolls it into view, selects, true.
    bool setSelectionAndScrollToIndex(int index, bool add, bool addRange);
    // Keyboard moves; false when there is no target (the key then goes on).
    bool setSelectionByRowDelta(int rowDelta, int columnDelta, bool add);
    // A plain click's selection on the tile at point (host coordinates), then didSelectItem with
    // longPress true. For owners' gestures; the grid's own clicks do not use it.
    void selectItemAtPoint(Point point);
    int indexForItemInSeparateRow(int index, int delta) const;

    // --- scrolling ---
    double scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(double offset);
    double scrollOffsetMax() const { return m_scrollOffsetMax; }
    double scrollOffsetAnimatedTargetValue() const { return m_scrollOffsetAnimatedTargetValue; }
    void updateScroller();
    double limitScrollOffset(double offset) const;
    // Clamped and rounded; animated requests start (or retarget) an animation and answer false.
    bool setScrollOffsetChecked(double offset, bool animated = false);
    bool setScrollOffsetCheckedUsingRubberBand(double offset, bool rubberBand);
    double rubberBandScrollOffset(double offset, double maximum) const;
    // curve: the value-animation curve numbers (0 ease in-out ... 3 linear).
    void animatedScrollToNewOffset(double offset, double duration, int curve);
    // replaced: a new animation takes over (the delegate is then not told).
    void stopScrollAnimation(bool replaced);
    bool isScrolling() const { return bool(m_scrollAnimation); }
    void scrollByPageWithDirection(int direction);
    // Whether the item (or, for a null item, the object at index) needs scrolling to be seen, and
    // the offset that shows it.
    bool isScrollingRequiredForItem(const Value& item, int index, double& offset) const;
    void ensureVisibilityOfItemWithIndex(int index);
    void ensureVisibilityOfNearestItemInIndexes(const platform::IndexSet& indexes);
    bool needsBounceBackAfterScroll() const;
    bool bounceContentBackToValidOffsetWithDuration(double duration);
    void contentDraggedToPoint(Point point);
    bool isDraggingItems() const { return m_isDraggingItems; }

    // --- scroll bar and fades ---
    Rect scrollerRectForLayerBounds(const Rect& bounds) const;
    Rect scrollerRect() const;
    Rect scrollerThumbRectForScrollerRect(const Rect& track, double offset) const;
    Rect scrollerThumbRectForScrollerRect(const Rect& track) const;
    int scrollerState() const { return m_scrollerState; }
    void setScrollerState(int state);
    bool isRepeatingScrollerPaging() const { return m_repeatingScrollerPaging; }
    // Points in the scroll bar layer's coordinates.
    void scrollerClickedAtPoint(Point point);
    void stopScrollerPagingRepeat();
    void scrollerDraggedToPoint(Point point);
    void scrollerClickedPointUpdatedToPoint(Point point) { m_scrollerClickedPoint = point; }
    void setScrollBarFaded(bool faded);
    void updateScrollerFrameForFrame(const Rect& frame);
    void updateFadeFramesForFrame(const Rect& frame);

    // --- input (InputReceiver) ---
    bool handleEvent(const platform::InputEvent& event) override;
    bool focusIn(platform::FocusReason reason) override;
    void focusLost() override;
    // The scroll bar layer, a tile layer or null.
    platform::Layer* layerAtPoint(Point point) const;
    platform::Layer* clickedLayer() const { return m_clickedLayer.get(); }
    BRCollectionItemLayer* mouseMoveLayer() const { return m_mouseMoveLayer.get(); }

    // --- drawing (LayerDrawingDelegate) ---
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;
    std::optional<platform::BasicAnimationPtr> actionForLayer(platform::Layer& layer, const QString& key) override;
    void drawFadeLayerInRect(platform::GraphicsContext& context, const Rect& rect, bool top) const;

    // --- KeyValueObserver ---
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

    // --- BRMarkerPreferences: every badge style is badgeTextAttributes, every relief its shadow ---
    platform::TextAttributes markerBubbleNormalTextAttributes() const override { return m_badgeTextAttributes; }
    platform::TextAttributes markerBubbleAttentionTextAttributes() const override { return m_badgeTextAttributes; }
    platform::TextAttributes markerBubbleSelectedTextAttributes() const override { return m_badgeTextAttributes; }
    platform::TextAttributes markerBubbleBackgroundTextAttributes() const override { return m_badgeTextAttributes; }
    platform::TextAttributes markerBubbleNormalTextShadowAttributes() const override { return m_badgeTextShadowAttributes; }
    platform::TextAttributes markerBubbleAttentionTextShadowAttributes() const override { return m_badgeTextShadowAttributes; }
    platform::TextAttributes markerBubbleSelectedTextShadowAttributes() const override { return m_badgeTextShadowAttributes; }
    platform::TextAttributes markerBubbleBackgroundTextShadowAttributes() const override { return m_badgeTextShadowAttributes; }
    // This controller as the badges' preferences, without ownership: tiles never outlive it.
    std::shared_ptr<const BRMarkerPreferences> markerPreferences() const;

private:
    class ScrollAnimation;
    class ScrollOffsetTarget;
    struct Binding {
        std::shared_ptr<platform::Observable> object;
        QString keyPath;
        explicit operator bool() const { return bool(object); }
    };
    using ItemPtr = std::unique_ptr<BRCollectionViewItem>;

    std::unique_ptr<BRCollectionViewItem> makeCollectionViewItem();
    void prepareViewGeometry();
    void distributeItemsAndPositionLayers();
    void prepareLayerIndexAndPool(int start, const platform::ValueArray& objects, int numberOfItems);
    BRCollectionViewItem& makeViewItemForItem(const Value& item, int index);
    void removeLayerPool();
    void removeAllItemLayers();
    void updateItemSelection();
    void setScrollOffsetMax(double max);
    void scrollAnimationDidEnd(ScrollAnimation& animation);
    void repeatScrollerPaging();
    void setMouseMoveLayer(std::shared_ptr<BRCollectionItemLayer> layer);
    bool isSelectedIndex(int index) const;
    Point pointInLayer(Point point, const platform::Layer& layer) const;

    void mouseDown(const platform::InputEvent& event);
    void mouseDragged(const platform::InputEvent& event);
    void mouseUp(const platform::InputEvent& event);
    void mouseMoved(const platform::InputEvent& event);
    void mouseEntered();
    void mouseExited();
    void scrollWheel(const platform::InputEvent& event);
    bool keyDown(const platform::InputEvent& event);

    platform::LayerPtr m_containerLayer;
    platform::LayerPtr m_scrollerLayer;
    platform::LayerPtr m_topFadeLayer;
    platform::LayerPtr m_bottomFadeLayer;
    BRCollectionViewDelegate* m_delegate = nullptr;
    // Object identity (its address) -> the tile showing it: exactly the visible tiles.
    std::unordered_map<const void*, ItemPtr> m_itemIndex;
    // Tiles let go by the running layout pass, for reuse; empty outside a pass.
    std::vector<ItemPtr> m_itemPool;
    int m_contentUpdateCounter = 0;
    Binding m_content;
    Binding m_selection;
    platform::IndexSet m_currentSelectionIndexes;
    Size m_itemSize;
    int m_visibleRows = 1;
    int m_rows = 1;
    int m_columns = 1;
    std::shared_ptr<ScrollAnimation> m_scrollAnimation;
    std::shared_ptr<ScrollOffsetTarget> m_scrollTarget;
    double m_scrollOffset = 0.0;
    double m_scrollOffsetMax = 0.0;
    double m_scrollOffsetAnimatedTargetValue = 0.0;
    int m_scrollerState = 0;
    Point m_scrollerClickedPoint;
    bool m_repeatingScrollerPaging = false;
    platform::CancellationToken m_pagingRepeat;
    bool m_isDraggingItems = false;
    int m_reusedLayers = 0;
    platform::LayerPtr m_clickedLayer;
    std::shared_ptr<BRCollectionItemLayer> m_mouseMoveLayer;
    int m_lastSelectionIndex = NotFound;
    bool m_drawsBackground = true;
    bool m_requiresSelection = false;
    bool m_supportsMultiSelection = true;
    bool m_selectionToggleMode = false;
    Size m_itemSpacing;
    BRCollectionSpacing m_contentSpacing;
    bool m_showsFadeLayers = false;
    bool m_fadesScrollBar = false;
    bool m_centersContent = false;
    platform::TextAttributes m_badgeTextAttributes;
    platform::TextAttributes m_badgeTextShadowAttributes;
    BRCollectionSpacing m_scrollerSpacing;
};
