#pragma once

#include <cstdint>
#include <memory>

class Activity;
class TrackPointMarker;
namespace platform {
class UndoManager;
}

// Adding and taking away an activity's user markers as steps of the document's undo ("Add Marker",
// "Remove Marker"). Undo puts the same marker object back at its place in the list, so its title
// and switches come back with it; redo takes it away again. Each change marks the activity's
// summary (where the markers are stored) for saving. A null undo manager records nothing.
//
// Main thread only; the undo manager outlives the steps it holds.
namespace UserMarkerEdits {

// The new marker at the track index; null when one sits there already.
std::shared_ptr<TrackPointMarker> addMarker(const std::shared_ptr<Activity>& activity, int64_t trackIndex,
                                            platform::UndoManager* undo);
// Nothing when the marker is not the activity's.
void removeMarker(const std::shared_ptr<Activity>& activity, const std::shared_ptr<TrackPointMarker>& marker,
                  platform::UndoManager* undo);

} // namespace UserMarkerEdits
