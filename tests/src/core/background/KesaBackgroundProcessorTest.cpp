/*
 * Checks the processor that runs tasks activity by activity on a worker and applies each result on
 * the main thread. FakeDocument stands in for the document: it finds activities by id, lends the
 * athlete and maps task kinds to two RecordingTargets, which note what they were given on the
 * worker and what was applied afterwards. Tests add tasks, then use runUntil to let main thread
 * work proceed until a condition holds. To act in the middle of a task, they set holdFirst before
 * adding it, wait for entered, act, and then set released. NotificationCounter tells task starts
 * from the completion that comes when the queue has drained.
 */
#include "src/core/background/KesaBackgroundProcessor.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <map>
#include <mutex>

namespace {

// Builds a track whose points differ in date and position: three points get 8.0, 8.0001 and
// 8.0002. Tests recognize an activity by its number of points, and 0 gives an empty track.
ActivityPtr activityWithPoints(int points)
{
    TrackPointVector track;
    for (int i = 0; i < points; ++i)
        track.push_back(TrackPoint::initWithGPSTime(platform::Date(i), 0, 47.0, 8.0 + i * 1e-4, 0, {}, {}, {}, {}, {}, {}));
    return Activity::activityWithTrack(std::move(track));
}

// A target that records what it saw on the worker and what was applied on the main thread. With
// `holdFirst` it waits on its first activity until released, so a test can act mid-task.
class RecordingTarget : public KesaBackgroundTaskTarget {
public:
    explicit RecordingTarget(QString name) : m_name(std::move(name)) {}

    // Runs on the worker. It records the call first, then raises entered, and may then wait for
    // the test.
    platform::Value processBackgroundTask(const KesaBackgroundActivitySnapshot& snapshot,
                                          const KesaBackgroundTaskContext& context) override
    {
        {
            std::lock_guard lock(m_mutex);
            processed.append(m_name + QLatin1Char(':') + snapshot.activityId);
            // Stays true once a call has come in on the main thread, so a single check at the end
            // covers all calls.
            onMainThread = onMainThread || platform::MainQueue::isMainThread();
            // Stored for comparing addresses only; the snapshot may be gone by the time a test
            // looks, so the pointer must not be followed.
            snapshots.push_back(snapshot.activity.get());
            athletes.push_back(context.athlete);
            pointCounts.push_back(int64_t(snapshot.track().size()));
        }
        // Set after the recording, so a test that sees entered knows this activity is already in
        // the lists.
        entered = true;
        // The exchange clears the flag as it reads it, so one call waits and later ones pass. A
        // test that sets holdFirst must also set released, or the worker never ends.
        if (holdFirst.exchange(false))
            while (!released) std::this_thread::yield();
        // The name travels as the result and comes back in applyBackgroundTaskResults, which shows
        // that results reach the target that made them.
        return platform::Value(m_name);
    }
    void applyBackgroundTaskResults(const platform::Value& results, const ActivityPtr& activity, int32_t,
                                    const platform::ValueDictionary&) override
    {
        EXPECT_TRUE(platform::MainQueue::isMainThread());
        // Same form as the entries in processed, such as zones:id, so the two lists can be
        // compared directly. No lock is needed because this list is used on the main thread alone.
        applied.append(results.toString() + QLatin1Char(':') + activity->uniqueId());
    }

    // Guards the lists while the worker fills them. Tests read them without the lock, and so do it
    // only once the processor is idle or destroyed.
    std::mutex m_mutex;
    QStringList processed;
    QStringList applied;
    std::vector<const Activity*> snapshots;
    std::vector<const KesaAthlete*> athletes;
    std::vector<int64_t> pointCounts;
    bool onMainThread = false;
    // Atomic, like the two flags below, because the test and the worker use them at the same time
    // without the mutex.
    std::atomic<bool> holdFirst{false};
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};

private:
    QString m_name;
};

