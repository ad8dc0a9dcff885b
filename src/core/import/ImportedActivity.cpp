/*
 * Builds one activity point by point for a reader, then hands it over whole or split at a given
 * time. Appends go through appendPoint, which starts the track when there is none, raises
 * m_latestTime and tells m_hashStream how many points are final. m_track, m_notedPoints,
 * m_latestTime and the stream describe the same points, so code that takes, drops or replaces
 * m_track must bring the others in line before the next append. The free functions at the end
 * convert notes and real numbers.
 */
#include "src/core/import/ImportedActivity.h"

#include "platform/foundation/values/ArchiveTypes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// The expected point count and the digest setting also survive, so a reader sets them once for
// several activities.
void ImportedActivity::clearPending()
{
    summary = {};
    laps = {};
    splits.clear();
    stops.clear();
    heartrates.clear();
    info = {};
}

void ImportedActivity::startTrack()
{
    m_track = Activity::activity();
    TrackPointVector points;
    // Reserved before the hand-over and then moved, since a copied vector need not keep its spare
    // room.
    points.reserve(m_expectedPointCount);
    m_track->setTrack(std::move(points));
    m_notedPoints = 0;
}

Activity* ImportedActivity::track()
{
    // appendPoint catches up only in runs of 64, so the last few points may still be waiting here.
    if (m_track) m_track->takeNoteOfTrackPoints(m_notedPoints);
    return m_track.get();
}

void ImportedActivity::noteFinalPoints(size_t final)
{
    if (!m_hashStream.isRunning()) {
        // With 2049 points, 2048 are final and the stream starts; a shorter track is handed out
        // without a hash from here.
        if (final < kStreamedHashPoints) return;
        m_hashStream.start(m_track);
    }
    m_hashStream.pointsAreFinal(final);
}

bool ImportedActivity::addPointWithGPSTime(const QString& gpsTimeStamp, std::optional<platform::Date> offsetRelativeTo,
                                           const TrackPointValues& point)
{
    return appendPoint([&](Activity& activity) {
        return activity.addTrackPointWithGPSData(gpsTimeStamp, offsetRelativeTo, point, &m_notedPoints);
    });
}

ActivityPtr ImportedActivity::takeTrack()
{
    if (m_track) m_track->takeNoteOfTrackPoints(m_notedPoints);
    // A running stream implies a track: the methods that let go of m_track end the stream first.
    if (m_hashStream.isRunning()) {
        const QString hash = m_hashStream.finish(m_track->trackPoints().size());
        // Without a hash here, the collector's makeImportHash call still follows.
        if (!hash.isNull()) m_track->setImportHash(hash);
    }
    m_latestTime = kNoTime;
    return std::move(m_track);
}

void ImportedActivity::discardPoints()
{
    // Stopped before the reset, because the helper thread reads these points.
    m_hashStream.stop();
    m_track.reset();
    m_latestTime = kNoTime;
}

void ImportedActivity::putBackPoints(ActivityPtr points)
{
    // A stream of the points there ends; the points put back are followed anew from their start
    // when the next point comes.
    m_hashStream.stop();
    m_track = std::move(points);
    m_latestTime = kNoTime;
    m_notedPoints = 0;
    if (const TrackPointVector* track = m_track ? m_track->mutableTrack() : nullptr) {
        m_notedPoints = track->size();
        // Looks at every point, as the latest time need not be the last point's.
        for (const TrackPoint& point : *track) noteTime(point);
    }
}

ActivityPtr ImportedActivity::takePointsAfter(platform::Date time, Cut cut)
{
    TrackPointVector* track = m_track ? m_track->mutableTrack() : nullptr;
    if (!track) return nullptr;
    // Mostly a session ends with or after all its points: known without a look at each.
    if (!(time.timeIntervalSinceReferenceDate < m_latestTime)) return nullptr;
    m_track->takeNoteOfTrackPoints(m_notedPoints); // the points are handed out whole or in part
    const auto later = std::find_if(track->begin(), track->end(), [&](const TrackPoint& point) {
        // For points at 10, 20 and 30 and a cut at 20, AfterTime starts the later part at 30,
        // AtTime at 20.
        return point.timeStamp() && (*point.timeStamp() > time || (cut == Cut::AtTime && *point.timeStamp() == time));
    });
    const bool goesOn = std::any_of(later, track->end(), [&](const TrackPoint& point) {
        return point.timeStamp() && *point.timeStamp() > time;
    });
    // m_latestTime may be above the real latest time: points 10 and 20 left by a cut at 25 pass
    // the early test for 20, yet nothing follows 20.
    if (!goesOn) return nullptr;
    // The points split: the stream's run matches neither part; each gets its hash from its points.
    m_hashStream.stop();
    if (later == track->begin()) {
        m_latestTime = kNoTime;
        return std::move(m_track);
    }
    // Both parts are moved out before setTrack replaces the vector that the iterators point into.
    TrackPointVector laterPoints(std::make_move_iterator(later), std::make_move_iterator(track->end()));
    TrackPointVector kept(std::make_move_iterator(track->begin()), std::make_move_iterator(later));
    m_track->setTrack(std::move(kept));
    m_track->recalculateExtentsAndStartEndLocation();
    // The recalculation covered all kept points, so none is waiting.
    m_notedPoints = m_track->trackPoints().size();
    m_latestTime = time.timeIntervalSinceReferenceDate; // none that stays is later

    ActivityPtr rest = Activity::activity();
    const auto dated = std::find_if(laterPoints.begin(), laterPoints.end(),
                                    [](const TrackPoint& point) { return point.hasTimeStamp(); });
    if (dated != laterPoints.end()) rest->setDate(dated->timeStamp());
    rest->setTrack(std::move(laterPoints));
    rest->recalculateExtentsAndStartEndLocation();
    return rest;
}

// The stream needs no pause here: the last point is not yet final, and these values are not
// hashed.
void ImportedActivity::updateLastPoint(double verticalOscillation, double stanceTime, int64_t leftRightBalance)
{
    // NaN counts as missing too: a comparison with it is false.
    const bool hasOscillation = verticalOscillation >= 0;
    const bool hasStanceTime = stanceTime >= 0;
    const bool hasBalance = leftRightBalance != kMissingLeftRightBalance;
    if (!hasOscillation && !hasStanceTime && !hasBalance) return;
    if (!m_track) return;
    TrackPointVector* track = m_track->mutableTrack();
    if (!track || track->empty()) return;
    TrackPoint& last = track->back();
    if (hasOscillation) last.setVerticalOscillation(verticalOscillation);
    if (hasStanceTime) last.setStanceTime(stanceTime);
    if (hasBalance) last.setLeftRightBalance(double(leftRightBalance));
}

std::optional<int64_t> importedWholeNumber(std::optional<double> number)
{
    // The bound keeps llround within int64_t: 142.5 gives 143, 1e16 gives none.
    if (!number || !std::isfinite(*number) || std::fabs(*number) > 1e15) return std::nullopt;
    return int64_t(std::llround(*number));
}

platform::Value importedNotesValue(const QString& text)
{
    return platform::Value(std::make_shared<platform::AttributedString>(text));
}

void setImportedNotes(const QString& notes, Activity* activity)
{
    if (activity) activity->setNotes(importedNotesValue(notes));
}
