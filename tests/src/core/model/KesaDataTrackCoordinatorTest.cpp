/*
 * Checks how an activity's track reaches it from the document's package: a queued request waits
 * out a delay, is read on a worker and installed on the main queue, while an immediate request
 * reads and installs before it returns. CoordinatorDocument supplies the packaged files and the
 * coordinator, and TrackInstallations watches the activity's track to count installs. A queued
 * case makes the request, steps the clock past the delay, then runs the main queue until the
 * worker's result arrives. Other cases withdraw, repeat or damage a request, outlive its document,
 * or load from a second thread.
 */
#include "src/core/model/KesaDataTrackCoordinator.h"

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/values/Observable.h"
#include "src/core/model/Activity.h"
#include "support/FakeDocument.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using platform::Date;

namespace {

// The points depend on the index alone, one second and five metres apart, so two calls with the
// same count give equal tracks. Tests rely on this to compare a loaded track, or a second
// activity, with a freshly built one.
TrackPointVector coordinatorTrack(int count)
{
    TrackPointVector track;
    for (int i = 0; i < count; ++i)
        track.push_back(TrackPoint::initWithGPSTime(Date(700000000.0 + i), i, 47.0 + i * 1e-4, 8.0 + i * 1e-4, 400,
                                                    i * 5.0, 5.0, 20.0, 120 + i % 10, 80, 200));
    return track;
}

// A document whose package holds track files by unique id, with the real coordinator. Queued
// loads wait their delay on the interface clock, which the tests step; the read itself runs on the
// coordinator's worker, so a test waits for it with runUntil.
constexpr double kLoadDelay = 0.05;

class CoordinatorDocument : public testsupport::FakeDocument {
public:
    explicit CoordinatorDocument(double delay = kLoadDelay) : FakeDocument(Loading::Queued, delay) {}

    ActivityPtr addPackagedActivity(int points) { return FakeDocument::addPackagedActivity(coordinatorTrack(points)); }
};

// Counts installations of the track and notes whether each came on the main thread.
struct TrackInstallations {
    // The observer captures this object's address and the destructor uses the activity, so the
    // activity must outlive it. The tests declare it after the ActivityPtr, which makes it go
    // first.
    explicit TrackInstallations(Activity& activity)
    {
        handle = activity.addObserver(
            [this](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) {
                ++count;
                onMainThread = onMainThread && platform::MainQueue::isMainThread();
            },
            QStringLiteral("track"));
        observed = &activity;
    }
    ~TrackInstallations() { observed->removeObserver(handle.get()); }
    int count = 0;
    // Starts true and is combined with each notice, so one install off the main thread leaves it
    // false for good. It is also true when nothing was installed, so tests check count along with
    // it.
    bool onMainThread = true;
    std::shared_ptr<platform::KeyValueObserver> handle;
    Activity* observed = nullptr;
};

} // namespace

TEST(KesaDataTrackCoordinatorTest, QueuedLoadInstallsTrackOnMainQueue)
{
    // Constructed before the document and so destroyed after it: the stepped clock is in place for
    // as long as the coordinator can have a load waiting.
    testsupport::SteppedClock clock;
    CoordinatorDocument document;
    ActivityPtr activity = document.addPackagedActivity(30);
    ASSERT_TRUE(activity->hasTrackAvailableForLoading());
    TrackInstallations installs(*activity);

    EXPECT_TRUE(activity->makeTrackAvailable());
    EXPECT_FALSE(activity->isTrackLoaded()) << "a queued load returns at once";
    EXPECT_TRUE(document.coordinator.isLoadPendingForActivity(*activity));

    // Nothing is read before the delay has passed.
    clock.advance(kLoadDelay * 0.9);
    // 0.9 of the 0.05 s delay is 0.045 s, still too early. The next step adds 0.01 s and brings
    // the total to 0.055 s, past the due time.
    EXPECT_FALSE(activity->isTrackLoaded());
    clock.advance(kLoadDelay * 0.2);
    // Stepping the clock only lets the load start. The worker's result still has to come through
    // the main queue, which runUntil keeps running.
    ASSERT_TRUE(testsupport::runUntil([&] { return activity->isTrackLoaded(); }));
    EXPECT_EQ(activity->track()->size(), 30u);
    EXPECT_EQ(activity->track()->front(), coordinatorTrack(30).front());
    EXPECT_EQ(installs.count, 1);
    EXPECT_TRUE(installs.onMainThread);
    EXPECT_EQ(document.coordinator.numberOfPendingLoads(), 0);
    // Loaded stays loaded: nothing more to ask for or to give back.
    EXPECT_FALSE(activity->makeTrackAvailable());
    EXPECT_FALSE(activity->relinquishTrack());
    EXPECT_TRUE(activity->isTrackLoaded());
}

