/*
 * Drives a small download controller through a full run and a stopped run, and checks the limits,
 * the JSON readers and the stored state. TwoItemController works in doDownload on a worker thread,
 * and its reports land in RecordingDelegate, which notes each with its thread. A test starts the
 * download, waits with runUntil until the delegate has seen the end, and then compares the
 * recorded list as a whole, so content and order both count. Both threads use the delegate: a
 * mutex guards its list and the step counter is atomic.
 */
#include "BRFramework/web/BRCloudAccessController.h"

#include "platform/foundation/dispatch/MainThread.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <future>

using platform::Value;
using platform::ValueDictionary;

namespace {

// Writes down every report with the thread it came on; answers objects as imported unless told.
class RecordingDelegate : public BRCloudAccessControllerDownloadDelegate {
public:
    struct Event {
        QString what;
        bool onMainThread;
    };
    void BRCloudAccessControllerDidStartDownload(BRCloudAccessController&) override { add(QStringLiteral("start")); }
    void BRCloudAccessControllerDidCompleteDownloadStep(BRCloudAccessController& c) override
    {
        add(QStringLiteral("step %1/%2 %3").arg(c.progressStep()).arg(c.totalSteps()).arg(c.currentTaskName()));
        ++stepsSeen; // read by the worker right after the step returns
    }
    void BRCloudAccessControllerDidFinishDownloadSuccess(BRCloudAccessController&, bool success) override
    {
        add(success ? QStringLiteral("end true") : QStringLiteral("end false"));
        ended = true;
    }
    bool BRCloudAccessControllerDidFinishDownloadOfObject(BRCloudAccessController&, const Value& object) override
    {
        add(QStringLiteral("object ") + object.toString());
        return object.toString() != QLatin1String("refused");
    }
    void add(const QString& what)
    {
        // Object reports come from the worker and the others from the main thread, so appending
        // needs the lock.
        std::lock_guard lock(mutex);
        events.push_back({what, platform::isMainThread()});
    }
    std::mutex mutex;
    std::vector<Event> events;
    std::atomic<int> stepsSeen{0};
    // Plain rather than atomic: the end report is expected on the main thread, where the condition
    // given to runUntil reads it too.
    bool ended = false;
};

// A download of the frame's shape: two steps, an object after each, the success log in the state
// only for imported items.
class TwoItemController : public BRCloudAccessController {
public:
    using BRCloudAccessController::BRCloudAccessController;
    bool doDownload() override
    {
        workerWasMain = platform::isMainThread();
        QStringList log;
        const QStringList items{QStringLiteral("a"), QStringLiteral("refused")};
        for (int i = 0; i < items.size(); ++i) {
            // Taken before the report so that the check after it can tell waiting from queueing: a
            // report merely posted to the main thread could leave the count at its old value when
            // the call returns.
            const int before = delegate->stepsSeen;
            sendDownloadStepCompletedNotification(QStringLiteral("item"), i + 1, items.size());
            stepWasWaitedFor = stepWasWaitedFor && delegate->stepsSeen == before + 1;
            // The delegate's answer comes back here. "refused" is answered with false, so it is
            // reported but stays out of the log, which ends as just "a".
            if (sendDownloadedObjectOnBackgroundThread(Value(items[i]))) {
                log << items[i];
                updateDownloadStateWithKey(QStringLiteral("log"), Value(platform::ValueArray{log.begin(), log.end()}));
            }
            if (stopAfterFirst) {
                // Holds the worker between the items until the test has called stopDownload. The
                // promise serves one wait: a second get_future would throw, so a run with
                // stopAfterFirst has to leave at the canceled check below.
                stopped.get_future().wait();
                if (canceled()) return false;
            }
        }
        return true;
    }
    RecordingDelegate* delegate = nullptr;
    bool workerWasMain = true;
    bool stepWasWaitedFor = true;
    bool stopAfterFirst = false;
    std::promise<void> stopped;
};

// The 0 after the name is the item limit and means no limit; syncDays sets the cut-off. The
// delegate is handed over twice, once typed for the step counter and once for the reports, both
// times as a bare pointer, so it has to outlive the download.
std::shared_ptr<TwoItemController> makeController(RecordingDelegate& delegate, int64_t syncDays = 0)
{
    auto controller = std::make_shared<TwoItemController>(QStringLiteral("Test"), 0, syncDays, QString(), QString(), nullptr,
                                                          QString(), QString(), 0);
    controller->delegate = &delegate;
    controller->setDownloadDelegate(&delegate);
    return controller;
}

QStringList whats(const RecordingDelegate& delegate)
{
    QStringList list;
    for (const auto& event : delegate.events) list << event.what;
    return list;
}

} // namespace

