// Undoable track edits: single points, many points as one step, trimming, attaching and restoring
// points from their backups. The activity records these steps itself; every other change of an
// activity is recorded by its document.
#include "src/core/model/Activity.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TextTable.h"
#include "platform/foundation/UndoManager.h"

#include <algorithm>

using platform::Value;

namespace {

bool activityEditIsPlayback(const platform::UndoManager* manager)
{
    return manager && (manager->isUndoing() || manager->isRedoing());
}

Value activityEditBackupValue(const TrackPoint& point)
{
    return Value(std::make_shared<TrackPointBox>(point.makeBackup()));
}

} // namespace

void Activity::nameUndoAction(const QString& key)
{
    // An enclosing group (an import, a sync) keeps its own name.
    if (m_undoManager && m_undoManager->groupingLevel() <= 1) m_undoManager->setActionName(platform::localized(key));
}

void Activity::registerUndoOperation(const QString& operation, const QString& keyPath, UndoRecord::Target target,
                                     int64_t trackPoint, const Value& value, TrackPointChanges changes,
                                     TrackPointVector points)
{
    if (!m_undoManager) return;
    UndoRecord record;
    record.operation = operation;
    record.target = target;
    record.trackPoint = trackPoint;
    record.keyPath = keyPath;
    record.value = value;
    record.changes = std::move(changes);
    record.points = std::move(points);
    // An activity owned by a shared pointer is not kept alive by its undo steps: a step whose
    // activity is gone does nothing.
    std::weak_ptr<platform::Object> weak = weak_from_this();
    const bool shared = !weak.expired();
    m_undoManager->registerUndo(this, [this, weak, shared, record = std::move(record)] {
        std::shared_ptr<platform::Object> alive = weak.lock();
        if (shared && !alive) return;
        executeUndo(record);
    });
}

void Activity::executeUndo(const UndoRecord& record)
{
    if (record.operation == kKesaDataUndoMultipleTrackPointsModifiedContext) {
        undoableModificationOfTrackPointsWithChanges(record.changes);
    } else if (record.target == UndoRecord::Target::TrackPoint) {
        modifyTrackPoint(record.trackPoint, record.keyPath, record.value);
    } else if (record.target != UndoRecord::Target::Activity) {
        return;
    } else if (record.operation == kKesaDataUndoTrackPointsCutFromBeginningContext ||
               record.operation == kKesaDataUndoTrackPointsCutFromEndContext) {
        trimTrackAt(record.value.toInt(), record.operation);
    } else if (record.operation == kKesaDataUndoTrackPointsAttachToBeginningContext ||
               record.operation == kKesaDataUndoTrackPointsAttachToEndContext) {
        attachToTrack(record.points, record.operation);
    }
}

