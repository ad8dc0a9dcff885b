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

    // --- Building at the end (the activity's addTrackPointWithTimestamp and its merge keep its own
    // values in step) ---
    // How a new point joins the end: appended when the track is empty, when its time differs from
    // the last point's, or when it has the same time at another place (a route written with a
    // single time keeps its shape); folded into the last point when it repeats that point's time
    // (repeated readings of one place become one point); nothing when it equals the last point.
    enum class Join { Append, Fold, Equal };
    Join joinOf(const TrackPoint& point) const;
    // The same for a new point already placed at the end, joining the point before it (the caller
    // takes it out again when it folds or is equal). The track is not empty.
    Join joinOfLastPoint() const
    {
        const size_t count = m_points.size();
        return joinAfter(count > 1 ? &m_points[count - 2] : nullptr, m_points.back());
    }
    // Adds the marks to the last point (a mark is never taken away). The track is not empty.
    void addMarksToLastPoint(bool isSplit, bool isForcedStop);
    // Seconds that move the other track to start one second after this track's last time stamp:
    // 0 when this track is empty, when either has no time stamp, or when the other starts later.
    double shiftToFollow(const ActivityTrack& other) const;

private:
    // How `point` joins after `last` (nullptr: it comes first). Inline for the usual case of a
    // track being built, a point a time after the last (every record an import reads).
    static Join joinAfter(const TrackPoint* last, const TrackPoint& point)
    {
        if (!last) return Join::Append;
        // Two times that differ (neither NaN) make the points unequal: decided without comparing
        // every value.
        if (last->hasTimeStamp() && point.hasTimeStamp()) {
            const double lastTime = last->timeStamp()->timeIntervalSinceReferenceDate;
            const double time = point.timeStamp()->timeIntervalSinceReferenceDate;
            if (lastTime < time || lastTime > time) return Join::Append;
        }
        return joinAtTheSameTime(*last, point);
    }
    // joinAfter for points whose times do not differ (or are missing).
    static Join joinAtTheSameTime(const TrackPoint& last, const TrackPoint& point);

    TrackPointVector m_points;
};
