#pragma once

#include "BRFramework/calendar/BRCalendarDayMarker.h"
#include "BRFramework/calendar/BRCalendarItemIndex.h"
#include "BRFramework/calendar/BRCalendarObject.h"
#include "BRFramework/calendar/BRCalendarUnitController.h"
#include "BRFramework/calendar/BRCalendarUnitHost.h"
#include "BRFramework/controls/BRScopeBar.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/values/Observable.h"
#include "platform/input/InputReceiver.h"
#include "platform/layers/Layer.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class BRCalendarDayDelegate;

// How the units of a calendar fill its units frame: the size of one unit, how many stand side by
// side (columns), how many rows fill the frame, and how many more rows lie above it, under a
// translucent title bar or scope bar (topRows).
struct BRCalendarUnitGrid {
    platform::Size unitSize;
    int columns = 1;
    int rows = 1;
    int topRows = 0;
};

// The engine of the calendar control: a scrolling column of calendar units (weeks, months or a
// grid of small months) showing any dated items, under a scope bar with the mode, navigation and
// today buttons. It is not a widget: it owns a layer tree (rootLayer, which its host view shows)
// and takes the host's input as event values (InputReceiver). BRCalendarView is its host.
//
// Items and selection come from bindings ("content", "selectedObjects"): observation of an
// object's key path plus key-value access. Content items are objects whose "date" answers a date
// (items without one are not shown, also when they get one later, until the next content change);
// items that are Observable are observed for "date" and move between days when it changes. The
// item index (BRCalendarItemIndex) is built once and kept up to date; a content notice from a
// BRArrayController with willRearrangeLater set is ignored (its rearrangement announces again).
// The selection is written back to the selection object as an array ("selectedObjects"); the
// calendar's own state follows through the notice.
//
// Units: reused by reference date (the visible ones first, then those set aside), so that a layout
// or a scroll draws only units that are new or changed size. Scrolling moves the unit layers
// itself: explicit ease-in-out position animations for animated scrolls and snaps, plain moves for
// drags and trackpad deltas; every unit move that must not animate runs in a quiet transaction.
// All timing (animations, the trackpad's end look-ahead, the delayed snap) is on platform::Clock.
//
// Coordinates are the root layer's, y up; "up" and "back" are toward the top of the column, which
// holds earlier units unless orderedDescending.
//
// Lifetime: made with std::make_shared (animations and delayed snaps hold weak pointers). The
// delegate is a plain pointer its owner clears before it dies; without one nothing is drawn or
// sent. Bound objects and observed items are held until unbound or removed. On destruction every
// item is removed (units hear the removals), observations end and the layers leave the tree. Main
// thread only.
class BRCalendarController : public BRCalendarObject,
                             public BRCalendarUnitHost,
                             public platform::LayerDrawingDelegate,
                             public platform::KeyValueObserver,
                             public platform::InputReceiver,
                             public BRScopeBarDelegate {
public:
    using Date = platform::Date;
    using Point = platform::Point;
    using Rect = platform::Rect;
    using Size = platform::Size;
    using ObjectPtr = platform::ObjectPtr;
    using Completion = std::function<void()>;

    // Seconds: the snap of a drag, the wait before snapping after a trackpad gesture, and how
    // long after its end a gesture may still go on (momentum) without a snap.
    static constexpr double kSnapDuration = 0.25;
    static constexpr double kSnapDelay = 0.1;
    static constexpr double kMomentumLookAhead = 1.0 / 60.0;

    // With a container layer the calendar draws into it; with none it makes its root layer.
    // formatters: the calendar (with the user's first weekday) and formatters shared with units.
    BRCalendarController(std::shared_ptr<BRCalendarPreferences> preferences, platform::LayerPtr containerLayer = nullptr,
                         BRCalendarFormatters formatters = BRCalendarFormatters::current());
    ~BRCalendarController() override;
    BRCalendarController(const BRCalendarController&) = delete;
    BRCalendarController& operator=(const BRCalendarController&) = delete;

    // ---- layers, delegate, frame ----
    const platform::LayerPtr& rootLayer() const { return m_rootLayer; }
    const platform::LayerPtr& scopeLayer() const { return m_scopeLayer; }
    const platform::LayerPtr& topFadeLayer() const { return m_topFadeLayer; }
    const platform::LayerPtr& bottomFadeLayer() const { return m_bottomFadeLayer; }
    const BRScopeBarPtr& scopeBar() const { return m_scopeBar; }
    const BRCalendarFormatters& formatters() const { return m_formatters; }
    BRCalendarDayDelegate* delegate() const { return m_delegate; }
    // Also the delegate of every unit, shown or set aside.
    void setDelegate(BRCalendarDayDelegate* delegate);
    // Units made from now on measure their text with it (tests fix it); platform's by default.
    void setTextMeasurer(BRCalendarUnitController::TextMeasurer measurer) { m_textMeasurer = std::move(measurer); }
    // The host's bounds: lays out components and units.
    void setFrame(const Rect& frame);
    Rect frame() const { return m_frame; }
    // The height covered by a title bar over the top of the view; unless willLayoutLater, a
    // changed value lays out at once.
    void setTopBorder(double border, bool willLayoutLater);
    double topBorder() const { return m_topBorder; }
    void setIsFirstResponder(bool first) { m_isFirstResponder = first; }

    // ---- bindings ("content", "selectedObjects"; other names are ignored) ----
    void bind(const QString& binding, std::shared_ptr<platform::Observable> object, const QString& keyPath);
    void unbind(const QString& binding);
    // "NSObservedObject" and "NSObservedKeyPath" of a bound name; none otherwise.
    std::optional<platform::ValueDictionary> infoForBinding(const QString& binding) const;
    // Read from the bound key paths each time (empty when unbound).
    platform::ValueArray arrangedObjects() const;
    std::vector<ObjectPtr> selectedObjects() const;
    const std::unordered_set<const platform::Object*>& currentSelectedObjects() const { return m_selection; }

    // ---- items (BRCalendarUnitHost) ----
    std::optional<BRCalendarDateRange> itemDateRange() const override { return m_itemDateRange; }
    std::vector<ObjectPtr> itemsForDay(Date dayStart, bool sorted) const override;
    bool isItemSelected(const ObjectPtr& item) const override { return item && m_selection.count(item.get()); }
    QImage unitBackgroundImageForSize(Size size) const override;
    void setUnitBackgroundImage(const QImage& image, Size size) override;
    const BRCalendarItemIndex& itemIndex() const { return m_itemIndex; }
    // The day of the item is drawn again in the unit showing it.
    void setNeedsDisplayItem(const ObjectPtr& item);
    // The day layer of the shown unit showing the item; null when not shown or not indexed.
    BRCalendarDayLayerPtr layerRepresentingItem(const ObjectPtr& item) const;

    // ---- selection ----
    // Writes the new selection to the selection object: none clears; adding toggles the item in
    // the current selection; otherwise just the item.
    void setSelectedObject(const ObjectPtr& item, bool addingToSelection);
    void clearSelection();

    // ---- day selection (selection mode days) ----
    const std::shared_ptr<BRCalendarDayMarker>& dayMarker() const { return m_dayMarker; }
    void showDayMarkerAtLayer(const BRCalendarDayLayerPtr& dayLayer, const BRCalendarUnitControllerPtr& unit);
    void hideDayMarker();
    void updateDayMarkerFrame();
    // Without day or unit the marker goes; else it frames the day, the unit is made fully visible
    // and, when asked, the delegate hears the day chosen.
    void setSelectedDayLayer(const BRCalendarDayLayerPtr& dayLayer, const BRCalendarUnitControllerPtr& unit,
                             const platform::InputEvent* event, bool notifyDelegate);

    // ---- reference date and units ----
    // The first day of the unit that anchors the layout (none before one was set).
    std::optional<Date> referenceDate() const { return m_referenceDate; }
    // Normalized to its week or month; lays the units out.
    void setReferenceDate(std::optional<Date> date);
    // The units shown, top-left to bottom-right, and those set aside for reuse.
    const std::vector<BRCalendarUnitControllerPtr>& units() const { return m_units; }
    const std::vector<BRCalendarUnitControllerPtr>& unitCache() const { return m_unitCache; }
    // The first shown unit whose range holds the date.
    BRCalendarUnitControllerPtr unitForDate(Date date) const;

    // ---- layout ----
    Rect currentUnitsFrame() const { return m_unitsFrame; }
    Rect scopeBarFrame() const { return m_scopeBarFrame; }
    // The units frame grown by what units may scroll under: the border below, the top border and
    // the scope bar spacing (and a translucent bar) above.
    Rect currentVisibleUnitsFrame() const;
    // Unit size and columns for a content size (rows and topRows as far as they follow from it).
    BRCalendarUnitGrid unitSizeForContentSize(Size content) const;
    // The grid of the current units frame, with its rows and top rows.
    BRCalendarUnitGrid currentUnitGrid() const;
    void layoutUnits();

    // ---- scrolling ----
    void scrollUp() { scrollWithDirection(-1, 1); }
    void scrollDown() { scrollWithDirection(1, 1); }
    void goBackward() { scrollUp(); }
    void goForward() { scrollDown(); }
    // Scrolls to now, then flashes today's day.
    void scrollToToday();
    // False when an animated scroll is running (refused).
    bool scrollWithDirection(int direction, int rows, Completion completion = {});
    bool autoScrollWithDirection(int direction, double offset, int rows, int startRow, Completion completion);
    // Scrolls until the date's unit is shown; the completion runs at once when no scroll is needed.
    void scrollToDate(std::optional<Date> date, Completion completion = {});
    // A shown unit holding the date is made fully visible; else scrollToDate.
    void scrollToUnitContainingDate(Date date);
    void makeUnitFullyVisible(const BRCalendarUnitController& unit);
    bool isFramePartiallyCutOffAndNotAtTop(const Rect& frame) const;
    // Moves every unit by delta (at most one unit height), inserting a row where one comes into view.
    void addToScrollOffset(double delta);
    // Snaps the top unit: back into view when less than half of it is hidden, else on to the next.
    void finalizeUnitDrag();
    void stopScrolling();
    bool isScrollInProgress() const { return m_scrollInProgress; }
    bool isDraggingUnits() const { return m_draggingUnits; }
    bool isDragInProgress() const { return m_dragInProgress; }
    double dragScrollOffset() const { return m_dragScrollOffset; }
    int dragScrollDirection() const { return m_dragScrollDirection; }
    // A snap is waiting for the end of a trackpad gesture.
    bool isSnapPending() const { return m_pendingSnap.isValid() || m_lookAhead.isValid(); }

    // ---- unit dates ----
    Date unitReferenceDateRelativeToDate(Date date, int offset) const;
    Date nextUnitReferenceDateFromDate(Date date) const { return unitReferenceDateRelativeToDate(date, 1); }
    int numberOfUnitsFromDate(Date from, Date to) const;
    int numberOfRowsFromDate(Date from, Date to) const;
    // The first (direction -1) or last (+1) unit in the visible frame, or the units frame.
    BRCalendarUnitControllerPtr referenceUnitForScrollDirection(int direction, bool inUnitsFrame) const;
    BRCalendarUnitControllerPtr topUnit() const { return referenceUnitForScrollDirection(-1, true); }

    // ---- input (InputReceiver) ----
    // Presses, drags and releases of the right or another button are not taken.
    bool handleEvent(const platform::InputEvent& event) override;
    bool focusIn(platform::FocusReason) override
    {
        m_isFirstResponder = true;
        return true;
    }
    void focusLost() override { m_isFirstResponder = false; }
    bool mouseDown(const platform::InputEvent& event);
    bool mouseUp(const platform::InputEvent& event);
    bool mouseDragged(const platform::InputEvent& event);
    bool mouseMoved(const platform::InputEvent& event);
    bool mouseExited(const platform::InputEvent& event);
    bool scrollWheel(const platform::InputEvent& event);
    // True when handled; refused keys beep.
    bool keyDown(const platform::InputEvent& event);
    // Selects the item at point (root-layer coordinates) unless selected, and tells the delegate.
    void selectItemAtPoint(Point point);
    // The item a key move in direction (0 up, 1 down, 2 left, 3 right) selects, or null.
    ObjectPtr nextItemForSelectionWithCursorDirection(int direction, bool findSameDayOrOtherWeek);
    bool moveSelectionWithDirection(int direction, bool findSameDayOrOtherWeek);
    // Whether two dates lie in different weeks: their (year for week of year, week of year) differ.
    static bool isDateInDifferentWeekThanDate(Date a, Date b, const platform::Calendar& calendar);
    static bool isDateOnDifferentDayThanDate(Date a, Date b, const platform::Calendar& calendar);
    platform::Layer* dragLayer() const { return m_dragLayer.get(); }

    // ---- layer drawing ----
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;
    std::optional<platform::BasicAnimationPtr> actionForLayer(platform::Layer& layer, const QString& key) override;

    // ---- scope bar ----
    void BRScopeBarDidSelectButton(BRScopeBar& bar, BRScopeBarButton* button) override;
    void BRScopeBarDidSelectPopupForButton(BRScopeBar&, BRScopeBarButton&) override {}
    void BRScopeBarRequestsDragStartForButton(BRScopeBar&, BRScopeBarButton&, Point, const QImage&) override {}

    // ---- KeyValueObserver ----
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    struct Binding {
        std::shared_ptr<platform::Observable> object;
        QString keyPath;
        explicit operator bool() const { return bool(object); }
    };
    // What lies under a point: the scope layer, a unit's layer (with the unit) or nothing.
    struct LayerHit {
        platform::Layer* layer = nullptr;
        BRCalendarUnitControllerPtr unit;
        Point point; // in the layer
    };

    void makeScopeBar();
    void updateItems();
    void removeAllItems();
    void observeItem(const ObjectPtr& item, bool observe);
    void itemDateChanged(platform::Object* item, const platform::ValueDictionary& change);
    void updateItemDateRange();
    void makeItemRangeVisible();
    void updateItemSelection();
    void redisplayDaysOfItems(const std::vector<ObjectPtr>& items);
    void changeDisplayMode();
    std::optional<Date> normalizedReferenceDate(std::optional<Date> date) const;
    void updateUnitsWithNewReferenceDate(std::optional<Date> date);
    void updateReferenceDate();
    void updateComponentsWithBounds(const Rect& bounds);
    void layoutComponentsWithBounds(const Rect& bounds);
    void setBoundsOfLayer(const platform::LayerPtr& layer, const Rect& frame);
    double topRowsHeight() const;
    BRCalendarUnitControllerPtr makeUnit(const Rect& frame, Date date, bool hidden);
    void cleanupUnits();
    void moveOffscreenUnitsToCache();
    void cleanCache();
    void forEachUnit(const std::function<void(BRCalendarUnitController&)>& block) const;
    void insertUnits(int direction, Date referenceDate, const Rect& referenceFrame, int rows, int startRow);
    int scrollDirectionForTargetDate(Date target, Date& referenceDate, Rect& referenceFrame) const;
    void finishScroll(Completion completion);
    void performFinalizeUnitDrag();
    void cancelPendingSnap();
    void drawTopFadeLayer(platform::GraphicsContext& context, const Rect& bounds) const;

    LayerHit layerForPoint(Point point) const;
    void mouseMovedToUnit(const BRCalendarUnitControllerPtr& unit, const ObjectPtr& item,
                          const BRCalendarDayLayerPtr& dayLayer, const platform::InputEvent& event, Point point);
    const std::vector<ObjectPtr>& sortedItemIndex();

    BRCalendarFormatters m_formatters;
    platform::LayerPtr m_rootLayer;
    platform::LayerPtr m_scopeLayer;
    platform::LayerPtr m_topFadeLayer;
    platform::LayerPtr m_bottomFadeLayer;
    BRScopeBarPtr m_scopeBar;
    BRScopeBarButtonPtr m_weekButton, m_monthButton, m_miniButton, m_forwardButton, m_backButton, m_todayButton;
    std::shared_ptr<BRCalendarDayMarker> m_dayMarker;
    BRCalendarDayDelegate* m_delegate = nullptr;
    BRCalendarUnitController::TextMeasurer m_textMeasurer;
    std::vector<std::shared_ptr<platform::KeyValueObserver>> m_preferenceObservers;

    Binding m_content;
    Binding m_selectionBinding;
    std::unordered_set<const platform::Object*> m_selection;
    std::vector<ObjectPtr> m_selectedItems; // holds what m_selection names

    BRCalendarItemIndex m_itemIndex;
    std::optional<std::vector<ObjectPtr>> m_sortedItemIndex;
    std::optional<BRCalendarDateRange> m_itemDateRange;

    std::vector<BRCalendarUnitControllerPtr> m_units;
    std::vector<BRCalendarUnitControllerPtr> m_unitCache;
    std::optional<Date> m_referenceDate;
    Rect m_frame;
    Rect m_unitsFrame;
    Rect m_scopeBarFrame;
    double m_topBorder = 0.0;
    std::map<std::pair<double, double>, QImage> m_unitBackgroundImages;

    bool m_isFirstResponder = false;
    bool m_scrollInProgress = false;
    bool m_draggingUnits = false;
    bool m_draggingDayMarker = false;
    bool m_dragInProgress = false;
    Point m_lastMouseDownPoint;
    Point m_lastDragPoint;
    double m_dragScrollOffset = 0.0;
    int m_dragScrollDirection = 0;
    platform::LayerPtr m_dragLayer; // the layer a press started on: the root, scope or a unit's layer
    BRCalendarUnitControllerPtr m_mouseMovedUnit;
    ObjectPtr m_mouseMovedItem;
    BRCalendarDayLayerPtr m_mouseMovedItemLayer;
    platform::CancellationToken m_lookAhead;
    platform::CancellationToken m_pendingSnap;
    uint64_t m_scrollGeneration = 0; // bumped by stopScrolling: an animation's end then finishes nothing
};