TEST(KesaDataTrackCoordinatorTest, SecondRequestWhilePendingGivesOneLoad)
{
    testsupport::SteppedClock clock;
    CoordinatorDocument document;
    ActivityPtr activity = document.addPackagedActivity(10);
    TrackInstallations installs(*activity);

    EXPECT_TRUE(activity->makeTrackAvailable());
    // True here means that a load is under way, not that a new one was queued; the pending count
    // of 1 below shows the difference.
    EXPECT_TRUE(activity->makeTrackAvailable());
    EXPECT_EQ(document.coordinator.numberOfPendingLoads(), 1);
    clock.advance(1.0);
    ASSERT_TRUE(testsupport::runUntil([&] { return activity->isTrackLoaded(); }));
    // Steps past the delay again after the install, so that a second load, had one been queued,
    // would also have come due before the count is checked.
    clock.advance(1.0);
    EXPECT_EQ(installs.count, 1);
}

TEST(KesaDataTrackCoordinatorTest, ImmediateLoadWithdrawsPendingOne)
{
    testsupport::SteppedClock clock;
    CoordinatorDocument document;
    ActivityPtr activity = document.addPackagedActivity(12);
    TrackInstallations installs(*activity);

    EXPECT_TRUE(activity->makeTrackAvailable());
    EXPECT_TRUE(activity->makeTrackAvailableImmediately());
    // The clock has not moved since the queued request, so this track can only have come from the
    // immediate load.
    ASSERT_TRUE(activity->isTrackLoaded()) << "installed before returning";
    EXPECT_EQ(activity->track()->size(), 12u);
    EXPECT_EQ(document.coordinator.numberOfPendingLoads(), 0);
    // Moves past the due time of the withdrawn request. Had it stayed queued, it would install the
    // track a second time.
    clock.advance(1.0);
    EXPECT_EQ(installs.count, 1) << "the withdrawn request installs nothing later";
}

TEST(KesaDataTrackCoordinatorTest, RelinquishWithdrawsPendingLoad)
{
    testsupport::SteppedClock clock;
    CoordinatorDocument document;
    ActivityPtr first = document.addPackagedActivity(8);
    ActivityPtr second = document.addPackagedActivity(9);

    // Withdrawn at once, the second is never read and stays without a track.
    EXPECT_TRUE(first->makeTrackAvailable());
    EXPECT_TRUE(second->makeTrackAvailable());
    // Returns true because a pending request was withdrawn; for a track already loaded the same
    // call returns false and changes nothing.
    EXPECT_TRUE(second->relinquishTrack());
    EXPECT_FALSE(document.coordinator.isLoadPendingForActivity(*second));
    clock.advance(1.0);
    // The first activity's load was due at the same time, so its arrival shows that the queue ran
    // while the second stayed without a track.
    ASSERT_TRUE(testsupport::runUntil([&] { return first->isTrackLoaded(); }));
    EXPECT_FALSE(second->isTrackLoaded());
    // Withdrawing a request does not use up the track: the activity can ask again, as the next
    // step does.
    EXPECT_TRUE(second->hasTrackAvailableForLoading());

    // A withdrawal during the wait before reading spares the load too.
    EXPECT_TRUE(second->makeTrackAvailable());
    clock.advance(kLoadDelay / 2);
    EXPECT_TRUE(second->relinquishTrack());
    clock.advance(1.0);
    EXPECT_FALSE(second->isTrackLoaded());
    EXPECT_EQ(document.coordinator.numberOfPendingLoads(), 0);
}

