/*
 * Drives the sync manager through whole runs on a SyncRig, which joins it to a document, an undo
 * manager, a list of posted notifications, scripted download controllers and a user interface that
 * records its calls. A test readies items or scripts what a service delivers, starts a run with
 * syncAll, syncUsingItem or importFromURLs, and reads the outcome after waitForEnd, since a
 * started run finishes asynchronously. The checks then compare the counts in the import result and
 * the document, the order of notifications, the undo grouping and the page the sheet ends on. The
 * last two tests cover setting up services and choosing folders, where no run is involved.
 */
#include "src/core/sync/KesaSyncManager.h"

#include "BRFramework/web/BRGarminConnectAccessInfo.h"
#include "BRFramework/web/BRMapMyFitnessAccessController.h"
#include "SyncTestSupport.h"
#include "src/core/model/KesaAthlete.h"

#include <gtest/gtest.h>

using namespace synctest;
using Service = KesaDataAuxiliaryProperties;

namespace {

// Gives a list to compare with rig.notifications as a whole, so a missing, extra or reordered
// notification fails the test and not just an absent one.
QStringList runNotifications(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names) list << QString::fromLatin1(name);
    return list;
}

} // namespace

TEST(KesaSyncManager, NothingReadyOpensTheTableOnceAndAnItemNeedingSetupStartsNothing)
{
    SyncRig rig;
    // Active but needing setup (no authorisation), and a service not configured: neither is queued.
    rig.item(KesaSyncItemTypeStrava)->setActive(true);
    rig.ready(KesaSyncItemTypeRunKeeper);
    // Being ready is not enough: this entry is what keeps the item out of the queue and produces
    // the "not configured" log line checked below.
    rig.controllers->notConfigured.insert(KesaSyncItemTypeRunKeeper);
    rig.settle();
    // Capturing starts after settle, so the lines looked at come from the sync calls and not from
    // the setup.
    testsupport::LogCapture log;
    rig.manager->syncAll();
    ASSERT_EQ(rig.ui->sheets.size(), 1u);
    // The list is compared in full: the sheet is opened on its table page and "started" is not
    // among the calls, so no run began.
    EXPECT_EQ(rig.sheet()->calls, (QStringList{"initialPage 0", "display", "page 0"}));
    EXPECT_TRUE(log.lines.join('\n').contains(QStringLiteral("not configured")));
    // With the sheet open nothing more happens.
    rig.manager->syncAll();
    EXPECT_EQ(rig.ui->sheets.size(), 1u);

    // Asks for each item directly, without the selection syncAll makes. A refused item must leave
    // neither an open undo group nor an empty undo step behind.
    for (const KesaSyncItemPtr& item : {rig.item(KesaSyncItemTypeStrava), rig.item(KesaSyncItemTypeRunKeeper)}) {
        SCOPED_TRACE(qPrintable(item->name()));
        rig.manager->syncUsingItem(item);
        EXPECT_FALSE(rig.manager->isRunning());
        EXPECT_EQ(rig.undo.groupingLevel(), 0);
        EXPECT_FALSE(rig.undo.canUndo());
    }
    // Covers all the calls above, the two syncAll ones included: a refusal comes before any start
    // notification and before a controller is made.
    EXPECT_TRUE(rig.notifications.isEmpty());
    EXPECT_TRUE(rig.controllers->made.empty());
}

