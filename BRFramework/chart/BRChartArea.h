#pragma once

#include "BRFramework/chart/BRChartAreaRoot.h"
#include "BRFramework/chart/settings/BRChartObject.h"
#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/chart/BRChartSeriesDisplayController.h"
#include "BRFramework/controls/BRScopeBar.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Value.h"
#include "platform/input/HostServices.h"
#include "platform/input/InputEvent.h"
#include "platform/layers/Layer.h"

#include <QByteArray>
#include <QImage>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class BRChartArea;
class BRValueAnimation;
using BRChartAreaPtr = std::shared_ptr<BRChartArea>;
using BRChartSeriesPtr = std::shared_ptr<BRChartSeries>;
using BRChartDisplayControllerPtr = std::shared_ptr<BRChartSeriesDisplayController>;

// The widest vertical axes of a leaf (or of sibling leaves): of the series that are not pies, and
// of the pies. Sibling leaves are fitted with the same pair, so their plots line up.
struct BRChartAxisWidths {
    double normal = 0.0;
    double pie = 0.0;
    bool operator==(const BRChartAxisWidths&) const = default;
};

// Keys of a saved chart layout (a Value dictionary; see BRChartArea::saveLayout).
namespace BRChartLayoutKey {
extern const QString SeriesIDs;        // array of identifiers shown by the area itself, in order
extern const QString SelectedSeriesID; // the identifier in front
extern const QString SubAreas;         // array of area dictionaries
extern const QString AreaSplit;        // bool: splitSubareasVertically
extern const QString AreaSpace;        // float: the weight within the parent
extern const QString AllSeriesIDs;     // top level: every identifier recorded
extern const QString Timestamp;        // top level: the date of saving
} // namespace BRChartLayoutKey

// One area of a chart's area tree. The root is the main area (BRChartMainArea), whose layer is the
// chart view's layer. An area is either inner (sub-areas lying side by side, or stacked with the
// first at the bottom, sharing its extent by weight `space`) or a leaf (display controllers, one per
// series, overlaid; the selected series is in front and a scope bar along the top edge offers one
// button per series). An area with neither is empty.
//
// Layers: the area's own layer (z 20, masks to its bounds, the area draws its background into it),
// the sub-areas' layers inside it, and in a leaf the scope layer (z 1500, the scope bar draws into
// it), the top fade layer (z 400, transparent) and the display controllers' layers. Frames are in
// whole points, y up, sub-area frames in the parent's layer coordinates. An inner area (of which
// only the gaps between its sub-areas show) and a leaf with series draw nothing themselves: the
// layer shows a kept band of the background (see updateLayerContentMode), so that a resize paints
// no background at all.
//
// Layout (BRChartArea+Layout.cpp): layout(true) divides the tree, fits the display controllers
// (sharing horizontal axes among overlaid series of one unit, unifying zero lines and value
// ranges, one vertical axis width among sibling leaves) and moves the layers, without implicit
// animations when asked; the scope bar then moves by its implicit position animation when it
// parks above a leaf too low for it or comes back.
//
// Zoom (BRChartArea+Zoom.cpp): the chart's one horizontal zoom factor is the preferences'
// horizontalZoom; an area steps it with a BRValueAnimation over 0.25 s (ease out).
//
// Saved layouts (BRChartArea+Layouts.cpp): the tree as nested Value dictionaries of series
// identifiers, split flags and float weights; restoring is tolerant of documents that do not fit.
//
// Ownership: an area owns its sub-areas, display controllers, layers and scope bar; superArea and
// mainArea are plain back pointers (the main area outlives every area of its tree, and a sub-area
// its parent's list entry). Areas live in shared pointers (make with std::make_shared). Main thread
// only.
//
// Pointer events (BRChartArea+Events.cpp): the main area hands a leaf the events of the pointer
// in the leaf's layer coordinates; the leaf feeds its scope bar or the display controller that
// takes the event, and turns double clicks, wheels, pinches and pans into zooming and scrolling.
// Between a press and its release the layer that took the press (dragLayer) keeps every event.
//
// Splitting and dragging (BRChartArea+Splitting.cpp): the dividers between sub-areas are hit in a
// band around them and dragged within minimum extents; a scope-bar button dragged 4 pt starts a
// drag of its series (our own payload, read back only by this process and chart), and when that
// drag has ended the main area carries out a recorded drop on the next turn of the main loop.
class BRChartArea : public BRChartObject, public platform::LayerDelegate, public BRScopeBarDelegate {
public:
    using Point = platform::Point;
    using Rect = platform::Rect;

