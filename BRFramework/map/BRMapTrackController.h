#pragma once

#include "BRFramework/geo/BRMapExtents.h"
#include "BRFramework/map/settings/BRMapObject.h"
#include "BRFramework/map/tracks/BRMapTrackDelegates.h"
#include "BRFramework/map/tracks/BRMapTrackDrawer.h"
#include "platform/input/HostServices.h"
#include "platform/input/InputEvent.h"
#include "platform/input/InputReceiver.h"
#include "platform/layers/Layer.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

class BRMap;
class BRMapController;
class BRMarker;
class BRMapMultilineMetricMarker;
class BRMapDragableMultilineMetricMarker;
class BRMapPagingMultilineMetricMarker;
class BRMapPointHighlightMarker;
class BRMapStarMarker;
class BRMapTrackAnnotationMarker;
class BRMapTrackMarkerController;

// One track point taking part in an edit-mode drag: where it was when the drag began and the
// share of the pointer's movement it follows (1 for a selected point; a rubber-band neighbour
// follows by its weight, and only while the rubber band is on).
struct BRMapTrackDraggingInfo {
    BRMapCoordinatePtr coordinate;
    int64_t trackIndex = 0;
    platform::Point originalMapPoint;
    double dragFactor = 1.0;
    bool isRubberbandPoint = false;
    void restorePoint() const { coordinate->setMapPoint(originalMapPoint); }
};

// One track on a map: the track's coordinates (the caller's array, shared), three layers under the
// map's root layer (line at z 100, decoration at 99 or 102 for the on-track style, range
// selections at 105) drawn by a BRMapTrackDrawer, the detail level shown at the current zoom, the
// decimation of the drawn points, the highlighted index range and the range selections.
//
// Projection: the controller keeps the track's points in unit Mercator (x and y of the world at
// scale 1, contiguous arrays computed when coordinates are added, replaced or edited) and the
// visibility flags by track index. A frame update turns them into view points with one scale and
// origin, decimates on the arrays and writes mapPoint and visible into the shared coordinates, so
// the drawer, markers and hit tests read the same values; the drawer also gets the visible indexes
// from the same walk, until the track changes. Map points are in the root layer's
// coordinates (the map view's, y up).
//
// Pans: the layers are drawn with a margin of kPanMargin points around the view (the selection
// layer only while there is a selection: without one it has no size, so no picture of it is kept,
// cleared and composited; at 2× over a large view each is tens of megabytes). A frame update
// at an unchanged zoom and size whose origin moved by whole pixels moves the layers along and the
// map points by the same delta, keeping the decimation, and draws nothing; the layers are drawn
// again when the margin runs out and when the map comes back to normal performance mode.
//
// Settings observed (each change on the shared BRMapPreferences): trackThickness, trackBandThickness
// (redisplay), trackAlpha (opacity of the layers), trackDecorationStyle (z position and decoration),
// trackDecorationOrientation (decoration, band and fur only), showsDirectionMarkers (markers),
// trackDrawingStyle (all layers), effectiveTrackPointDensity (redraw only when it shrank).
//
// Input (BRMapTrackController+Interaction.cpp): the map controller hands every press to every
// track and the rest of the gesture to the one that took it, with points in the track layer's
// coordinates. Hover moves the lens and highlights selection ends and bubbles; presses and drags
// make and drag range selections and press, drag and tear off bubbles. In edit mode presses select
// single points (Ctrl toggles, Shift extends from the anchor) and drags move the selected points,
// their unselected neighbours following on a rubber band unless Meta is held; Escape reverts a
// drag or clears the selection. A drag moves map points only, each step by the pointer's movement
// since the last step; the release turns them back into latitudes and longitudes with the map's
// inverse projection and tells the editor delegate.
//
// Main thread only. The map controller owns track controllers; delegates are not retained.
// prepareRemovalFromMap detaches everything; destruction calls it again (harmless).
class BRMapTrackController : public BRMapObject, public platform::LayerDrawingDelegate, public BRMapTrackMarkerOwner {
public:
    // The detail mask: which parts of the track the current zoom shows.
    enum Detail : int32_t {
        DetailLine = 1,
        DetailMarkers = 2,
        DetailPlaceholder = 4,
        DetailSelection = 8,
        DetailDecoration = 16,
    };
    static constexpr double kPanMargin = 128.0;
    static constexpr double kFurClipOutset = 40.0;
    static constexpr double kLineZ = 100, kDecorationBelowZ = 99, kDecorationAboveZ = 102, kSelectionZ = 105;