TEST(KesaSyncManager, ThreeItemsAddTheirActivitiesAsOneUndoStepNamedSync)
{
    SyncRig rig;
    const QString folder = testFolder() + QStringLiteral("/three");
    // One file with two activities. With the two objects Strava delivers below that makes four, so
    // the fifth activity expected at the end comes from the local device.
    writeTestFile(QStringLiteral("three/a.gpx"), activityLine(kStart, 5) + activityLine(kStart + kDay, 5));
    rig.ready(KesaSyncItemTypeLocalDevice);
    rig.ready(KesaSyncItemTypeStrava);
    rig.ready(KesaSyncItemTypeUserFolder, folder);
    rig.controllers->scripts[KesaSyncItemTypeStrava].objects = {activityLine(kStart + 2 * kDay, 5), activityLine(kStart + 3 * kDay, 5)};
    rig.settle();

    rig.manager->syncAll();
    // Checked before waiting: syncAll returns while the run is still going on.
    EXPECT_TRUE(rig.manager->isRunning());
    ASSERT_TRUE(rig.waitForEnd());
    EXPECT_EQ(rig.document->countOfActivities(), 5);
    EXPECT_EQ(rig.manager->globalImportResult()->numberOfImportedActivities(), 5);
    // Four additions for five activities: one from the device, one for each of the two Strava
    // objects, and one for the folder's file, whose two activities are added together.
    EXPECT_EQ(rig.notifications, runNotifications({"StartedDataImport", "AddedNewActivities", "AddedNewActivities",
                                                   "AddedNewActivities", "AddedNewActivities", "FinishedDataImport"}));
    // A group left open, or event grouping left off, would draw the user's later edits into the
    // sync's undo step.
    EXPECT_EQ(rig.undo.groupingLevel(), 0);
    EXPECT_TRUE(rig.undo.groupsByEvent());
    EXPECT_EQ(rig.undo.undoActionName(), QStringLiteral("Sync"));
    // The ids number the delivered objects from zero, and the stored state names both once the run
    // is over.
    EXPECT_EQ(rig.stateLog(Service::Strava), (QStringList{"id0", "id1"}));
    ASSERT_EQ(rig.ui->sheets.size(), 1u);
    EXPECT_TRUE(rig.sheet()->calls.contains(QStringLiteral("started")));
    EXPECT_EQ(rig.sheet()->page, KesaSyncManagerSheetPageResult);
    // The download's steps: the service's task, the step's name, determinate.
    EXPECT_TRUE(rig.sheet()->progressReports.contains(QStringLiteral("Syncing Strava…|item|0|0.5")));

    // A single undo must take back all five activities from the three sources; canUndo then shows
    // that no second step was registered.
    rig.undo.undo();
    EXPECT_EQ(rig.document->countOfActivities(), 0);
    EXPECT_FALSE(rig.undo.canUndo());
}

