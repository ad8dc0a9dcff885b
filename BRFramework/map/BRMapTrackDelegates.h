#pragma once

#include "BRFramework/map/BRMapCoordinate.h"
#include "BRFramework/map/BRMapTrackSelection.h"

#include <vector>

class BRMapTrackController;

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
    virtual void addDirectionMarkers(bool animated) = 0;
    virtual void removeDirectionMarkers(bool animated) = 0;
    // Rebuilds the direction arrows and the other automatic markers.
    virtual void updateAutomaticMarkers() = 0;
    // previous null: the hover marker alone; coordinate null hides it.
    virtual void updateHoverCoordinate(const BRMapCoordinatePtr& coordinate, const BRMapCoordinatePtr& previous,
                                       bool showMetricMarker) = 0;
    virtual void prepareRemovalFromMap() = 0;
};
