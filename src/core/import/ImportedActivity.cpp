#include "src/core/import/ImportedActivity.h"

#include "platform/foundation/values/ArchiveTypes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void ImportedActivity::clearPending()
{
    summary = {};
    laps = {};
    splits.clear();
    stops.clear();
    heartrates.clear();
    info = {};
}

Activity& ImportedActivity::buildingTrack()
{
    if (!m_track) {
        m_track = Activity::activity();
        TrackPointVector points;
        points.reserve(m_expectedPointCount);
        m_track->setTrack(std::move(points));
    }
    return *m_track;
}

bool ImportedActivity::addPoint(const TrackPointValues& point)
{
    return buildingTrack().addTrackPointWithTimestamp(point);
}

bool ImportedActivity::addPointWithGPSTime(const QString& gpsTimeStamp, std::optional<platform::Date> offsetRelativeTo,
                                           const TrackPointValues& point)
{
    return buildingTrack().addTrackPointWithGPSData(gpsTimeStamp, offsetRelativeTo, point);
}

ActivityPtr ImportedActivity::takePointsAfter(platform::Date time)
{
    TrackPointVector* track = m_track ? m_track->mutableTrack() : nullptr;
    if (!track) return nullptr;
    const auto later = std::find_if(track->begin(), track->end(), [&](const TrackPoint& point) {
        return point.timeStamp() && *point.timeStamp() > time;
    });
    if (later == track->end()) return nullptr;
    if (later == track->begin()) return std::move(m_track);
    TrackPointVector laterPoints(std::make_move_iterator(later), std::make_move_iterator(track->end()));
    TrackPointVector kept(std::make_move_iterator(track->begin()), std::make_move_iterator(later));
    m_track->setTrack(std::move(kept));
    m_track->recalculateExtentsAndStartEndLocation();

    ActivityPtr rest = Activity::activity();
    const auto dated = std::find_if(laterPoints.begin(), laterPoints.end(),
                                    [](const TrackPoint& point) { return point.hasTimeStamp(); });
    if (dated != laterPoints.end()) rest->setDate(dated->timeStamp());
    rest->setTrack(std::move(laterPoints));
    rest->recalculateExtentsAndStartEndLocation();
    return rest;
}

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
