/*
 * Adds and removes an activity's markers and records how to reverse each change. addMarker and
 * removeMarker are the entry points and name the step; takeOut and putBack do the later undo and
 * redo, each registering the other. The registered closures share ownership of activity and
 * marker, so a marker taken out of the list lives on as long as its step does.
 */
#include "src/presentation/panes/UserMarkerEdits.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"

#include <algorithm>

namespace UserMarkerEdits {

namespace {

using ActivityPtr = std::shared_ptr<Activity>;
using MarkerPtr = std::shared_ptr<TrackPointMarker>;

void takeOut(const ActivityPtr& activity, const MarkerPtr& marker, platform::UndoManager* undo);

// Undo and redo call each other: each step registers its opposite.
void putBack(const ActivityPtr& activity, const MarkerPtr& marker, int64_t position, platform::UndoManager* undo)
{
    // The list may have become shorter since the position was noted: position 5 in a list of 3
    // becomes 3, the end.
    activity->insertObjectInMarkersAtIndex(marker, std::min(position, activity->countOfMarkers()));
    activity->setSummaryIsDirty(true);
    if (undo) undo->registerUndo(activity.get(), [activity, marker, undo] { takeOut(activity, marker, undo); });
}

void takeOut(const ActivityPtr& activity, const MarkerPtr& marker, platform::UndoManager* undo)
{
    const auto& markers = activity->markers();
    const auto it = std::find(markers.begin(), markers.end(), marker);
    if (it == markers.end()) return;
    // Taken before the removal, which invalidates the iterator, and handed to the undo step.
    const int64_t position = it - markers.begin();
    activity->removeObjectFromMarkersAtIndex(position);
    activity->setSummaryIsDirty(true);
    if (undo)
        undo->registerUndo(activity.get(),
                           [activity, marker, position, undo] { putBack(activity, marker, position, undo); });
}

void nameStep(platform::UndoManager* undo, const char* key)
{
    if (undo && !undo->isUndoing() && !undo->isRedoing())
        undo->setActionName(platform::localized(QString::fromLatin1(key)));
}

} // namespace

MarkerPtr addMarker(const ActivityPtr& activity, int64_t trackIndex, platform::UndoManager* undo)
{
    if (!activity) return nullptr;
    MarkerPtr marker = activity->addTrackMarkerAtTrackIndex(trackIndex);
    if (!marker) return nullptr;
    activity->setSummaryIsDirty(true);
    if (undo) undo->registerUndo(activity.get(), [activity, marker, undo] { takeOut(activity, marker, undo); });
    nameStep(undo, "UNDO:Add Marker");
    return marker;
}

void removeMarker(const ActivityPtr& activity, const MarkerPtr& marker, platform::UndoManager* undo)
{
    if (!activity || !marker) return;
    const auto& markers = activity->markers();
    // takeOut would also ignore an unknown marker, but nameStep would then name a step that was
    // never registered.
    if (std::find(markers.begin(), markers.end(), marker) == markers.end()) return;
    takeOut(activity, marker, undo);
    nameStep(undo, "UNDO:Remove Marker");
}

} // namespace UserMarkerEdits
