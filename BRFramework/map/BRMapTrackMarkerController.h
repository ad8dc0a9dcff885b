#pragma once

#include "BRFramework/map/BRMapCoordinateMarker.h"
#include "BRFramework/map/settings/BRMapObject.h"
#include "BRFramework/map/BRMapPagingMultilineMetricMarker.h"
#include "BRFramework/map/BRMapSelectionMarker.h"
#include "BRFramework/map/BRMapSelectionMultilineMetricMarker.h"
#include "BRFramework/map/BRMapStarMarker.h"
#include "BRFramework/map/tracks/BRMapTrack.h"
#include "BRFramework/map/BRMapTrackAnnotationMarker.h"
#include "BRFramework/map/tracks/BRMapTrackDelegates.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The markers of one range selection: a gate at each end and the selection bubble at the end
// index. The track controller tells it when the selection's indexes or highlights change
// (updateIndexes, updateHighlights). Each gate is oriented towards the inside of the range by the
// next visible coordinate; a selection whose start lies after its end inverts its bubble, so that
// the bubble stays on the same side of the track. Main thread only.
class BRMapSelectionMarkerController : public BRMapObject {
public:
    BRMapSelectionMarkerController(BRMapTrackPtr track, BRMapTrackSelectionPtr selection, BRMapPreferencesPtr preferences,
                                   platform::Layer* parentLayer, bool visible);

    const BRMapTrackSelectionPtr& trackSelection() const { return m_trackSelection; }
    const std::shared_ptr<BRMapSelectionMarker>& startMarker() const { return m_startMarker; }
    const std::shared_ptr<BRMapSelectionMarker>& endMarker() const { return m_endMarker; }
    const std::shared_ptr<BRMapSelectionMultilineMetricMarker>& metricMarker() const { return m_metricMarker; }
    bool isHidden() const { return m_hidden; }

    void updateIndexes();
    void updateHighlights();
    // Shows and places the markers again.
    void updateMarkerLocation();
    void hide();
    void prepareRemovalFromMap();
    // The first visible coordinate after index in direction (+1 or -1); null at the track's end.
    BRMapCoordinatePtr nextVisibleCoordinateFromIndex(int64_t index, int direction) const;
    // The direction, else the opposite one (*reversed tells which was used).
    BRMapCoordinatePtr nextVisibleCoordinateFromIndex(int64_t index, int direction, bool* reversed) const;

private:
    // True when the marker took a new coordinate or previous coordinate.
    bool placeEndMarker(BRMapSelectionMarker& marker, int64_t index, int direction);

    BRMapTrackPtr m_track;
    BRMapTrackSelectionPtr m_trackSelection;
    std::shared_ptr<BRMapSelectionMarker> m_startMarker, m_endMarker;
    std::shared_ptr<BRMapSelectionMultilineMetricMarker> m_metricMarker;
    bool m_hidden = false;
};

