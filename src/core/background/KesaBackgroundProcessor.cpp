/*
 * Runs queued tasks one after another on a worker while the bookkeeping stays on the main thread.
 * Adding a task to an idle processor starts it; the worker then alternates between fetching a
 * snapshot on the main thread, computing, and handing the result back there. The operation's
 * completion block posts to the main queue, which clears the current task and starts the next. A
 * shared cell holding the processor's address, nulled on destruction, lets posted work find out
 * whether the processor still exists.
 */
#include "src/core/background/KesaBackgroundProcessor.h"

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/DebugLog.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/OperationQueue.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/units/Units.h"

// Everything a running task needs, shared by the main thread (which made it) and the worker
// (which only reads it). Made once per task in startNextTask.
struct KesaBackgroundProcessor::Run {
    KesaBackgroundTaskPtr task;
    // The ids still in the document when the task started, in visiting order.
    QStringList activityIds;
    // Not owned. Null for a kind without a target, in which case the worker passes over the
    // activities without doing anything.
    KesaBackgroundTaskTarget* target = nullptr;
    std::unique_ptr<KesaAthlete> athlete;
    int64_t unitOptions = 0;
    // The cell may be read only on the main thread, where the destructor clears it.
    std::shared_ptr<KesaBackgroundProcessor*> processor;
};

const TrackPointVector& KesaBackgroundActivitySnapshot::track() const
{
    return activity->trackPoints();
}

KesaBackgroundProcessor::KesaBackgroundProcessor(KesaBackgroundProcessorData* data)
    : m_data(data), m_self(std::make_shared<KesaBackgroundProcessor*>(this)),
      m_queue(std::make_unique<platform::OperationQueue>(QStringLiteral("KesaBackgroundProcessor Queue")))
{
    m_queue->setMaxConcurrentOperationCount(1);
    m_queue->setQualityOfService(platform::QualityOfService::UserInitiated);
}

// The cell is cleared first, so from then on a running worker gets no more snapshots and its
// results are dropped.
KesaBackgroundProcessor::~KesaBackgroundProcessor()
{
    *m_self = nullptr;
    m_queue->cancelAllOperations();
    m_queue.reset(); // waits for a running worker; what it posts finds no processor
}

void KesaBackgroundProcessor::addTask(const KesaBackgroundTaskPtr& task)
{
    if (!task) return;
    m_pendingTasks.push_back(task);
    // With a task under way nothing more is needed: its completion picks up the next pending one.
    if (!m_currentTask) startNextTask();
}

void KesaBackgroundProcessor::cancelTasksOfType(int32_t type)
{
    const auto before = m_pendingTasks.size();
    std::erase_if(m_pendingTasks, [type](const KesaBackgroundTaskPtr& task) { return task->type() == type; });
    const auto removed = before - m_pendingTasks.size();
    // The current task stays set after the cancel; only the completion step clears it, so a task
    // added meanwhile waits its turn.
    if (m_currentTask && m_currentTask->type() == type && m_currentOperation) {
        BR_LOG("Background Processor: Canceling current task");
        m_currentOperation->cancel();
    }
    if (removed > 0) BR_LOG("Background Processor: Canceled %ld scheduled tasks", long(removed));
}

std::unique_ptr<KesaAthlete> KesaBackgroundProcessor::makeAthleteClone(const KesaAthlete& athlete)
{
    auto clone = std::make_unique<KesaAthlete>();
    clone->setName(athlete.name());
    clone->setBirthDay(athlete.birthDay());
    clone->setGender(athlete.gender());
    clone->setSize(athlete.size());
    for (const auto& item : athlete.weightHistory())
        if (item) clone->addNewItem(item->copy());
    return clone;
}

// The track is taken first because without points there is nothing to work on. The extents are
// copied rather than shared, so the worker holds no object of the live activity.
std::optional<KesaBackgroundActivitySnapshot> KesaBackgroundProcessor::makeSnapshot(const Activity& activity)
{
    auto track = activity.trackOrLoadedTrackData();
    if (!track || track->empty()) return std::nullopt;
    auto copy = Activity::activityWithTrack(std::move(*track));
    copy->copyAllPropertiesFrom(activity);
    copy->setTrackFlags(activity.trackFlags());
    if (activity.extents()) copy->setExtents(activity.extents()->copy());
    return KesaBackgroundActivitySnapshot{activity.uniqueId(), std::move(copy)};
}