// A stop during a download: the rest of it and every later item are skipped, the objects imported
// before stay in the document and in the stored state, and the finished notification is posted.
TEST(KesaSyncManager, AStopDuringADownloadSkipsTheRestAndKeepsWhatCameBefore)
{
    struct Case {
        const char* name;
        int stopBeforeObject; // the stop comes just before this object is handed over
        // Counts the whole document, so it would also rise if the folder item after the download
        // were still run.
        int64_t activities;
        QStringList state;
        const char* sheetEnd;
    };
    const Case cases[] = {
        {"before the first object: nothing counted, the sheet goes", 0, 0, {}, "dismiss"},
        {"after the first object: its result is shown", 1, 1, {"id0"}, "result"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncRig rig;
        const QString folder = testFolder() + QStringLiteral("/after-stop");
        // This activity lies on a day of its own, so it could not pass for a known one. If the
        // item after the stopped download ran, the counts would be 1 and 2 instead of 0 and 1.
        writeTestFile(QStringLiteral("after-stop/b.gpx"), activityLine(kStart + 9 * kDay, 5));
        rig.ready(KesaSyncItemTypeStrava);
        rig.ready(KesaSyncItemTypeUserFolder, folder);
        DownloadScript& script = rig.controllers->scripts[KesaSyncItemTypeStrava];
        script.objects = {activityLine(kStart, 5), activityLine(kStart + kDay, 5), activityLine(kStart + 2 * kDay, 5)};
        // Held weakly: the script lives in the manager's controller factory.
        const std::weak_ptr<KesaSyncManager> manager = rig.manager;
        // The hook is called on the download's worker, while stopSync is run on the main thread.
        // Waiting for it makes the stop certain to precede the object: with stopAt 1, object 0 is
        // already in the document and objects 1 and 2 never arrive.
        script.beforeObject = [manager, stopAt = c.stopBeforeObject](int index) {
            if (index == stopAt) platform::MainQueue::postAndWait([&] { manager.lock()->stopSync(); });
        };
        rig.manager->syncAll();
        ASSERT_TRUE(rig.waitForEnd());
        EXPECT_EQ(rig.document->countOfActivities(), c.activities);
        EXPECT_EQ(rig.stateLog(Service::Strava), c.state);
        // A stopped run still announces its end, so observers that reacted to the start are not
        // left waiting.
        EXPECT_TRUE(rig.notifications.contains(QStringLiteral("FinishedDataImport")));
        EXPECT_EQ(rig.undo.groupingLevel(), 0);
        ASSERT_TRUE(rig.sheet());
        EXPECT_TRUE(rig.sheet()->calls.contains(QStringLiteral("stopping")));
        EXPECT_EQ(rig.sheet()->calls.last(), QString::fromLatin1(c.sheetEnd));
        // With nothing counted there is no result to show, so the manager must also let go of the
        // sheet's controller and not just hide the sheet.
        if (QString::fromLatin1(c.sheetEnd) == QStringLiteral("dismiss")) {
            EXPECT_EQ(rig.manager->sheetController(), nullptr);
        }
    }
}

// What a run found decides its closing notification and whether the result page shows.
TEST(KesaSyncManager, TheRunsOutcomeChoosesItsNotification)
{
    struct Case {
        const char* name;
        QByteArray firstRun;  // imported before (nothing when empty)
        QByteArray secondRun; // the run looked at
        // Null when neither of the two completion notifications may be posted.
        const char* completed;
        // These are the counts of the second run alone. In the first case the earlier run imported
        // one activity, yet imported is 0 and existing is 1, because each run starts a new result.
        int64_t imported, existing, logEntries, unreadable;
    };
    // A known activity or a log entry is enough for CompletedNoActivities. An unreadable file does
    // not count as something found and gives CompletedEmptySync, and a new activity gives neither.
    const Case cases[] = {
        {"only activities the document has", activityLine(kStart, 5), activityLine(kStart, 5), "CompletedNoActivities", 0, 1, 0, 0},
        {"only unreadable files", {}, "garbage\n", "CompletedEmptySync", 0, 0, 0, 1},
        {"only log entries", {}, logLine(kStart, 70) + logLine(kStart + kDay, 71), "CompletedNoActivities", 0, 0, 2, 0},
        {"new activities", {}, activityLine(kStart, 5), nullptr, 1, 0, 0, 0},
    };
    // Keeps the file names of the cases apart. It goes up only when the second file is named, so
    // both files of a case share a number, as in outcome-first-0 and outcome-0.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncRig rig;
        if (!c.firstRun.isEmpty()) {
            rig.manager->importFromURLs({writeTestFile(QStringLiteral("outcome-first-%1.gpx").arg(n), c.firstRun)}, std::nullopt);
            ASSERT_TRUE(rig.waitForEnd());
            // Drops what the first run posted; otherwise its notifications would be taken for
            // those of the run under test.
            rig.notifications.clear();
        }
        const QString path = writeTestFile(QStringLiteral("outcome-%1.gpx").arg(n++), c.secondRun);
        rig.manager->importFromURLs({path}, std::nullopt);
        ASSERT_TRUE(rig.waitForEnd());
        const QString completed = c.completed ? QString::fromLatin1(c.completed) : QString();
        // Both notifications are checked in every case, so posting the wrong one, or both, fails
        // as well as posting none.
        EXPECT_EQ(rig.notifications.contains(QStringLiteral("CompletedNoActivities")), completed == QStringLiteral("CompletedNoActivities"));
        EXPECT_EQ(rig.notifications.contains(QStringLiteral("CompletedEmptySync")), completed == QStringLiteral("CompletedEmptySync"));
        // The completion notification has to be the very last, after the one that says the import
        // finished.
        if (!completed.isEmpty()) { EXPECT_EQ(rig.notifications.last(), completed); }
        const KesaImportResult& result = *rig.manager->globalImportResult();
        EXPECT_EQ(result.numberOfImportedActivities(), c.imported);
        EXPECT_EQ(result.numberOfExistingActivities(), c.existing);
        EXPECT_EQ(result.numberOfImportedAthleteLogEntries(), c.logEntries);
        EXPECT_EQ(result.urlsWithUnknownFormat().size(), c.unreadable);
        // The result page shows whatever was counted, the unreadable files too.
        ASSERT_TRUE(rig.sheet());
        EXPECT_EQ(rig.sheet()->result, rig.manager->globalImportResult());
        EXPECT_EQ(rig.sheet()->page, KesaSyncManagerSheetPageResult);
    }
}