class FakeDocument : public KesaBackgroundProcessorData {
public:
    FakeDocument() : segments(QStringLiteral("segments")), zones(QStringLiteral("zones")) {}
    ActivityPtr add(int points = 3)
    {
        auto activity = activityWithPoints(points);
        // Keyed by the activity's own id, the same id that tasks carry; tests erase entries here
        // to play a deletion.
        activities[activity->uniqueId()] = activity;
        return activity;
    }
    ActivityPtr activityWithUniqueId(const QString& uniqueId) const override
    {
        const auto found = activities.find(uniqueId);
        // Null tells the processor that the activity is no longer in the document.
        return found == activities.end() ? nullptr : found->second;
    }
    const KesaAthlete* backgroundAthlete() const override { return &athlete; }
    // Two kinds share the segments target and one uses zones. Any other kind gets null, which
    // tests use for a task that nobody can handle.
    KesaBackgroundTaskTarget* backgroundTaskTarget(int32_t type) override
    {
        if (type == KesaBackgroundTaskTypeFindSegments || type == KesaBackgroundTaskTypeUpdateSegmentMatches)
            return &segments;
        if (type == KesaBackgroundTaskTypeZonesIndexUpdate) return &zones;
        return nullptr;
    }

    std::map<QString, ActivityPtr> activities;
    KesaAthlete athlete;
    RecordingTarget segments;
    RecordingTarget zones;
};

// Counts the processor's notifications.
struct NotificationCounter {
    explicit NotificationCounter(const KesaBackgroundProcessor* processor)
    {
        auto& center = platform::NotificationCenter::defaultCenter();
        m_tokens[0] = center.addObserver(kKesaBackgroundProcessorTaskStartedNotificationName, processor,
                                         [this](const platform::Notification&) { ++started; });
        m_tokens[1] = center.addObserver(kKesaBackgroundProcessorTaskCompletedNotificationName, processor,
                                         [this](const platform::Notification&) { ++completed; });
    }
    ~NotificationCounter()
    {
        // The observers capture this, so they must be gone before the counter is.
        for (auto token : m_tokens) platform::NotificationCenter::defaultCenter().removeObserver(token);
    }
    int started = 0;
    int completed = 0;

private:
    platform::NotificationCenter::Token m_tokens[2] = {0, 0};
};

// Builds the text that a joined processed or applied list should have, such as
// zones:id1,zones:id2, so one comparison covers target, activities and order.
QString ids(const QString& target, const std::vector<ActivityPtr>& activities)
{
    QStringList list;
    for (const auto& a : activities) list.append(target + QLatin1Char(':') + a->uniqueId());
    return list.join(QLatin1Char(','));
}

} // namespace

TEST(KesaBackgroundProcessor, RunsTasksInOrderOnTheWorkerAndNotifiesOnce)
{
    FakeDocument document;
    // The third activity has 4 points instead of 3, which lets the recorded point counts show the
    // order in which activities arrived.
    const auto a = document.add(), b = document.add(), c = document.add(4);
    KesaBackgroundProcessor processor(&document);
    NotificationCounter notifications(&processor);

    processor.addTask(KesaBackgroundTask::backgroundTaskWithType(KesaBackgroundTaskTypeZonesIndexUpdate, {a, b}, {}));
    EXPECT_TRUE(processor.isBusy());
    // Holds right after addTask, without running the main queue: an idle processor announces the
    // start before the call returns.
    EXPECT_EQ(notifications.started, 1);
    processor.addTask(KesaBackgroundTask::backgroundTaskWithType(KesaBackgroundTaskTypeFindSegments, {c, a}, {}));
    EXPECT_EQ(notifications.started, 1); // waits for the first
    // The running task is not counted as pending, so two added tasks leave 1.
    EXPECT_EQ(processor.pendingTaskCount(), 1u);

    ASSERT_TRUE(testsupport::runUntil([&] { return notifications.completed > 0; }));
    // Whatever the last task left queued for the main thread runs; nothing else may follow.
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_FALSE(processor.isBusy());
    EXPECT_EQ(notifications.started, 2);
    // Two starts but one completion: it is announced when the queue is empty, not after each task.
    EXPECT_EQ(notifications.completed, 1);
    EXPECT_EQ(document.zones.processed.join(QLatin1Char(',')), ids(QStringLiteral("zones"), {a, b}));
    EXPECT_EQ(document.zones.applied, document.zones.processed);
    EXPECT_EQ(document.segments.applied.join(QLatin1Char(',')), ids(QStringLiteral("segments"), {c, a}));
    // Counts 4 and 3 match the order c, a given to the task.
    EXPECT_EQ(document.segments.pointCounts, (std::vector<int64_t>{4, 3}));

    // Workers saw copies only, off the main thread, with a private athlete.
    EXPECT_FALSE(document.zones.onMainThread || document.segments.onMainThread);
    for (const Activity* seen : document.zones.snapshots) {
        // The worker must get a copy, because the main thread may change the document's own
        // activity at the same time.
        EXPECT_NE(seen, a.get());
        EXPECT_NE(seen, b.get());
    }
    for (const KesaAthlete* athlete : document.zones.athletes) {
        EXPECT_NE(athlete, nullptr);
        EXPECT_NE(athlete, &document.athlete);
    }
}

