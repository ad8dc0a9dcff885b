#pragma once

#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"
#include "src/core/model/Activity.h"

#include <QString>
#include <memory>

class KesaData;
namespace platform {
class Coalescer;
}

// What the recorder needs of its root beyond the root's public face: whether the root is an import
// container, its own changed flag, and the undo operations of the list changes it records. The
// root hands one to the recorder it makes; nobody else holds one.
class KesaDataRecorderHost {
public:
    virtual bool isImportContainer() const = 0;
    // A set or an auxiliary value of the root changed: the root's own flag (not the activity types').
    virtual void markRootDirty() = 0;
    // The inverse steps of the kKesaDataUndoActivity* list changes.
    virtual void undoActivityAdditionForActivity(const ActivityPtr& activity) = 0;
    virtual void undoActivityAdditionNoStateChangeForActivity(const ActivityPtr& activity) = 0;
    virtual void undoActivityRemovalForActivity(const ActivityPtr& activity) = 0;
    virtual void undoActivityRemovalNoStateChangeForActivity(const ActivityPtr& activity) = 0;

protected:
    ~KesaDataRecorderHost() = default;
};

// The document's observation and undo recording. Nobody tells the document that a value was
// edited: editors, sheets, imports and web services simply set properties. The recorder observes
// the root's activities, their weather records, their user markers' titles and switches, the
// athlete, the root's own sets and the download states, and reacts to every change in one place:
// one undo record with the old value on the root's undo manager, the activity's summary marked for
// the next save, the group trees refiled, dependent values recomputed and the undo step named. It
// also records the list's own changes (an activity added or removed), whose undo the root carries
// out.
//
// What it asks of the root: its members and activity list (to observe them), its undo manager, its
// group trees, equipment and activity types (to keep them in step), all through the root's public
// face, and through its host (KesaDataRecorderHost) the root's own flag and the undo of list
// changes. A location or route the user types goes to similar activities (KesaDataLocations), and
// what that writes is not propagated again.
//
// Lifetime: made and owned by its root, one per root, and never outlives it (it holds the root and
// its host by reference). An observed activity points to the root's services (Activity::kesaData) exactly
// while the recorder observes it. Undo actions are registered with the root as their target, so the root's
// removeAllActionsWithTarget takes them away when it goes. The recorder of an import container
// never observes anything.
//
// Threads: main thread only, like every change of an observed document. The delayed recount of
// the user-defined groups runs on the main thread (platform::Coalescer).
class KesaDataRecorder final : public platform::KeyValueObserver {
public:
    KesaDataRecorder(KesaData& document, KesaDataRecorderHost& host);
    ~KesaDataRecorder() override;
    KesaDataRecorder(const KesaDataRecorder&) = delete;
    KesaDataRecorder& operator=(const KesaDataRecorder&) = delete;

    // Observation of everything the root holds (never for an import container). Activities joining
    // or leaving the list are started and stopped one by one; stopping an activity that is not
    // observed (or observed by another root) does nothing.
    bool observingData() const { return m_observingData; }
    void startObservingData();
    void stopObservingData();
    void startObservingActivity(Activity& activity);
    void stopObservingActivity(Activity& activity);

    // One undo record for a change of the list: change is one of the kKesaDataUndoActivity*
    // contexts, whose undo calls the matching undo operation of the root.
    void registerUndoForActivity(const ActivityPtr& activity, const QString& change);

    // true while a document upgrade runs: every change notice is ignored.
    bool undoDisabled() const { return m_undoDisabled; }
    void setUndoDisabled(bool disabled) { m_undoDisabled = disabled; }
    // true while location or route propagation writes other activities: their changes are not
    // propagated further.
    bool automaticallySettingLocationsOrRoute() const { return m_automaticallySettingLocationsOrRoute; }
    void setAutomaticallySettingLocationsOrRoute(bool v) { m_automaticallySettingLocationsOrRoute = v; }

    // The localized undo name the document gives an edit of an activity's key (the options'
    // "UNDO:Change Stop Detection" and the like); empty for a key whose edits carry no name.
    static QString undoNameForActivityKey(const QString& keyPath);

    // The delayed recount of the user-defined groups (3 s after the last activity change), announced
    // with kKesaDataDidRecountCustomGroupsNotificationName.
    static constexpr double kCustomGroupsRecountDelay = 3.0;
    bool isCustomGroupsRecountPending() const;

private:
    struct UndoRecord {
        platform::ObjectPtr object; // null: the root itself
        QString keyPath;            // or a list-change name
        platform::Value value;      // the old value, or the added/removed activity
    };

    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;
    void startObservingMarker(TrackPointMarker& marker);
    void followMarkerList(const platform::ValueDictionary& change);
    // The document's activity whose markers hold marker; null when none does.
    Activity* activityOfMarker(const platform::Object* marker) const;
    void startObservingAthlete();
    void stopObservingAthlete();
    void startObservingAdditionalData();
    void stopObservingAdditionalData();
    void reactToActivityChange(Activity& activity, int row, const platform::ValueDictionary& change);
    void reactToWeatherChange(platform::Object* weather);
    void updateTrainingStressLevel(Activity& activity);
    void registerUndoForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change);
    void executeUndo(const UndoRecord& record);
    bool isUndoing() const;
    bool isUndoingOrRedoing() const;

    KesaData& m_document;
    KesaDataRecorderHost& m_host;
    bool m_observingData = false;
    bool m_undoDisabled = false;
    bool m_automaticallySettingLocationsOrRoute = false;
    // null for an import container; destroying it drops a pending recount
    std::unique_ptr<platform::Coalescer> m_customGroupsRecount;
};