// While an empty window's panel stands in for the sheet, a run that refused files still shows its
// result page (the panel never names them); one that refused nothing shows no sheet.
TEST(KesaSyncManager, RefusedFilesAreShownAlsoWhileThePanelStandsInForTheSheet)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool sheet;
    } cases[] = {{"refused", "garbage\n", true}, {"taken", activityLine(kStart, 5), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncRig rig;
        rig.manager->setSuppressUI(true);
        rig.manager->importFromURLs({writeTestFile(QStringLiteral("panel-%1.gpx").arg(QLatin1String(c.name)), c.bytes)},
                                    std::nullopt);
        ASSERT_TRUE(rig.waitForEnd());
        // The flag stays set: the sheet appears in spite of it and not because the run switched it
        // off.
        EXPECT_TRUE(rig.manager->suppressUI());
        // Compares presence both ways, so the case of the accepted file proves that no sheet was
        // made. It also guards the uses of the sheet below.
        ASSERT_EQ(bool(rig.sheet()), c.sheet);
        if (!c.sheet) continue;
        EXPECT_EQ(rig.sheet()->page, KesaSyncManagerSheetPageResult);
        EXPECT_EQ(rig.sheet()->result, rig.manager->globalImportResult());
    }
}

TEST(KesaSyncManager, AMapMyFitnessDownloadCountsNothingAndTheRunEnds)
{
    SyncRig rig;
    BRWebServiceConfiguration configuration;
    // The host is the local machine, so a request made by the real controller would not reach the
    // service.
    configuration.apiHost = QStringLiteral("127.0.0.1:9");
    configuration.clientId = QStringLiteral("client");
    // Puts the real controller in place of a scripted one, for this type only. The factory returns
    // a function because the delegate is known only when the manager creates the controller; the
    // configuration is captured by value so that it outlives this scope.
    rig.controllers->makeReal = [configuration](KesaSyncItemType type)
        -> std::function<std::shared_ptr<BRCloudAccessController>(BRAuthorizationAccessControllerDelegate*)> {
        if (type != KesaSyncItemTypeMapMyFitness) return {};
        return [configuration](BRAuthorizationAccessControllerDelegate* delegate) {
            return std::make_shared<BRMapMyFitnessAccessController>(0, 0, configuration, delegate);
        };
    };
    // The item is built by hand with both token parts filled in, as an item that still needs setup
    // would be refused by syncUsingItem and no run would start.
    const KesaSyncItemPtr item = KesaSyncItem::itemWithType(
        KesaSyncItemTypeMapMyFitness, true,
        platform::Value(platform::ValueDictionary{{QString::fromLatin1(BRMapMyFitnessAccessController::kTokenKeyKey), platform::Value(QStringLiteral("k"))},
                                                  {QString::fromLatin1(BRMapMyFitnessAccessController::kTokenSecretKey), platform::Value(QStringLiteral("s"))}}));
    rig.manager->syncUsingItem(item);
    ASSERT_TRUE(rig.waitForEnd());
    EXPECT_TRUE(rig.manager->globalImportResult()->isEmpty());
    // A download that delivers nothing is still a complete run: it starts, finishes and then
    // reports an empty sync.
    EXPECT_EQ(rig.notifications, runNotifications({"StartedDataImport", "FinishedDataImport", "CompletedEmptySync"}));
    EXPECT_EQ(rig.manager->currentCloudAccessController(), nullptr);
    EXPECT_FALSE(rig.manager->isCurrentlyImporting());
}

