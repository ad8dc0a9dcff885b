#pragma once

// The document's background processor: long per-activity work (finding segment passes, counting
// zones, refreshing pass values) run off the main thread, strictly one task at a time.
//
// It lives in a room of its own just above the model: it knows activities, the athlete and the
// unit choices, and reaches the document and the work itself only through the two interfaces
// below, so that the document store above it can own it and the segment collection and the zones
// distribution index can be its targets without it knowing either.
//
// Threads. Every public function, the notifications and all bookkeeping run on the main thread.
// A task's worker never reads a live model object or a main-thread setting: for each activity it
// asks the main thread for a snapshot (a detached copy of the activity with its track), and the
// task carries an athlete copy and the unit choices taken on the main thread when it started. The
// worker hands each result back with MainQueue::postAndWait, so results are applied in visiting
// order and the worker is never more than one activity ahead. A result is applied only when its
// activity is still in the document. Cancellation is noticed between activities.
//
// Lifetime. The document owns the processor and outlives it. Destroying the processor cancels its
// queue and waits for the running worker (the wait keeps serving the main queue).

#include "src/core/background/KesaBackgroundTask.h"
#include "src/core/model/TrackPoint.h"

#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/Operation.h"

#include <QString>
#include <deque>
#include <memory>
#include <optional>

class KesaAthlete;
namespace platform {
class OperationQueue;
}

inline const QString kKesaBackgroundProcessorTaskStartedNotificationName =
    QStringLiteral("kKesaBackgroundProcessorTaskStartedNotificationName");
inline const QString kKesaBackgroundProcessorTaskCompletedNotificationName =
    QStringLiteral("kKesaBackgroundProcessorTaskCompletedNotificationName");

// What a worker gets of one activity: a copy made on the main thread, owned by the worker.
struct KesaBackgroundActivitySnapshot {
    QString activityId;
    // Detached: the activity's values, track flags and extents, holding its own copy of the track.
    ActivityPtr activity;
    const TrackPointVector& track() const;
};

// What a worker gets of its task: the kind, the kind's parameters, the athlete copy and the unit
// choices (units::UnitOptions bits) as they were on the main thread when the task started.
struct KesaBackgroundTaskContext {
    int32_t type = -1;
    const platform::ValueDictionary* info = nullptr;
    const KesaAthlete* athlete = nullptr;
    int64_t unitOptions = 0;

    // The athlete copy for the calculations that take a mutable athlete but only read it.
    KesaAthlete* readOnlyAthlete() const { return const_cast<KesaAthlete*>(athlete); }
};

// The work of one kind (the segment collection, the zones distribution index).
class KesaBackgroundTaskTarget {
public:
    virtual ~KesaBackgroundTaskTarget() = default;
    // Worker thread: the result for one activity, or null for nothing to apply. Reads only the
    // snapshot, the context and the target's own immutable state.
    virtual platform::Value processBackgroundTask(const KesaBackgroundActivitySnapshot& snapshot,
                                                  const KesaBackgroundTaskContext& context) = 0;
    // Main thread: applies a result to the activity of the document (still in it).
    virtual void applyBackgroundTaskResults(const platform::Value& results, const ActivityPtr& activity, int32_t type,
                                            const platform::ValueDictionary& info) = 0;
};

// What the processor needs of the document. Main thread only.
class KesaBackgroundProcessorData {
public:
    virtual ~KesaBackgroundProcessorData() = default;
    // The document's activity with that unique id, or null when it is not (or no longer) there.
    virtual ActivityPtr activityWithUniqueId(const QString& uniqueId) const = 0;
    // The document's athlete (copied when a task starts), or null.
    virtual const KesaAthlete* backgroundAthlete() const = 0;
    // The target of a kind, or null for a kind without one.
    virtual KesaBackgroundTaskTarget* backgroundTaskTarget(int32_t type) = 0;
};

class KesaBackgroundProcessor {
public:
    explicit KesaBackgroundProcessor(KesaBackgroundProcessorData* data);
    ~KesaBackgroundProcessor();
    KesaBackgroundProcessor(const KesaBackgroundProcessor&) = delete;
    KesaBackgroundProcessor& operator=(const KesaBackgroundProcessor&) = delete;

    // Appends the task; starts it at once when nothing runs.
    void addTask(const KesaBackgroundTaskPtr& task);
    // Drops the pending tasks of the kind and cancels the running one of the kind (it ends after
    // the activity under way).
    void cancelTasksOfType(int32_t type);
    // From addTask until the completed notification.
    bool isBusy() const { return m_currentTask || !m_pendingTasks.empty(); }
    const KesaBackgroundTaskPtr& currentTask() const { return m_currentTask; }
    size_t pendingTaskCount() const { return m_pendingTasks.size(); }

    // The athlete copy a task works with: the document athlete's values and log entries.
    static std::unique_ptr<KesaAthlete> makeAthleteClone(const KesaAthlete& athlete);
    // A detached copy of the activity with its track (nullopt without track points). Main thread.
    static std::optional<KesaBackgroundActivitySnapshot> makeSnapshot(const Activity& activity);

private:
    struct Run;
    void startNextTask();
    static void runTaskInBackground(const std::shared_ptr<Run>& run, platform::Operation& operation);
    void applyTaskResult(const Run& run, const QString& activityId, const platform::Value& result);
    void taskCompleted();

    KesaBackgroundProcessorData* m_data; // not owned: the document owns the processor
    std::deque<KesaBackgroundTaskPtr> m_pendingTasks;
    KesaBackgroundTaskPtr m_currentTask;
    platform::OperationPtr m_currentOperation;
    // Posted main-queue work checks it: the processor may be gone when it runs.
    std::shared_ptr<KesaBackgroundProcessor*> m_self;
    // Last: destroyed first, so that a worker still finishing sees every other member alive.
    std::unique_ptr<platform::OperationQueue> m_queue;
};
