/*
 * Drives an import controller through complete runs, with a fake reader in place of the real file
 * formats and an in-memory document. `Sync` acts as the delegate: it hands out the document,
 * prepares and starts a run, and waits until the finishing call has been counted. The tests then
 * look at the collector, which holds what was read, and at the result with its counters and error
 * lists. The document's activities change only when `merge()` is called afterwards, which is why
 * several tests compare the document before and after it. A second run on the same document needs
 * `newController()` first.
 */
#include "src/core/import/KesaImportController.h"

#include "BRFramework/BRSharedOperationQueue.h"
#include "ImportTestSupport.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/ScopedPreferredUnits.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataServices.h"
#include "src/core/store/StoreTestSupport.h"
#include "src/core/store/KesaDataPackage.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace importtest;

namespace {

// Both are in seconds, the start counted from the reference date. Recordings a day apart stay
// clear of each other: day 2 is 700000000 + 172800.
constexpr double kOneDay = 86400;
constexpr double kImportStart = 700000000.0;

// The sync manager's part: the document, its undo manager, and the finishing call counted.
struct Sync : KesaImportControllerDelegate {
    // Declared before the document, which is given this object's address: members go in reverse
    // order, so the controller goes first, then this hold on the document, then the undo manager.
    platform::UndoManager undo;
    std::shared_ptr<KesaData> document = std::make_shared<KesaData>();
    // Atomic because the finishing call raises it on a worker thread while the main thread polls
    // it.
    std::atomic<int> finished{0};
    std::atomic<bool> finishedOnMainThread{false};
    // Borrowed: the registry owns the reader. `newController()` points this at the next reader, so
    // hooks and recorded paths do not carry over.
    FakeReader* reader = nullptr;
    std::unique_ptr<KesaImportController> controller;

    Sync()
    {
        // The tests undo straight after a merge, without going back to an event loop, so the
        // grouping of undo steps is not left to one.
        undo.setGroupsByEvent(false);
        document->setUndoManager(&undo);
        // A known default type lets a test tell an activity that got the default from one that
        // brought its own.
        document->activityTypes()->setDefaultActivityType(
            document->activityTypes()->activityTypeForId(QStringLiteral("Running")));
        newController();
    }
    // The members are destroyed after this body, so an operation still on the shared queue would
    // otherwise call a delegate that is gone.
    ~Sync() { BRSharedOperationQueue().waitUntilAllOperationsAreFinished(); }

    // Replaces controller, reader and result but keeps the document and its undo steps. The count
    // must go back to 0: `importPaths()` waits for exactly 1, and with the old 1 left in place it
    // would stop waiting at once.
    void newController()
    {
        auto registry = std::make_shared<KesaImportReaderRegistry>();
        auto fake = std::make_unique<FakeReader>();
        // Taken before the move, which leaves `fake` empty.
        reader = fake.get();
        registry->addReader(std::move(fake));
        controller = std::make_unique<KesaImportController>(registry);
        // Region names are looked up in their own test; the rest stays as the settings say.
        controller->mutableOptions().setRegionInfo = false;
        // This is the caller's result. It is distinct from the one the collector keeps, as the
        // test of a stopped run shows.
        controller->setImportResult(std::make_shared<KesaImportResult>());
        finished = 0;
    }
    KesaData* kesaDataForKesaImportController(KesaImportController&) override { return document.get(); }
    void kesaImportControllerDidFinishImportingData(KesaImportController&, KesaDataImport&) override
    {
        // Stored before the count is raised, so whoever sees the count of 1 also sees the thread
        // of that call.
        finishedOnMainThread = platform::MainQueue::isMainThread();
        ++finished;
    }

