#pragma once

#include "src/core/model/TrackPoint.h"

#include <cstdint>

// The points of an activity's loaded track, in recording order, and the searches over them. The
// activity owns it (Activity::activityTrack) and keeps its own values (point count, extents,
// flags, the change counter) in step whenever the points change; this type holds the points only.
// Index -1 means none; a direction is +1 (forwards) or -1 (backwards). A value like the points:
// readers on other threads work on their own copy.
class ActivityTrack {
public:
    ActivityTrack() = default;
    explicit ActivityTrack(TrackPointVector points) : m_points(std::move(points)) {}

    const TrackPointVector& points() const { return m_points; }
    TrackPointVector& points() { return m_points; }
    int64_t count() const { return int64_t(m_points.size()); }
    // The points of [location, location + length) that the track holds; none when location lies outside.
    TrackPointVector getTrack(int64_t location, int64_t length) const;

    const TrackPoint* lastTrackPoint() const;
    int64_t trackPointIndexWithValidCoordinateBeginningAtIndex(int64_t index, int direction) const;
    int64_t trackPointIndexWithValidTimestampBeginningAtIndex(int64_t index, int direction) const;
    // No range check beyond -1.
    const TrackPoint* trackPointWithIndex(int64_t index) const;
    const TrackPoint* trackPointWithValidCoordinateBeginningAtIndex(int64_t index, int direction) const;
    const TrackPoint* firstTrackPointWithValidCoordinate() const;
    const TrackPoint* lastTrackPointWithValidCoordinate() const;
    const TrackPoint* firstTrackPointWithValidTimestamp() const;
    const TrackPoint* lastTrackPointWithValidTimestamp() const;
    // The first point with a valid coordinate that is not a stop, from index on.
    const TrackPoint* movingTrackPointWithValidCoordinateBeginningAtIndex(int64_t index, int direction) const;
    // The split point at or before index that starts its lap, or -1 (also for an index outside).
    int64_t trackPointStartIndexForLapEndingAtIndex(int64_t index) const;

private:
    TrackPointVector m_points;
};