TEST(KesaSyncManager, OptionMakesOnlyASingleItemRunDownloadEverythingAgain)
{
    SyncRig rig;
    rig.ready(KesaSyncItemTypeStrava);
    rig.controllers->scripts[KesaSyncItemTypeStrava].objects = {activityLine(kStart, 5)};
    rig.manager->setResyncEverything(true);
    // The option is held in the preferences' session flag, which is set at once and not when a run
    // begins.
    EXPECT_TRUE(rig.preferences->sessionSyncEverythingFlag());

    rig.manager->syncAll();
    ASSERT_TRUE(rig.waitForEnd());
    // The option is still on from before. Only the way of starting differs between the two runs,
    // so the difference in resyncSeen comes from that alone.
    rig.manager->syncUsingItem(rig.item(KesaSyncItemTypeStrava));
    ASSERT_TRUE(rig.waitForEnd());
    // Controllers are listed in the order they were made: the first belongs to the syncAll run,
    // the second to the single item's run.
    ASSERT_EQ(rig.controllers->made.size(), 2u);
    EXPECT_FALSE(rig.controllers->made[0]->resyncSeen);
    EXPECT_TRUE(rig.controllers->made[1]->resyncSeen);
    // The object came again and was known: one activity.
    EXPECT_EQ(rig.document->countOfActivities(), 1);
    EXPECT_EQ(rig.manager->globalImportResult()->numberOfExistingActivities(), 1);
}

// A failed sign-on is presented; the run ends when the user dismissed it, on the table page when
// nothing was counted. Without an interface it ends at once.
TEST(KesaSyncManager, ALoginFailureIsPresentedOrEndsTheRunAtOnceWithoutInterface)
{
    for (const bool suppressUI : {false, true}) {
        SCOPED_TRACE(suppressUI ? "suppressUI" : "with the sheet");
        SyncRig rig;
        rig.ready(KesaSyncItemTypeGarminConnect);
        // Gives the run a further item, so that the empty list of current items checked at the end
        // covers more than the one that failed.
        rig.ready(KesaSyncItemTypeUserFolder, testFolder());
        rig.controllers->scripts[KesaSyncItemTypeGarminConnect].loginFailed = true;
        rig.manager->setSuppressUI(suppressUI);
        rig.settle();
        rig.manager->syncAll();
        if (!suppressUI) {
            // The run does not end while the error is on show, so the test waits for the sheet's
            // error call here and not for the end.
            ASSERT_TRUE(testsupport::runUntil([&] { return rig.sheet() && rig.sheet()->calls.last().startsWith(QStringLiteral("error")); }));
            EXPECT_TRUE(rig.sheet()->calls.last().contains(QStringLiteral("Service1")));
            EXPECT_TRUE(rig.manager->isRunning());
            // The run's undo groups stay open while the user reads the error; they are closed only
            // when the run ends, where the level must be 0 again.
            EXPECT_EQ(rig.undo.groupingLevel(), 2);
            // Stands for the user dismissing the error. Without this call the wait below would not
            // see the run end.
            rig.manager->didFinishPresentingSyncError();
        }
        ASSERT_TRUE(rig.waitForEnd());
        EXPECT_EQ(rig.undo.groupingLevel(), 0);
        // No completion notification follows, unlike after a download that merely found nothing: a
        // failed sign-on is not reported as an empty sync.
        EXPECT_EQ(rig.notifications, runNotifications({"StartedDataImport", "FinishedDataImport"}));
        EXPECT_TRUE(rig.manager->currentSyncItems().empty());
        if (suppressUI) EXPECT_TRUE(rig.ui->sheets.empty());
        else EXPECT_EQ(rig.sheet()->page, KesaSyncManagerSheetPageTable);
    }
}