    // Makes its marker controller (a BRMapTrackMarkerController) with the marker delegate.
    BRMapTrackController(BRMapPreferencesPtr preferences, std::shared_ptr<BRMap> map, BRMapController* controller,
                         BRMapTrackPtr track, platform::LayerPtr parentLayer,
                         BRMapTrackControllerSelectionDelegate* selectionDelegate,
                         BRMapTrackControllerMarkerDelegate* markerDelegate = nullptr,
                         BRMapTrackControllerEditorDelegate* editorDelegate = nullptr);
    ~BRMapTrackController() override;

    // Stops observing the settings (once), detaches the three layers and tells the markers.
    void prepareRemovalFromMap();

    // The markers along the track; the controller owns them. Tests may put a stand-in there.
    void setMarkers(std::unique_ptr<BRMapTrackMarkers> markers) { m_markers = std::move(markers); }
    BRMapTrackMarkers* markers() const { return m_markers.get(); }
    // The markers as the marker controller; null when a stand-in replaced it.
    BRMapTrackMarkerController* markerController() const;
    BRMapTrackControllerEditorDelegate* editorDelegate() const { return m_editorDelegate; }
    // Where cursors go (the map controller, which hosts the input); null: none are set.
    void setCursorHost(platform::InputReceiver* host) { m_cursorHost = host; }
    void setEditorDelegate(BRMapTrackControllerEditorDelegate* delegate) { m_editorDelegate = delegate; }
    const BRMapTrackDrawer& drawer() const { return *m_drawer; }

