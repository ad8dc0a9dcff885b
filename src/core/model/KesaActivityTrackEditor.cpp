/*
 * Applies edits to an activity's track and registers with the undo manager how to reverse each
 * one. An edit saves the old state as an UndoRecord, changes the track and tells the activity what
 * changed. Undoing hands the record to executeUndo, which calls the same editing methods again;
 * they register the opposite step, and that is how redo comes about. modifyTrackPoint,
 * restoreTrackPoints and trimTrackAt work between prepareForTrackEditing and finalizeTrackEdits.
 * The editor holds only a reference to the activity and a pointer to the calculations, so a new
 * one can be made for every undo step.
 */
#include "src/core/model/KesaActivityTrackEditor.h"

#include "src/core/model/Activity.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/dispatch/UndoManager.h"

#include <algorithm>

using platform::Value;

namespace {

// True while a recorded step is being played back. The edit methods then take no new backups,
// because the recorded changes already say what happens to them. Without an undo manager it is
// false.
bool activityEditIsPlayback(const platform::UndoManager* manager)
{
    return manager && (manager->isUndoing() || manager->isRedoing());
}

// The backup is boxed as a Value so that it can be set, recorded and undone under the key "backup"
// like any other property of the point.
Value activityEditBackupValue(const TrackPoint& point)
{
    return Value(std::make_shared<TrackPointBox>(point.makeBackup()));
}

} // namespace

KesaActivityTrackEditor::KesaActivityTrackEditor(Activity& activity, KesaActivityCalculations* calculations)
    : m_activity(activity), m_calculations(calculations)
{
}

void KesaActivityTrackEditor::nameUndoAction(const QString& key)
{
    // An enclosing group (an import, a sync) keeps its own name; with no step open (registration
    // off) the name would go to the step before.
    platform::UndoManager* manager = m_activity.undoManager();
    // Level 1 means that the step opened for this edit is the only open group.
    if (manager && manager->groupingLevel() == 1) manager->setActionName(platform::localized(key));
}

void KesaActivityTrackEditor::registerUndoOperation(const QString& operation, const QString& keyPath,
                                                    UndoRecord::Target target, int64_t trackPoint, const Value& value,
                                                    TrackPointChanges changes, TrackPointVector points)
{
    platform::UndoManager* manager = m_activity.undoManager();
    // Without an undo manager the edit still goes ahead; it just cannot be undone.
    if (!manager) return;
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
    Activity* activity = &m_activity;
    // The weak pointer is empty from the start when no shared pointer owns the activity. The flag
    // keeps that case apart from an activity that has since been destroyed: an unowned activity is
    // used through its raw pointer and must outlive its undo steps.
    std::weak_ptr<platform::Object> weak = activity->weak_from_this();
    const bool shared = !weak.expired();
    // The closure captures the activity and the calculations, not this editor, which may be gone
    // when the step runs. The calculations are held as a plain pointer and have to live as long as
    // the steps do.
    manager->registerUndo(activity, [activity, weak, shared, calculations = m_calculations,
                                     record = std::move(record)] {
        // The shared pointer is held until executeUndo returns, so the activity cannot disappear
        // in the middle of the step.
        std::shared_ptr<platform::Object> alive = weak.lock();
        if (shared && !alive) return;
        KesaActivityTrackEditor(*activity, calculations).executeUndo(record);
    });
}

void KesaActivityTrackEditor::executeUndo(const UndoRecord& record)
{
    // This operation is tested before the targets because its records carry the target Track,
    // which the third test turns away.
    if (record.operation == kKesaDataUndoMultipleTrackPointsModifiedContext) {
        undoableModificationOfTrackPointsWithChanges(record.changes);
    } else if (record.target == UndoRecord::Target::TrackPoint) {
        modifyTrackPoint(record.trackPoint, record.keyPath, record.value);
    } else if (record.target != UndoRecord::Target::Activity) {
        return;
    } else if (record.operation == kKesaDataUndoTrackPointsCutFromBeginningContext ||
               record.operation == kKesaDataUndoTrackPointsCutFromEndContext) {
        // The value is the cut index that attachToTrack recorded, and the operation says from
        // which end to cut.
        trimTrackAt(record.value.toInt(), record.operation);
    } else if (record.operation == kKesaDataUndoTrackPointsAttachToBeginningContext ||
               record.operation == kKesaDataUndoTrackPointsAttachToEndContext) {
        // The record is const, so the points are copied and the record keeps its own.
        attachToTrack(record.points, record.operation);
    }
}