TEST(KesaBackgroundProcessor, CancellingAKindStopsItsRunningTaskAfterTheCurrentActivity)
{
    FakeDocument document;
    std::vector<ActivityPtr> many;
    for (int i = 0; i < 5; ++i) many.push_back(document.add());
    const auto other = document.add();
    KesaBackgroundProcessor processor(&document);
    NotificationCounter notifications(&processor);

    // Set before the task is added, since the worker may start at once and would otherwise run
    // past the holding point.
    document.zones.holdFirst = true;
    processor.addTask(KesaBackgroundTask::backgroundTaskWithType(KesaBackgroundTaskTypeZonesIndexUpdate, many, {}));
    processor.addTask(KesaBackgroundTask::backgroundTaskWithType(KesaBackgroundTaskTypeZonesIndexUpdate, many, {}));
    processor.addTask(KesaBackgroundTask::backgroundTaskWithType(KesaBackgroundTaskTypeFindSegments, {other}, {}));
    // Waits until the worker is inside the first activity, so the cancel below meets a running
    // task and not one still queued.
    ASSERT_TRUE(testsupport::runUntil([&] { return document.zones.entered.load(); }));

    processor.cancelTasksOfType(KesaBackgroundTaskTypeZonesIndexUpdate);
    // Two tasks were waiting; the cancel takes out the second zones task and leaves the segments
    // task.
    EXPECT_EQ(processor.pendingTaskCount(), 1u); // the other kind stays
    // Released after the cancel, so the worker finds the cancellation when it finishes the first
    // of the five activities.
    document.zones.released = true;

    ASSERT_TRUE(testsupport::runUntil([&] { return !processor.isBusy(); }));
    // The activity under way was finished and applied; nothing after it, and the second task of
    // the kind never ran.
    EXPECT_EQ(document.zones.processed.join(QLatin1Char(',')), ids(QStringLiteral("zones"), {many[0]}));
    EXPECT_EQ(document.zones.applied, document.zones.processed);
    EXPECT_EQ(document.segments.applied.join(QLatin1Char(',')), ids(QStringLiteral("segments"), {other}));
    // The first zones task and the segments task started. The removed one never did, so it
    // announced nothing.
    EXPECT_EQ(notifications.started, 2);
    EXPECT_EQ(notifications.completed, 1);
}

TEST(KesaBackgroundProcessor, ActivitiesGoneFromTheDocumentGetNothing)
{
    FakeDocument document;
    const auto kept = document.add(), deletedBefore = document.add(), deletedDuring = document.add();
    const auto noTrack = Activity::activity();
    // Put into the map by hand because add() gives its activities a track, and this one must have
    // none.
    document.activities[noTrack->uniqueId()] = noTrack;
    KesaBackgroundProcessor processor(&document);

    document.segments.holdFirst = true;
    // The activity to be deleted during its processing comes first, because holdFirst stops the
    // worker at the first one it processes.
    processor.addTask(KesaBackgroundTask::backgroundTaskWithType(
        KesaBackgroundTaskTypeFindSegments, {deletedDuring, deletedBefore, noTrack, kept}, {}));
    // The worker cannot get past the first activity yet, so this one is gone before its turn.
    document.activities.erase(deletedBefore->uniqueId());
    ASSERT_TRUE(testsupport::runUntil([&] { return document.segments.entered.load(); }));
    // Deleted while its result was being made.
    document.activities.erase(deletedDuring->uniqueId());
    document.segments.released = true;
    ASSERT_TRUE(testsupport::runUntil([&] { return !processor.isBusy(); }));

    // The activity deleted early and the one without a track are skipped before reaching the
    // target.
    EXPECT_EQ(document.segments.processed.join(QLatin1Char(',')),
              ids(QStringLiteral("segments"), {deletedDuring, kept}));
    // The activity deleted while held was processed, but its result is dropped because the
    // document no longer has it when results are applied.
    EXPECT_EQ(document.segments.applied.join(QLatin1Char(',')), ids(QStringLiteral("segments"), {kept}));
}