TEST(KesaDataTrackCoordinatorTest, RequestsWithNothingToLoad)
{
    // No stepped clock is needed, because no request in this test gets as far as waiting for the
    // delay.
    CoordinatorDocument document;
    ActivityPtr empty = Activity::activity();
    // Without a track and without points there is nothing to ask the coordinator for, so both
    // requests return false although a document is attached.
    empty->setTrack(std::nullopt);
    empty->setKesaData(&document);
    EXPECT_FALSE(empty->makeTrackAvailable()) << "no points";
    EXPECT_FALSE(empty->makeTrackAvailableImmediately());
    EXPECT_FALSE(empty->trackOrLoadedTrackData());

    ActivityPtr missing = document.addPackagedActivity(5);
    // Takes the file away while the activity still counts five points. The activity therefore
    // asks, and it is the coordinator that finds nothing to read.
    document.setTrackFile(missing->uniqueId(), nullptr);
    EXPECT_TRUE(missing->makeTrackAvailable()) << "it asked";
    EXPECT_EQ(document.coordinator.numberOfPendingLoads(), 0) << "but nothing was queued";
    missing->makeTrackAvailableImmediately();
    EXPECT_FALSE(missing->isTrackLoaded());
    EXPECT_FALSE(missing->trackOrLoadedTrackData());
}

TEST(KesaDataTrackCoordinatorTest, DamagedTrackFileLeavesActivityAvailableForAnotherTry)
{
    testsupport::SteppedClock clock;
    CoordinatorDocument document;
    ActivityPtr activity = document.addPackagedActivity(6);
    // Keeps the readable file so that it can be put back for the second attempt.
    const platform::FileWrapperPtr good = document.trackWrapperForUniqueId(activity->uniqueId());
    document.setTrackFile(activity->uniqueId(), platform::FileWrapper::regularFileWithContents("not an archive"));

    EXPECT_TRUE(activity->makeTrackAvailable());
    clock.advance(1.0);
    // Waits on the pending count rather than on the track, since a failed read installs nothing.
    // The count must return to 0 after a failure too, or later requests would be taken for repeats
    // of this one.
    ASSERT_TRUE(testsupport::runUntil([&] { return document.coordinator.numberOfPendingLoads() == 0; }));
    EXPECT_FALSE(activity->isTrackLoaded());
    EXPECT_TRUE(activity->hasTrackAvailableForLoading());

    document.setTrackFile(activity->uniqueId(), good);
    EXPECT_TRUE(activity->makeTrackAvailable());
    clock.advance(1.0);
    ASSERT_TRUE(testsupport::runUntil([&] { return activity->isTrackLoaded(); }));
    EXPECT_EQ(activity->track()->size(), 6u);
}

TEST(KesaDataTrackCoordinatorTest, CompressedCacheIsTheSourceAndIsDroppedOnInstall)
{
    testsupport::SteppedClock clock;
    CoordinatorDocument document;
    ActivityPtr original = Activity::activityWithTrack(coordinatorTrack(7));
    // The peer is rebuilt from an archived summary that carries the compressed track. It is never
    // added to the document's package, so that cache is its one source of points.
    ActivityPtr peer = Activity::activityFromArchive(Activity::archivedSummary(original, false, true));
    ASSERT_TRUE(peer->hasLegacyCompressedTrackCache());
    peer->setKesaData(&document);
    // Puts the peer in the state of an activity with no track loaded. Clearing the track must not
    // drop the cache, or the points would be lost.
    peer->setTrack(std::nullopt);
    EXPECT_TRUE(peer->hasLegacyCompressedTrackCache()) << "no track installed, the cache stays";

    EXPECT_TRUE(peer->makeTrackAvailable());
    clock.advance(1.0);
    ASSERT_TRUE(testsupport::runUntil([&] { return peer->isTrackLoaded(); }));
    EXPECT_EQ(peer->track()->size(), 7u);
    EXPECT_FALSE(peer->hasLegacyCompressedTrackCache());
}