// Health-log entries are checked against the log every time: a second delivery, also on a resync,
// adds nothing.
TEST(KesaSyncManager, HealthLogEntriesDeliveredAgainStaySingle)
{
    SyncRig rig;
    // Two weights on different days, so neither can be taken for a repeat of the other.
    const platform::ValueArray measurements{
        platform::Value(platform::ValueDictionary{{QStringLiteral("date"), platform::Value(platform::Date(kStart))},
                                                  {QStringLiteral("weight"), platform::Value(70.5)}}),
        platform::Value(platform::ValueDictionary{{QStringLiteral("date"), platform::Value(platform::Date(kStart + kDay))},
                                                  {QStringLiteral("weight"), platform::Value(70.1)}})};
    rig.ready(KesaSyncItemTypeWithings);
    rig.ready(KesaSyncItemTypeRunKeeper);
    rig.controllers->scripts[KesaSyncItemTypeWithings].measurements = measurements;
    // The same weight in two objects of one download.
    rig.controllers->scripts[KesaSyncItemTypeRunKeeper].objects = {logLine(kStart + 5 * kDay, 72), logLine(kStart + 5 * kDay, 72)};

    rig.manager->syncAll();
    ASSERT_TRUE(rig.waitForEnd());
    // Four entries are delivered but three are kept: two measurements, and one of the two equal
    // log lines. The second line is recognised although the first came in the same run.
    EXPECT_EQ(rig.document->athlete()->weightHistory().size(), 3u);
    EXPECT_EQ(rig.manager->globalImportResult()->numberOfImportedAthleteLogEntries(), 3);
    EXPECT_EQ(rig.notifications.last(), QStringLiteral("CompletedNoActivities"));

    // Makes the single-item runs below fetch everything again, so that the log itself has to
    // recognise the entries.
    rig.manager->setResyncEverything(true);
    for (KesaSyncItemType type : {KesaSyncItemTypeWithings, KesaSyncItemTypeRunKeeper}) {
        rig.notifications.clear();
        rig.manager->syncUsingItem(rig.item(type));
        ASSERT_TRUE(rig.waitForEnd());
        EXPECT_EQ(rig.manager->globalImportResult()->numberOfImportedAthleteLogEntries(), 0);
        // Known log entries are not counted at all, so the result is empty. A known activity, by
        // contrast, is counted as existing and leads to CompletedNoActivities.
        EXPECT_EQ(rig.notifications.last(), QStringLiteral("CompletedEmptySync"));
    }
    EXPECT_EQ(rig.document->athlete()->weightHistory().size(), 3u);
}

