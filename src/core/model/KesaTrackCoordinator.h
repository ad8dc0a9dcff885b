#pragma once

#include "src/core/model/TrackPoint.h"

#include <optional>

class Activity;

// Loads and releases the tracks of a document's activities (KesaDataTrackCoordinator is the
// document's; tests use one that loads at once).
class KesaTrackCoordinator {
public:
    virtual ~KesaTrackCoordinator() = default;
    // Queues one background load (ignored while one is pending or when there is no source); the
    // result is installed with Activity::setTrack on the main thread.
    virtual void makeTrackAvailableForActivity(Activity& activity) = 0;
    // Cancels a pending load, decodes on the calling thread and installs the result there.
    virtual void makeTrackAvailableForActivityImmediately(Activity& activity) = 0;
    // Returns a decoded copy without installing it and without touching a pending load (a pure
    // read, callable from a worker); nullopt when the track cannot be read. A track the activity
    // may only show with a summary it has not taken yet is the exception: the main thread takes
    // both and installs the track, another thread gets nullopt and leaves it to the main thread.
    virtual std::optional<TrackPointVector> loadTrackForActivityImmediately(Activity& activity) = 0;
    // Cancels and forgets a pending load.
    virtual void relinquishTrackForActivity(Activity& activity) = 0;
};