    // mainArea: the root of the tree; nullptr for the main area itself. containerLayer: used as
    // the area's layer as it is; without one the area makes its own.
    BRChartArea(std::shared_ptr<BRChartPreferences> preferences, BRChartAreaRoot* mainArea,
                platform::LayerPtr containerLayer = nullptr);
    ~BRChartArea() override;
    BRChartArea(const BRChartArea&) = delete;
    BRChartArea& operator=(const BRChartArea&) = delete;

    // ---- Tree ----

    BRChartAreaRoot* mainArea() const { return m_mainArea; }
    bool isMainArea() const { return m_mainArea && &m_mainArea->rootArea() == this; }
    BRChartArea* superArea() const { return m_superArea; }
    void setSuperArea(BRChartArea* area) { m_superArea = area; }
    const std::vector<BRChartAreaPtr>& areas() const { return m_areas; }
    const std::vector<BRChartDisplayControllerPtr>& displayControllers() const { return m_displayControllers; }
    const platform::LayerPtr& layer() const { return m_layer; }
    const platform::LayerPtr& scopeLayer() const { return m_scopeLayer; }
    const platform::LayerPtr& topFadeLayer() const { return m_topFadeLayer; }
    const std::shared_ptr<BRScopeBar>& scopeBar() const { return m_scopeBar; }
    const Rect& frame() const { return m_frame; }
    void setFrame(const Rect& frame) { m_frame = frame; }
    bool splitSubareasVertically() const { return m_splitSubareasVertically; }
    void setSplitSubareasVertically(bool split) { m_splitSubareasVertically = split; }
    double space() const { return m_space; }
    void setSpace(double space) { m_space = space; }
    const QImage& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QImage& image) { m_backgroundImage = image; }
    bool isEmpty() const { return m_areas.empty() && m_displayControllers.empty(); }
    BRChartAreaPtr sharedArea() { return std::static_pointer_cast<BRChartArea>(shared_from_this()); }

    // A new sub-area of weight 0 at index (appended when index is outside 0...count).
    BRChartAreaPtr addAreaAtIndex(int64_t index);
    // Removes from the end (each announced to the main area) or appends until there are count.
    void setNumberOfSubareas(size_t count);
    void removeLastArea();
    // Clear the sub-area(s) recursively and remove them; each is announced to the main area, so
    // that no reference the main area keeps outlives its area. Weights are left as they are.
    void removeAreaAtIndex(size_t index);
    void removeAreas();
    // A direct sub-area only: its weight goes to its siblings, it is announced, its layer leaves,
    // it is cleared and removed.
    void removeAreaDecoupled(BRChartArea* area);
    // Out of the tree; a parent left without sub-areas goes with it (unless it is the main area).
    void removeFromDisplay();
    void removeLayer();
    // The departing sub-area's weight is shared equally by the others.
    void redistributeSpaceOfArea(const BRChartArea* area);
    // The others shrink by 1 − 1/n and the new one gets 1/n.
    void redistributeSpaceToNewArea(BRChartArea* area);
    // The non-permanent scope buttons, the scope and fade layers (kept for reuse) and the display
    // controllers go, the frames become zero; recursive: the sub-areas too (they stay in the list).
    // The area is announced to the main area.
    void clear(bool recursive);
    int64_t indexOfArea(const BRChartArea* area) const;

    // ---- Display controllers and series ----

    BRChartDisplayControllerPtr addControllerForSeries(const BRChartSeriesPtr& series, bool makeSelected);
    // Selected exactly when the leaf had no controller before.
    BRChartDisplayControllerPtr addControllerForSeries(const BRChartSeriesPtr& series);
    void addDisplayController(const BRChartDisplayControllerPtr& controller);
    void removeSeries(const BRChartSeries* series);
    // A controller is added and its series brought to the front; in carousel mode the series goes
    // into the carousel after this leaf's first series instead.
    void addAndSelectSeries(const BRChartSeriesPtr& series);
    // The series' selected flag moves to series within this leaf and the layers follow.
    void selectSeries(const BRChartSeries* series);
    void selectSeriesAndButton(const BRChartSeries* series);
    // Moves series' controller from this leaf to target (laying out the parents as asked) and
    // brings it to the front there; the neighbour before it comes to the front here.
    void moveSeries(const BRChartSeries* series, BRChartArea* target, bool layoutSource, bool layoutTarget);
    BRChartDisplayControllerPtr displayControllerForSeries(const BRChartSeries* series) const;
    bool containsDisplayControllerForSeries(const BRChartSeries* series) const;
    BRChartDisplayControllerPtr selectedDisplayController() const;
    BRChartSeriesPtr selectedSeries() const;
    BRChartDisplayControllerPtr firstDisplayController() const;
    // Depth first over the sub-areas (not this area's own controllers): the leaf showing series.
    BRChartArea* areaForSeries(const BRChartSeries* series) const;
    // The indexes of the controllers beside series' own; false when it has none.
    bool neighborSeriesIndexesForSeries(const BRChartSeries* series, int64_t* left, int64_t* right) const;
    bool neighborSeriesForSeries(const BRChartSeries* series, BRChartSeriesPtr* left, BRChartSeriesPtr* right) const;
    void updateZonesForSeries(const BRChartSeries* series);
    // The series' controller ends its interaction state and the parent of its leaf is laid out
    // without animation.
    void updateLayoutForSeries(const BRChartSeries* series, BRChartArea* relativeToArea);

    // The scope layer, scope bar (with the main area's tool button when it has a menu) and top
    // fade layer, each made once.
    void createAccessories();
    BRScopeBarButtonPtr addScopeButtonForSeries(const BRChartSeriesPtr& series);

    // ---- Layout (BRChartArea+Layout.cpp) ----

    // The whole pass over this area and its subtree; withoutAnimation: inside a transaction with
    // actions disabled (the scope bar's fade runs afterwards either way).
    virtual void layout(bool withoutAnimation);
    void positionLayers(bool withoutAnimation, bool finalizeIfNecessary);
    BRChartAxisWidths layoutSubareasOrComponents(bool* laidOutLeaf);
    void layoutSubareas();
    // The extents of n sub-areas sharing `usable` points by their weights, in whole points that add
    // up to the whole. None gets less than its minimum (all of them cut in proportion when they add
    // up to more than usable): a sub-area of little or no weight (one a saved layout never weighed,
    // one a divider dragged small in a taller pane) is still drawn readable, and the others keep
    // their proportions over the rest. Weights that cannot divide (a sum of 0 or less, or not a
    // number) share equally. layoutSubareas gives each the minimum a divider keeps, or an equal
    // share where the extent cannot give every one that, and a stacked one at least its
    // minimumReadableHeight.
    static std::vector<double> subareaExtents(const std::vector<double>& weights, double usable,
                                              const std::vector<double>& minimums);
    // The least height at which every leaf below shows its series readably (leafHeightNeeded),
    // stacked sub-areas the sum of theirs and the dividers, sub-areas side by side the most any of
    // them needs. A host shorter than this lets its chart scroll.
    double minimumReadableHeight() const;
    // A leaf's least height at which every plot of its series is kMinimumPlotHeight tall and a
    // pie's legend shows its names whole, under the scope bar, at the leaf's width; at least
    // kMinimumReadableHeight. 0 without series. Read from the axes, legends and bar as the last
    // layout measured them.
    double leafHeightNeeded() const;
    // leafHeightNeeded of every leaf of the subtree, depth first.
    std::vector<double> leafHeightsNeeded() const;
    void layoutAreaComponents();
    BRChartAxisWidths layoutSeriesControllerComponents();
    bool seriesControllerCanShareHorizontalAxis(const BRChartSeriesDisplayController& controller) const;
    BRChartDisplayControllerPtr effectiveHorizontalAxisProviderForSeries(const BRChartSeries& series) const;
    void normalizeVerticalAxisZeroOffsets();
    void finalizeLayoutComponentsUsingVerticalAxisWidth(BRChartAxisWidths widths);
    // The content of every series fitted in the subtree, prepared for its last fit.
    void prepareFittedContent();
    void applyLayout(bool withoutAnimation);
    void applySubareaOrComponentLayout();
    void applySeriesControllerComponentsFrames();
    void applyLayoutAnimations();
    void orderOutScopeBar();
    void orderInScopeBar();
    void resetScopeBarVisibilityFlag(bool visible) { m_scopeFrameCurrentlyVisible = visible; }
    // Places the scope bar or top fade layer in frame; redraws it when its size changes.
    void setBoundsOfLayer(const platform::LayerPtr& layer, const Rect& frame);
    double dividerWidth() const;

    const Rect& scopeFrame() const { return m_scopeFrame; }
    const Rect& topFadeFrame() const { return m_topFadeFrame; }
    const Rect& seriesDisplayFrame() const { return m_seriesDisplayFrame; }
    bool scopeFrameCurrentlyVisible() const { return m_scopeFrameCurrentlyVisible; }

    // ---- Drawing (BRChartArea+Drawing.cpp) ----

    // Draws whichever of the area's layers asks (the area's layer draws through a painter object).
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context);
    // "contents" changes appear at once; every other key keeps its default action.
    std::optional<platform::BasicAnimationPtr> actionForLayer(platform::Layer& layer, const QString& key) override;
    void drawBackgroundGradientInRect(platform::GraphicsContext& context, const Rect& rect) const;
    // Fills the gaps between the sub-areas below this one, rect's origin being this area's origin in
    // the main area's coordinates; the fill colour is set by the caller.
    void drawDividersInRect(platform::GraphicsContext& context, const Rect& rect) const;
    // Black at 0.1 alpha at the top to transparent at the bottom, over bounds.
    static void drawTopFadeInRect(platform::GraphicsContext& context, const Rect& bounds);
    // The area's layer tree as shown (hidden layers left out) at scale; null when the frame is empty.
    QImage renderedImage(double scale) const;
    // layer (this area's or one inside it) and its sublayers as shown, in layer's own coordinates;
    // for the area's layer with the background bands underneath.
    void renderLayerTreeInContext(platform::Layer& layer, platform::GraphicsContext& context) const;
    // The area's picture for the chart's image (BRChartArea+Image.cpp), in its frame's size at the
    // context's origin. With printOptions bit 4 the main area fills the view background and every
    // other area is drawn as shown; without it the main area draws its gradient and a leaf only
    // its front series' plot. A main area without areas or series draws its layer (placeholder).
    void drawAreaImageInContext(platform::GraphicsContext& context) const;
    // An inner area, and a leaf that shows series, show a band of their background as the layer's
    // contents (the gradient, a leaf's areaBackgroundColor, nothing when transparent), kept while
    // the width changes; an empty leaf and the main area of a transparent chart draw their layer.
    // Called by each layout of the area.
    void updateLayerContentMode();
    bool drawsOwnLayer() const;
    // The background band's colour: a leaf's areaBackgroundColor, else none (the gradient).
    std::optional<platform::Color> backgroundBandColor() const;
    void drawBackgroundBandInRect(platform::GraphicsContext& context, const platform::Rect& rect) const;
    // What the background bands of this area and the areas inside it show, each over its frame
    // (origin: this area's frame origin in the context).
    void drawBackgroundBands(platform::GraphicsContext& context, platform::Point origin) const;

    // ---- Zoom (BRChartArea+Zoom.cpp) ----

    double limitZoomFactor(double zoom) const;
    void setHorizontalZoomAbsolute(double zoom);
    void setHorizontalZoomWithDelta(double delta);
    // +1 in, −1 out: animates to the next whole factor in that direction, within the limits.
    void autoZoomWithDirection(double direction);
    void autoZoomWithStartValue(double startValue, double endValue);
    // Sets horizontalZoom with actions disabled, so layers moved by its observers jump.
    void setHorizontalZoomAnimationSafe(double zoom);
    double horizontalZoomAnimationSafe() const;
    bool zoomAnimationInProgress() const { return bool(m_valueAnimation); }
    void scrollSeries(double delta, bool animated);

    // ---- Saved layouts (BRChartArea+Layouts.cpp) ----

    // This area's dictionary, recording identifiers not yet in recorded; null when nothing below
    // it records one.
    platform::Value saveLayout(std::set<QString>& recorded) const;
    // The chart's layout: the area's dictionary with every identifier and the time of saving.
    platform::Value saveLayout() const;
    // True when dictionary can still place a series of the chart that is not in placed.
    bool layoutContainsAvailableSeries(const platform::Value& layout, const std::set<const BRChartSeries*>& placed,
                                       int depth = 0) const;
    size_t numberOfLayoutsContainingAvailableSeries(const platform::ValueArray& layouts,
                                                    const std::set<const BRChartSeries*>& placed, int depth = 0) const;
    // Rebuilds this area from layout; true when a series was placed here or below.
    bool restoreLayout(const platform::Value& layout, std::set<const BRChartSeries*>& placed, int depth = 0);
    // The leaf with the largest weight (its own times its parent's); the first of equals.
    BRChartArea* largestAreaContainingDisplayController();
    // Nesting deeper than this in a layout document is not followed.
    static constexpr int kMaximumLayoutDepth = 32;

    // ---- Pointer events (BRChartArea+Events.cpp); points in this area's layer coordinates ----

    // The leaf under point (this area when it has no sub-areas) and the point in its layer; null
    // outside this area's layer or over a gap between sub-areas.
    BRChartArea* areaForPoint(Point point, Point* converted);
    Point convertPointToArea(Point point, const BRChartArea& area) const;
    // The layer that took the press being held, else the scope layer when point lies in the scope
    // frame, else null; converted: the point in that layer.
    platform::LayerPtr layerForPoint(Point point, Point* converted) const;
    // The front series' controller, or the controller whose horizontal axis it shares when that
    // one is dragging or (with an event) takes a click at point; null without controllers.
    BRChartDisplayControllerPtr displayControllerForEventAtPoint(Point point, const platform::InputEvent* event) const;
    bool isPointInsideScopeButtonForSelectedSeries(Point point) const;
    void respondToClickOrTapAtPoint(Point point, const platform::InputEvent& event);
    void respondToClickOrTapEndAtPoint(Point point, double timestamp);
    void respondToMoveAtPoint(Point point);
    void respondToMouseDragToPoint(Point point, double distance, double timestamp, const platform::InputEvent& event);
    // Precise deltas scroll when mostly sideways; wheel notches zoom (vertical) or scroll animated
    // (horizontal). Nothing for a front series without zoom.
    void respondToScrollWheelWithEvent(const platform::InputEvent& event, Point point);
    void respondToMagnifyWithEvent(const platform::InputEvent& event);
    void respondToPanWithValue(double value);
    void panEnded();
    // The pointer left the area (the main area: the chart).
    virtual void respondToMouseExit();
    void clearNonPermanentHighlightsRecursivelyExceptInArea(const BRChartArea* except);
    bool holdsPress() const { return !m_dragLayer.expired(); }

    // ---- Splitting and dragging series (BRChartArea+Splitting.cpp) ----

    // The minimum extents of a sub-area while a divider is dragged, and the band sizes of the
    // divider hit tests: for pressing on a divider, and for inserting a dropped series.
    static constexpr double kMinimumSplitWidth = 120.0;
    static constexpr double kMinimumSplitHeight = 95.0;
    // The least height of a leaf that keeps its scope bar (which shows in under a third of the leaf)
    // and a plot of a few grid lines above its horizontal axis.
    static constexpr double kMinimumReadableHeight = 70.0;
    // The least height of a plot (where a series' values are drawn, without its axes' labels and
    // section band) that shows a few grid lines.
    static constexpr double kMinimumPlotHeight = 40.0;
    static constexpr double kSplitGrabSize = 4.0;
    static constexpr double kInsertBandSize = 20.0;

    // The area whose division i (the boundary before sub-area i, 0...n) lies within a band of
    // bandSize around point (this area's layer coordinates), searched here first, then in the
    // sub-areas in order; offset: the point within the band. Null when layout changes are off.
    BRChartArea* areaForSplitDivisionNearPoint(Point point, int64_t* index, Point* offset, double bandSize);
    BRChartArea* areaForSubareaInsertDivisionNearPoint(Point point, int64_t* index)
    {
        return areaForSplitDivisionNearPoint(point, index, nullptr, kInsertBandSize);
    }
    // Moves division index (1...n−1) by the step from → to within the minimum extents, shifting
    // weight between its neighbours, and lays out; answers from moved by the distance applied.
    Point resizeAreasAtIndex(int64_t index, Point from, Point to);
    // The resize cursor for division index: which ways it can still move; none at the ends.
    std::optional<platform::Cursor> splitResizeCursorAtIndex(int64_t index) const;
    // Moves the sub-areas' layers apart (not their frames) to show where a new one would go.
    void makeRoomForDragAreaAtIndex(int64_t index);
    void resetPosition();
    // Puts the layers of this subtree back at their frames, except the children of except.
    void resetAreaPositionsExceptInSuperArea(const BRChartArea* except);
    void resetAreaPositions() { resetAreaPositionsExceptInSuperArea(nullptr); }
    void showPlaceHolderButtonForSeries(const BRChartSeries& series);
    void hidePlaceHolderButtonExceptInArea(const BRChartArea* except);
    // The payload of a drag of button's series; empty when the series is not in the chart's list.
    QByteArray dragDataForButton(const BRScopeBarButton& button) const;
    // The series index of a payload of this process and chart, else −1.
    int64_t decodeDragData(const QByteArray& data) const;
    // The area showing series: this one, else the first found among the sub-areas.
    BRChartArea* areaContainingSeries(const BRChartSeries* series);
    // The area of this subtree whose button is being dragged out, or null.
    BRChartArea* areaWithDraggedButton();
    const BRScopeBarButtonPtr& draggedButton() const { return m_draggedButton; }

    // ---- Scope bar accessories (BRChartArea+Accessories.cpp) ----

    // Opens series' accessory popover at button through the chart's host (alternate: its
    // alternate content). The anchor is the button's rectangle in the main area's coordinates.
    void displayScopeBarAccessoryForSeries(const BRChartSeriesPtr& series, const BRScopeBarButtonPtr& button,
                                           bool alternate);
    // Closes the open popover; once it has closed, the alternate one opens at series' button.
    void requestAlternateViewControllerForSeries(const BRChartSeriesPtr& series);
    // The host's word that this area's popover has closed (outOfOrder: closed by its host).
    void accessoryWindowDidClose(bool outOfOrder);
    bool hasAccessoryWindow() const { return m_hasAccessoryWindow; }
    // Redraws the buttons of every scope bar of the subtree.
    virtual void updateScopeBars();

    // ---- Carousel motion (BRChartArea+Carousel.cpp); sent to the rows' parent ----

    // Shifts row sideways by the damped delta (at most maxOffset, reached at threshold), at once.
    void prepareCarouselForArea(BRChartArea& row, double delta, double maxOffset, double threshold);
    void indicateCarouselRotationForArea(BRChartArea& row, double x);
    // Slides row back to its place (implicit animation).
    void resetCarouselRotationForArea(BRChartArea& row);
    // Slides next (when given) in at shown's place from the side direction (+1 right, −1 left)
    // points to and shown out to the other side over 0.25 s; then shown leaves the tree (its front
    // controller invisible), the main area hears the end, and completion runs.
    void rotateCarouselFromArea(const BRChartAreaPtr& shown, const BRChartAreaPtr& next, int direction,
                                std::function<void(bool)> completion);
    // A damped shake of the area's layer along x: seven swings from 0.2 of half the width (at
    // most 160 pt) in direction, 1.25 s in all.
    void visualizeCarouselWithDirection(int direction);

    // ---- Scope bar delegate ----

    void BRScopeBarDidSelectButton(BRScopeBar& bar, BRScopeBarButton* button) override;
    // A button's menu pops up (menuArea set while it is open), else its series' accessory popover
    // opens, the alternate one with Alt held at the press.
    void BRScopeBarDidSelectPopupForButton(BRScopeBar& bar, BRScopeBarButton& button) override;
    // Starts the drag of button's series through the chart's host (nothing when layout changes
    // are off or the series is not in the list); once the drag has ended, the main area's drop is
    // carried out on the next turn of the main loop.
    void BRScopeBarRequestsDragStartForButton(BRScopeBar& bar, BRScopeBarButton& button, platform::Point location,
                                              const QImage& image) override;

