/*
 * Answers questions about an activity's array of points: slices, the nearest usable point in a
 * direction, where a lap starts, and how a further point or a second track joins the end. The
 * index searches return -1 when nothing matches, and the pointer versions turn that into nullptr.
 * Returned pointers refer into m_points, so they must not be used after the vector reallocates.
 */
#include "src/core/model/ActivityTrack.h"

#include <algorithm>

namespace {

// Tests the point at index first, then moves by direction, so -1 walks backwards. An index outside
// the track gives -1, which lets callers pass count() - 1 on an empty track.
template <class Test>
int64_t activityTrackSearch(const TrackPointVector& track, int64_t index, int direction, Test test)
{
    if (index < 0 || direction == 0) return -1;
    for (int64_t i = index; i >= 0 && i < int64_t(track.size()); i += direction)
        if (test(track[size_t(i)])) return i;
    return -1;
}

} // namespace

TrackPointVector ActivityTrack::getTrack(int64_t location, int64_t length) const
{
    if (location < 0 || length <= 0 || location >= count()) return {};
    // The end is clamped to the track: with 10 points, location 8 and length 5 give the last 2
    // points.
    const int64_t end = std::min<int64_t>(count(), location + length);
    return TrackPointVector(m_points.begin() + location, m_points.begin() + end);
}

const TrackPoint* ActivityTrack::lastTrackPoint() const
{
    return m_points.empty() ? nullptr : &m_points.back();
}

int64_t ActivityTrack::trackPointIndexWithValidCoordinateBeginningAtIndex(int64_t index, int direction) const
{
    return activityTrackSearch(m_points, index, direction, [](const TrackPoint& p) { return p.hasValidCoordinate(); });
}

int64_t ActivityTrack::trackPointIndexWithValidTimestampBeginningAtIndex(int64_t index, int direction) const
{
    return activityTrackSearch(m_points, index, direction, [](const TrackPoint& p) { return p.hasTimeStamp(); });
}

const TrackPoint* ActivityTrack::trackPointWithIndex(int64_t index) const
{
    // Only the "not found" value is handled; any other index must lie within the track.
    if (index == -1) return nullptr;
    return &m_points[size_t(index)];
}

const TrackPoint* ActivityTrack::trackPointWithValidCoordinateBeginningAtIndex(int64_t index, int direction) const
{
    return trackPointWithIndex(trackPointIndexWithValidCoordinateBeginningAtIndex(index, direction));
}

const TrackPoint* ActivityTrack::firstTrackPointWithValidCoordinate() const
{
    return trackPointWithValidCoordinateBeginningAtIndex(0, 1);
}

const TrackPoint* ActivityTrack::lastTrackPointWithValidCoordinate() const
{
    return trackPointWithValidCoordinateBeginningAtIndex(count() - 1, -1);
}

const TrackPoint* ActivityTrack::firstTrackPointWithValidTimestamp() const
{
    return trackPointWithIndex(trackPointIndexWithValidTimestampBeginningAtIndex(0, 1));
}

const TrackPoint* ActivityTrack::lastTrackPointWithValidTimestamp() const
{
    return trackPointWithIndex(trackPointIndexWithValidTimestampBeginningAtIndex(count() - 1, -1));
}

const TrackPoint* ActivityTrack::movingTrackPointWithValidCoordinateBeginningAtIndex(int64_t index, int direction) const
{
    if (index == -1) return nullptr;
    int64_t i = trackPointIndexWithValidCoordinateBeginningAtIndex(index, direction);
    // Each stop restarts the search one step further on; running off either end yields -1, which
    // ends the loop and becomes nullptr.
    while (i != -1 && m_points[size_t(i)].isStop())
        i = trackPointIndexWithValidCoordinateBeginningAtIndex(i + direction, direction);
    return trackPointWithIndex(i);
}

int64_t ActivityTrack::trackPointStartIndexForLapEndingAtIndex(int64_t index) const
{
    if (index < 0 || index >= count()) return -1;
    // The point at index itself counts, so a split point there is its own answer.
    for (int64_t i = index; i >= 0; --i)
        if (m_points[size_t(i)].isSplitPoint()) return i;
    return -1;
}

ActivityTrack::Join ActivityTrack::joinAtTheSameTime(const TrackPoint& last, const TrackPoint& point)
{
    if (last.compare(point) == 0) return Join::Equal;
    const bool sameTime =
        last.hasTimeStamp() && point.hasTimeStamp() &&
        last.timeStamp()->timeIntervalSinceReferenceDate == point.timeStamp()->timeIntervalSinceReferenceDate;
    // Points with equal times are appended only when both coordinates are valid and differ; if
    // either lacks one, they fold.
    const bool elsewhere = sameTime && last.hasValidCoordinate() && point.hasValidCoordinate() &&
                           (last.latitude() != point.latitude() || last.longitude() != point.longitude());
    return !sameTime || elsewhere ? Join::Append : Join::Fold;
}

ActivityTrack::Join ActivityTrack::joinOf(const TrackPoint& point) const
{
    return joinAfter(lastTrackPoint(), point);
}

void ActivityTrack::addMarksToLastPoint(bool isSplit, bool isForcedStop)
{
    // Needs a non-empty track. Marks are only added: a false argument leaves an existing mark set.
    TrackPoint& last = m_points.back();
    last.setIsSplitPoint(last.isSplitPoint() || isSplit);
    last.setIsForcedStop(last.isForcedStop() || isForcedStop);
}

double ActivityTrack::shiftToFollow(const ActivityTrack& other) const
{
    if (m_points.empty()) return 0;
    const TrackPoint* mineLast = lastTrackPointWithValidTimestamp();
    const TrackPoint* theirFirst = other.firstTrackPointWithValidTimestamp();
    if (!mineLast || !theirFirst) return 0;
    const double gap =
        mineLast->timeStamp()->timeIntervalSinceReferenceDate - theirFirst->timeStamp()->timeIntervalSinceReferenceDate;
    // With the last time here 100 and the other's first 90, the gap is 10 and the shift 11, moving
    // that first point to 101. Equal times give 0, so they stay equal.
    return gap > 0 ? gap + 1 : 0;
}
