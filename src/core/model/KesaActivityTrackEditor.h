#pragma once

#include "platform/foundation/values/Value.h"
#include "src/core/model/TrackPoint.h"

#include <QString>
#include <cstdint>
#include <vector>

class Activity;
class KesaActivityCalculations;

// The operations of the track's undo steps.
inline const QString kKesaDataUndoTrackPointModifiedContext = QStringLiteral("kKesaDataUndoTrackPointModifiedContext");
inline const QString kKesaDataUndoMultipleTrackPointsModifiedContext = QStringLiteral("kKesaDataUndoMultipleTrackPointsModifiedContext");
inline const QString kKesaDataUndoTrackPointsCutFromBeginningContext = QStringLiteral("kKesaDataUndoTrackPointsCutFromBeginningContext");
inline const QString kKesaDataUndoTrackPointsCutFromEndContext = QStringLiteral("kKesaDataUndoTrackPointsCutFromEndContext");
inline const QString kKesaDataUndoTrackPointsAttachToBeginningContext = QStringLiteral("kKesaDataUndoTrackPointsAttachToBeginningContext");
inline const QString kKesaDataUndoTrackPointsAttachToEndContext = QStringLiteral("kKesaDataUndoTrackPointsAttachToEndContext");

// The undoable edits of an activity's track: single points, many points as one step, trimming,
// attaching and restoring points from their backups, and the recalculations the document runs
// when an option of the activity changes. Every other change of an activity is recorded by its
// document; these steps are recorded here, with the activity's undo manager (none: nothing is
// recorded), and each undo step replays through an editor of its own.
//
// An editor is a short-lived command object over one activity, used on the main thread. It keeps
// no state of its own: make one per edit. `calculations` are what an edit recalculates afterwards
// (summary values after a trim, laps after a split point moves, power); without them the derived
// values stay as they are. The recorded undo steps keep the calculations pointer, so the object
// must outlive the undo manager's steps (the program's calculations live for the whole run). A
// step whose activity is gone (an activity owned by a shared pointer) does nothing.
//
// Points are addressed by their track index. Each edit keeps every edited point's values from
// before its first edit as the point's backup, marks the track dirty and posts
// kKesaDataActivityTrackChangeNotificationName (Activity::trackDidChange).
class KesaActivityTrackEditor {
public:
    KesaActivityTrackEditor(Activity& activity, KesaActivityCalculations* calculations);

    struct TrackPointChange {
        int64_t trackPoint = -1; // index in the track
        QString keyPath;         // relative to the point: "coordinate.latitude", "heartrate", "backup"...
        platform::Value value;   // null stands for nil
    };
    using TrackPointChanges = std::vector<TrackPointChange>;
    // What one undo step replays.
    struct UndoRecord {
        QString operation;
        enum class Target { TrackPoint, Track, Activity } target = Target::Activity;
        int64_t trackPoint = -1;
        QString keyPath;
        platform::Value value;     // old value of a point, or the index of a cut
        TrackPointChanges changes; // multi-point steps
        TrackPointVector points;   // attach steps
    };
    void executeUndo(const UndoRecord& record);

    // ---- Point edits ----
    void undoableModificationOfTrackPoint(int64_t index, const QString& keyPath, const platform::Value& value);
    // Loads the track, backs the point up, sets the value as one step named "UNDO:Change Track";
    // a moved split point rebuilds the laps (and leaves the device laps).
    void modifyTrackPoint(int64_t index, const QString& keyPath, const platform::Value& value);
    void undoableModificationOfTrackPointsWithChanges(const TrackPointChanges& changes);
    void modifyTrackPointsWithChanges(const TrackPointChanges& changes, const QString& undoActionName);

    // ---- Restoring from backups ----
    void restoreTrackPoints(const std::vector<int64_t>& indexes);
    void restoreTrackPoint(int64_t index, TrackPointChanges& changeDescriptions);
    void conditionallyRestoreTrackPoint(int64_t index, const TrackPoint& backup, const QString& keyPath,
                                        TrackPointChanges& changeDescriptions);

    // ---- Whole-track edits ----
    // Installs the track (Activity::setNewTrack) and, when asked, recalculates the simplified
    // summary values; registers no undo.
    void setNewTrack(TrackPointVector track, bool calculateProperties);
    // Operation: kKesaDataUndoTrackPointsCutFromBeginningContext (points before index go; the
    // activity then starts at its first point with a time, a change its document records with the
    // trim, so that undo brings the start back) or kKesaDataUndoTrackPointsCutFromEndContext
    // (points after index go).
    void trimTrackAt(int64_t index, const QString& operation);
    void trimTrackBefore(int64_t index);
    void trimTrackAfter(int64_t index);
    // Operation: kKesaDataUndoTrackPointsAttachToBeginningContext or ...AttachToEndContext.
    void attachToTrack(TrackPointVector points, const QString& operation);

    // ---- Recalculations after option changes (the argument is not used, except for estimated
    // power, where it switches the estimate on or off) ----
    void updateWithStopDetection(bool on);
    void updateWithElevationCorrection(bool on);
    void updateWithOriginalLapData(bool on);
    void updateWithEstimatedTrackPower(bool on);

private:
    void nameUndoAction(const QString& key);
    void registerUndoOperation(const QString& operation, const QString& keyPath, UndoRecord::Target target,
                               int64_t trackPoint, const platform::Value& value, TrackPointChanges changes = {},
                               TrackPointVector points = {});
    void recalculateProperties();
    void startAtFirstTimedPoint();

    Activity& m_activity;
    KesaActivityCalculations* m_calculations;
};