// Each object is imported on the download's worker and added on the main thread before the next one
// is handed over; the state stored with each object holds every object imported before it, never
// one whose import failed.
TEST(KesaSyncManager, ObjectsAreImportedOnTheWorkerAndAddedOnTheMainThreadInOrder)
{
    SyncRig rig;
    rig.ready(KesaSyncItemTypeStrava);
    DownloadScript& script = rig.controllers->scripts[KesaSyncItemTypeStrava];
    // The second object cannot be imported; it sits between good ones to show that the download
    // goes on after it and that its id stays out of the state.
    script.objects = {activityLine(kStart, 5), "unreadable\n", activityLine(kStart + kDay, 5), activityLine(kStart + 2 * kDay, 5)};
    // What an observer finds at the moment an addition is announced.
    struct Seen {
        bool onMain;
        int64_t activities;
        QStringList state;
    };
    std::vector<Seen> added;
    // Atomic because the worker writes it while the test runs on the main thread. The plain vector
    // of counts is read only after the run has ended.
    std::atomic<bool> workerWasMain{false};
    std::vector<int64_t> countsAfterObject;
    const std::shared_ptr<KesaData> document = rig.document;
    script.afterObject = [&, document](int) {
        workerWasMain = workerWasMain || platform::MainQueue::isMainThread();
        countsAfterObject.push_back(document->countOfActivities()); // the main thread is done with it
    };
    // The observer sees the stored state as it is during the addition, before the end of the run
    // completes it.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kKesaSyncManagerAddedNewActivitiesNotificationName, rig.manager.get(), [&](const platform::Notification&) {
            added.push_back({platform::MainQueue::isMainThread(), document->countOfActivities(), rig.stateLog(Service::Strava)});
        });
    rig.manager->syncAll();
    ASSERT_TRUE(rig.waitForEnd());
    // The observer refers to local variables, so it must be gone before they are.
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_FALSE(workerWasMain);
    // The count stays at 1 after the unreadable object, and each good object is already in the
    // document when the worker goes on.
    EXPECT_EQ(countsAfterObject, (std::vector<int64_t>{1, 1, 2, 3}));
    ASSERT_EQ(added.size(), 3u);
    // The stored state is one good object behind the document: the second addition sees only id0,
    // the third sees id0 and id2. An object is not marked as fetched before it has been added.
    const std::vector<QStringList> states{{}, {"id0"}, {"id0", "id2"}};
    for (size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(added[i].onMain);
        EXPECT_EQ(added[i].activities, int64_t(i + 1));
        EXPECT_EQ(added[i].state, states[i]);
    }
    // The end stores the last one; the unreadable object is fetched again next time.
    EXPECT_EQ(rig.stateLog(Service::Strava), (QStringList{"id0", "id2", "id3"}));
    std::vector<double> dates;
    for (const ActivityPtr& activity : rig.document->activities()) dates.push_back(activity->date()->timeIntervalSinceReferenceDate);
    // The activities stand in the order of delivery, with no gap for the object that failed.
    EXPECT_EQ(dates, (std::vector<double>{kStart, kStart + kDay, kStart + 2 * kDay}));
}

