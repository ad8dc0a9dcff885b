#pragma once

#include "BRFramework/map/BRMapExtents.h"
#include "BRFramework/map/BRMapObject.h"
#include "BRFramework/map/BRMapTrackDelegates.h"
#include "BRFramework/map/BRMapTrackDrawer.h"
#include "platform/layers/Layer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class BRMap;
class BRMapController;

// One track on a map: the track's coordinates (the caller's array, shared), three layers under the
// map's root layer (line at z 100, decoration at 99 or 102 for the on-track style, range
// selections at 105) drawn by a BRMapTrackDrawer, the detail level shown at the current zoom, the
// decimation of the drawn points, the highlighted index range and the range selections.
//
// Projection: the controller keeps the track's points in unit Mercator (x and y of the world at
// scale 1, contiguous arrays computed when coordinates are added, replaced or edited) and the
// visibility flags by track index. A frame update turns them into view points with one scale and
// origin, decimates on the arrays and writes mapPoint and visible into the shared coordinates, so
// the drawer, markers and hit tests read the same values. Map points are in the root layer's
// coordinates (the map view's, y up).
//
// Pans: the layers are drawn with a margin of kPanMargin points around the view. A frame update
// at an unchanged zoom and size whose origin moved by whole pixels moves the layers along and the
// map points by the same delta, keeping the decimation, and draws nothing; the layers are drawn
// again when the margin runs out and when the map comes back to normal performance mode.
//
// Settings observed (each change on the shared BRMapPreferences): trackThickness, trackBandThickness
// (redisplay), trackAlpha (opacity of the layers), trackDecorationStyle (z position and decoration),
// trackDecorationOrientation (decoration, band and fur only), showsDirectionMarkers (markers),
// trackDrawingStyle (all layers), effectiveTrackPointDensity (redraw only when it shrank).
//
// Main thread only. The map controller owns track controllers; delegates are not retained.
// prepareRemovalFromMap detaches everything; destruction calls it again (harmless).
class BRMapTrackController : public BRMapObject, public platform::LayerDrawingDelegate {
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

    BRMapTrackController(BRMapPreferencesPtr preferences, std::shared_ptr<BRMap> map, BRMapController* controller,
                         BRMapTrackPtr track, platform::LayerPtr parentLayer,
                         BRMapTrackControllerSelectionDelegate* selectionDelegate);
    ~BRMapTrackController() override;

    // Stops observing the settings (once), detaches the three layers and tells the markers.
    void prepareRemovalFromMap();

    // The markers along the track; the controller owns them. None until set.
    void setMarkers(std::unique_ptr<BRMapTrackMarkers> markers) { m_markers = std::move(markers); }
    BRMapTrackMarkers* markers() const { return m_markers.get(); }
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
    const BRMapExtentsPtr& trackExtents() const { return m_trackExtents; }
    const BRMapExtentsPtr& frameExtents() const { return m_frameExtents; }
    // Extents of the highlighted range; null when there is none or it does not lie in the track.
    BRMapExtentsPtr highlightExtents() const;
    // By identity; walking back, with exclusion skipping points at the same latitude and longitude.
    BRMapCoordinatePtr previousCoordinateForCoordinate(const BRMapCoordinatePtr& coordinate,
                                                       bool excludingEqualCoordinate) const;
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

    bool editing() const { return m_editing; }

    // ---- LayerDrawingDelegate ----
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;

private:
    void observeSettings();
    void computeUnitPoints();
    void updateTrackPoints(bool visibleCoordinatesOnly, bool zoomChanged);
    // View points from the unit arrays at the map's scale and origin, into the coordinates, and
    // with decimate their visibility.
    void projectTrack(bool decimate);
    // True when the update could be a shift of the last drawing by a whole-pixel pan.
    bool shiftForPan();
    void placeLayers();
    void redisplay(const platform::LayerPtr& layer);
    platform::LayerPtr makeLayer(double z);

    std::shared_ptr<BRMap> m_map;
    BRMapController* m_controller; // not owned
    BRMapTrackPtr m_track;
    BRMapExtentsPtr m_trackExtents;
    BRMapExtentsPtr m_frameExtents;
    int32_t m_currentTrackDetails = 0;
    std::unique_ptr<BRMapTrackMarkers> m_markers;
    std::unique_ptr<BRMapTrackDrawer> m_drawer;
    platform::LayerPtr m_parentLayer;
    platform::LayerPtr m_trackLayer, m_decorationLayer, m_selectionLayer;
    std::vector<std::pair<QString, std::shared_ptr<platform::KeyValueObserver>>> m_observations;
    std::vector<BRMapTrackSelectionPtr> m_selections;
    BRMapTrackSelectionPtr m_draggedSelection;
    BRMapTrackControllerSelectionDelegate* m_selectionDelegate; // not owned
    std::shared_ptr<void> m_representedObject;
    bool m_editing = false;
    int64_t m_highlightStart = kNotFound, m_highlightEnd = kNotFound;
    bool m_isFirstUpdate = true;
    std::optional<platform::Color> m_trackColor;

    // Unit Mercator by track index, and the projection they were last turned into view points with.
    std::vector<double> m_unitX, m_unitY;
    platform::Rect m_frame;
    double m_projectedScale = 0;
    platform::Point m_projectedOrigin;
    platform::Size m_projectedSize;
    bool m_projected = false;
    platform::Point m_panShift;
    RedisplayCounts m_redisplayCounts;
};