TEST(BRCloudAccessController, TheFrameReportsInOrderOnTheRightThreads)
{
    RecordingDelegate delegate;
    auto controller = makeController(delegate);
    controller->startDownload();
    ASSERT_TRUE(testsupport::runUntil([&] { return delegate.ended; }));
    EXPECT_EQ(whats(delegate), QStringList({"start", "step 1/2 item", "object a", "step 2/2 item", "object refused", "end true"}));
    // Off the main thread for object reports, on it for the rest: a start, step or end on the
    // worker fails here as well.
    for (const auto& event : delegate.events) EXPECT_EQ(event.onMainThread, !event.what.startsWith(QLatin1String("object"))) << event.what.toStdString();
    EXPECT_FALSE(controller->workerWasMain);
    EXPECT_TRUE(controller->stepWasWaitedFor);
    // Only the imported item counts as downloaded.
    EXPECT_EQ(controller->downloadState()->value(QStringLiteral("log")), Value(platform::ValueArray{Value(QStringLiteral("a"))}));
}

TEST(BRCloudAccessController, TheEndArrivesAfterAStop)
{
    RecordingDelegate delegate;
    auto controller = makeController(delegate);
    controller->stopAfterFirst = true;
    controller->startDownload();
    // The state gets its first value once "a" has been imported, and the worker then waits on the
    // promise.
    ASSERT_TRUE(testsupport::runUntil([&] { return controller->downloadState().has_value(); }));
    // Stop first, release second: the other way round the worker could pass its canceled check
    // before the stop and go on to the second item.
    controller->stopDownload();
    controller->stopped.set_value();
    ASSERT_TRUE(testsupport::runUntil([&] { return delegate.ended; }));
    // The stop drops the second item but not the end report, which carries the false that
    // doDownload returned.
    EXPECT_EQ(whats(delegate), QStringList({"start", "step 1/2 item", "object a", "end false"}));
    EXPECT_TRUE(controller->canceled());
}

TEST(BRCloudAccessController, LimitsAndCutOff)
{
    RecordingDelegate delegate;
    // Zero and negative day counts both mean that there is no cut-off.
    EXPECT_FALSE(makeController(delegate, 0)->cutOffDate());
    EXPECT_FALSE(makeController(delegate, -3)->cutOffDate());
    const platform::Date now = platform::Date::fromUnixTime(1700000000); // 2023-11-14, no change of summer time nearby
    auto withDays = std::make_shared<BRCloudAccessController>(QStringLiteral("T"), 2, 3, now, QString(), QString(), nullptr,
                                                              QString(), QString(), 0);
    ASSERT_TRUE(withDays->cutOffDate());
    // Three days are 3 * 86400 = 259200 seconds, which puts the cut-off at 1699740800 in Unix
    // time.
    EXPECT_EQ(withDays->cutOffDate()->timeIntervalSinceReferenceDate, now.timeIntervalSinceReferenceDate - 3 * 86400.0);
    // A limit of 2 keeps the first two in their order, while the limit of 0 below leaves the list
    // whole.
    EXPECT_EQ(withDays->limitDownloadedItems({"1", "2", "3"}), QStringList({"1", "2"}));
    EXPECT_EQ(makeController(delegate)->limitDownloadedItems({"1", "2", "3"}), QStringList({"1", "2", "3"}));
}

TEST(BRCloudAccessController, JSONReadersAndState)
{
    struct Case {
        const char* json;
        bool dictionary;
        bool array;
    };
    // "42" is a value but neither container, and the broken and the empty text give nothing from
    // either reader.
    for (const Case& c : {Case{R"({"a":1})", true, false}, Case{"[1,2]", false, true}, Case{"42", false, false},
                          Case{R"({"a":)", false, false}, Case{"", false, false}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(BRCloudAccessController::dictionaryFromJSONData(c.json).has_value(), c.dictionary);
        EXPECT_EQ(BRCloudAccessController::arrayFromJSONData(c.json).has_value(), c.array);
    }
    const auto some = BRCloudAccessController::dictionaryFromJSONDataForKeys(R"({"a":1,"b":2,"c":3})", {"a", "c", "x"});
    ASSERT_TRUE(some);
    // "x" is not in the source and is simply left out; "b" was not asked for.
    EXPECT_EQ(*some, ValueDictionary({{"a", Value(int64_t(1))}, {"c", Value(int64_t(3))}}));
    // None of the keys: nothing, not an empty dictionary.
    EXPECT_FALSE(BRCloudAccessController::dictionaryFromJSONDataForKeys(R"({"a":1})", {"x"}));
    EXPECT_FALSE(BRCloudAccessController::dictionaryFromJSONDataForKeys("[]", {"a"}));

    RecordingDelegate delegate;
    auto controller = makeController(delegate);
    // There is no state at all until the first update creates the dictionary.
    EXPECT_FALSE(controller->downloadState());
    controller->updateDownloadStateWithKey(QStringLiteral("k"), Value(true));
    EXPECT_EQ(*controller->downloadState(), ValueDictionary({{"k", Value(true)}}));
}
