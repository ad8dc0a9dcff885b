#pragma once

#include "src/core/model/Activity.h"

#include <vector>

// Tracks decoded before a drawing that needs them all at once (the chart and map of a selection, a
// shared picture, a printed page), rather than each one as its view asks.
namespace KesaTrackLoading {

// Decodes the tracks of the activities that have none loaded, in parallel on the shared background
// queue, and installs them; returns once every one is in place. Main thread only: it waits there,
// serving the queue's calls to the main thread meanwhile. The tracks stay loaded (a save does not
// let an imported one go: Activity::keepTrackLoaded).
void loadBeforeDrawing(const std::vector<ActivityPtr>& activities);

} // namespace KesaTrackLoading
