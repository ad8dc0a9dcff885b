#include "src/core/import/ImportedActivity.h"

#include "platform/foundation/values/ArchiveTypes.h"

#include <cmath>

void ImportedActivity::clearPending()
{
    summary = {};
    laps = {};
    splits.clear();
    stops.clear();
    heartrates.clear();
    info = {};
}

bool ImportedActivity::addPoint(const TrackPointValues& point)
{
    if (!m_track) m_track = Activity::activity();
    return m_track->addTrackPointWithTimestamp(point);
}

bool ImportedActivity::addPointWithGPSTime(const QString& gpsTimeStamp, std::optional<platform::Date> offsetRelativeTo,
                                           const TrackPointValues& point)
{
    if (!m_track) m_track = Activity::activity();
    return m_track->addTrackPointWithGPSData(gpsTimeStamp, offsetRelativeTo, point);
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