// ---------------------------------------------------------------------------------------------
// Point edits

void KesaActivityTrackEditor::undoableModificationOfTrackPoint(int64_t index, const QString& keyPath,
                                                               const Value& value)
{
    TrackPointVector* track = m_activity.mutableTrack();
    // An index outside the track is ignored before anything is registered, so no empty undo step
    // is left behind.
    if (!track || index < 0 || index >= int64_t(track->size())) return;
    TrackPoint& point = (*track)[size_t(index)];
    // The old value has to be read and registered before the new one is set; afterwards it would
    // be lost.
    registerUndoOperation(kKesaDataUndoTrackPointModifiedContext, keyPath, UndoRecord::Target::TrackPoint, index,
                          point.valueForKeyPath(keyPath));
    point.setValueForKeyPath(value, keyPath);
    // The extents and the start and end locations are derived from the coordinates, so only keys
    // below "coordinate." make them out of date.
    if (keyPath.startsWith(QLatin1String("coordinate."))) m_activity.recalculateExtentsAndStartEndLocation();
    m_activity.trackDidChange(std::vector<int64_t>{index});
}

void KesaActivityTrackEditor::modifyTrackPoint(int64_t index, const QString& keyPath, const Value& value)
{
    m_activity.prepareForTrackEditing();
    const TrackPointVector* track = m_activity.track();
    if (!track || index < 0 || index >= int64_t(track->size())) {
        // The early return also ends the editing that prepareForTrackEditing began.
        m_activity.finalizeTrackEdits();
        return;
    }
    {
        // The backup and the value are one edit: observers hear of it once.
        Activity::TrackChangeGroup group(m_activity);
        const TrackPoint& point = (*track)[size_t(index)];
        // The backup must be taken before the value is set, or it would hold the edited value
        // instead of the recorded one. It goes through the undoable method, so undo takes it away
        // again.
        if (!activityEditIsPlayback(m_activity.undoManager()) && point.needsBackup())
            undoableModificationOfTrackPoint(index, QStringLiteral("backup"), activityEditBackupValue(point));
        undoableModificationOfTrackPoint(index, keyPath, value);
    }
    nameUndoAction(QStringLiteral("UNDO:Change Track"));
    m_activity.finalizeTrackEdits();
    // The laps are prepared again only after the edit is finalized, because
    // updateWithOriginalLapData does its own prepare and finalize. Without a document the laps are
    // prepared with a null athlete.
    if (keyPath == QLatin1String("isSplitPoint")) {
        if (m_activity.usesOriginalLapData()) updateWithOriginalLapData(false);
        KesaDocumentServices* document = m_activity.kesaData();
        m_activity.prepareLapsWithAthlete(document ? document->athlete() : nullptr, m_calculations);
    }
}