void Activity::trackDidChange(const std::optional<std::vector<int64_t>>& changedPoints)
{
    updateTrackFlags();
    setTrackChangeCounter(m_trackChangeCounter + 1);
    platform::ValueDictionary info;
    if (changedPoints && !changedPoints->empty()) {
        platform::ValueArray indexes;
        indexes.reserve(changedPoints->size());
        for (int64_t i : *changedPoints) indexes.emplace_back(i);
        info.insert(kKesaDataActivityTrackNotificationPointsKey, Value(std::move(indexes)));
    }
    platform::NotificationCenter::defaultCenter().post(kKesaDataActivityTrackChangeNotificationName, this, info);
    m_trackIsDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Point edits

void Activity::undoableModificationOfTrackPoint(int64_t index, const QString& keyPath, const Value& value)
{
    if (!m_track || index < 0 || index >= int64_t(m_track->size())) return;
    TrackPoint& point = (*m_track)[size_t(index)];
    registerUndoOperation(kKesaDataUndoTrackPointModifiedContext, keyPath, UndoRecord::Target::TrackPoint, index,
                          point.valueForKeyPath(keyPath));
    point.setValueForKeyPath(value, keyPath);
    if (keyPath.startsWith(QLatin1String("coordinate."))) recalculateExtentsAndStartEndLocation();
    trackDidChange(std::vector<int64_t>{index});
}

void Activity::modifyTrackPoint(int64_t index, const QString& keyPath, const Value& value)
{
    prepareForTrackEditing();
    if (!m_track || index < 0 || index >= int64_t(m_track->size())) {
        finalizeTrackEdits();
        return;
    }
    const TrackPoint& point = (*m_track)[size_t(index)];
    if (!activityEditIsPlayback(m_undoManager) && point.needsBackup())
        undoableModificationOfTrackPoint(index, QStringLiteral("backup"), activityEditBackupValue(point));
    undoableModificationOfTrackPoint(index, keyPath, value);
    nameUndoAction(QStringLiteral("UNDO:Change Track"));
    finalizeTrackEdits();
    if (keyPath == QLatin1String("isSplitPoint")) {
        if (usesOriginalLapData()) updateWithOriginalLapData(false);
        prepareLapsWithAthlete(m_kesaData ? m_kesaData->athlete() : nullptr, activityCalculations());
    }
}

void Activity::undoableModificationOfTrackPointsWithChanges(const TrackPointChanges& changes)
{
    if (!m_track) return;
    TrackPointChanges undo;
    undo.reserve(changes.size() + 1);
    std::vector<int64_t> changed;
    changed.reserve(changes.size());
    const bool playback = activityEditIsPlayback(m_undoManager);
    for (const TrackPointChange& change : changes) {
        if (change.trackPoint < 0 || change.trackPoint >= int64_t(m_track->size())) continue;
        TrackPoint& point = (*m_track)[size_t(change.trackPoint)];
        const Value current = point.valueForKeyPath(change.keyPath);
        if (!playback && point.needsBackup() && change.keyPath != QLatin1String("backup")) {
            undo.push_back({change.trackPoint, QStringLiteral("backup"), Value()});
            point.setValueForKeyPath(activityEditBackupValue(point), QStringLiteral("backup"));
        }
        undo.push_back({change.trackPoint, change.keyPath, current});
        point.setValueForKeyPath(change.value, change.keyPath);
        changed.push_back(change.trackPoint);
    }
    // Played back in reverse order, so that a key changed twice ends at its first value.
    std::reverse(undo.begin(), undo.end());
    registerUndoOperation(kKesaDataUndoMultipleTrackPointsModifiedContext, QStringLiteral("*"),
                          UndoRecord::Target::Track, -1, Value(), std::move(undo));
    trackDidChange(changed);
}

void Activity::modifyTrackPointsWithChanges(const TrackPointChanges& changes, const QString& undoActionName)
{
    prepareForTrackEditing();
    undoableModificationOfTrackPointsWithChanges(changes);
    if (m_undoManager && m_undoManager->groupingLevel() <= 1) m_undoManager->setActionName(undoActionName);
    finalizeTrackEdits();
}

// ---------------------------------------------------------------------------------------------
// Restoring from backups

void Activity::conditionallyRestoreTrackPoint(int64_t index, const TrackPoint& backup, const QString& keyPath,
                                              TrackPointChanges& changeDescriptions)
{
    TrackPoint& point = (*m_track)[size_t(index)];
    const Value current = point.valueForKeyPath(keyPath);
    const Value saved = backup.valueForKeyPath(keyPath);
    const bool differ = current.isNull() != saved.isNull() || (!current.isNull() && !(current == saved));
    if (!differ) return;
    changeDescriptions.push_back({index, keyPath, current});
    point.setValueForKeyPath(saved, keyPath);
}

void Activity::restoreTrackPoint(int64_t index, TrackPointChanges& changeDescriptions)
{
    if (!m_track || index < 0 || index >= int64_t(m_track->size())) return;
    TrackPoint& point = (*m_track)[size_t(index)];
    if (!point.backupAvailable()) return;
    // The backup is shared and immutable: hold it while the point's values are set from it.
    const std::shared_ptr<const TrackPoint> backup = point.sharedBackup();
    for (const QString& keyPath : TrackPoint::restorableKeyPaths())
        conditionallyRestoreTrackPoint(index, *backup, keyPath, changeDescriptions);
    changeDescriptions.push_back({index, QStringLiteral("backup"), Value(std::make_shared<TrackPointBox>(*backup))});
    (*m_track)[size_t(index)].setBackup(nullptr);
}

void Activity::restoreTrackPoints(const std::vector<int64_t>& indexes)
{
    prepareForTrackEditing();
    TrackPointChanges changes;
    for (int64_t index : indexes) restoreTrackPoint(index, changes);
    recalculateExtentsAndStartEndLocation();
    std::reverse(changes.begin(), changes.end());
    registerUndoOperation(kKesaDataUndoMultipleTrackPointsModifiedContext, QStringLiteral("*"),
                          UndoRecord::Target::Track, -1, Value(), std::move(changes));
    nameUndoAction(QStringLiteral("UNDO:Restore Track"));
    trackDidChange(indexes);
    finalizeTrackEdits();
}

// ---------------------------------------------------------------------------------------------
// Whole-track edits

void Activity::setNewTrack(TrackPointVector track, bool calculateProperties)
{
    const int64_t count = int64_t(track.size());
    setTrack(std::move(track));
    setNumberOfTrackPoints(count);
    recalculateExtentsAndStartEndLocation();
    if (calculateProperties) {
        if (KesaActivityCalculations* calculations = activityCalculations())
            calculations->calculateSimplifiedPropertiesUsingTrackDataForAthlete(
                *this, m_kesaData ? m_kesaData->athlete() : nullptr, m_kesaData ? m_kesaData->preferences() : nullptr,
                true);
    }
    m_trackIsDirty = true;
}

void Activity::trimTrackAt(int64_t index, const QString& operation)
{
    prepareForTrackEditing();
    const bool fromBeginning = operation == kKesaDataUndoTrackPointsCutFromBeginningContext;
    const bool fromEnd = operation == kKesaDataUndoTrackPointsCutFromEndContext;
    const int64_t n = int64_t(trackPoints().size());
    // Indexes outside the track would cut nothing sensible; callers pass indexes of existing points.
    const bool inside = fromBeginning ? (index >= 0 && index <= n) : (index >= 0 && index < n);
    if (!(fromBeginning || fromEnd) || !m_track || !inside) {
        if ((fromBeginning || fromEnd) && !inside)
            platform::logText(QStringLiteral("Track trim index outside the track: ignored"));
        finalizeTrackEdits();
        return;
    }
    const TrackPointVector& track = *m_track;
    TrackPointVector kept, removed;
    QString undoOperation;
    if (fromBeginning) {
        removed.assign(track.begin(), track.begin() + index);
        kept.assign(track.begin() + index, track.end());
        undoOperation = kKesaDataUndoTrackPointsAttachToBeginningContext;
    } else {
        kept.assign(track.begin(), track.begin() + index + 1);
        removed.assign(track.begin() + index + 1, track.end());
        undoOperation = kKesaDataUndoTrackPointsAttachToEndContext;
    }
    registerUndoOperation(undoOperation, QString(), UndoRecord::Target::Activity, -1, Value(), {}, std::move(removed));
    nameUndoAction(QStringLiteral("UNDO:Trim Track"));
    setNewTrack(std::move(kept), true);
    trackDidChange(std::nullopt);
    finalizeTrackEdits();
}

void Activity::trimTrackBefore(int64_t index)
{
    trimTrackAt(index, kKesaDataUndoTrackPointsCutFromBeginningContext);
}

void Activity::trimTrackAfter(int64_t index)
{
    trimTrackAt(index, kKesaDataUndoTrackPointsCutFromEndContext);
}

void Activity::attachToTrack(TrackPointVector points, const QString& operation)
{
    prepareForTrackEditing();
    const bool toBeginning = operation == kKesaDataUndoTrackPointsAttachToBeginningContext;
    const bool toEnd = operation == kKesaDataUndoTrackPointsAttachToEndContext;
    if (!toBeginning && !toEnd) return;
    const TrackPointVector& track = trackPoints();
    const int64_t oldCount = int64_t(track.size());
    const int64_t attached = int64_t(points.size());
    TrackPointVector joined;
    joined.reserve(track.size() + points.size());
    if (toBeginning) {
        joined = std::move(points);
        joined.insert(joined.end(), track.begin(), track.end());
    } else {
        joined = track;
        joined.insert(joined.end(), points.begin(), points.end());
    }
    registerUndoOperation(toBeginning ? kKesaDataUndoTrackPointsCutFromBeginningContext
                                      : kKesaDataUndoTrackPointsCutFromEndContext,
                          QString(), UndoRecord::Target::Activity, -1,
                          Value(toBeginning ? attached : oldCount - 1));
    nameUndoAction(QStringLiteral("UNDO:Trim Track"));
    setNewTrack(std::move(joined), true);
    trackDidChange(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Recalculations after option changes

void Activity::updateWithStopDetection(bool)
{
    prepareForTrackEditing();
    if (KesaActivityCalculations* calculations = activityCalculations())
        calculations->calculatePropertiesForAthlete(*this, m_kesaData ? m_kesaData->athlete() : nullptr,
                                                    m_kesaData ? m_kesaData->preferences() : nullptr, true);
    trackDidChange(std::nullopt);
    finalizeTrackEdits();
}

void Activity::updateWithElevationCorrection(bool on)
{
    updateWithStopDetection(on);
}

void Activity::updateWithOriginalLapData(bool)
{
    prepareForTrackEditing();
    if (KesaActivityCalculations* calculations = activityCalculations())
        calculations->calculatePropertiesForAthlete(*this, m_kesaData ? m_kesaData->athlete() : nullptr,
                                                    m_kesaData ? m_kesaData->preferences() : nullptr, true);
    finalizeTrackEdits();
}

void Activity::updateWithEstimatedTrackPower(bool on)
{
    if (hasPowerTrackInformation() && !powerInformationIsEstimated()) return; // measured power stays
    if (hasPowerTrackInformation() == on) return;
    prepareForTrackEditing();
    if (KesaActivityCalculations* calculations = activityCalculations()) {
        if (on) {
            setPowerInformationIsEstimated(true);
            calculations->calculatePower(*this);
            calculations->addPowerSegments(*this);
        } else {
            setPowerInformationIsEstimated(false);
            calculations->removePowerSegments(*this);
            calculations->resetPower(*this);
        }
    }
    finalizeTrackEdits();
}
