#pragma once

#include "BRFramework/chart/axes/BRChartAxisEntry.h"
#include "BRFramework/chart/drawing/BRChartDataDrawer.h"
#include "BRFramework/chart/settings/BRChartObject.h"
#include "BRFramework/chart/series/BRChartSeries.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/values/Observable.h"
#include "platform/input/InputEvent.h"
#include "platform/layers/Layer.h"

#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class BRChartHorizontalAxis;
class BRChartMarkerController;
class BRChartMeasurementController;
class BRChartSeriesSelection;
class BRChartVerticalAxis;
class BRValueAnimation;
namespace platform {
class GraphicsContext;
}

// Shows one series (with its sub-series) in one leaf area of a chart: owns the series' two axes, its
// data drawer, its marker controller and its range selections, fits them into the leaf's frame, and
// draws them into five layers of the area's layer, with itself as their drawing delegate while
// the layer has something to draw (see layerDrawsItself):
//
//   layer             z                      shows
//   vertical axis     2020                   the value axis
//   horizontal axis   2000                   the x axis, its scroller and sections
//   content           145 in front, 100      grid, series, zero and average lines
//   selection         200                    the selected ranges
//   measurement       250                    a measurement, only while one is set
//   highlight         300                    the point under the pointer
//
// Coordinates are those of the area layer, y up. Each layer's frame runs from the area's origin to
// the far corner of its position rectangle, so drawing offsets everything by that rectangle's
// origin; the content frames are chartContentRightSpacing wider and chartContentTopSpacing taller
// than the plot, for labels and markers that reach past it.
//
// Layout: the area calls, for all controllers of a leaf, prepareFitInFrame, resetHorizontalAxisHeight,
// prepareVerticalAxisInFrame, fitInFrame, then applyLayerFrames. Points are reduced for drawing only
// there, on a change of lineEpsilon and on a change of zoom (the series' reduction cache skips
// repeats), never while drawing.
//
// Overlaid series may share one horizontal axis: the area names a provider, whose axis and
// horizontal scroll offset this controller then uses (it holds the provider and is told of each of
// its scroll offset changes). All zoomable series of a chart share the preferences' horizontalZoom.
// Scrolling and zoom state live in BRChartSeriesDisplayController+Scrolling.cpp.
//
// The controller observes the preferences (showGridLines, lineEpsilon, horizontalZoom,
// horizontalScrollOffsetFactor) and the series (displaysAverage) and redraws only the layers a
// change touches; while isVisible() is false (a series parked outside the view) it ignores them.
//
// Lifetime: held in a std::shared_ptr (a controller that uses another's axis holds that one).
// The area calls cleanup() and removeLayers() when it lets the controller go; cleanup and the
// destructor stop the inertial step timer and the paging animation, so neither reaches a controller
// that is gone, and the destructor clears the delegate of every layer it made. Main thread only.
class BRChartSeriesDisplayController : public BRChartObject,
                                       public platform::LayerDrawingDelegate,
                                       public platform::KeyValueObserver {
public:
    enum class LayerRole : int { VerticalAxis, HorizontalAxis, Content, Selection, Highlight, Measurement };
    static constexpr int kLayerRoleCount = 6;

    // parentLayer: the area's layer; highlightParentLayer: the chart's main area layer (for the
    // markers). No layer is made until the first applyLayerFrames.
    BRChartSeriesDisplayController(std::shared_ptr<BRChartSeries> series, std::shared_ptr<BRChartPreferences> preferences,
                                   platform::LayerPtr parentLayer, platform::LayerPtr highlightParentLayer);
    ~BRChartSeriesDisplayController() override;
    BRChartSeriesDisplayController(const BRChartSeriesDisplayController&) = delete;
    BRChartSeriesDisplayController& operator=(const BRChartSeriesDisplayController&) = delete;

    // ---- Parts ----

    const std::shared_ptr<BRChartSeries>& series() const { return m_series; }
    BRChartVerticalAxis& verticalAxis() const { return *m_verticalAxis; }
    BRChartHorizontalAxis& horizontalAxis() const { return *m_horizontalAxis; }
    BRChartDataDrawer& dataDrawer() const { return *m_dataDrawer; }
    // The series' range selections in the order made, shared with the drawer.
    const std::shared_ptr<BRChartSelectionList>& selections() const { return m_selections; }
    BRChartMarkerController& markerController() const { return *m_markerController; }
    // Replaces the marker controller (the default one does nothing).
    void setMarkerController(std::shared_ptr<BRChartMarkerController> controller);
    // True for the own series or one of its sub-series (the same object).
    bool containsSeries(const BRChartSeries* series) const;

    // A measurement drawn over the content, in a layer of its own above the selection layer
    // (nullptr: none, the layer leaves the tree at the next placement). No controller has one
    // unless a host sets it.
    const std::shared_ptr<BRChartMeasurementController>& measurementController() const { return m_measurementController; }
    void setMeasurementController(std::shared_ptr<BRChartMeasurementController> controller);

    const platform::LayerPtr& parentLayer() const { return m_parentLayer; }
    // Keeps the new area layer and hands it to the marker controller.
    void setParentLayer(platform::LayerPtr layer);
    // The marker controller takes the effective scroll offset.
    void didMoveToNewArea();
    // Stops inertial scrolling and the paging animation, tells the marker controller, forgets the
    // highlighted point and clears the measurement's points.
    void cleanup();
    // Forgets the pressed layer and takes every layer out of the tree (and the markers').
    void removeLayers();
    void removeLayersFromSuperlayer();
    // Every layer redraws.
    void setNeedsDisplay();
    bool isVisible() const { return m_isVisible; }
    void setIsVisible(bool visible) { m_isVisible = visible; }

    // ---- Layout, in the order the area calls it ----

    void setHorizontalAxisProvider(std::shared_ptr<BRChartSeriesDisplayController> provider);
    const std::shared_ptr<BRChartSeriesDisplayController>& horizontalAxisProvider() const { return m_horizontalAxisProvider; }
    bool providesEffectiveHorizontalAxis() const { return m_providesEffectiveHorizontalAxis; }
    void setProvidesEffectiveHorizontalAxis(bool provides) { m_providesEffectiveHorizontalAxis = provides; }

    // frame: the leaf's series display frame. The plot frame inside it: moved 5 right and 5 up,
    // smaller by 10 each way for a pie, else by the right spacing + 5 and the top spacing + 5.
    platform::Rect plainFrameForFrameRect(const platform::Rect& frame) const;
    // The least height of a series display frame `width` wide in which the plot (contentRect) is
    // plotHeight tall, by the axis heights and the pie legend of the last layout: the insets, the
    // top spacing and the horizontal axis below the plot; for a pie the insets, and the height its
    // legend needs to show every name whole beside it.
    double minimumFrameHeightForPlotHeight(double plotHeight, double width) const;
    // The axes take the series' ranges and measure their labels (a pie drops them).
    void prepareFitInFrame(const platform::Rect& frame);
    // The tallest horizontal axis of the leaf, so overlaid series line up.
    void resetHorizontalAxisHeight(double height);
    // The vertical axis' place above the bottom strip, and its labels for that room.
    void prepareVerticalAxisInFrame(const platform::Rect& frame);
    // The final rectangles for the leaf's vertical axis width. topBarHeight is the scope bar's
    // height in points (0 without a bar), of any size. The content is left to
    // prepareFittedContent(), which the area's layout pass calls once its frames are final: a pass
    // that measures again fits every leaf twice, and the content (reduction, drawing coordinates
    // of every point) is prepared once, for the last fit.
    void fitInFrame(const platform::Rect& frame, double verticalAxisWidth, double topBarHeight);
    // Prepares the content for drawing (reduced with the preferences' lineEpsilon) when a fit since
    // the last preparation asked for it; nothing otherwise.
    void prepareFittedContent();
    // Makes missing layers, places and shows them (see setLayerVisibility), then re-applies the
    // scroll offset within the new limits.
    void applyLayerFrames(bool inFront, const BRChartSeriesDisplayController* foregroundController);
    void orderInAxes();
    void orderOutAxesWithNewForegroundDisplayController(const BRChartSeriesDisplayController* foregroundController);
    // A frame without positive width or height takes the layer out of the tree; otherwise the layer
    // takes it, redraws (unless redraw is false and it is in the tree already), and is added to the
    // parent layer when it has no superlayer.
    void setBoundsOfLayer(const platform::LayerPtr& layer, const platform::Rect& frame, bool redraw = true);
    // In front: axis, content (z 145), selection and highlight shown, the horizontal axis layer the
    // provider's when there is one. Behind: the content at opacity 0.25 and z 100 (a pie's not at
    // all), everything else hidden, except the horizontal axis this controller provides to the
    // front controller.
    void setLayerVisibility(bool inFront, const BRChartSeriesDisplayController* foregroundController);

    // ---- Geometry and state ----

    const platform::LayerPtr& layer(LayerRole role) const { return m_layers[size_t(role)]; }
    const platform::LayerPtr& contentLayer() const { return layer(LayerRole::Content); }
    const platform::LayerPtr& verticalAxisLayer() const { return layer(LayerRole::VerticalAxis); }
    const platform::LayerPtr& horizontalAxisLayer() const { return layer(LayerRole::HorizontalAxis); }
    const platform::LayerPtr& selectionLayer() const { return layer(LayerRole::Selection); }
    const platform::LayerPtr& highlightLayer() const { return layer(LayerRole::Highlight); }
    const platform::LayerPtr& measurementLayer() const { return layer(LayerRole::Measurement); }
    static const char* layerName(LayerRole role);

    const platform::Rect& contentRect() const { return m_contentRect; }
    const platform::Rect& verticalAxisPositionRect() const { return m_verticalAxisPositionRect; }
    const platform::Rect& horizontalAxisPositionRect() const { return m_horizontalAxisPositionRect; }
    double topBarHeight() const { return m_topBarHeight; }
    platform::Rect contentLayerFrame() const;
    platform::Rect verticalAxisLayerFrame() const;
    platform::Rect horizontalAxisLayerFrame() const;
    // (0, 0) to the far corner of rect.
    static platform::Rect layerFrameFromPositionRect(const platform::Rect& rect);

    // The provider's horizontal axis, else the own.
    const BRChartHorizontalAxis& effectiveHorizontalAxis() const;
    // x from the provider when there is one; y always the own.
    platform::Point effectiveScrollOffset() const;
    // 1 for a series that does not zoom, else the preferences' horizontalZoom.
    double effectiveHorizontalZoom() const;
    // The share of the effective axis' length this series covers (1 on its own axis).
    double horizontalAxisFactor() const;

    // ---- Content and drawing ----

    // Reduces a line or dot series for the current geometry when reducePoints (epsilon 0: the
    // series chooses), then prepares the drawing coordinates for the zoomed content. zoomFactor is
    // not read: the effective zoom is.
    void updateChartContent(double epsilon, double zoomFactor, bool reducePoints);
    void reduceLineSeriesWithEpsilon(double epsilon);

    // LayerDrawingDelegate: draws whichever of the controller's layers asks; "contents" changes
    // never animate.
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;
    // A strip drawn only as far as it shows: those columns, the whole height.
    std::optional<platform::Rect> drawnRectOfLayer(const platform::Layer& layer) override;
    std::optional<platform::BasicAnimationPtr> actionForLayer(platform::Layer& layer, const QString& key) override;

    // The drawing geometry of a content-sized layer: the clip is its bounds, rect the content
    // rectangle in it (moved by (-0.5, -0.5) so 1-pt lines fall on pixel centres, zoomed wide), and
    // origin rect's origin moved by the scroll offset.
    struct ContentGeometry {
        platform::Rect rect;
        platform::Point origin;
        platform::Rect clip;
    };
    ContentGeometry contentLayerGeometryForLayer(const platform::Layer& layer) const;
    platform::Rect verticalAxisFrameFromLayerBounds(const platform::Rect& bounds) const;
    // Zoomed content scrolls under the axes: it is drawn only over the plot (and 0.5 pt either
    // side, for its edge lines). Unzoomed content keeps everything the layer holds, such as the
    // zero line's overhang.
    void clipZoomedContent(platform::GraphicsContext& context, const platform::Layer& layer) const;
    void drawContentLayer(platform::Layer& layer, platform::GraphicsContext& context, BRChartDrawMode mode);
    void drawMeasurementLayer(platform::Layer& layer, platform::GraphicsContext& context);

    // The reactions to the observed settings and series (see the class comment). A zoom change
    // without a number as its old value counts as a change from zoom 1.
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

    // ---- Strips of zoomed content ----

    // Zoomed content (not a pie) is drawn in strips of kStripWidth points of the zoomed drawing,
    // kept as sublayers of the content and selection layers inside a container that masks them to
    // the plot: a scroll step moves the kept strips and draws only a newly exposed one. When all
    // are drawn again (a zoom step, new content), a strip at an edge of the plot is drawn only as
    // far as it shows, plus a device pixel; the scroll step that shows more of it draws it whole
    // (it is then kept whole, as a strip drawn on coming into view is). Meanwhile
    // those two layers have no delegate and draw nothing themselves; the strips have the
    // controller as delegate. The width
    // is a whole number of grid-dot periods, so every strip's dots line up with its neighbours'.
    static constexpr double kStripWidth = 240.0;
    bool drawsInStrips() const;
    // The container of role's strips (Content or Selection), nullptr when not zoomed.
    const platform::LayerPtr& stripContainer(LayerRole role) const;

    // ---- Pointer interaction (BRChartSeriesDisplayController+Interaction.cpp) ----
    //
    // The area hands each pointer event to one controller with the point in the area layer's
    // coordinates. A press picks the layer under it (vertical axis, horizontal axis, content, in
    // that order, by their frames) and every drag and the release go to that layer (dragLayer)
    // until the release or the pointer's leaving. Chart coordinates are the content layer's less
    // contentRect's origin and the scroll offset: the drawer's point origins are in them.
    // Ctrl (the Command flag) adds a selection, Shift extends the last one.

    // dragLayer while a press is held, else the first layer whose frame holds point; converted:
    // the point in that layer (chart coordinates for the content layer).
    platform::LayerPtr layerForPoint(platform::Point point, platform::Point* converted) const;
    platform::Point convertPointToLayer(platform::Point point, const platform::LayerPtr& layer) const;
    bool isPointInLayerFrame(platform::Point point, const platform::LayerPtr& layer) const;
    // The series' lookup at a chart point, with the point as its own reference.
    BRChartPointHit findChartDataPointByPoint(platform::Point chartPoint) const;
    // With a movement reference; looks for a selection start exactly when inSeries is null, else
    // only in that (sub-)series.
    BRChartPointHit findChartDataPointByPoint(platform::Point chartPoint, platform::Point referencePoint,
                                              const BRChartSeries* inSeries, bool findByXValueOnly) const;
    // True on the horizontal axis layer (the area gives such clicks to the axis' provider).
    bool handlesClickOrTapInChartAtPoint(platform::Point point) const;
    bool isPointInSelectionMarker(platform::Point point) const;
    // The series has sections and point (area layer) is in the horizontal axis' section strip.
    bool isPointInSection(platform::Point point) const;
    // axisPoint (horizontal axis layer) lies in horizontalAxisPositionRect less its lowest 6 points.
    bool isPointInSectionRect(platform::Point axisPoint) const;
    // The x position in the series' units under axisPoint (0 without a plot).
    double xUnitsForPointInHorizontalAxis(platform::Point axisPoint) const;
    // The section under axisPoint (a boundary belongs to the earlier one; up to one last-section
    // width past the end still the last), BRChartNotFound for none.
    int64_t sectionIndexForPointInHorizontalAxis(platform::Point axisPoint) const;
    static bool isAddSelectionMaskInEvent(const platform::InputEvent& event);

    // Hover: highlights the value under the pointer with its bubble, or a selection handle, or the
    // scroller thumb or a section; the zoom centre follows. The highlighted point, if any.
    std::optional<BRChartPointHit> respondToMoveAtPoint(platform::Point point);
    // A press; false when no layer is under the point (the area then holds no drag target).
    bool respondToClickOrTapAtPoint(platform::Point point, const platform::InputEvent& event);
    void respondToClickOrTapInChartAtPoint(platform::Point chartPoint, const platform::InputEvent& event);
    void respondToClickOrTapInHorizontalAxisAtPoint(platform::Point axisPoint);
    void respondToMouseDragToPoint(platform::Point point, double timestamp, const platform::InputEvent& event);
    void respondToClickOrTapEndAtPoint(platform::Point point, double timestamp);
    // On the horizontal axis: the zoom centre goes there and true (the area zooms a step).
    bool respondToDoubleClickOrTapAtPoint(platform::Point point, const platform::InputEvent& event);
    void respondToMouseExit();

    // ---- Highlight ----

    const std::optional<BRChartPointHit>& highlightPoint() const { return m_highlightPoint; }
    // Nothing when hit is the current highlight; otherwise the old one is cleared and hit (if any)
    // highlighted.
    void updateHighlightMarkerForPoint(const std::optional<BRChartPointHit>& hit);
    // Marks the point highlighted, redraws (only) the highlight layer and places the bubble.
    void updateHighlightPoint(const BRChartPointHit& hit);
    void updateHighlightMarker();
    // Sets or clears the highlight (tools and benchmarks).
    void setHighlightPoint(std::optional<BRChartPointHit> hit);
    // Nothing unless clearHighlightPoint or clearSelection. clearHighlightPoint: the point is
    // unmarked and forgotten and, unless a new highlight follows, the layer hidden and the bubble
    // removed; clearSelection: the handles of every selection but except lose their highlights;
    // then the scroller state and the section highlight as asked. Not animated: without actions.
    void clearHighlightSettingNewHighlight(bool newHighlight, bool animated, bool clearHighlightPoint,
                                           bool clearSelection, const BRChartSeriesSelection* except = nullptr,
                                           bool clearScrollerHighlights = true, bool clearSectionHighlights = true);
    // All four kinds.
    void clearHighlights(bool animated = true) { clearHighlightSettingNewHighlight(false, animated, true, true); }
    int64_t highlightSectionIndex() const { return m_highlightSectionIndex; }
    // Each stores a changed value and redraws the horizontal axis.
    void setHighlightSectionIndex(int64_t index);
    int32_t scrollerState() const { return m_scrollerState; }
    // 0 normal, 1 pointer over the thumb, 2 thumb pressed.
    void setScrollerState(int32_t state);
    int64_t clickedSectionIndex() const { return m_clickedSectionIndex; }

    // ---- Selections ----
    //
    // The delegate (the own series') hears of additions and updates with a copy of the list, so
    // that it may change the selections meanwhile; removing single selections tells it nothing.
    // Identifiers match by identity (the same object).

    // Without adding, all selections go first. A selection of series from fromPoint to toPoint
    // (point indexes; nothing when fromPoint is BRChartNotFound) is appended, gets handles unless
    // the series has individual datasets or is a pie, is announced and becomes the dragged one.
    std::shared_ptr<BRChartSeriesSelection> startSelectionWithIdentifier(platform::ObjectPtr identifier,
                                                                         const std::shared_ptr<BRChartSeries>& series,
                                                                         int64_t fromPoint, int64_t toPoint,
                                                                         bool addingNewSelection, bool highlightingEndPoint,
                                                                         bool showMetrics);
    std::shared_ptr<BRChartSeriesSelection> startSelectionInSeries(const std::shared_ptr<BRChartSeries>& series,
                                                                   int64_t point, bool addingNewSelection,
                                                                   bool highlightingEndPoint, bool showMetrics);
    // Both ends (both toPoint with singlePointSelection); announced only on a change.
    void updateSelection(const std::shared_ptr<BRChartSeriesSelection>& selection, int64_t fromPoint, int64_t toPoint);
    // The dragged end (both with singlePointSelection); announced only on a change.
    void updateSelectionToPoint(const std::shared_ptr<BRChartSeriesSelection>& selection, int64_t point);
    void moveSelectionEndToPoint(int64_t point);
    void didUpdateSelection(const std::shared_ptr<BRChartSeriesSelection>& selection);
    // Mirrors a selection made elsewhere (ignored while not visible): updates the one with that
    // identifier or adds one without handle highlight or metrics.
    void updateSelectionWithId(const platform::ObjectPtr& identifier, const std::shared_ptr<BRChartSeries>& series,
                               int64_t fromPoint, int64_t toPoint);
    void removeSelection(const std::shared_ptr<BRChartSeriesSelection>& selection);
    void removeSelectionsWithIds(const std::vector<platform::ObjectPtr>& identifiers);
    // Tells the delegate first, with a copy of the list.
    void removeAllSelections();
    BRChartSelectionList backupSelections() const { return *m_selections; }
    std::shared_ptr<BRChartSeriesSelection> lastSelection() const;
    std::shared_ptr<BRChartSeriesSelection> selectionWithIdentifier(const platform::ObjectPtr& identifier) const;
    const std::shared_ptr<BRChartSeriesSelection>& draggedSelection() const { return m_draggedSelection; }
    bool draggingSelectionHandle() const { return m_draggingSelectionHandle; }
    // Selects the points of section index (replacing the selections), when the range has points.
    void selectSectionWithIndex(int64_t index);
    // The first and last point of the range [startUnits, endUnits] of x units; false for none.
    bool findChartDataPointRangeFromStartUnits(double startUnits, double endUnits, int64_t* startPoint,
                                               int64_t* endPoint) const;

    // ---- Scrolling and zoom (BRChartSeriesDisplayController+Scrolling.cpp) ----

    // x is 0 at the series' start and negative when scrolled towards its end; y stays 0.
    platform::Point scrollOffset() const { return m_scrollOffset; }
    // Stores a different offset, hands it to the marker controller and tells the controllers that
    // use this one's horizontal axis (they redraw).
    void setScrollOffset(platform::Point offset);
    // minX = -(zoom × w - w), maxX = 0 for the horizontal axis width w.
    void scrollOffsetLimits(double& minX, double& maxX) const;
    platform::Point limitScrollOffsetToMaxima(platform::Point offset) const;
    // Clamps; false when that is the current offset. With usesSynchronizedScrolling the offset goes
    // to every series of the chart as the preferences' horizontalScrollOffsetFactor (updateDisplay
    // plays no part); otherwise it is set here, and with updateDisplay the content layers redraw,
    // and each axis whose offset changed.
    bool setNewScrollOffset(platform::Point offset, bool updateDisplay = true);
    // offset x = (minX - maxX) × factor.
    void setScrollOffsetByHorizontalScrollOffsetFactor(double factor);
    // A drag or pan step: records the speed (delta / time since the previous step), then scrolls.
    void setNewScrollOffsetByDelta(double delta, double timestamp);
    // Within 0.15 s of the last step, scrolls on at that step's speed.
    void dragEndedAtTimestamp(double timestamp);
    // Inertial scrolling: a step of a fortieth of the rate now, then every 25 ms with the rate
    // divided by 1.35, until a step rounds to 0 or an edge is reached. Replaces a running one.
    void autoScrollOffsetWithScrollRate(double rate);
    // One step; the next rate, 0 to stop.
    double autoScrollWithRate(double rate);
    void invalidateAutoScrollOffsetTimer();
    bool autoScrollInProgress() const { return m_autoScrollTimer.isValid() && !m_autoScrollTimer.isCancelled(); }
    // Paging: delta 0 does nothing; animated, three quarters of the axis width in delta's direction.
    void scrollWithDelta(double delta, bool animated);
    // Animates over 0.25 s (ease out, whole points) to x + trunc(direction × w × 0.75) within the
    // limits, replacing a running page; nothing when that is the current x.
    void autoScrollWithDirection(int direction);
    bool pagingInProgress() const { return bool(m_valueAnimation); }
    // The preferences' horizontalZoomCenter from a point of the area layer (a fraction of the axis).
    void setHorizonalAxisCenterPoint(platform::Point point);
    // Labels and content for the new zoom (reduced again).
    void updateHorizontalZoom(double zoom);
    // Keeps the zoom centre in place: x' = new / old × (x - c) + c, c = trunc(centre × w).
    void adjustScrollOffsetToNewZoom(double newZoom, double oldZoom);
    // A drag on the horizontal axis to pointerX: the thumb (scrollerState 2) moves the content zoom
    // times as far the other way and stays under the pointer at the ends; the axis itself follows
    // the pointer and may scroll on inertially.
    void dragHorizontalAxisTo(double pointerX, double timestamp);

    // Pointer state kept for the pointer interaction and the axis drag.
    platform::Point dragOrigin() const { return m_dragOrigin; }
    void setDragOrigin(platform::Point origin) { m_dragOrigin = origin; }
    double dragTimestamp() const { return m_dragTimestamp; }
    double dragDeltaPixelsPerSecond() const { return m_dragDeltaPixelsPerSecond; }
    const platform::LayerPtr& dragLayer() const { return m_dragLayer; }
    void setDragLayer(platform::LayerPtr layer) { m_dragLayer = std::move(layer); }
    bool dragInProgress() const { return bool(m_dragLayer); }

private:
    class PagingTarget;

    void providerScrollOffsetDidChange();
    struct Strips {
        platform::LayerPtr container;
        std::map<int64_t, platform::LayerPtr> byIndex; // by index into the zoomed drawing
        std::map<int64_t, double> drawnPhase;          // where in a pixel each strip was drawn from
        // The columns (strip coordinates) drawn of a strip drawn only as far as it showed; a strip
        // without an entry is drawn whole.
        std::map<int64_t, std::pair<double, double>> drawnColumns;
    };
    // Where strip index of role starts in the owning layer: the exact place, and the device pixel
    // at or left of it that the strip is placed on (so kept strips are composited unresampled).
    double stripStart(int64_t index) const;
    double alignedStripStart(const platform::Layer& owner, int64_t index) const;
    Strips& strips(LayerRole role) { return m_strips[role == LayerRole::Content ? 0 : 1]; }
    const Strips& strips(LayerRole role) const { return m_strips[role == LayerRole::Content ? 0 : 1]; }
    // Whether role's layer draws a picture of its own: the content and selection layers not while
    // their strips draw them, the selection layer only while there are selections, the highlight
    // layer only while a point is highlighted. A layer that draws nothing has no drawing delegate,
    // so that the compositor neither draws nor keeps an empty picture of it (a resize would redraw
    // every one of them).
    bool layerDrawsItself(LayerRole role) const;
    // Gives role's layer the delegate layerDrawsItself says and marks it for redrawing.
    void redrawLayer(LayerRole role);
    // Makes, places and drops role's strips for the current scroll offset; with redrawAll every
    // kept strip redraws too. Takes them away when the content is not drawn in strips.
    void placeStrips(LayerRole role, bool redrawAll);
    void removeStrips(LayerRole role);
    // The content moved by the scroll offset: strips are moved (or the layers redrawn), and the
    // highlight and measurement layers redraw.
    void scrollContent();
    void drawStrip(platform::Layer& strip, platform::GraphicsContext& context, BRChartDrawMode mode, int64_t index);
    void makeLayers();
    bool isPie() const;
    void redraw(std::initializer_list<LayerRole> roles);
    void stopPaging();
    void pagingStep(platform::Point offset);
    void addFollower(BRChartSeriesDisplayController* follower);
    void removeFollower(BRChartSeriesDisplayController* follower);

    std::shared_ptr<BRChartSeries> m_series;
    platform::LayerPtr m_parentLayer;
    std::unique_ptr<BRChartVerticalAxis> m_verticalAxis;
    std::unique_ptr<BRChartHorizontalAxis> m_horizontalAxis;
    std::shared_ptr<BRChartSeriesDisplayController> m_horizontalAxisProvider;
    // The controllers whose provider this one is; each removes itself when it lets go.
    std::vector<BRChartSeriesDisplayController*> m_followers;
    bool m_providesEffectiveHorizontalAxis = false;
    std::shared_ptr<BRChartSelectionList> m_selections;
    std::unique_ptr<BRChartDataDrawer> m_dataDrawer;
    std::shared_ptr<BRChartMarkerController> m_markerController;
    std::shared_ptr<BRChartMeasurementController> m_measurementController;

    platform::Rect m_contentRect;
    platform::Rect m_verticalAxisPositionRect;
    platform::Rect m_horizontalAxisPositionRect;
    double m_topBarHeight = 0.0;
    bool m_fittedContentPending = false; // fitted since the content was last prepared
    std::array<platform::LayerPtr, kLayerRoleCount> m_layers;
    std::array<Strips, 2> m_strips; // content, selection

    // What a layout leaves the vertical axis layer showing: a layout that changes none of it (a
    // live resize of the width, a divider drag) moves the layer without drawing it again. Explicit
    // redraws (setNeedsDisplay, redraw) do not look at it.
    struct VerticalAxisLook {
        platform::Size size;
        platform::Rect position;
        double scrollY = 0.0;
        std::vector<BRChartAxisEntry> entries;
        double minValue = 0.0, maxValue = 0.0, valueOffset = 0.0, textSize = 0.0;
        const BRChartSeries* series = nullptr;
        std::vector<std::optional<platform::Color>> colors; // the series' and those sharing the axis
        QString unitLabel;
        bool operator==(const VerticalAxisLook&) const = default;
    };
    VerticalAxisLook verticalAxisLook(const platform::Rect& frame) const;
    std::optional<VerticalAxisLook> m_verticalAxisShown;

    // What a layout leaves the horizontal axis layer showing, likewise: the column a divider drag
    // does not move keeps its drawing.
    struct HorizontalAxisLook {
        platform::Size size;
        platform::Rect position;
        double offsetX = 0.0, zoom = 0.0;
        std::vector<BRChartAxisEntry> entries, sectionEntries;
        platform::Rect scrollerThumb;
        int32_t scrollerState = 0;
        int64_t highlightSectionIndex = 0;
        QString unitLabel;
        const BRChartSeries* series = nullptr;
        uint64_t seriesGeneration = 0;
        bool operator==(const HorizontalAxisLook&) const = default;
    };
    HorizontalAxisLook horizontalAxisLook(const platform::Rect& frame) const;
    std::optional<HorizontalAxisLook> m_horizontalAxisShown;

    // What a layout leaves the content layer showing: its geometry, both axes' mapping, and the
    // series' kept points (their generations, which move only when points, values or their
    // visibility really change) and the look the drawer reads from the series.
    struct ContentLook {
        platform::Size size;
        platform::Rect content, horizontalPosition;
        platform::Point offset;
        double zoom = 0.0, startValue = 0.0, endValue = 0.0;
        VerticalAxisLook axis;
        std::vector<uint64_t> generations; // the series' and each sub-series'
        std::vector<platform::Color> colors;
        const void* drawData = nullptr;
        int displayType = 0;
        bool selected = false, inFront = false, stacked = false, doNotFill = false, average = false, grid = false;
        bool operator==(const ContentLook&) const = default;
    };
    ContentLook contentLook(const platform::Rect& frame, bool inFront) const;
    std::optional<ContentLook> m_contentShown;

    std::optional<BRChartPointHit> m_highlightPoint;
    int64_t m_highlightSectionIndex = BRChartNotFound;
    int64_t m_clickedSectionIndex = BRChartNotFound;
    int64_t m_rangeStartIndex = 0;
    std::shared_ptr<BRChartSeriesSelection> m_draggedSelection;
    bool m_draggingSelectionHandle = false;
    platform::LayerPtr m_dragLayer;
    platform::Point m_dragOrigin;
    double m_dragTimestamp = 0.0;
    double m_dragDeltaPixelsPerSecond = 0.0;
    int32_t m_scrollerState = 0;
    platform::Point m_scrollOffset;
    platform::CancellationToken m_autoScrollTimer;
    std::shared_ptr<BRValueAnimation> m_valueAnimation;
    std::shared_ptr<PagingTarget> m_pagingTarget;
    bool m_isVisible = true;
};