void KesaActivityTrackEditor::undoableModificationOfTrackPointsWithChanges(const TrackPointChanges& changes)
{
    TrackPointVector* track = m_activity.mutableTrack();
    if (!track) return;
    TrackPointChanges undo;
    undo.reserve(changes.size() + 1);
    std::vector<int64_t> changed;
    changed.reserve(changes.size());
    const bool playback = activityEditIsPlayback(m_activity.undoManager());
    for (const TrackPointChange& change : changes) {
        // A change outside the track is skipped on its own; the rest of the list is still applied.
        if (change.trackPoint < 0 || change.trackPoint >= int64_t(track->size())) continue;
        TrackPoint& point = (*track)[size_t(change.trackPoint)];
        // Read before the backup is set and before the new value is written, so it is the value
        // that undo has to bring back.
        const Value current = point.valueForKeyPath(change.keyPath);
        // A change to "backup" itself never triggers a backup, as that would be overwritten at
        // once by the change's own value.
        if (!playback && point.needsBackup() && change.keyPath != QLatin1String("backup")) {
            // The empty value stands for "no backup". Once the list is reversed this entry follows
            // the point's old value: undoing an altitude change first sets the old altitude, then
            // removes the backup.
            undo.push_back({change.trackPoint, QStringLiteral("backup"), Value()});
            point.setValueForKeyPath(activityEditBackupValue(point), QStringLiteral("backup"));
        }
        undo.push_back({change.trackPoint, change.keyPath, current});
        point.setValueForKeyPath(change.value, change.keyPath);
        // A point changed under two keys is listed twice here.
        changed.push_back(change.trackPoint);
    }
    // Played back in reverse order, so that a key changed twice ends at its first value.
    std::reverse(undo.begin(), undo.end());
    // The changes carry their own indexes and key paths, so the record's key path "*" and index -1
    // are only placeholders. The list is moved into the record and is empty afterwards.
    registerUndoOperation(kKesaDataUndoMultipleTrackPointsModifiedContext, QStringLiteral("*"),
                          UndoRecord::Target::Track, -1, Value(), std::move(undo));
    m_activity.trackDidChange(changed);
}

void KesaActivityTrackEditor::modifyTrackPointsWithChanges(const TrackPointChanges& changes,
                                                           const QString& undoActionName)
{
    m_activity.prepareForTrackEditing();
    undoableModificationOfTrackPointsWithChanges(changes);
    platform::UndoManager* manager = m_activity.undoManager();
    // The name is used as given, whereas nameUndoAction would look it up as a localization key. An
    // enclosing group keeps its own name here too.
    if (manager && manager->groupingLevel() == 1) manager->setActionName(undoActionName);
    m_activity.finalizeTrackEdits();
}

// ---------------------------------------------------------------------------------------------
// Restoring from backups

void KesaActivityTrackEditor::conditionallyRestoreTrackPoint(int64_t index, const TrackPoint& backup,
                                                             const QString& keyPath,
                                                             TrackPointChanges& changeDescriptions)
{
    // The track and the index are not checked here; restoreTrackPoint has done so before it calls
    // this for each key.
    TrackPoint& point = (*m_activity.mutableTrack())[size_t(index)];
    const Value current = point.valueForKeyPath(keyPath);
    const Value saved = backup.valueForKeyPath(keyPath);
    // Null and non-null always differ and two nulls never do; the values themselves are compared
    // only when both exist. Keys that are equal add nothing to the undo list.
    const bool differ = current.isNull() != saved.isNull() || (!current.isNull() && !(current == saved));
    if (!differ) return;
    changeDescriptions.push_back({index, keyPath, current});
    point.setValueForKeyPath(saved, keyPath);
}

void KesaActivityTrackEditor::restoreTrackPoint(int64_t index, TrackPointChanges& changeDescriptions)
{
    TrackPointVector* track = m_activity.mutableTrack();
    if (!track || index < 0 || index >= int64_t(track->size())) return;
    TrackPoint& point = (*track)[size_t(index)];
    // A point without a backup is left as it is and adds no changes.
    if (!point.backupAvailable()) return;
    // The backup is shared and immutable: hold it while the point's values are set from it.
    const std::shared_ptr<const TrackPoint> backup = point.sharedBackup();
    for (const QString& keyPath : TrackPoint::restorableKeyPaths())
        conditionallyRestoreTrackPoint(index, *backup, keyPath, changeDescriptions);
    // The backup is recorded last and so comes first once the list is reversed: undo attaches it
    // again and then puts the edited values back.
    changeDescriptions.push_back({index, QStringLiteral("backup"), Value(std::make_shared<TrackPointBox>(*backup))});
    (*track)[size_t(index)].setBackup(nullptr);
}