// Setting up: the login sheet's answer is stored (Garmin Connect) or starts the sign-in (Suunto
// Movescount); a web sign-in stores the controller's authorisation; the folder chooser files the
// folder. Each ends with the table page of the same sheet.
TEST(KesaSyncManager, SetupStoresWhatTheUserGaveAndShowsTheTableAgain)
{
    SyncRig rig;
    rig.manager->syncUsingManager();
    ASSERT_TRUE(rig.sheet());

    // The spaces around the password are deliberate: the stored dictionary is compared with this
    // one, so trimming the input would fail the test.
    const platform::ValueDictionary account{{QString::fromLatin1(kBRGarminConnectAccessInfoNameKey), platform::Value(QStringLiteral("ann"))},
                                            {QString::fromLatin1(kBRGarminConnectAccessInfoPasswordKey), platform::Value(QStringLiteral(" pw "))}};
    rig.manager->setupSyncItem(rig.item(KesaSyncItemTypeGarminConnect));
    // The sheet is hidden, not closed, while the login sheet is up, and the same one returns
    // afterwards.
    EXPECT_TRUE(rig.sheet()->hiding);
    ASSERT_TRUE(rig.ui->loginSheet && rig.ui->loginSheet->shown);
    EXPECT_EQ(rig.ui->loginSheet->request.passAuthKey, QString::fromLatin1(kBRGarminConnectAccessInfoPasswordKey));
    // Plays the user confirming the login sheet. For this service the answer itself is what gets
    // stored, and the controller is released straight away.
    rig.manager->cloudLoginSheetControllerDidEnd(*rig.manager->cloudLoginSheetController(), account);
    EXPECT_EQ(rig.item(KesaSyncItemTypeGarminConnect)->info().toDictionary(), account);
    EXPECT_EQ(rig.manager->currentCloudAccessController(), nullptr);
    EXPECT_TRUE(rig.sheet()->visible);
    EXPECT_EQ(rig.sheet()->page, KesaSyncManagerSheetPageTable);
    // Lets events queued by this setup run before the next one begins; the same is done after the
    // following two.
    testsupport::runPendingEvents();

    rig.manager->setupSyncItem(rig.item(KesaSyncItemTypeSuuntoMovescount));
    // An empty key means the login asks for no password, only for the mail address given below.
    EXPECT_TRUE(rig.ui->loginSheet->request.passAuthKey.isEmpty());
    rig.manager->cloudLoginSheetControllerDidEnd(
        *rig.manager->cloudLoginSheetController(), platform::ValueDictionary{{kKesaWindowControllerSuuntMovescountEmailKey, platform::Value(QStringLiteral("a@b.c"))}});
    // The Garmin Connect setup made a controller too, so the one for this service is the second.
    ASSERT_EQ(rig.controllers->made.size(), 2u);
    EXPECT_EQ(rig.controllers->made[1]->authorizationsStarted, 1);
    EXPECT_EQ(rig.item(KesaSyncItemTypeSuuntoMovescount)->info().toDictionary().value(kKesaWindowControllerSuuntMovescountEmailKey).toString(),
              QStringLiteral("a@b.c"));
    testsupport::runPendingEvents();

    rig.manager->setupSyncItem(rig.item(KesaSyncItemTypeStrava));
    // This service shows no login sheet: the setup goes directly to the controller's
    // authorisation.
    EXPECT_EQ(rig.controllers->made.back()->authorizationsStarted, 1);
    EXPECT_FALSE(rig.item(KesaSyncItemTypeStrava)->requiresSetup());
    EXPECT_TRUE(rig.sheet()->visible);
    testsupport::runPendingEvents();

    const QString folder = testFolder() + QStringLiteral("/chosen");
    QDir().mkpath(folder);
    rig.manager->setupSyncItem(rig.item(KesaSyncItemTypeUserFolder));
    ASSERT_TRUE(rig.ui->folderChosen);
    // Calls the chooser's callback in place of the user picking a folder.
    rig.ui->folderChosen(folder);
    EXPECT_EQ(rig.item(KesaSyncItemTypeUserFolder)->infoDescription(), folder);
    EXPECT_FALSE(rig.item(KesaSyncItemTypeUserFolder)->requiresSetup());
    // All four setups went through the one sheet opened at the start.
    EXPECT_EQ(rig.ui->sheets.size(), 1u);

    // A revoke removes the secret from the store.
    const QString reference = rig.item(KesaSyncItemTypeStrava)->infoReference();
    // With an empty reference the check after the revoke would pass without proving that anything
    // was removed.
    ASSERT_FALSE(reference.isEmpty());
    rig.syncPreferences().setInfoForType(platform::Value(), KesaSyncItemTypeStrava);
    EXPECT_FALSE(rig.secrets->read(reference).has_value());
}

TEST(KesaSyncManager, TheFolderChooserTakesFoldersButNoDocumentPackage)
{
    const QString root = testFolder() + QStringLiteral("/choose");
    QDir().mkpath(root + QStringLiteral("/plain"));
    // This is a real directory on disk, so checking only for a directory would wrongly accept it.
    QDir().mkpath(root + QStringLiteral("/Log.kesalog4"));
    const QString file = writeTestFile(QStringLiteral("choose/file.gpx"), "x");
    const struct {
        QString path;
        bool enabled;
    } cases[] = {{root + QStringLiteral("/plain"), true}, {root + QStringLiteral("/Log.kesalog4"), false}, {file, false},
                 {root + QStringLiteral("/missing"), false}};
    // Of the four paths only the plain folder may be chosen; the package, the file and the path
    // that does not exist are refused. The path is printed on failure to tell the cases apart.
    for (const auto& c : cases) EXPECT_EQ(KesaSyncManager::shouldEnableURL(c.path), c.enabled) << qPrintable(c.path);
}