TEST(KesaBackgroundProcessor, TaskWithoutActivitiesOrTargetFinishesAtOnce)
{
    FakeDocument document;
    const auto a = document.add();
    KesaBackgroundProcessor processor(&document);
    NotificationCounter notifications(&processor);
    // An empty activity list must still pass through start and finish, or the tasks behind it
    // would never run.
    processor.addTask(KesaBackgroundTask::backgroundTaskWithType(KesaBackgroundTaskTypeZonesIndexUpdate, {}, {}));
    // FakeDocument has no target for kind 7, so the task ends without processing its activity.
    processor.addTask(KesaBackgroundTask::backgroundTaskWithType(7, {a}, {}));
    ASSERT_TRUE(testsupport::runUntil([&] { return notifications.completed == 1; }));
    EXPECT_FALSE(processor.isBusy());
    // Both tasks announce a start, although neither does any work, and one completion covers the
    // two.
    EXPECT_EQ(notifications.started, 2);
    EXPECT_TRUE(document.zones.processed.isEmpty());
    EXPECT_TRUE(document.segments.processed.isEmpty());
    // An unknown kind gives an empty name rather than a failure.
    EXPECT_EQ(KesaBackgroundTaskTypeName(7), QString());
    EXPECT_EQ(KesaBackgroundTaskTypeName(KesaBackgroundTaskTypeUpdateSegmentMatches),
              QStringLiteral("Update Segment Matches"));
}

TEST(KesaBackgroundProcessor, DestroyedWhileRunningWaitsForItsWorker)
{
    FakeDocument document;
    std::vector<ActivityPtr> many;
    for (int i = 0; i < 20; ++i) many.push_back(document.add());
    document.segments.holdFirst = true;
    {
        // The inner scope runs the destructor in the middle of the task, with 19 activities still
        // to go.
        KesaBackgroundProcessor processor(&document);
        processor.addTask(KesaBackgroundTask::backgroundTaskWithType(KesaBackgroundTaskTypeFindSegments, many, {}));
        ASSERT_TRUE(testsupport::runUntil([&] { return document.segments.entered.load(); }));
        // Must come before the scope ends: the destructor waits for the worker, and a worker still
        // held would never finish. No main thread work runs in between, so the first result cannot
        // be applied before the processor is gone.
        document.segments.released = true;
    }
    // The worker finished the activity under way, found the processor gone and stopped; what it
    // posted on its way out finds no processor either.
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_EQ(document.segments.processed.size(), 1);
    EXPECT_TRUE(document.segments.applied.isEmpty());
}

// Sends a task through the archiver and back and compares the contents, since decoding creates a
// new object.
TEST(KesaBackgroundTask, ArchivesItsKindIdsAndInfo)
{
    const auto task = std::make_shared<KesaBackgroundTask>(
        KesaBackgroundTaskTypeZonesIndexUpdate, QStringList{QStringLiteral("a"), QStringLiteral("b")},
        platform::ValueDictionary{{QStringLiteral("k"), platform::Value(3)}});
    platform::KeyedArchiver archiver;
    archiver.encodeObject(platform::Value(task), "root");
    platform::KeyedUnarchiver unarchiver(archiver.encodedData());
    // The key must match the one used for encoding; a failed decode gives null, which the next
    // line stops on.
    const auto read = unarchiver.decodeObjectOfClass<KesaBackgroundTask>("KesaBackgroundTask", "root");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type(), KesaBackgroundTaskTypeZonesIndexUpdate);
    EXPECT_EQ(read->activityIds(), task->activityIds());
    EXPECT_EQ(read->info()[QStringLiteral("k")].toInt(), 3);
}