void KesaActivityTrackEditor::restoreTrackPoints(const std::vector<int64_t>& indexes)
{
    m_activity.prepareForTrackEditing();
    TrackPointChanges changes;
    for (int64_t index : indexes) restoreTrackPoint(index, changes);
    // The values were written straight into the points, so the extents are brought up to date
    // once, after the last point, and not for every key.
    m_activity.recalculateExtentsAndStartEndLocation();
    // The list is in the order of the edits, and undo has to walk it backwards.
    std::reverse(changes.begin(), changes.end());
    registerUndoOperation(kKesaDataUndoMultipleTrackPointsModifiedContext, QStringLiteral("*"),
                          UndoRecord::Target::Track, -1, Value(), std::move(changes));
    nameUndoAction(QStringLiteral("UNDO:Restore Track"));
    m_activity.trackDidChange(indexes);
    m_activity.finalizeTrackEdits();
}

// ---------------------------------------------------------------------------------------------
// Whole-track edits

void KesaActivityTrackEditor::setNewTrack(TrackPointVector track, bool calculateProperties)
{
    // The track is replaced first, as the calculations below read it from the activity.
    m_activity.setNewTrack(std::move(track));
    if (calculateProperties && m_calculations) {
        KesaDocumentServices* document = m_activity.kesaData();
        // Athlete and preferences come from the activity's document and are null when it has none.
        m_calculations->calculateSimplifiedPropertiesUsingTrackDataForAthlete(
            m_activity, document ? document->athlete() : nullptr, document ? document->preferences() : nullptr, true);
    }
}

// Cuts the track at a point that is itself kept. With 10 points and index 3, cutting from the
// beginning removes points 0 to 2 and keeps 7; cutting from the end keeps points 0 to 3 and
// removes 6. The operation chooses the end and also decides which attach operation is registered
// as the reverse.
void KesaActivityTrackEditor::trimTrackAt(int64_t index, const QString& operation)
{
    m_activity.prepareForTrackEditing();
    const bool fromBeginning = operation == kKesaDataUndoTrackPointsCutFromBeginningContext;
    const bool fromEnd = operation == kKesaDataUndoTrackPointsCutFromEndContext;
    const int64_t n = int64_t(m_activity.trackPoints().size());
    // Indexes outside the track would cut nothing sensible; callers pass indexes of existing points.
    const bool inside = fromBeginning ? (index >= 0 && index <= n) : (index >= 0 && index < n);
    if (!(fromBeginning || fromEnd) || !m_activity.track() || !inside) {
        if ((fromBeginning || fromEnd) && !inside)
            platform::logText(QStringLiteral("Track trim index outside the track: ignored"));
        m_activity.finalizeTrackEdits();
        return;
    }
    // This refers to the activity's current track, so both parts are copied out of it before
    // setNewTrack replaces it.
    const TrackPointVector& track = *m_activity.track();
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
    // The removed points move into the undo record, which from then on is their only holder here;
    // attachToTrack puts them back from there.
    registerUndoOperation(undoOperation, QString(), UndoRecord::Target::Activity, -1, Value(), {}, std::move(removed));
    nameUndoAction(QStringLiteral("UNDO:Trim Track"));
    setNewTrack(std::move(kept), true);
    // Only a cut at the beginning can change which point comes first, so only then is the
    // activity's date moved.
    if (fromBeginning) startAtFirstTimedPoint();
    // No indexes are given, since those of the old track no longer fit the new one.
    m_activity.trackDidChange(std::nullopt);
    m_activity.finalizeTrackEdits();
}

void KesaActivityTrackEditor::startAtFirstTimedPoint()
{
    const TrackPoint* first = m_activity.activityTrack().firstTrackPointWithValidTimestamp();
    // Without a timed point the date stays as it is, and an equal date is not set again.
    if (first && m_activity.date() != first->timeStamp()) m_activity.setDate(first->timeStamp());
}

void KesaActivityTrackEditor::trimTrackBefore(int64_t index)
{
    // The point at the index stays and becomes the first one.
    trimTrackAt(index, kKesaDataUndoTrackPointsCutFromBeginningContext);
}

void KesaActivityTrackEditor::trimTrackAfter(int64_t index)
{
    // The point at the index stays and becomes the last one.
    trimTrackAt(index, kKesaDataUndoTrackPointsCutFromEndContext);
}