void KesaBackgroundProcessor::startNextTask()
{
    // The completed notification marks the drained queue, not the end of each task: three tasks
    // added in a row post three started notifications and one completed.
    if (m_pendingTasks.empty()) {
        platform::NotificationCenter::defaultCenter().post(kKesaBackgroundProcessorTaskCompletedNotificationName, this);
        return;
    }
    m_currentTask = m_pendingTasks.front();
    m_pendingTasks.pop_front();

    auto run = std::make_shared<Run>();
    run->task = m_currentTask;
    // Filters out ids already gone at the start; later deletions are caught by the lookups for the
    // snapshot and for the result.
    for (const auto& id : m_currentTask->activityIds())
        if (m_data->activityWithUniqueId(id)) run->activityIds.append(id);
    run->target = m_data->backgroundTaskTarget(m_currentTask->type());
    if (const KesaAthlete* athlete = m_data->backgroundAthlete()) run->athlete = makeAthleteClone(*athlete);
    // On the main thread (as every step of the queue's bookkeeping); the worker gets this copy.
    run->unitOptions = units::currentUnitOptions();
    run->processor = m_self;

    auto operation = std::make_shared<platform::Operation>(
        [run](platform::Operation& operation) { runTaskInBackground(run, operation); });
    // Also runs when the operation was cancelled before it started: the processor goes on either way.
    operation->setCompletionBlock([self = m_self] {
        platform::MainQueue::post([self] {
            if (*self) (*self)->taskCompleted();
        });
    });
    m_currentOperation = operation;
    m_queue->addOperation(operation);
    platform::NotificationCenter::defaultCenter().post(kKesaBackgroundProcessorTaskStartedNotificationName, this);
}

void KesaBackgroundProcessor::runTaskInBackground(const std::shared_ptr<Run>& run, platform::Operation& operation)
{
    const KesaBackgroundTask& task = *run->task;
    const auto count = long(run->activityIds.size());
    BR_DEBUG_LOG("Running background task: %s (%ld activities)", qPrintable(KesaBackgroundTaskTypeName(task.type())), count);
    const platform::Date start = platform::Date::now();
    // Points into the run and its task, so it must not be kept beyond this function.
    const KesaBackgroundTaskContext context{task.type(), &task.info(), run->athlete.get(), run->unitOptions};

    long visited = 0;
    for (const QString& id : run->activityIds) {
        if (run->target) {
            std::optional<KesaBackgroundActivitySnapshot> snapshot;
            // Capturing locals by reference works because the call blocks until the main thread
            // has run the block.
            platform::MainQueue::postAndWait([&] {
                KesaBackgroundProcessor* processor = *run->processor;
                if (!processor) return;
                if (const ActivityPtr activity = processor->m_data->activityWithUniqueId(id))
                    snapshot = makeSnapshot(*activity);
            });
            if (snapshot) {
                const platform::Value result = run->target->processBackgroundTask(*snapshot, context);
                snapshot.reset(); // one track at a time
                if (!result.isNull()) {
                    platform::MainQueue::postAndWait([&] {
                        if (KesaBackgroundProcessor* processor = *run->processor)
                            processor->applyTaskResult(*run, id, result);
                    });
                }
            }
        }
        ++visited;
        // Tested after the work, so a cancel during the third of ten activities still applies that
        // result and leaves seven unprocessed.
        if (operation.isCancelled()) break;
    }
    BR_DEBUG_LOG("Background Processor: Task finished - %ld activities left unprocessed (%.2fs)", count - visited,
           platform::Date::now().timeIntervalSinceDate(start));
}

// The target is looked up again here instead of using the pointer taken when the task started.
void KesaBackgroundProcessor::applyTaskResult(const Run& run, const QString& activityId, const platform::Value& result)
{
    // An activity deleted while its result was being made gets nothing.
    const ActivityPtr activity = m_data->activityWithUniqueId(activityId);
    KesaBackgroundTaskTarget* target = m_data->backgroundTaskTarget(run.task->type());
    if (!activity || !target) return;
    target->applyBackgroundTaskResults(result, activity, run.task->type(), run.task->info());
}

void KesaBackgroundProcessor::taskCompleted()
{
    // Cleared before moving on, so observers of the completed notification see an idle processor
    // and a task they add starts at once.
    m_currentTask.reset();
    m_currentOperation.reset();
    startNextTask();
}