    // ---- track data ----
    const BRMapTrackPtr& track() const { return m_track; }
    BRMapCoordinatePtr coordinateAtIndex(int64_t index) const;
    size_t numberOfTrackCoordinates() const { return m_track->size(); }
    BRMapCoordinatePtr lastCoordinate() const;
    // Each of these recomputes the extents and the unit-Mercator arrays.
    void addCoordinatesToTrack(const std::vector<BRMapCoordinatePtr>& coordinates);
    void replaceCoordinates(const std::vector<BRMapCoordinatePtr>& coordinates);
    // After the caller moved coordinates of the track (the argument is not used).
    void updateCoordinates(const std::vector<BRMapCoordinatePtr>& coordinates);
    void updateTrackExtents();
    const BRMapExtentsPtr& trackExtents() const override { return m_trackExtents; }
    BRMapTrackController& trackController() override { return *this; }
    // Where the bubbles of the tracks before this one stand (set by the map controller).
    std::vector<platform::Rect> bubbleFramesToKeepClearOf() const override
    {
        return m_bubbleFramesToKeepClearOf ? m_bubbleFramesToKeepClearOf() : std::vector<platform::Rect>();
    }
    void setBubbleFramesToKeepClearOf(std::function<std::vector<platform::Rect>()> frames)
    {
        m_bubbleFramesToKeepClearOf = std::move(frames);
    }
    const BRMapExtentsPtr& frameExtents() const { return m_frameExtents; }
    // Extents of the highlighted range; null when there is none or it does not lie in the track.
    BRMapExtentsPtr highlightExtents() const;
    // By identity; walking back, with exclusion skipping points at the same latitude and longitude.
    // position: where the caller knows the coordinate stands in the track (looked up when it does
    // not stand there), so that markers set up along a long track need no search each.
    BRMapCoordinatePtr previousCoordinateForCoordinate(const BRMapCoordinatePtr& coordinate,
                                                       bool excludingEqualCoordinate,
                                                       std::optional<size_t> position = std::nullopt) const;
    BRMapCoordinatePtr nextCoordinateForCoordinate(const BRMapCoordinatePtr& coordinate) const;
    // The track's own colour; none means the settings' trackColor.
    const std::optional<platform::Color>& trackColor() const { return m_trackColor; }
    void setTrackColor(std::optional<platform::Color> color);
    const std::shared_ptr<void>& representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::shared_ptr<void> object) { m_representedObject = std::move(object); }

    // ---- layout, detail and drawing ----
    void updateTrackInFrame(const platform::Rect& frame, BRMapExtentsPtr frameExtents, bool updateVisibleCoordinatesOnly,
                            bool zoomChanged);
    // The point update again with the stored frame and extents (decimating, zoom unchanged).
    void redrawTrack();
    int32_t currentTrackDetails() const { return m_currentTrackDetails; }
    // The detail mask for a track whose diagonal is that many points on screen at the map's zoom.
    int32_t trackDetailsForDiagonal(double diagonal) const;
    bool shouldDisplayTrackDetail(int32_t detail) const { return (m_currentTrackDetails & detail) == detail; }
    void fullLayerUpdate();
    void setVisible(bool visible);
    // Map points are in the root layer's coordinates, so a point of the map view needs no change.
    platform::Point convertPointToLocalFromMap(platform::Point point) const { return point; }
    // The decoration layer's z position for the settings' style.
    void updateDecorationLayers();
    const platform::LayerPtr& trackLayer() const { return m_trackLayer; }
    const platform::LayerPtr& decorationLayer() const { return m_decorationLayer; }
    const platform::LayerPtr& selectionLayer() const { return m_selectionLayer; }
    // How often each layer was asked to redisplay (for tests and benchmarks).
    struct RedisplayCounts {
        int track = 0, decoration = 0, selection = 0;
    };
    const RedisplayCounts& redisplayCounts() const { return m_redisplayCounts; }
    // How far the layers are moved from where they were drawn (whole points of pans since).
    platform::Point panShift() const { return m_panShift; }
    // Back to normal performance mode: a pan has ended.
    void willSwitchToPerformanceMode(int mode, int fromMode);
    void willStartRedecorating() {}
    void didFinishRedecorating() { redisplay(m_decorationLayer); }

    // ---- hover highlight and highlighted range ----
    void setHighlightCoordinate(const BRMapCoordinatePtr& coordinate, const BRMapCoordinatePtr& previous = nullptr,
                                bool showMetrics = false);
    void highlightTrackFromIndex(int64_t startIndex, int64_t endIndex);
    void removeTrackHighlights();
    static constexpr int64_t kNotFound = INT64_MAX;
    int64_t trackHighlightStartIndex() const { return m_highlightStart; }
    int64_t trackHighlightEndIndex() const { return m_highlightEnd; }

    // ---- range selections ----
    BRMapTrackSelectionPtr addSelectionWithStartIndex(int64_t startIndex, int64_t endIndex);
    void removeSelection(const BRMapTrackSelectionPtr& selection);
    void removeAllSelections();
    void updateSelection(const BRMapTrackSelectionPtr& selection, int64_t startIndex, int64_t endIndex);
    void updateSelectionDraggedToIndex(const BRMapTrackSelectionPtr& selection, int64_t index);
    void updateSelectionWithId(const std::shared_ptr<const void>& identifier, int64_t startIndex, int64_t endIndex);
    void removeAllSelectionsWithIds(const std::vector<std::shared_ptr<const void>>& identifiers);
    BRMapTrackSelectionPtr selectionByIdentifier(const std::shared_ptr<const void>& identifier) const;
    bool haveSelections() const { return !m_selections.empty(); }
    BRMapTrackSelectionPtr lastSelection() const { return m_selections.empty() ? nullptr : m_selections.back(); }
    const std::vector<BRMapTrackSelectionPtr>& selections() const { return m_selections; }
    // First to second index inclusive, clipped at the track's end; ordered takes the ends in
    // ascending order, else a start above the end gives nothing.
    std::vector<BRMapCoordinatePtr> coordinatesForSelection(const BRMapTrackSelection& selection, bool ordered) const;
    void startDraggingSelection(const BRMapTrackSelectionPtr& selection);
    void endDraggingSelection();
    const BRMapTrackSelectionPtr& draggedSelection() const { return m_draggedSelection; }
    // The given selection takes the index's highlights, every other is reset (all with null).
    void updateSelectionHighlightsForSelection(const BRMapTrackSelectionPtr& selection, int64_t index);

    // ---- markers along the track (added to the marker controller) ----
    // Each passes the coordinate's previous coordinate (skipping equal ones); position as for
    // previousCoordinateForCoordinate.
    std::shared_ptr<BRMapMultilineMetricMarker>
    addMultilineMetricMarkerAtCoordinate(const BRMapCoordinatePtr& coordinate, double zOffset,
                                         std::optional<size_t> position = std::nullopt);
    std::shared_ptr<BRMapPagingMultilineMetricMarker>
    addPagingMultilineMetricMarkerAtCoordinate(const BRMapCoordinatePtr& coordinate, double zOffset,
                                               std::optional<size_t> position = std::nullopt);
    std::shared_ptr<BRMapPointHighlightMarker> addHighlightMarkerForCoordinate(const BRMapCoordinatePtr& coordinate,
                                                                               const QString& text,
                                                                               const platform::Color& color);
    std::shared_ptr<BRMapStarMarker> addStarMarkerForCoordinate(const BRMapCoordinatePtr& coordinate,
                                                                const platform::Color& color);
    // At the start of the track the next coordinate orients the tag, which is then flipped.
    std::shared_ptr<BRMapTrackAnnotationMarker> addAnnotationMarkerAtCoordinate(const BRMapCoordinatePtr& coordinate,
                                                                                const QString& label,
                                                                                const platform::Color& color);
    // Conceals them over 0.25 s, then takes them out (not when this controller is gone by then).
    void removeMarkers(const std::vector<std::shared_ptr<BRMarker>>& markers);
    void revealMarkers(const std::vector<std::shared_ptr<BRMarker>>& markers);

    // ---- input (BRMapTrackController+Interaction.cpp) ----
    static constexpr double kHitDistance = 20;
    static constexpr double kSelectionEndHitDistance = 15;
    static constexpr double kHoverSnap = 1;
    // True when the track takes the press.
    bool respondToClickOrTapAtPoint(platform::Point point, const platform::InputEvent& event);
    // True when a coordinate lies within the hit distance or a bubble lies under the point.
    bool respondToClickOrTapEndAtPoint(platform::Point point, const platform::InputEvent& event);
    // True when the track (a coordinate, a selection end or a bubble) is under the pointer.
    bool respondToMoveToPoint(platform::Point point, const platform::InputEvent& event);
    void respondToDragToPoint(platform::Point point, const platform::InputEvent& event);
    void respondToClickOrTapOutside();
    // Escape in edit mode; true when it acted.
    bool keyDown(const platform::InputEvent& event);
    // Always false (others may want the keys too).
    bool flagsChanged(const platform::InputEvent& event);
    // The nearest visible coordinate closer than kHitDistance (the lowest index of equals); -1 none.
    int64_t mapCoordinateIndexNearPoint(platform::Point point) const;
    BRMapCoordinatePtr mapCoordinateNearPoint(platform::Point point) const;
    // The first selection (start before end, in order of addition) with an end closer than
    // kSelectionEndHitDistance and nearer than any before; *index takes that end. Null: untouched.
    BRMapTrackSelectionPtr findSelectionAndIndexNearMousePoint(platform::Point point, int64_t* index) const;
    // The last hover point when the point lies within kHoverSnap of it on both axes.
    platform::Point verifiedMouseDownPoint(platform::Point point) const;
    platform::Point lastMouseMovedPoint() const { return m_lastMouseMovedPoint; }

    // ---- point editing ----
    bool editing() const override { return m_editing; }
    void setEditing(bool editing);
    // True when the set of selected points was touched; tells the editor delegate in any case.
    bool selectCoordinate(const BRMapCoordinatePtr& coordinate, int64_t index, bool toggleSelection,
                          bool rangeSelection, bool clearSelection);
    void selectCoordinates(const std::vector<BRMapCoordinatePtr>& coordinates);
    void unselectCoordinates();
    void cancelCoordinateSelection();
    bool hasSelectedCoordinates() const { return !m_selectedCoordinates.empty(); }
    const std::unordered_set<BRMapCoordinatePtr>& selectedCoordinates() const { return m_selectedCoordinates; }
    int64_t lastSelectionClickedIndex() const { return m_lastSelectionClickedIndex; }
    void prepareForDraggingCoordinate(const BRMapCoordinatePtr& coordinate, int64_t index, platform::Point referencePoint,
                                      bool usingRubberBanding);
    void startDragging();
    void draggedCoordinateToLocation(platform::Point point);
    void coordinateDraggingRubberbandOptionChangedTo(bool usingRubberBanding);
    void applyRubberBandingToDraggedCoordinates();
    void restoreRubberbandedCoordinates();
    void endDraggingCoordinate();
    void commitNewDraggedCoordinateLocations();
    void revertDraggedCoordinateLocations();
    // The points of the drag under way, in track order; none before its first step.
    const std::optional<std::vector<BRMapTrackDraggingInfo>>& draggingInfo() const { return m_draggingInfo; }
    bool dragUsesRubberbanding() const { return m_dragUsesRubberbanding; }
    // The weight of a rubber-band neighbour k points away (k = 0...5; 0 beyond).
    static double rubberbandFactor(int64_t k);

    // ---- LayerDrawingDelegate ----
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;