void KesaActivityTrackEditor::attachToTrack(TrackPointVector points, const QString& operation)
{
    m_activity.prepareForTrackEditing();
    const bool toBeginning = operation == kKesaDataUndoTrackPointsAttachToBeginningContext;
    const bool toEnd = operation == kKesaDataUndoTrackPointsAttachToEndContext;
    if (!toBeginning && !toEnd) return;
    const TrackPointVector& track = m_activity.trackPoints();
    const int64_t oldCount = int64_t(track.size());
    // Counted now, because the points may be moved away below and the undo step needs their
    // number.
    const int64_t attached = int64_t(points.size());
    TrackPointVector joined;
    joined.reserve(track.size() + points.size());
    if (toBeginning) {
        // The attached points come first and the present track follows, so the order in time is
        // kept when a cut beginning is put back.
        joined = std::move(points);
        joined.insert(joined.end(), track.begin(), track.end());
    } else {
        joined = track;
        joined.insert(joined.end(), points.begin(), points.end());
    }
    // Registers the cut that takes the same points off again. With 3 points attached at the
    // beginning the cut index is 3, the first old point; with 4 old points and more attached at
    // the end it is 3, the last old point.
    registerUndoOperation(toBeginning ? kKesaDataUndoTrackPointsCutFromBeginningContext
                                      : kKesaDataUndoTrackPointsCutFromEndContext,
                          QString(), UndoRecord::Target::Activity, -1,
                          Value(toBeginning ? attached : oldCount - 1));
    nameUndoAction(QStringLiteral("UNDO:Trim Track"));
    setNewTrack(std::move(joined), true);
    m_activity.trackDidChange(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Recalculations after option changes

void KesaActivityTrackEditor::recalculateProperties()
{
    if (!m_calculations) return;
    KesaDocumentServices* document = m_activity.kesaData();
    // This runs the full calculation, unlike setNewTrack, which uses the simplified one.
    m_calculations->calculatePropertiesForAthlete(m_activity, document ? document->athlete() : nullptr,
                                                  document ? document->preferences() : nullptr, true);
}

void KesaActivityTrackEditor::updateWithStopDetection(bool)
{
    // Recalculates the whole activity whichever way the option went and reports the entire track
    // as changed.
    m_activity.prepareForTrackEditing();
    recalculateProperties();
    m_activity.trackDidChange(std::nullopt);
    m_activity.finalizeTrackEdits();
}

void KesaActivityTrackEditor::updateWithElevationCorrection(bool on)
{
    // Elevation correction needs the same steps: a full recalculation and a notice for the whole
    // track.
    updateWithStopDetection(on);
}

void KesaActivityTrackEditor::updateWithOriginalLapData(bool)
{
    // Recalculates within its own prepare and finalize, so modifyTrackPoint calls it only after
    // closing its own.
    m_activity.prepareForTrackEditing();
    recalculateProperties();
    m_activity.finalizeTrackEdits();
}

void KesaActivityTrackEditor::updateWithEstimatedTrackPower(bool on)
{
    // Power that is present and not marked as estimated was measured, and neither switching on nor
    // off may touch it.
    if (m_activity.hasTrackFlag(TrackFlagPower) && !m_activity.powerInformationIsEstimated())
        return; // measured power stays
    // Nothing to do when estimated power is already there and wanted, or missing and not wanted.
    if (m_activity.hasTrackFlag(TrackFlagPower) == on) return;
    m_activity.prepareForTrackEditing();
    // Without calculations the mark is left alone too, so it cannot claim an estimate that was
    // never made.
    if (m_calculations) {
        if (on) {
            // Power is calculated before its segments are added, and when switching off the
            // segments go before the power is reset.
            m_activity.setPowerInformationIsEstimated(true);
            m_calculations->calculatePower(m_activity);
            m_calculations->addPowerSegments(m_activity);
        } else {
            m_activity.setPowerInformationIsEstimated(false);
            m_calculations->removePowerSegments(m_activity);
            m_calculations->resetPower(m_activity);
        }
    }
    m_activity.finalizeTrackEdits();
}
