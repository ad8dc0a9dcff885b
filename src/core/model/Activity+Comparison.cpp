// How an activity compares with another: order by date, the same recording, the same area, the
// same route.
#include "src/core/model/Activity.h"

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/text/StringCompare.h"

#include <cmath>

namespace {

int orderOf(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

int Activity::dateCompare(const Activity& other) const
{
    if (m_date && other.m_date) return orderOf(m_date->timeIntervalSinceReferenceDate, other.m_date->timeIntervalSinceReferenceDate);
    if (m_date) return -1;
    return other.m_date ? 1 : 0;
}

int Activity::trackPointCountAndDateCompare(const Activity& other) const
{
    const bool mineEmpty = trackPoints().empty();
    const bool otherEmpty = other.trackPoints().empty();
    if (mineEmpty != otherEmpty) return mineEmpty ? -1 : 1;
    return dateCompare(other);
}

bool Activity::isSameActivity(const Activity& other, bool compareTimestampsOnly, bool ignoreImportHashes)
{
    if (!ignoreImportHashes && !m_importHash.isNull() && !other.m_importHash.isNull())
        return m_importHash == other.m_importHash;

    const TrackPointVector& candidate = other.trackPoints();
    if (m_numberOfTrackPoints > 0 && int64_t(candidate.size()) == m_numberOfTrackPoints) {
        // The document's activities change on the main thread only: an import's background check
        // has the main thread load the track and waits for it. A loaded track (an import
        // collector's own activities) needs no trip.
        if (!isTrackLoaded()) platform::MainQueue::postAndWait([this] { makeTrackAvailableImmediately(); });
        const TrackPointVector& mine = trackPoints();
        // A track that cannot be loaded (no source, damaged data) proves nothing: treating it as a
        // match would drop the new import because of a broken old file.
        if (int64_t(mine.size()) != m_numberOfTrackPoints) return false;
        for (size_t i = 0; i < mine.size(); ++i) {
            const TrackPoint& a = mine[i].backupAvailable() ? *mine[i].backup() : mine[i];
            const TrackPoint& b = candidate[i];
            if (compareTimestampsOnly) {
                if (a.hasTimeStamp() != b.hasTimeStamp() || (a.hasTimeStamp() && a.timeStamp()->timeIntervalSinceReferenceDate != b.timeStamp()->timeIntervalSinceReferenceDate)) return false;
            } else if (a.compare(b) != 0) {
                return false;
            }
        }
        return true;
    }
    if (m_numberOfTrackPoints > 0) return false;
    if (!candidate.empty()) return false;
    if (!m_date || !other.m_date) return false;
    return m_date->timeIntervalSinceReferenceDate == other.m_date->timeIntervalSinceReferenceDate;
}

bool Activity::isSinglePointActivity() const
{
    const TrackPointVector& track = trackPoints();
    if (track.empty()) return false;
    for (size_t i = 1; i < track.size(); ++i)
        if (!track[i].coordinate().isEqualToCoordinate(track[i - 1].coordinate())) return false;
    return true;
}

bool Activity::isActivityInSameArea(const Activity& other) const
{
    const int proximity = m_extents->compare(*other.m_extents);
    return proximity == 0 || proximity == 1;
}

double Activity::proximityOfLocationComparedToActivity(const Activity& other) const
{
    const auto mine = m_extents->center();
    const auto theirs = other.m_extents->center();
    if (!mine || !mine->isValid() || !theirs || !theirs->isValid()) return 0.0;
    return m_extents->overlappingAreaPercentWithExtents(*other.m_extents);
}

bool Activity::isActivityWithSameRoute(const Activity& other) const
{
    if (other.m_location.isNull()) return false;
    if (!m_location.isNull() && platform::localizedCompare(m_location, other.m_location) != 0) return false;
    const double d1 = m_values.distance.value_or(0), d2 = other.m_values.distance.value_or(0);
    const double a1 = m_values.ascent.value_or(0), a2 = other.m_values.ascent.value_or(0);
    const double s1 = m_values.descent.value_or(0), s2 = other.m_values.descent.value_or(0);
    if (d1 == 0 || d2 == 0) return d1 == 0 && d2 == 0 && a1 == 0 && a2 == 0 && s1 == 0 && s2 == 0;
    return std::fabs(d1 - d2) / std::fabs(d1) < 0.05 && (a1 == 0 || std::fabs(a1 - a2) / std::fabs(a1) < 0.17) &&
           (s1 == 0 || std::fabs(s1 - s2) / std::fabs(s1) < 0.17);
}