protected:
    // The main area gives itself as its own main area once it is made.
    void setMainArea(BRChartAreaRoot* mainArea) { m_mainArea = mainArea; }

private:
    class ZoomTarget;
    class LayerPainter;
    void announceDeletion(BRChartArea* area);
    void zoomAnimationStep(double zoom);
    void stopZoomAnimation();
    void areaContainingDisplayControllersLargerThanArea(BRChartArea*& best, double& bestSpace, double factor);

    BRChartAreaRoot* m_mainArea = nullptr;
    BRChartArea* m_superArea = nullptr;
    std::vector<BRChartAreaPtr> m_areas;
    Rect m_frame;
    std::vector<BRChartDisplayControllerPtr> m_displayControllers;
    bool m_splitSubareasVertically = false;
    Rect m_scopeFrame;
    Rect m_topFadeFrame;
    Rect m_seriesDisplayFrame;
    platform::LayerPtr m_layer;
    bool m_ownsLayer = false;
    std::unique_ptr<LayerPainter> m_painter;
    QImage m_backgroundBand;
    std::optional<platform::Color> m_backgroundBandColor;
    platform::LayerPtr m_scopeLayer;
    platform::LayerPtr m_topFadeLayer;
    std::shared_ptr<BRScopeBar> m_scopeBar;
    bool m_scopeFrameCurrentlyVisible = false;
    bool m_scheduleScopeBarFadeIn = false;
    bool m_scheduleScopeBarFadeOut = false;
    double m_space = 0.0;
    std::shared_ptr<BRValueAnimation> m_valueAnimation;
    std::shared_ptr<ZoomTarget> m_zoomTarget;
    QImage m_backgroundImage;
    std::weak_ptr<platform::Layer> m_dragLayer; // the layer that took the press being held
    Point m_lastDragPoint;                      // of the last drag event, for a drag image's offset
    BRScopeBarButtonPtr m_draggedButton;        // while its series is dragged out of the bar
    platform::ModifierFlags m_pressModifiers = 0; // of the last press on the scope bar
    bool m_hasAccessoryWindow = false;
    std::weak_ptr<BRChartSeries> m_seriesForReopeningAlternateAccessoryWindow;
};

// Draws the area's layers for it (the area itself is only the actions delegate of a layer that
// shows contents instead of drawing).
class BRChartArea::LayerPainter : public platform::LayerDrawingDelegate {
public:
    explicit LayerPainter(BRChartArea& area) : m_area(area) {}
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override { m_area.drawLayer(layer, context); }
    std::optional<platform::BasicAnimationPtr> actionForLayer(platform::Layer& layer, const QString& key) override
    {
        return m_area.actionForLayer(layer, key);
    }

private:
    BRChartArea& m_area;
};
