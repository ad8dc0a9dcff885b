#pragma once

#include "src/core/model/TrackPoint.h"

#include <cstdint>
#include <memory>
#include <vector>

// The kept step lengths of loaded tracks, by owner (an activity: see ActivityStepLengths, which
// says what a list holds and when it is found again). A list is found again only while its owner's
// points are the same array with the same count and change counter; the owner forgets its list
// whenever it changes its points.
//
// Threads: any thread, while no thread changes the points asked about; one thread measures a
// list, others asking for it meanwhile wait. Lists are measured on the process's block helpers.
class TrackStepLengths {
public:
    // The list of the owner's points, measured now when it is not kept; nullptr for fewer than two
    // points.
    static std::shared_ptr<const std::vector<double>> of(const void* owner, const TrackPointVector& points,
                                                         int64_t trackChangeCounter);
    // The list when it is kept already, else nullptr; never measures.
    static std::shared_ptr<const std::vector<double>> measured(const void* owner, const TrackPointVector& points,
                                                               int64_t trackChangeCounter);
    static void forget(const void* owner);
    // After a change of the listed points only: the owner's list kept for the counter `before`
    // becomes the list for `after`, with the steps into and out of each listed point measured
    // again (a step depends on its two ends alone). A list kept for other points, another count or
    // another counter, or a change of many points, is forgotten instead.
    static void measureAgainAt(const void* owner, const TrackPointVector& points, int64_t before, int64_t after,
                               const std::vector<int64_t>& changedPoints);

    // How many tracks' lists are kept (the ones asked about last).
    static constexpr size_t kKeptTracks = 16;
};