// Everything placed along one track: the hover lens with its point bubble, the markers of each
// range selection, the markers the map's users add (metric and paging bubbles, stars, highlights,
// annotations), the direction arrows, the placeholder of small tracks and, in edit mode, a lens on
// each selected visible point. It answers which bubble lies under a point, activates bubbles and
// markers near the pointer, and passes bubble clicks, tear-offs and requests for lines to the
// marker delegate.
//
// Direction arrows: after the first update and every zoom (outside performance mode, not while
// editing), one arrow every 150 screen points of track at most, each in a free cell of a
// 64 x 64-point grid over the track's extents and at least 5 points inside its cell. The walk
// searches the track's cumulative geodesic distances, computed once after the coordinates change
// (trackCoordinatesDidChange), not on each zoom; the occupied cells are a bit vector. Only cells
// inside the grid are reserved; markers standing outside it take no cell.
//
// Lifetimes: the track controller owns this object; markers live in shared pointers held here.
// Animated removals finish in transaction completions that hold this object weakly, so a
// controller removed meanwhile is not touched; the arrows are then taken out by identity. Main
// thread only.
class BRMapTrackMarkerController : public BRMapObject,
                                   public BRMapTrackMarkers,
                                   public BRMultilineMetricMarkerDelegate {
public:
    static constexpr double kGridCell = 64;
    static constexpr double kGridInset = 5;
    static constexpr double kArrowSpacing = 150;
    static constexpr double kNearDistance = 10;
    static constexpr double kRemovalDuration = 0.25;
    static constexpr double kMetricZ = 155;

    // owner null: a controller without a track controller (tests); it then has no extents, no
    // edit mode and no owner for the delegate's messages.
    BRMapTrackMarkerController(BRMapTrackMarkerOwner* owner, BRMapTrackPtr track, BRMapPreferencesPtr preferences,
                               platform::LayerPtr parentLayer, BRMapTrackControllerMarkerDelegate* delegate);
    ~BRMapTrackMarkerController() override;

    BRMapTrackControllerMarkerDelegate* markerDelegate() const { return m_markerDelegate; }
    void setMarkerDelegate(BRMapTrackControllerMarkerDelegate* delegate) { m_markerDelegate = delegate; }
    const std::vector<BRMarkerPtr>& markers() const { return m_markers; }
    const std::shared_ptr<BRMapHoverMarker>& hoverMarker() const { return m_hoverMarker; }
    const std::shared_ptr<BRMapPointHoverMultilineMetricMarker>& hoverMetricMarker() const { return m_hoverMetricMarker; }
    const std::shared_ptr<BRMapFixedLocationMarker>& trackLocationMarker() const { return m_trackLocationMarker; }
    int64_t directionMarkerGridColumns() const { return m_gridColumns; }
    int64_t directionMarkerGridRows() const { return m_gridRows; }

    // ---- BRMapTrackMarkers ----
    void willUpdateCoordinateMapping() override {}
    void didUpdateCoordinateMapping(bool zoomChanged, bool firstUpdate, bool hideMarkers, bool showPlaceholder,
                                    bool animated) override;
    void updateSelectionPointMarkerLocations() override;
    void addSelection(const BRMapTrackSelectionPtr& selection, bool visible) override;
    void removeSelection(const BRMapTrackSelectionPtr& selection) override;
    void removeAllSelections() override;
    void selectionDidChange(const BRMapTrackSelectionPtr& selection) override;
    void addDirectionMarkers(bool animated) override;
    void removeDirectionMarkers(bool animated) override;
    void updateAutomaticMarkers() override;
    void updateHoverCoordinate(const BRMapCoordinatePtr& coordinate, const BRMapCoordinatePtr& previous,
                               bool showMetricMarker) override;
    void trackCoordinatesDidChange() override
    {
        m_cumulativeDistances.clear();
        m_coordinateStepLengths.clear();
    }
    void adoptCoordinateStepLengths(std::vector<double> lengths) override;
    void prepareRemovalFromMap() override;

    // ---- placement ----
    // Places every marker, then moves metric bubbles apart (separateMetricBubbles), then shows them.
    void updateMarkerPlacementWithAnimation(bool animated);
    // Bubbles that would cover one another: in the order they were added, each that covers a
    // bubble placed before it (also one of a track placed before this one on the map, the owner's
    // bubbleFramesToKeepClearOf) moves out from the track in steps of kBubbleSeparationStep, up to
    // kMaxBubbleSeparation (then it stays where the last step left it). Torn-off bubbles (they
    // stay where they were dropped) take no part. Frames only: the caller commits them, which also
    // shows them.
    void separateMetricBubbles();
    // Adds the bodies of this track's bubbles that are shown (not torn off).
    void appendShownBubbleFrames(std::vector<platform::Rect>& frames) const;
    static constexpr double kBubbleSeparationStep = 6;
    static constexpr double kMaxBubbleSeparation = 120;
    void hideMarkers();
    void hideAllMarkers();

    // ---- hover ----
    bool isHoverMarkerHidden() const { return m_hoverMarker->isHidden(); }
    void showHoverMetricMarker(bool show);
    void updateHoverMarkerLocation();
    void setHoverEditMode(bool editMode);

    // ---- markers near the pointer ----
    // Arrows within kNearDistance (inclusive) step aside, others come back; other markers that
    // support activation are activated when near, else deactivated.
    void hideMarkersNearCoordinateTemporarily(const BRMapCoordinate& coordinate);
    void showTemporarilyHiddenMarkers();

    // ---- range selections ----
    void updateSelectionMarkerLocation();
    void hideSelectionMarkers();
    // The bubble of the first selection (in order of addition) that contains the point.
    std::shared_ptr<BRMapSelectionMultilineMetricMarker> selectionMetricsAtPoint(platform::Point point) const;
    BRMapTrackSelectionPtr trackSelectionForMetricsMarker(const BRMarker* marker) const;
    BRMapSelectionMarkerController* selectionMarkers(const BRMapTrackSelectionPtr& selection) const;

    // ---- edit-mode point markers ----
    void updateSelectedCoordinates(const std::unordered_set<BRMapCoordinatePtr>& coordinates);
    void hideSelectionPointMarkers();
    void removeSelectionPointMarkers();
    const std::unordered_map<BRMapCoordinate*, std::shared_ptr<BRMapCoordinateSelectionPointMarker>>&
    selectedCoordinateMarkers() const
    {
        return m_selectedCoordinateMarkers;
    }

    // ---- bubbles ----
    // A dragable (or fixed) bubble of the added ones under the point: an active one first, else
    // the first found.
    std::shared_ptr<BRMapMultilineMetricMarker> metricsAtPoint(platform::Point point, bool dragable) const;
    // Activates the bubble (null: none) and deactivates every other active one.
    void activateMetrics(const std::shared_ptr<BRMapMultilineMetricMarker>& metrics);
    void didClickOnMetrics(const BRMapMultilineMetricMarker& metrics, const platform::InputEvent& event);
    void didTearOffMetrics(const BRMapMultilineMetricMarker& metrics, const platform::InputEvent& event);
    platform::ValueArray multiLineMetricMarker(const BRMultiLineMetricMarker& marker,
                                               const platform::Value& representedObject) override;

    // ---- adding, removing and showing markers ----
    std::shared_ptr<BRMapMultilineMetricMarker> addMultilineMetricMarker(const BRMapCoordinatePtr& coordinate,
                                                                         const BRMapCoordinatePtr& previous,
                                                                         double zOffset);
    std::shared_ptr<BRMapPagingMultilineMetricMarker> addPagingMultilineMetricMarker(const BRMapCoordinatePtr& coordinate,
                                                                                     const BRMapCoordinatePtr& previous,
                                                                                     double zOffset);
    std::shared_ptr<BRMapStarMarker> addStarMarker(const BRMapCoordinatePtr& coordinate, const platform::Color& color);
    std::shared_ptr<BRMapPointHighlightMarker> addHighlightMarker(const BRMapCoordinatePtr& coordinate,
                                                                  const BRMapCoordinatePtr& previous,
                                                                  const QString& text, const platform::Color& color);
    std::shared_ptr<BRMapTrackAnnotationMarker> addAnnotationMarker(const BRMapCoordinatePtr& coordinate,
                                                                    const BRMapCoordinatePtr& previous,
                                                                    const QString& text, const platform::Color& color);
    std::shared_ptr<BRMapDirectionMarker> addDirectionMarker(const BRMapCoordinatePtr& coordinate,
                                                             const BRMapCoordinatePtr& previous);
    void removeAllMarkers();
    // Takes them out of the lists; their layers go with their last holder.
    void removeMarkers(const std::vector<BRMarkerPtr>& markers);
    void revealMarkers(const std::vector<BRMarkerPtr>& markers);
    void concealMarkers(const std::vector<BRMarkerPtr>& markers);
    // The markers of the class or a subclass; none (not an empty list) when no marker matches.
    template <class Marker> std::optional<std::vector<std::shared_ptr<Marker>>> allMarkersOfClass() const
    {
        std::vector<std::shared_ptr<Marker>> found;
        for (const BRMarkerPtr& marker : m_markers)
            if (auto typed = std::dynamic_pointer_cast<Marker>(marker)) found.push_back(std::move(typed));
        if (found.empty()) return std::nullopt;
        return found;
    }
    std::shared_ptr<BRMapTrackAnnotationMarker> annotationMarkerWithUserInfo(const std::shared_ptr<void>& info) const;

private:
    // Direction-arrow grid: SW is the grid's origin (the track extents' south-west map point).
    struct GridPoint {
        int64_t column = 0, row = 0;
    };
    void initializeDirectionMarkerGrid(platform::Point southWest, platform::Point northEast);
    GridPoint gridPointForPoint(platform::Point point, platform::Point offset) const;
    bool directionGridCellAvailable(GridPoint cell) const;
    void reserveSpaceForGridPoint(GridPoint cell);
    // Reserves the cell of every shown marker's position and, for markers drawn beneath the arrows
    // (name tags, stars), every cell where an arrow would cover part of the marker.
    void reserveSpaceForExistingMarkers(platform::Point southWest);
    void reserveSpaceUnderMarker(const BRMarker& marker, platform::Point southWest);
    const std::vector<double>& cumulativeDistances();
    template <class Marker> std::shared_ptr<Marker> appendMarker(std::shared_ptr<Marker> marker);
    // A metric bubble of class Marker, with this controller as its delegate, listed among the metric markers.
    template <class Marker>
    std::shared_ptr<Marker> appendMetricMarker(const BRMapCoordinatePtr& coordinate, const BRMapCoordinatePtr& previous,
                                               double zOffset);

    BRMapTrackMarkerOwner* m_owner; // not owned
    BRMapTrackPtr m_track;
    platform::LayerPtr m_parentLayer;
    std::vector<BRMarkerPtr> m_markers;
    std::vector<std::shared_ptr<BRMapMultilineMetricMarker>> m_metricMarkers;
    std::shared_ptr<BRMapHoverMarker> m_hoverMarker;
    std::shared_ptr<BRMapPointHoverMultilineMetricMarker> m_hoverMetricMarker;
    // In order of addition.
    std::vector<std::unique_ptr<BRMapSelectionMarkerController>> m_selections;
    std::shared_ptr<BRMapFixedLocationMarker> m_trackLocationMarker;
    BRMapTrackControllerMarkerDelegate* m_markerDelegate; // not owned
    std::unordered_map<BRMapCoordinate*, std::shared_ptr<BRMapCoordinateSelectionPointMarker>> m_selectedCoordinateMarkers;
    std::vector<bool> m_grid;
    int64_t m_gridColumns = 0, m_gridRows = 0;
    // Metres from the first coordinate, by track index; empty until needed after a change.
    std::vector<double> m_cumulativeDistances;
    // The owner's step lengths by track index (adoptCoordinateStepLengths); empty: none.
    std::vector<double> m_coordinateStepLengths;
    // Completions of animated removals hold this weakly.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