private:
    void observeSettings();
    void makeDraggingInformation();
    void setCursor(platform::Cursor cursor, platform::Point point);
    void computeUnitPoints();
    void updateTrackPoints(bool visibleCoordinatesOnly, bool zoomChanged);
    // View points from the unit arrays at the map's scale and origin, into the coordinates, and
    // with decimate their visibility.
    void projectTrack(bool decimate);
    // True when the update could be a shift of the last drawing by a whole-pixel pan.
    bool shiftForPan();
    // Places the layers where no pan has moved them, with bounds fitted to what they draw.
    void placeLayers();
    // The layers' bounds (in the coordinates of the placed layers, before any pan shift): the view
    // with kPanMargin around it, cut to the box of the projected points grown by the widest thing
    // drawn beside them (so that a small track's layers are small pictures to clear, draw and
    // composite). The whole view with its margin while editing or before a projection.
    platform::Rect fittedLayerBounds() const;
    // How far anything the layers draw reaches from the points: border, selection, band and fur,
    // by the current settings, plus a pixel of antialiasing.
    double drawnReach() const;
    // Sets fitted bounds on the layers where they differ (positions follow the pan shift).
    void fitLayers();
    // The selection layer spans the others' bounds while there is a selection, else none.
    void sizeSelectionLayer();
    void redisplay(const platform::LayerPtr& layer);
    platform::LayerPtr makeLayer(double z);

    std::shared_ptr<BRMap> m_map;
    BRMapController* m_controller; // not owned
    BRMapTrackPtr m_track;
    BRMapExtentsPtr m_trackExtents;
    BRMapExtentsPtr m_frameExtents;
    int32_t m_currentTrackDetails = 0;
    std::unique_ptr<BRMapTrackMarkers> m_markers;
    std::function<std::vector<platform::Rect>()> m_bubbleFramesToKeepClearOf;
    std::unique_ptr<BRMapTrackDrawer> m_drawer;
    platform::LayerPtr m_parentLayer;
    platform::LayerPtr m_trackLayer, m_decorationLayer, m_selectionLayer;
    std::vector<std::pair<QString, std::shared_ptr<platform::KeyValueObserver>>> m_observations;
    std::vector<BRMapTrackSelectionPtr> m_selections;
    BRMapTrackSelectionPtr m_draggedSelection;
    BRMapTrackControllerSelectionDelegate* m_selectionDelegate; // not owned
    std::shared_ptr<void> m_representedObject;
    bool m_editing = false;
    BRMapTrackControllerEditorDelegate* m_editorDelegate; // not owned
    platform::InputReceiver* m_cursorHost = nullptr;       // not owned

    // Input.
    platform::Point m_lastMouseMovedPoint;
    std::weak_ptr<BRMapDragableMultilineMetricMarker> m_clickedDragableMetrics;
    std::weak_ptr<BRMapMultilineMetricMarker> m_clickedFixedMetrics;
    // Point editing.
    std::optional<std::vector<BRMapTrackDraggingInfo>> m_draggingInfo;
    std::unordered_set<BRMapCoordinatePtr> m_selectedCoordinates;
    int64_t m_lastSelectionClickedIndex = -1;
    BRMapCoordinatePtr m_draggedReferenceCoordinate;
    int64_t m_draggedReferenceCoordinateIndex = -1;
    platform::Point m_draggedStartPoint;
    // Where the pointer was at the last drag step (steps move by the pointer's movement).
    platform::Point m_lastDragPoint;
    bool m_dragUsesRubberbanding = false;
    bool m_mouseDownChangedSelection = false;
    // Completions of animated removals hold this weakly.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    int64_t m_highlightStart = kNotFound, m_highlightEnd = kNotFound;
    bool m_isFirstUpdate = true;
    std::optional<platform::Color> m_trackColor;

    // Unit Mercator by track index, and the projection they were last turned into view points with.
    std::vector<double> m_unitX, m_unitY;
    // The visible track indexes, as the drawer walks them (in step with the flags set here).
    BRMapTrackDrawer::VisibleIndexes m_visibleIndexes;
    platform::Rect m_frame;
    double m_projectedScale = 0;
    platform::Point m_projectedOrigin;
    platform::Size m_projectedSize;
    bool m_projected = false;
    // The box of every coordinate's map point as projected (and moved by pan shifts since); empty
    // before a projection.
    platform::Rect m_pointBox;
    platform::Point m_panShift;
    RedisplayCounts m_redisplayCounts;
};