// Background readers: reading a track leaves the activity and a view's pending request alone; an
// immediate load from another thread withdraws the pending request safely.
TEST(KesaDataTrackCoordinatorTest, LoadsFromAnotherThread)
{
    testsupport::SteppedClock clock;
    CoordinatorDocument document;
    ActivityPtr read = document.addPackagedActivity(20);
    ActivityPtr installed = document.addPackagedActivity(21);
    EXPECT_TRUE(read->makeTrackAvailable());
    EXPECT_TRUE(installed->makeTrackAvailable());

    std::optional<TrackPointVector> copy;
    // The main thread is blocked in join while this runs, so neither call may depend on the main
    // queue; both must finish on the worker thread.
    std::thread worker([&] {
        copy = read->trackOrLoadedTrackData();
        installed->makeTrackAvailableImmediately();
    });
    // The join also makes it sound to read copy and the activities' state below without a lock.
    worker.join();

    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->size(), 20u);
    EXPECT_FALSE(read->isTrackLoaded()) << "a read installs nothing";
    EXPECT_TRUE(document.coordinator.isLoadPendingForActivity(*read)) << "a read withdraws nothing";
    EXPECT_TRUE(installed->isTrackLoaded());
    EXPECT_FALSE(document.coordinator.isLoadPendingForActivity(*installed));
    // The request for the first activity survived the background read, so it still comes due and
    // installs the track.
    clock.advance(1.0);
    ASSERT_TRUE(testsupport::runUntil([&] { return read->isTrackLoaded(); }));
}

TEST(KesaDataTrackCoordinatorTest, QueuedLoadsOfADiscardedCoordinatorNeverRun)
{
    testsupport::SteppedClock clock;
    std::vector<ActivityPtr> activities;
    {
        // The inner scope destroys the document and its coordinator while four loads are still
        // waiting for their delay.
        CoordinatorDocument document;
        for (int i = 0; i < 4; ++i) activities.push_back(document.addPackagedActivity(5));
        for (const ActivityPtr& activity : activities) EXPECT_TRUE(activity->makeTrackAvailable());
        // The activities outlive the document, so they are detached from it before it goes.
        for (const ActivityPtr& activity : activities) activity->setKesaData(nullptr);
    }
    clock.advance(1.0);
    for (const ActivityPtr& activity : activities) EXPECT_FALSE(activity->isTrackLoaded());

    // And one whose activity went away first delivers nothing to it.
    CoordinatorDocument document;
    ActivityPtr gone = document.addPackagedActivity(5);
    EXPECT_TRUE(gone->makeTrackAvailable());
    // Drops the test's reference while the request is still waiting.
    gone.reset();
    clock.advance(1.0);
    // The request must still be counted as finished when there is no activity left to receive the
    // track, or the pending count would stay at 1.
    EXPECT_TRUE(testsupport::runUntil([&] { return document.coordinator.numberOfPendingLoads() == 0; }));
}

// An import's duplicate check runs on a background thread; the document's activity gets its track
// on the main thread while the check waits.
TEST(KesaDataTrackCoordinatorTest, DuplicateCheckFromAnImportLoadsOnTheMainThread)
{
    CoordinatorDocument document;
    ActivityPtr stored = document.addPackagedActivity(15);
    TrackInstallations installs(*stored);
    Activity candidate(coordinatorTrack(15));

    // Atomic because the main thread polls it while the import thread sets it. The plain bool
    // beside it is written before this flag and read after the join, so it needs no protection of
    // its own.
    std::atomic<bool> done{false};
    bool same = false;
    std::thread import([&] {
        same = stored->isSameActivity(candidate, false, true);
        done = true;
    });
    // The main thread has to keep serving its queue here, since the import thread waits for a load
    // that runs on it. Joining straight away would leave both threads waiting for each other.
    const bool finished = testsupport::runUntil([&] { return done.load(); });
    import.join();
    // Asserted after the join, because an early return with the thread still joinable would end
    // the whole program.
    ASSERT_TRUE(finished);
    EXPECT_TRUE(same);
    EXPECT_EQ(installs.count, 1);
    EXPECT_TRUE(installs.onMainThread);
}
