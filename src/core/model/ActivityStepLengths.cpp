/*
 * Passes step length requests on to TrackStepLengths, with the activity's address, its loaded
 * points and its change counter; no list is held here.
 */
#include "src/core/model/ActivityStepLengths.h"

#include "src/core/model/Activity.h"

namespace {

const TrackPointVector* loadedPointsOf(const Activity& activity)
{
    // trackPoints() is reached only when the track is loaded, so both lookups answer nullptr for
    // an unloaded track.
    return activity.isTrackLoaded() ? &activity.trackPoints() : nullptr;
}

} // namespace

std::shared_ptr<const std::vector<double>> ActivityStepLengths::of(const Activity& activity)
{
    const TrackPointVector* points = loadedPointsOf(activity);
    return points ? TrackStepLengths::of(&activity, *points, activity.trackChangeCounter()) : nullptr;
}

std::shared_ptr<const std::vector<double>> ActivityStepLengths::measured(const Activity& activity)
{
    const TrackPointVector* points = loadedPointsOf(activity);
    return points ? TrackStepLengths::measured(&activity, *points, activity.trackChangeCounter()) : nullptr;
}

void ActivityStepLengths::forget(const Activity& activity)
{
    TrackStepLengths::forget(&activity);
}