    // One file run, waited for on the main thread (which serves the run's trips to it).
    KesaDataImport& importPaths(const QStringList& paths, bool isFileImport,
                                const std::optional<QSet<QString>>& extensions = std::nullopt)
    {
        // The delegate has to be in place before the run starts, as the end of the run is learnt
        // from it alone.
        controller->prepareImportWithDelegate(this, false);
        controller->importURLs(paths, isFileImport, extensions);
        // A plain blocking wait would hang here, because the run needs the main thread to answer
        // it.
        EXPECT_TRUE(testsupport::runUntil([&] { return finished.load() == 1; }));
        // The count rises inside the finishing call, while the operation is still running. Waiting
        // for the queue lets that operation end before the collector is read.
        BRSharedOperationQueue().waitUntilAllOperationsAreFinished();
        EXPECT_FALSE(finishedOnMainThread.load());
        // The collector is reached through the controller, so the reference is not to be used
        // after `newController()`.
        return controller->importData();
    }
    int64_t merge() { return controller->importData().mergeIntoDocument(*document, false); }
};

// The name may contain subfolders, such as `sub/deeper/old.tcx`, since the parent folders are made
// first. A failed write marks the test as failed but still returns the path.
QString write(const QString& folder, const QString& name, const QByteArray& data)
{
    const QString path = folder + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(writeFile(path, data));
    return path;
}

QStringList datesOf(const std::vector<ActivityPtr>& activities)
{
    QStringList dates;
    // The offsets are sorted as text, so "86400" comes after "345600". `QString::number` gives a
    // double six significant digits: 950400 is still written out, but 1000000 would read "1e+06".
    for (const ActivityPtr& a : activities) dates.append(QString::number(a->date()->timeIntervalSinceReferenceDate - kImportStart));
    dates.sort();
    return dates;
}

// Six of the files written here differ in one respect each from an ordinary GPX file at the top of
// the folder. Five activities come from four of the files; the others are either recorded as
// unknown or not offered to the reader.
TEST(KesaImportController, AFolderOfMixedFilesBecomesOneUndoStepOfTheDocument)
{
    Sync sync;
    const QString folder = testsupport::temporaryFolder() + QStringLiteral("/mixed");
    write(folder, QStringLiteral("two.gpx"), activityLine(kImportStart, 5) + activityLine(kImportStart + kOneDay, 4, "type=Cycling"));
    // The extension is in capitals and must be accepted all the same.
    write(folder, QStringLiteral("watch.FIT"), activityLine(kImportStart + 2 * kOneDay, 6, "fit"));
    write(folder, QStringLiteral("sub/deeper/old.tcx"), activityLine(kImportStart + 3 * kOneDay, 0));
    // The extension is allowed but the content is not recognised, so this file is opened and then
    // listed as unknown.
    write(folder, QStringLiteral("broken.csv"), "date;distance\n");
    // This file and `notes.txt` hold readable activities on days 10 and 11. Were they read, 864000
    // and 950400 would turn up among the dates.
    write(folder, QStringLiteral(".hidden.gpx"), activityLine(kImportStart + 10 * kOneDay, 5));
    write(folder, QStringLiteral("notes.txt"), activityLine(kImportStart + 11 * kOneDay, 5));
    // A document package is listed like a folder when its extension is not allowed.
    write(folder, QStringLiteral("other.kesalog4/inner.gpx"), activityLine(kImportStart + 4 * kOneDay, 3));

    KesaDataImport& collector = sync.importPaths({folder}, true);
    EXPECT_EQ(datesOf(collector.activities()),
              (QStringList{"0", "172800", "259200", "345600", "86400"}));
    const KesaImportResult& result = *sync.controller->importResult();
    EXPECT_EQ(result.numberOfImportedActivities(), 5);
    EXPECT_EQ(result.urlsWithUnknownFormat(), QStringList{folder + QStringLiteral("/broken.csv")});
    EXPECT_FALSE(sync.reader->paths.contains(folder + QStringLiteral("/.hidden.gpx")));
    EXPECT_FALSE(sync.reader->paths.contains(folder + QStringLiteral("/notes.txt")));
    // Counts files, not activities: `two.gpx` is one file with two activities, and `broken.csv`
    // counts although nothing came of it.
    EXPECT_EQ(sync.controller->progress().filesRead, 5);

    // Every new activity has the options and a type: its own, else the document's default.
    const QString defaultType = sync.document->documentServices().defaultActivityType()->uniqueId();
    for (const ActivityPtr& activity : collector.activities()) {
        EXPECT_TRUE(activity->usesStopDetection());
        EXPECT_FALSE(activity->activityTypeId().isEmpty());
        // The recording of day 1 is left out because it carries its own type, Cycling.
        if (activity->date()->timeIntervalSinceReferenceDate != kImportStart + kOneDay) {
            EXPECT_EQ(activity->activityTypeId(), defaultType);
        }
    }

    sync.merge();
    EXPECT_EQ(sync.document->countOfActivities(), 5);
    EXPECT_TRUE(sync.undo.canUndo());
    // A single undo has to take back all five activities, and nothing undoable may remain beneath
    // it.
    sync.undo.undo();
    EXPECT_EQ(sync.document->countOfActivities(), 0);
    EXPECT_FALSE(sync.undo.canUndo());
}

// The extension filter applies to files found in a folder. `notes.txt` is passed over in the mixed
// folder, while a `.txt` file named directly is read.
TEST(KesaImportController, AChosenFileIsReadWhateverItsExtension)
{
    Sync sync;
    const QString folder = testsupport::temporaryFolder();
    const QString file = write(folder, QStringLiteral("chosen.txt"), activityLine(kImportStart, 3));
    const QString missing = folder + QStringLiteral("/not-there.gpx");
    sync.importPaths({file, missing}, true);
    EXPECT_EQ(sync.controller->importData().countOfActivities(), 1);
    // A path that does not exist is skipped without a record.
    EXPECT_TRUE(sync.controller->importResult()->urlsWithOpenErrors().isEmpty());
    EXPECT_TRUE(sync.controller->importingFromFiles());
}

TEST(KesaImportController, AFolderLinkingBackUpIsWalkedOnce)
{
    Sync sync;
    const QString folder = testsupport::temporaryFolder() + QStringLiteral("/loop");
    write(folder, QStringLiteral("a/one.gpx"), activityLine(kImportStart, 3));
    // The link leads from `a/up` back to the top folder, so a walk that did not remember visited
    // folders would meet the file again as `a/up/a/one.gpx`.
    ASSERT_TRUE(QFile::link(folder, folder + QStringLiteral("/a/up")));
    sync.importPaths({folder}, true);
    EXPECT_EQ(sync.controller->importData().countOfActivities(), 1);
    // The activity count alone would not prove a single walk, since a repeated recording might be
    // dropped as a duplicate. The number of reader calls does.
    EXPECT_EQ(sync.reader->calls, 1);
}

TEST(KesaImportController, AStopEndsTheRunAfterTheCurrentFile)
{
    Sync sync;
    const QString folder = testsupport::temporaryFolder();
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files.append(write(folder, QStringLiteral("stop%1.gpx").arg(i), activityLine(kImportStart + i * kOneDay, 3)));
    // The stop is requested from inside the reader, so it arrives while the first of the three
    // files is being read.
    sync.reader->onImport = [&] { sync.controller->stopImport(); };
    KesaDataImport& collector = sync.importPaths(files, true);
    EXPECT_EQ(sync.finished, 1);
    EXPECT_EQ(sync.reader->calls, 1);
    // What was read stays, without post-processing, and the caller's result is left alone.
    EXPECT_EQ(collector.countOfActivities(), 1);
    // Counting and assigning types belong to the post-processing, so a stopped run shows 0
    // imported and an empty type beside its one activity.
    EXPECT_EQ(collector.importResult().numberOfImportedActivities(), 0);
    EXPECT_TRUE(collector.activities()[0]->activityTypeId().isEmpty());
    EXPECT_TRUE(sync.controller->importResult()->isEmpty());
}

TEST(KesaImportController, ASecondImportCountsExistingAndUpdated)
{
    Sync sync;
    const QString folder = testsupport::temporaryFolder();
    const QString first = write(folder, QStringLiteral("first.gpx"), activityLine(kImportStart, 5) + activityLine(kImportStart + kOneDay, 5));
    sync.importPaths({first}, true);
    sync.merge();
    ASSERT_EQ(sync.document->countOfActivities(), 2);

    // The same recordings again; the first now brings R-R data its document copy lacks.
    const QString again =
        write(folder, QStringLiteral("again.gpx"), activityLine(kImportStart, 5, "rr") + activityLine(kImportStart + kOneDay, 5));
    // The document keeps the two merged activities; the fresh result starts its counts from zero.
    sync.newController();
    KesaDataImport& collector = sync.importPaths({again}, true);
    const KesaImportResult& result = *sync.controller->importResult();
    EXPECT_EQ(collector.countOfActivities(), 0);
    EXPECT_EQ(result.numberOfImportedActivities(), 0);
    // The updated activity is also counted as existing: two were found again, and one of these two
    // has something to add.
    EXPECT_EQ(result.numberOfExistingActivities(), 2);
    EXPECT_EQ(result.numberOfUpdatedActivities(), 1);
    // The worker changed nothing in the document: the update waits for the merge.
    const ActivityPtr existing = sync.document->activities()[0];
    EXPECT_TRUE(existing->compressedRRData().isEmpty());
    sync.merge();
    EXPECT_FALSE(existing->compressedRRData().isEmpty());
    // Takes back the second merge only. The first was a step of its own, so both activities stay.
    sync.undo.undo();
    EXPECT_TRUE(existing->compressedRRData().isEmpty());
    EXPECT_EQ(sync.document->countOfActivities(), 2);
}

// Both recordings in a file start at the same moment. One is dropped only if the FIT copy came
// first and the point counts agree, as with 5 and 5; with 5 and 6 both stay.
TEST(KesaImportController, TheFITCopyOfARecordingIsKeptWhenReadFirst)
{
    struct Case {
        const char* name;
        QByteArray contents;
        int remaining;
    };
    const Case cases[] = {
        {"FIT first", activityLine(kImportStart, 5, "fit") + activityLine(kImportStart, 5, "alt=500"), 1},
        {"other format first", activityLine(kImportStart, 5, "alt=500") + activityLine(kImportStart, 5, "fit"), 2},
        {"different point counts", activityLine(kImportStart, 5, "fit") + activityLine(kImportStart, 6, "alt=500"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sync sync;
        const QString file = write(testsupport::temporaryFolder(), QStringLiteral("device.gpx"), c.contents);
        KesaDataImport& collector = sync.importPaths({file}, true);
        ASSERT_EQ(collector.countOfActivities(), c.remaining);
        // The file is named `.gpx`, so the flag on the survivor stems from the recording's own
        // mark and not from the extension.
        if (c.remaining == 1) { EXPECT_TRUE(collector.activities()[0]->importFlags() & KesaImportFlagFromFITFile); }
    }
}

TEST(KesaImportController, DeletedActivitiesAreSkippedOnlyByWatchedFolders)
{
    Sync sync;
    const QString file = write(testsupport::temporaryFolder(), QStringLiteral("deleted.gpx"), activityLine(kImportStart, 4));
    sync.importPaths({file}, true);
    sync.merge();
    // Removal leaves the import hashes of the activities in the document, and by these a later run
    // knows them again.
    sync.document->removeActivities(sync.document->activities());
    ASSERT_TRUE(sync.document->deletedActivityImportHashes());

    struct Case {
        const char* name;
        bool isFileImport;
        int64_t imported, existing;
    };
    // Neither run is merged, so the second case meets the same document as the first. A deleted
    // activity counts as existing for the watched folder and as imported when chosen by hand.
    for (const Case& c : {Case{"watched folder", false, 0, 1}, Case{"chosen by hand", true, 1, 0}}) {
        SCOPED_TRACE(c.name);
        sync.newController();
        sync.importPaths({file}, c.isFileImport);
        EXPECT_EQ(sync.controller->importResult()->numberOfImportedActivities(), c.imported);
        EXPECT_EQ(sync.controller->importResult()->numberOfExistingActivities(), c.existing);
    }
}

TEST(KesaImportController, ARunTakesTheSettingsUnitChoicesWhenItIsPrepared)
{
    // Readers run on the worker and find the choices (of lists in display units) in the collector.
    Sync sync;
    // The casts give the braced list one element type. No run is started: preparing alone must
    // copy the choices in force at that moment, and each pass prepares the same controller again.
    for (const int64_t options : {int64_t(0), kUnitOptionsAllMetric, int64_t(kUnitOptionMetricWeight)}) {
        ScopedPreferredUnits settings(options);
        sync.controller->prepareImportWithDelegate(&sync, false);
        EXPECT_EQ(sync.controller->importData().unitOptions(), options);
    }
}

TEST(KesaImportController, OnlyNewAthleteLogEntriesAreImported)
{
    Sync sync;
    // The document already has an entry at the time of the file's first line. The differing
    // weights, 70 and 71, do not make that line new, so only the entry of the next day is
    // imported.
    auto logged = std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(kImportStart));
    logged->setWeight(70.0);
    sync.document->athlete()->addNewItem(logged);
    const QString file = write(testsupport::temporaryFolder(), QStringLiteral("scale.json"),
                               logLine(kImportStart, 71) + logLine(kImportStart + kOneDay, 72));
    KesaDataImport& collector = sync.importPaths({file}, true);
    EXPECT_EQ(collector.athleteObject()->weightHistory().size(), 1u);
    EXPECT_EQ(sync.controller->importResult()->numberOfImportedAthleteLogEntries(), 1);
    // The merge counts log entries in its return value too.
    EXPECT_EQ(sync.merge(), 1);
    EXPECT_EQ(sync.document->athlete()->weightHistory().size(), 2u);
}

TEST(KesaImportController, JoiningMakesOneActivityOfTwoCloseOnes)
{
    Sync sync;
    sync.controller->mutableOptions().activityJoinEnabled = true;
    // In seconds, so 900. The first two recordings start 600 apart and are joined; the third
    // starts 4400 after the second and stays alone. The joined one keeps the earlier start and has
    // 5 + 5 points.
    sync.controller->mutableOptions().activityJoinThreshold = 15 * 60;
    const QString file = write(testsupport::temporaryFolder(), QStringLiteral("join.gpx"),
                               activityLine(kImportStart, 5) + activityLine(kImportStart + 600, 5) + activityLine(kImportStart + 5000, 5));
    KesaDataImport& collector = sync.importPaths({file}, true);
    ASSERT_EQ(collector.countOfActivities(), 2);
    EXPECT_EQ(datesOf(collector.activities()), (QStringList{"0", "5000"}));
    for (const ActivityPtr& a : collector.activities())
        if (a->date()->timeIntervalSinceReferenceDate == kImportStart) { EXPECT_EQ(a->numberOfTrackPoints(), 10); }
}

TEST(KesaImportController, RegionsAreNamedForNewActivities)
{
    Sync sync;
    // Turns back on what `newController()` turns off. The check asks for some country code, not
    // for a particular one.
    sync.controller->mutableOptions().setRegionInfo = true;
    const QString file = write(testsupport::temporaryFolder(), QStringLiteral("zurich.gpx"), activityLine(kImportStart, 3));
    KesaDataImport& collector = sync.importPaths({file}, true);
    ASSERT_EQ(collector.countOfActivities(), 1);
    EXPECT_FALSE(collector.activities()[0]->regionInfoCountryCode().isEmpty());
}

TEST(KesaImportController, DownloadedObjectsAreDataNeverPaths)
{
    Sync sync;
    const QString file = write(testsupport::temporaryFolder(), QStringLiteral("local.gpx"), activityLine(kImportStart, 3));
    // The file exists and could be read, so if its path, passed below as a string, were opened, a
    // second activity would appear.
    sync.controller->prepareImportWithDelegate(&sync, true);
    // On the calling thread: the run is over when the call returns.
    sync.controller->importData({platform::Value(activityLine(kImportStart + kOneDay, 4)), platform::Value(file),
                                 platform::Value(QByteArray("garbage"))},
                                true);
    EXPECT_EQ(sync.finished, 1);
    KesaDataImport& collector = sync.controller->importData();
    EXPECT_EQ(collector.countOfActivities(), 1);
    EXPECT_FALSE(sync.reader->paths.contains(file));
    // Downloaded data has no path to be listed under, so this flag is what reports it.
    EXPECT_TRUE(sync.controller->importResult()->dataInUnknownFormat());
    EXPECT_TRUE(collector.readerOptions().useActivityTypeFromTCXData);
}

// The finishing call must come even if there is nothing to do, or a caller waiting for it would
// wait forever.
TEST(KesaImportController, ADeviceRunWithoutDeviceReadingFindsNoData)
{
    Sync sync;
    sync.controller->prepareImportWithDelegate(&sync, false);
    sync.controller->syncDevice();
    ASSERT_TRUE(testsupport::runUntil([&] { return sync.finished.load() == 1; }));
    EXPECT_TRUE(sync.controller->importResult()->noDataToImport());
}

} // namespace

namespace {

TEST(KesaImportController, ADocumentPackageIsMergedWhenItsExtensionIsAllowed)
{
    const QString folder = testsupport::temporaryFolder() + QStringLiteral("/documents");
    QDir().mkpath(folder);
    {
        // The block ends the saved document's life before the import, so the activities can only
        // come from the package on disk.
        KesaData saved;
        saved.addActivitiesNotUndoable({storetest::makeActivity(4, kImportStart), storetest::makeActivity(0, kImportStart + kOneDay)});
        ASSERT_TRUE(saved.package().writeToPackage(folder + QStringLiteral("/saved.kesalog4")));
    }
    struct Case {
        const char* name;
        QSet<QString> extensions;
        int activities;
        bool fromDocument;
    };
    const Case cases[] = {
        {"documents allowed", {QStringLiteral("kesalog4")}, 2, true},
        // Listed like a folder: none of its files has an allowed extension.
        {"documents not allowed", {QStringLiteral("gpx")}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sync sync;
        KesaDataImport& collector = sync.importPaths({folder}, false, c.extensions);
        ASSERT_EQ(collector.countOfActivities(), c.activities);
        EXPECT_EQ(sync.controller->importingFromKesalogDocument(), c.fromDocument);
        // In neither case does the reader get a call: an allowed package is loaded as a document,
        // and an excluded one offers no file to read.
        EXPECT_EQ(sync.reader->calls, 0);
        if (c.activities) { EXPECT_EQ(collector.activities()[0]->numberOfTrackPoints(), 4); }
    }
}

} // namespace
