#pragma once

#include "BRFramework/geo/BRMapCoordinate.h"
#include "BRFramework/map/tracks/BRMapTrackSelection.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Value.h"

#include <QString>
#include <vector>

class BRMapTrackController;
class BRMapMultilineMetricMarker;
namespace platform {
struct InputEvent;
}

// Hears of the range selections of a track controller (the map pane and the selection coordinator
// of the application). Every message passes the controller first. Not retained.
class BRMapTrackControllerSelectionDelegate {
public:
    virtual ~BRMapTrackControllerSelectionDelegate() = default;
    virtual void trackControllerWillRemoveSelection(BRMapTrackController& controller,
                                                    const BRMapTrackSelectionPtr& selection) = 0;
    // The argument is a copy of the array.
    virtual void trackControllerWillRemoveSelections(BRMapTrackController& controller,
                                                     const std::vector<BRMapTrackSelectionPtr>& selections) = 0;
    // Also for a one-point selection.
    virtual void trackControllerDidAddSelection(BRMapTrackController& controller,
                                                const BRMapTrackSelectionPtr& selection) = 0;
    virtual void trackControllerDidUpdateSelection(BRMapTrackController& controller,
                                                   const BRMapTrackSelectionPtr& selection) = 0;
    // At a press that may drag a selection; the selection may be null.
    virtual void trackControllerStartedDraggingSelection(BRMapTrackController& controller,
                                                         const BRMapTrackSelectionPtr& selection) = 0;
    virtual void trackControllerDidEndDraggingSelection(BRMapTrackController& controller) = 0;
};

// Supplies the lines of the bubbles along a track and hears of clicks and tear-offs (the map pane).
// Lines are in the form the multi-line metric marker reads. Not retained.
class BRMapTrackControllerMarkerDelegate {
public:
    virtual ~BRMapTrackControllerMarkerDelegate() = default;
    // A metric, paging or point bubble, for the coordinate it stands at.
    virtual platform::ValueArray trackControllerNeedsMetricsForMarker(BRMapTrackController& controller,
                                                                      const BRMapMultilineMetricMarker& marker,
                                                                      const BRMapCoordinatePtr& coordinate) = 0;
    virtual platform::ValueArray trackControllerNeedsMetricsForSelection(BRMapTrackController& controller,
                                                                         const BRMapTrackSelectionPtr& selection) = 0;
    virtual QString trackControllerNeedsPlaceholderText(BRMapTrackController& controller) = 0;
    // A bubble clicked without being dragged.
    virtual void trackControllerDidClickOnMetricsMarker(BRMapTrackController& controller,
                                                        const BRMapMultilineMetricMarker& marker,
                                                        const BRMapCoordinatePtr& coordinate,
                                                        const platform::InputEvent& event) = 0;
    // A dragable bubble other than a selection's, torn off.
    virtual void trackControllerDidTearOffMetrics(BRMapTrackController& controller, const BRMapMultilineMetricMarker& marker,
                                                  const BRMapCoordinatePtr& coordinate,
                                                  const platform::InputEvent& event) = 0;
};

// Hears of point editing (the track editor of the map pane). Not retained.
class BRMapTrackControllerEditorDelegate {
public:
    virtual ~BRMapTrackControllerEditorDelegate() = default;
    // After every click that selects or unselects points (also when nothing changed), in no
    // particular order; empty after a cancel.
    virtual void trackControllerDidSelectCoordinates(BRMapTrackController& controller,
                                                     const std::vector<BRMapCoordinatePtr>& coordinates) = 0;
    // After a committed drag: the coordinates whose latitude and longitude changed.
    virtual void trackControllerDidMoveCoordinates(BRMapTrackController& controller,
                                                   const std::vector<BRMapCoordinatePtr>& coordinates) = 0;
};

// What the marker controller asks of the track controller that owns it: the track's extents (their
// corners' map points set at the last frame update), whether it is editing, and the controller to
// name in the marker delegate's messages.
class BRMapTrackMarkerOwner {
public:
    virtual ~BRMapTrackMarkerOwner() = default;
    virtual const BRMapExtentsPtr& trackExtents() const = 0;
    virtual bool editing() const = 0;
    virtual BRMapTrackController& trackController() = 0;
    // The bodies of the bubbles of the tracks placed before this one on the map, which this track's
    // bubbles keep clear of (none by default).
    virtual std::vector<platform::Rect> bubbleFramesToKeepClearOf() const { return {}; }
};

// What a track controller tells the markers placed along its track (hover marker and bubbles,
// selection markers, direction arrows, the placeholder of small tracks, edit-mode point markers).
// The track controller owns the object that answers it.
class BRMapTrackMarkers {
public:
    virtual ~BRMapTrackMarkers() = default;
    // Around every new projection of the track's coordinates. hideMarkers: the detail level shows
    // no markers; showPlaceholder: it shows the placeholder.
    virtual void willUpdateCoordinateMapping() = 0;
    virtual void didUpdateCoordinateMapping(bool zoomChanged, bool firstUpdate, bool hideMarkers,
                                            bool showPlaceholder, bool animated) = 0;
    // In edit mode, instead of the call above.
    virtual void updateSelectionPointMarkerLocations() = 0;
    virtual void addSelection(const BRMapTrackSelectionPtr& selection, bool visible) = 0;
    virtual void removeSelection(const BRMapTrackSelectionPtr& selection) = 0;
    virtual void removeAllSelections() = 0;
    // An index or highlight of the selection changed.
    virtual void selectionDidChange(const BRMapTrackSelectionPtr& selection) {}
    virtual void addDirectionMarkers(bool animated) = 0;
    virtual void removeDirectionMarkers(bool animated) = 0;
    // Rebuilds the direction arrows and the other automatic markers.
    virtual void updateAutomaticMarkers() = 0;
    // previous null: the hover marker alone; coordinate null hides it.
    virtual void updateHoverCoordinate(const BRMapCoordinatePtr& coordinate, const BRMapCoordinatePtr& previous,
                                       bool showMetricMarker) = 0;
    // The track's coordinates were added, replaced or moved.
    virtual void trackCoordinatesDidChange() {}
    // The length in metres of the step into each coordinate from the one before, as the track's
    // owner knows them already (element 0 unused; NaN: not known): the direction arrows read them
    // instead of measuring those steps again. A list of another length than the track is not used;
    // a change of the coordinates forgets it.
    virtual void adoptCoordinateStepLengths(std::vector<double> /*lengths*/) {}
    virtual void prepareRemovalFromMap() = 0;
};
