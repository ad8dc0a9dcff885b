#pragma once

#include "src/core/model/TrackStepLengths.h"

#include <memory>
#include <vector>

class Activity;

// The geodesic length of every step of an activity's loaded track, measured once and kept for the
// tracks asked about last, so that summaries, lap values, the map's decoration and the chart's
// series read one list instead of each measuring the track again.
//
// Element k (k >= 1) is the length in metres of the step from point k back to point k - 1, bit for
// bit what `points[k].coordinate().distanceTo(points[k - 1].coordinate())` answers; NaN where
// either coordinate is not valid (the reader measures such a step its own way). Element 0 is NaN.
//
// A list belongs to the points it was measured on: it is found again only while the activity's
// loaded track is the same array with the same count and trackChangeCounter. Every edit of the
// points ends with Activity::trackDidChange: a change of named points carries the list over to the
// new counter with the steps at those points measured again (before observers hear of it); a
// change of the whole track forgets it, as do the activity's own changes of its track (points set,
// inserted, removed, replaced) and its end.
//
// Threads: any thread may ask about an activity while no thread changes its track (as for reading
// the points themselves); one thread measures a list, others asking for it meanwhile wait. The
// lists are measured on the process's block helpers.
class ActivityStepLengths {
public:
    // The activity's list, measured now when it is not kept; nullptr without a loaded track of at
    // least two points.
    static std::shared_ptr<const std::vector<double>> of(const Activity& activity);
    // The list when it is kept already, else nullptr; never measures.
    static std::shared_ptr<const std::vector<double>> measured(const Activity& activity);
    static void forget(const Activity& activity);

    // How many tracks' lists are kept (the ones asked about last).
    static constexpr size_t kKeptTracks = TrackStepLengths::kKeptTracks;
};
