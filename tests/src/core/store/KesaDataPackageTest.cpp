/*
 * Saves documents as `.kesa` packages in a temporary folder, opens them again and compares what
 * comes back with the document in memory and the files on disk. Tests that start from a
 * SavedDocument have a package with nothing left to write, so what a later save writes comes from
 * their own edits. Some save through writeToPackage; others take the save apart into prepareSave,
 * write and completeSave, to look at its contents, make an edit in between or inject a fault. The
 * kill test starts this same executable as a child process and judges the package each killed
 * child leaves.
 */
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataServices.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/LapMetrics.h"

#include "platform/foundation/files/FileWrapper.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaDataTrackCoordinator.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "src/core/store/StoreTestSupport.h"
#include "src/core/store/KesaDataPackage.h"
#include "tools/store_kill/StoreKillOracle.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>

using namespace storetest;

namespace {

// A saved document of two activities: one with a track, one entered by hand.
struct SavedDocument {
    QString path;
    std::shared_ptr<KesaData> data;
    ActivityPtr tracked, manual;

    // Saving here clears the way for the tests: both activities have their files before a test
    // makes its first edit. The result is checked with EXPECT, since the ASSERT macros return from
    // the function and cannot be used in a constructor.
    SavedDocument()
    {
        path = testsupport::temporaryFolder() + QStringLiteral("/Log.kesa");
        data = std::make_shared<KesaData>();
        tracked = makeActivity(20);
        manual = makeActivity(0, 700100000.0);
        data->addActivitiesUndoable({tracked, manual});
        platform::Error error;
        EXPECT_TRUE(data->package().writeToPackage(path, false, &error)) << qPrintable(error.text);
    }
};

// The activity entered by hand has no points, so it gets a summary under "activities" but no file
// under "tracks". The comparison is of the whole file list, so a stray file left in the package
// fails it as surely as a missing one.
TEST(KesaDataPackage, ASavedDocumentHasEveryPartAndADetailFilePerActivity)
{
    SavedDocument doc;
    QStringList expected{QStringLiteral("activityIds"), QStringLiteral("athlete"),    QStringLiteral("core"),
                         QStringLiteral("equipment"),   QStringLiteral("events"),     QStringLiteral("preferences"),
                         QStringLiteral("segments"),    QStringLiteral("zdindex"),
                         detailPath(QStringLiteral("activities"), doc.tracked->uniqueId()),
                         detailPath(QStringLiteral("activities"), doc.manual->uniqueId()),
                         detailPath(QStringLiteral("tracks"), doc.tracked->uniqueId())};
    // Lists compare position by position, and the activity ids differ from run to run, so the
    // expected names can only be brought into order once the ids are known.
    expected.sort();
    EXPECT_EQ(filesBelow(doc.path), expected);
    EXPECT_TRUE(QFileInfo(doc.path + QStringLiteral("/tracks")).isDir());

    platform::Error error;
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false, &error);
    ASSERT_TRUE(read) << qPrintable(error.text);
    // This compares the order as well as the ids. The steps below rely on it, as they take front()
    // to be the activity with the 20 points.
    EXPECT_EQ(idsOf(*read), idsOf(*doc.data));
    EXPECT_TRUE(read->activityProblems().empty());
    // Tracks stay in the package until asked for.
    const ActivityPtr& tracked = read->activities().front();
    EXPECT_FALSE(tracked->isTrackLoaded());
    read->trackCoordinator()->makeTrackAvailableForActivityImmediately(*tracked);
    ASSERT_TRUE(tracked->isTrackLoaded());
    EXPECT_EQ(tracked->track()->size(), 20u);
    EXPECT_EQ(tracked->distance(), 1000.0);
}

// A save written at once may read the tracks in place instead of copying them: it writes the very
// track file of a save that copies them.
TEST(KesaDataPackage, ASaveReadingTheTracksInPlaceWritesTheFileOfOneCopyingThem)
{
    SavedDocument doc;
    const QString trackFile = QLatin1Char('/') + detailPath(QStringLiteral("tracks"), doc.tracked->uniqueId());
    // Indexed by the flag borrowed: element 0 holds the track file of the copying save, element 1
    // that of the save reading in place.
    QByteArray written[2];
    for (const auto points : {KesaDataPackage::TrackPoints::Copied, KesaDataPackage::TrackPoints::Borrowed}) {
        const bool borrowed = points == KesaDataPackage::TrackPoints::Borrowed;
        const QString path = testsupport::temporaryFolder() + (borrowed ? QStringLiteral("/Borrowed.kesa") : QStringLiteral("/Copied.kesa"));
        // Nothing was edited since the fixture saved, yet both activities must be in this save,
        // because it goes to a package that does not exist yet.
        auto save = doc.data->package().prepareSave(path, true, points);
        ASSERT_EQ(save->details.size(), 2u);
        // The order of the details is not taken for granted; with two of them, the one that is not
        // at the front is at the back.
        const auto& detail = save->details.front().uniqueId == doc.tracked->uniqueId() ? save->details.front() : save->details.back();
        // Just one of the two optionals is filled: borrowedTrack for a save reading in place,
        // track for one that copies. A borrowed track is read while write() runs, so the points
        // must stay unchanged and alive until then; here write() follows at once.
        EXPECT_EQ(detail.borrowedTrack.has_value(), borrowed);
        EXPECT_EQ(detail.track.has_value(), !borrowed);
        ASSERT_TRUE(save->write());
        doc.data->package().completeSave(save, true);
        QFile file(path + trackFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        written[borrowed] = file.readAll();
    }
    // Without this, two empty files would count as equal and the comparison below would prove
    // nothing.
    EXPECT_FALSE(written[0].isEmpty());
    EXPECT_EQ(written[1], written[0]);
}

// Runs two saves in place, one with nothing changed and one after a change of location, and tells
// from the identities of the files which of them were written again.
TEST(KesaDataPackage, SavingAgainRewritesNoDetailFileAndSavingAnEditRewritesOnlyItsSummary)
{
    SavedDocument doc;
    const auto before = identities(doc.path);
    // The save is prepared by hand so that its contents can be checked before anything is written:
    // no details and no id list. completeSave then has to follow write() with its result, as that
    // is how the document learns what is stored.
    auto save = doc.data->package().prepareSave(doc.path, false);
    EXPECT_FALSE(save->writeAll);
    EXPECT_TRUE(save->details.empty());
    EXPECT_FALSE(save->writeActivityIds);
    ASSERT_TRUE(save->write());
    doc.data->package().completeSave(save, true);
    const auto after = identities(doc.path);
    for (const auto& [file, identity] : before) {
        SCOPED_TRACE(file.toStdString());
        // Only the detail files and the id list must stay untouched. The other parts, such as
        // "core", may be replaced by a save without edits, so they are left out of the check.
        const bool isDetailOrList = file.startsWith(QLatin1String("activities/")) ||
                                    file.startsWith(QLatin1String("tracks/")) || file == QLatin1String("activityIds");
        // at() throws if the file is gone from the second map, so a detail file that vanished
        // fails the test too.
        if (isDetailOrList) { EXPECT_EQ(after.at(file), identity); }
    }

    doc.manual->setLocation(QStringLiteral("Lakeside"));
    save = doc.data->package().prepareSave(doc.path, false);
    ASSERT_TRUE(save->write());
    doc.data->package().completeSave(save, true);
    // The location is part of the summary, so one summary is written and no track. The identities
    // below confirm the counters from the disk: the edited summary was replaced, the other one was
    // not.
    EXPECT_EQ(save->summariesWritten, 1);
    EXPECT_EQ(save->tracksWritten, 0);
    const auto edited = identities(doc.path);
    const QString manualSummary = detailPath(QStringLiteral("activities"), doc.manual->uniqueId());
    EXPECT_NE(edited.at(manualSummary), after.at(manualSummary));
    const QString trackedSummary = detailPath(QStringLiteral("activities"), doc.tracked->uniqueId());
    EXPECT_EQ(edited.at(trackedSummary), after.at(trackedSummary));
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->activityWithUniqueId(doc.manual->uniqueId())->location(), QStringLiteral("Lakeside"));
}

// Removes the only activity with a track, so that "tracks" must end up without any folder, while
// "activities" keeps those leading to the other summary. The path to a detail file goes through
// three folders named by the first three characters of its id.
TEST(KesaDataPackage, RemovingAnActivityDeletesItsFilesAndTheFoldersItEmptied)
{
    SavedDocument doc;
    const QString id = doc.tracked->uniqueId();
    doc.data->removeActivities({doc.tracked});
    platform::Error error;
    ASSERT_TRUE(doc.data->package().writeToPackage(doc.path, false, &error)) << qPrintable(error.text);
    for (const QString& part : {QStringLiteral("activities"), QStringLiteral("tracks")}) {
        SCOPED_TRACE(part.toStdString());
        EXPECT_FALSE(QFileInfo::exists(doc.path + QLatin1Char('/') + detailPath(part, id)));
        // The emptied folders went: the c3 folder is the id's own, unless the other activity's
        // random id begins with the same three characters (one time in 4,096) and keeps its
        // summary there.
        const QString c3 = doc.path + QLatin1Char('/') + part + QLatin1Char('/') + id.left(1) + QLatin1Char('/') +
                           id.mid(1, 1) + QLatin1Char('/') + id.mid(2, 1);
        const bool shared = part == QStringLiteral("activities") && doc.manual->uniqueId().left(3) == id.left(3);
        EXPECT_EQ(QFileInfo::exists(c3), shared);
    }
    EXPECT_TRUE(foldersBelow(doc.path + QStringLiteral("/tracks")).isEmpty());
    // A finished save has dealt with the removed ids, so none may be left waiting for the next
    // one.
    EXPECT_TRUE(doc.data->removedActivityIds().isEmpty());
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(idsOf(*read), QStringList{doc.manual->uniqueId()});
}

// Takes parts out of a freshly saved package, case by case. Missing events, segments or zones
// index are tolerated; a missing athlete, preferences, equipment or activities folder makes
// opening fail, with an error that lists the missing parts.
TEST(KesaDataPackage, APackageMissingPartsIsCorruptAndNamesThem)
{
    struct Case {
        const char* name;
        QStringList removed;
        QString named; // the parts the error names; empty: opens
    };
    const Case cases[] = {
        {"athlete and settings", {QStringLiteral("athlete"), QStringLiteral("preferences")},
         QStringLiteral("athlete, preferences")},
        {"activities", {QStringLiteral("activities")}, QStringLiteral("activities")},
        {"equipment", {QStringLiteral("equipment")}, QStringLiteral("equipment")},
        {"events, segments, zones index", {QStringLiteral("events"), QStringLiteral("segments"), QStringLiteral("zdindex")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedDocument doc;
        for (const QString& part : c.removed) {
            const QString p = doc.path + QLatin1Char('/') + part;
            // "activities" is a folder, which QFile::remove does not delete; the other parts named
            // in the cases are plain files.
            if (QFileInfo(p).isDir()) QDir(p).removeRecursively();
            else QFile::remove(p);
        }
        platform::Error error;
        auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false, &error);
        if (c.named.isEmpty()) {
            EXPECT_TRUE(read);
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(error.code, 259);
        // The names are joined with a comma in a fixed order: with athlete and preferences removed
        // the text is "Missing package parts: athlete, preferences".
        EXPECT_EQ(error.text, QStringLiteral("Missing package parts: ") + c.named);
    }
}

TEST(KesaDataPackage, IdsThatCannotNameAFileAreRefusedAndReported)
{
    // The last two ids have the full 36 characters, so a check of the length would let them
    // through: one ends in G, which is no hexadecimal digit, the other has a slash where the first
    // dash belongs. Lower-case digits are accepted, as the line after the loop shows.
    for (const char* id : {"../x", "..", "abc", "8C2B3E1A-0F3D-4E9B-9A44-1B2C3D4E5F6G", "8C2B3E1A/0F3D-4E9B-9A44-1B2C3D4E5F60"})
        EXPECT_FALSE(KesaDataActivityProblems::isAcceptableActivityId(QString::fromLatin1(id))) << id;
    EXPECT_TRUE(KesaDataActivityProblems::isAcceptableActivityId(QStringLiteral("8c2b3e1a-0f3d-4e9b-9a44-1b2c3d4e5f60")));

    KesaData data;
    EXPECT_EQ(data.documentServices().trackWrapperForUniqueId(QStringLiteral("../x")), nullptr);
    // An activity from a peer whose id would name a file outside the package.
    ActivityPtr good = makeActivity(3);
    // The id is swapped inside the archive's bytes, so the new one must be as long as the old one
    // or the lengths stored in the archive would no longer fit. "../x/../../" has 11 characters,
    // and 25 times "a" makes 36, the length of a proper id.
    QByteArray archive = Activity::archivedSummary(good);
    // The id is read-only; a decoded archive is what a peer or a file would bring.
    archive.replace(good->uniqueId().toUtf8(), QByteArray("../x/../../") + QByteArray(25, 'a'));
    ActivityPtr hostile = Activity::activityFromArchive(archive);
    // Makes sure that the altered archive decodes and really carries the bad id; otherwise the
    // refusal below could have another cause.
    ASSERT_TRUE(hostile);
    ASSERT_EQ(hostile->uniqueId(), QStringLiteral("../x/../../") + QString(25, QLatin1Char('a')));
    // Both activities arrive in one call: the one with the bad id is set aside as a problem, and
    // the good one is added all the same.
    data.addActivitiesFromNetworkSync({good, hostile});
    EXPECT_EQ(idsOf(data), QStringList{good->uniqueId()});
    ASSERT_EQ(data.activityProblems().size(), 1u);
    EXPECT_EQ(data.activityProblems().front().activity, hostile);
    EXPECT_TRUE(data.activityProblems().front().description.contains(QStringLiteral("a peer")));
}

// Overwrites one summary with text that cannot be decoded. The package must still open with the
// other activity, and the damaged one must stay known by its id through later saves, since its
// track may be intact.
TEST(KesaDataPackage, AnUnreadableSummaryIsReportedItsIdKeptAndItsTrackNotDeleted)
{
    SavedDocument doc;
    const QString id = doc.tracked->uniqueId();
    QFile summary(doc.path + QLatin1Char('/') + detailPath(QStringLiteral("activities"), id));
    ASSERT_TRUE(summary.open(QIODevice::WriteOnly | QIODevice::Truncate));
    summary.write("not an archive");
    summary.close();

    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(idsOf(*read), QStringList{doc.manual->uniqueId()});
    ASSERT_EQ(read->activityProblems().size(), 1u);
    EXPECT_EQ(read->activityProblems().front().activityId, id);
    // Saving (also after removing the other activity) keeps the id listed and its files in place.
    read->removeActivities({read->activities().front()});
    // The document now holds no activity, so a save that listed only the loaded ones would write
    // an empty id list and treat the damaged activity's files as left over. The id of the problem
    // has to go into the list too, which is why the next opening reports it again.
    ASSERT_TRUE(read->package().writeToPackage(doc.path));
    EXPECT_TRUE(QFileInfo::exists(doc.path + QLatin1Char('/') + detailPath(QStringLiteral("tracks"), id)));
    EXPECT_TRUE(QFileInfo::exists(doc.path + QLatin1Char('/') + detailPath(QStringLiteral("activities"), id)));
    auto again = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->activityProblems().size(), 1u);
    EXPECT_EQ(again->activityProblems().front().activityId, id);
}

// The id list is deleted while the summaries stay, so opening has to collect the ids from the
// "activities" folder. Both lists are sorted before they are compared: the test asks for the same
// ids, not for the order they were saved in.
TEST(KesaDataPackage, AMissingIdListIsRebuiltFromTheSummaries)
{
    SavedDocument doc;
    QFile::remove(doc.path + QStringLiteral("/activityIds"));
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(read);
    QStringList ids = idsOf(*read), expected = idsOf(*doc.data);
    ids.sort();
    expected.sort();
    EXPECT_EQ(ids, expected);
}

// Opens a package of a hundred activities twice, once with progress and once without, and compares
// the whole sequence of posts, counter and total, with the expected one.
TEST(KesaDataPackage, OpeningPostsProgressAboutTwentyTimes)
{
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/Hundred.kesa");
    {
        KesaData data;
        std::vector<ActivityPtr> activities;
        for (int i = 0; i < 100; ++i) activities.push_back(makeActivity(0, 700000000.0 + i * 3600));
        data.addActivitiesUndoable(activities);
        ASSERT_TRUE(data.package().writeToPackage(path));
    }
    std::vector<std::pair<int64_t, int64_t>> posted;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kKesaDataActivityDocumentLoadingProgressNotificationName, nullptr, [&](const platform::Notification& n) {
            EXPECT_EQ(n.userInfo.value(kKesaDataActivityDocumentLoadingProgressURLKeyName).toString(), QStringLiteral("file:doc"));
            posted.emplace_back(n.userInfo.value(kKesaDataActivityDocumentLoadingProgressCounterKeyName).toInt(),
                                n.userInfo.value(kKesaDataActivityDocumentLoadingProgressTotalActivitiesKeyName).toInt());
        });
    auto read = KesaDataPackage::kesaDataWithFileWrapper(platform::FileWrapper::fromPath(path), QStringLiteral("file:doc"), true);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->countOfActivities(), 100);
    // The observer is still registered during this opening without progress, so any post it made
    // would lengthen the list and fail the comparison below.
    auto quiet = KesaDataPackage::kesaDataWithFileWrapper(platform::FileWrapper::fromPath(path), QStringLiteral("file:doc"), false);
    // The observer's function refers to the local list posted, so it must be removed before the
    // test ends and the list is gone.
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    // The first post has the provisional total 10; from the second on the total is 105, five more
    // than the hundred activities.
    std::vector<std::pair<int64_t, int64_t>> expected{{0, 10}, {1, 105}};
    // One post for every fifth activity: the counters 2, 7, 12 and so on up to 97 are 20 posts,
    // however the hundred activities are made up.
    for (int64_t c = 2; c <= 97; c += 5) expected.emplace_back(c, 105);
    // The last stretch counts singly from 100 and ends at the total, 105.
    for (int64_t c : {100, 101, 102, 103, 104, 105}) expected.emplace_back(c, 105);
    EXPECT_EQ(posted, expected);
}

// Fails a save with one edit and one new activity when it comes to a list file. The package on
// disk must still be the previous one, and the document must still know both changes, so that the
// next save can write them.
TEST(KesaDataPackage, AFailedSaveLeavesThePreviousPackageAndTheNextSaveWritesTheSame)
{
    SavedDocument doc;
    doc.manual->setLocation(QStringLiteral("Harbour"));
    ActivityPtr added = makeActivity(5, 700300000.0);
    doc.data->addActivitiesUndoable({added});
    const auto before = identities(doc.path);

    auto save = doc.data->package().prepareSave(doc.path, false);
    KesaDataPackageSave::Options options;
    // The hook is asked at each step of the save. Zero lets the step go on; an errno value makes
    // the save fail there as if the system had reported it, and comes back as the code of the
    // error.
    options.faultHook = [](KesaDataPackageSave::Step step, const QString&) {
        return step == KesaDataPackageSave::Step::ListFile ? ENOSPC : 0;
    };
    platform::Error error;
    EXPECT_FALSE(save->write(options, &error));
    EXPECT_EQ(error.code, ENOSPC);
    // A failed save is completed as well, with false. The marks for unsaved changes must survive
    // that, or the next save would take the edit and the new activity for stored and leave them
    // out.
    doc.data->package().completeSave(save, false);
    EXPECT_TRUE(doc.manual->summaryIsDirty());
    EXPECT_TRUE(added->trackIsDirty());
    // The lists are the previous ones: the package opens as it was saved before.
    auto previous = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(previous);
    // The new activity is not in the previous id list, so it does not appear, whatever the failed
    // save had already written for it.
    EXPECT_EQ(previous->countOfActivities(), 2);
    EXPECT_TRUE(previous->activityProblems().empty());
    EXPECT_EQ(identities(doc.path).at(QStringLiteral("core")), before.at(QStringLiteral("core")));

    ASSERT_TRUE(doc.data->package().writeToPackage(doc.path));
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->countOfActivities(), 3);
    EXPECT_EQ(read->activityWithUniqueId(doc.manual->uniqueId())->location(), QStringLiteral("Harbour"));
}

// A save that fails between an activity's summary and its track leaves the previous pair (and no
// file of its own), not the new summary beside the old track.
TEST(KesaDataPackage, ASaveFailingBetweenASummaryAndItsTrackLeavesThePreviousPair)
{
    SavedDocument doc;
    doc.tracked->makeTrackAvailableImmediately();
    doc.tracked->setNewTrack(shortTrack(7));
    doc.tracked->setLocation(QStringLiteral("Shorter"));
    const auto before = identities(doc.path);
    auto save = doc.data->package().prepareSave(doc.path, false);
    KesaDataPackageSave::Options options;
    // Only the detail files below "tracks/" fail, so the new summary, which counts 7 points, is
    // already dealt with when the error comes.
    options.faultHook = [](KesaDataPackageSave::Step step, const QString& relative) {
        return step == KesaDataPackageSave::Step::DetailFile && relative.startsWith(QLatin1String("tracks/")) ? EFBIG : 0;
    };
    platform::Error error;
    EXPECT_FALSE(save->write(options, &error));
    EXPECT_EQ(error.code, EFBIG);
    doc.data->package().completeSave(save, false);
    // The whole maps are compared: no file may be added, removed or replaced, "core" and the lists
    // included.
    EXPECT_EQ(identities(doc.path), before);
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(read);
    const ActivityPtr tracked = read->activityWithUniqueId(doc.tracked->uniqueId());
    EXPECT_EQ(tracked->location(), QString());
    // Summary and track must agree on 20 points. A new summary beside the old track would say 7
    // here and 20 below.
    EXPECT_EQ(tracked->numberOfTrackPoints(), 20);
    EXPECT_EQ(tracked->trackOrLoadedTrackData()->size(), 20u);
}

// Activities added without undo (copies of activities) have no files yet: the next save in place
// writes them, or the id list would name activities the package does not hold.
TEST(KesaDataPackage, ActivitiesAddedWithoutUndoAreWrittenByTheNextSave)
{
    SavedDocument doc;
    const ActivityPtr copy = makeActivity(9, 700600000.0);
    doc.data->addActivitiesNotUndoable({copy});
    ASSERT_TRUE(doc.data->package().writeToPackage(doc.path));
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->activityProblems().empty());
    ASSERT_TRUE(read->activityWithUniqueId(copy->uniqueId()));
    EXPECT_EQ(read->activityWithUniqueId(copy->uniqueId())->trackOrLoadedTrackData()->size(), 9u);
}

// The edit falls between prepareSave and write(), as it can when a save runs while the document
// stays in use. The save finishes, but it is not the save of that edit.
TEST(KesaDataPackage, AnEditMadeWhileASaveRunsIsWrittenByTheNextSave)
{
    SavedDocument doc;
    doc.manual->setLocation(QStringLiteral("Before"));
    auto save = doc.data->package().prepareSave(doc.path, false);
    doc.manual->setLocation(QStringLiteral("During"));
    ASSERT_TRUE(save->write());
    doc.data->package().completeSave(save, true);
    // completeSave must clear the mark only for an activity that has not changed since
    // prepareSave. Were it cleared here, the next save would find nothing to write and "During"
    // would be lost.
    EXPECT_TRUE(doc.manual->summaryIsDirty());
    ASSERT_TRUE(doc.data->package().writeToPackage(doc.path));
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->activityWithUniqueId(doc.manual->uniqueId())->location(), QStringLiteral("During"));
}

// A track compressed ahead (as an import does on its worker) is saved as those bytes while the track
// stays as it was; any way of changing the loaded points drops them, and the save writes the
// changed track.
TEST(KesaDataPackage, ATrackCompressedAheadIsSavedUntilItsPointsChange)
{
    // The changes at index 3 fit the track of 9 points made below. The table goes through the ways
    // of changing a track one by one, as each has to drop the compressed bytes itself; the new
    // track has 12 points, so its size differs too.
    const struct {
        const char* name;
        std::function<void(Activity&)> change; // none: the track stays as compressed
    } cases[] = {
        {"unchanged", nullptr},
        {"a point reached for change", [](Activity& a) { (*a.mutableTrack())[3].setHeartrate(177); }},
        {"a point replaced",
         [](Activity& a) {
             TrackPoint point = a.trackPoints()[3];
             point.setHeartrate(177);
             a.replaceObjectInTrackAtIndex(3, point);
         }},
        {"a point inserted", [](Activity& a) { a.insertObjectInTrackAtIndex(a.trackPoints()[3], 3); }},
        {"a point removed", [](Activity& a) { a.removeObjectFromTrackAtIndex(3); }},
        {"a new track", [](Activity& a) { a.setNewTrack(shortTrack(12, 700900000.0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavedDocument doc;
        const ActivityPtr imported = makeActivity(9, 700600000.0);
        imported->compressTrackAhead();
        ASSERT_FALSE(imported->compressedTrackCache().isEmpty());
        doc.data->addActivitiesUndoable({imported});
        if (c.change) {
            c.change(*imported);
            EXPECT_TRUE(imported->compressedTrackCache().isEmpty());
            // As an edit ends: the summary counts the points the track now holds.
            imported->setNumberOfTrackPoints(int64_t(imported->trackPoints().size()));
        }
        // For the unchanged case these are the points that were compressed; for the others they
        // are the changed ones, which stale bytes could not yield.
        const TrackPointVector expected = imported->trackPoints();
        ASSERT_TRUE(doc.data->package().writeToPackage(doc.path));
        EXPECT_TRUE(imported->compressedTrackCache().isEmpty()) << "a saved track's bytes are not kept";
        auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
        ASSERT_TRUE(read && read->activityWithUniqueId(imported->uniqueId()));
        const std::optional<TrackPointVector> saved =
            read->activityWithUniqueId(imported->uniqueId())->trackOrLoadedTrackData();
        ASSERT_TRUE(saved);
        // The loop below indexes both tracks by the expected size, so a difference in size has to
        // end the test here.
        ASSERT_EQ(saved->size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ((*saved)[i].heartrate(), expected[i].heartrate()) << i;
            EXPECT_EQ((*saved)[i].distanceValue(), expected[i].distanceValue()) << i;
        }
    }
}

// The compressed forms made ahead count in the process's budget while activities hold them: the
// save that wrote one, a change of its points and the activity's end give its bytes back. Past the
// budget none is made, and the save compresses that track itself.
TEST(KesaDataPackage, TracksCompressedAheadCountInTheirBudgetWhileHeld)
{
    // The count belongs to the whole process, so the test compares with the value found at its
    // start instead of with zero.
    const int64_t before = Activity::compressedAheadBytes();
    {
        const ActivityPtr ended = makeActivity(9, 700600000.0);
        ASSERT_TRUE(ended->compressTrackAhead());
        EXPECT_EQ(Activity::compressedAheadBytes(), before + ended->compressedTrackCache().size());
    }
    EXPECT_EQ(Activity::compressedAheadBytes(), before) << "an activity's end gives the bytes back";

    SavedDocument doc;
    const ActivityPtr saved = makeActivity(9, 700600000.0), changed = makeActivity(12, 700700000.0),
                      over = makeActivity(15, 700800000.0);
    ASSERT_TRUE(saved->compressTrackAhead());
    ASSERT_TRUE(changed->compressTrackAhead());
    // The limit handed over equals the bytes already held, so nothing more fits: the call returns
    // false and leaves the activity without a compressed form.
    EXPECT_FALSE(over->compressTrackAhead(Activity::compressedAheadBytes()));
    EXPECT_TRUE(over->compressedTrackCache().isEmpty());
    doc.data->addActivitiesUndoable({saved, changed, over});
    changed->removeObjectFromTrackAtIndex(3);
    changed->setNumberOfTrackPoints(int64_t(changed->trackPoints().size()));
    // Two forms were counted. The removed point dropped the one of changed, and over never had
    // one, so only the bytes of saved remain; the save then gives those back too and the count
    // returns to its start.
    EXPECT_EQ(Activity::compressedAheadBytes(), before + saved->compressedTrackCache().size());
    ASSERT_TRUE(doc.data->package().writeToPackage(doc.path));
    EXPECT_EQ(Activity::compressedAheadBytes(), before);

    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(read);
    // All three must be stored whole, whichever way the save came by the bytes: made ahead,
    // dropped by a change or refused by the budget. After the removal changed has 11 points.
    for (const ActivityPtr& activity : {saved, changed, over}) {
        const auto stored = read->activityWithUniqueId(activity->uniqueId());
        ASSERT_TRUE(stored);
        const std::optional<TrackPointVector> track = stored->trackOrLoadedTrackData();
        ASSERT_TRUE(track);
        EXPECT_EQ(track->size(), activity->trackPoints().size());
    }
}

// The tracks of an import are held only until the save that writes them: then they are let go
// and load again from the package on demand, unless a view took them meanwhile or they are not an
// import's.
TEST(KesaDataPackage, ASaveLetsGoOfTheTracksAnImportHeldForItOnly)
{
    // Only the first case may lose its points at the save. Showing the track or making it
    // available before the save turns it into one that is in use, and an activity added in the
    // ordinary way is not held for the save alone.
    const struct {
        const char* name;
        bool imported;
        std::function<void(Activity&)> use; // after the import, before the save
        bool loadedAfterSave;
    } cases[] = {
        {"imported, not shown", true, nullptr, false},
        {"imported, shown", true, [](Activity& a) { a.keepTrackLoaded(); }, true},
        {"imported, made available", true, [](Activity& a) { a.makeTrackAvailableImmediately(); }, true},
        {"added otherwise", false, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavedDocument doc;
        const ActivityPtr activity = makeActivity(9, 700600000.0);
        if (c.imported)
            doc.data->addImportedActivities({activity}, *doc.data->activityTypes(), *doc.data->equipment(), false);
        else
            doc.data->addActivitiesUndoable({activity});
        if (c.use) c.use(*activity);
        // A copy, since the save may let go of the activity's own points and they are needed for
        // the comparison afterwards.
        const TrackPointVector expected = activity->trackPoints();
        ASSERT_TRUE(doc.data->package().writeToPackage(doc.path));
        EXPECT_EQ(activity->isTrackLoaded(), c.loadedAfterSave);
        // The count is part of the summary and stays right even while the points are not loaded.
        EXPECT_EQ(activity->numberOfTrackPoints(), int64_t(expected.size()));
        // The next save has nothing of it to write, and the track loads as it was.
        ASSERT_TRUE(doc.data->package().writeToPackage(doc.path));
        activity->makeTrackAvailableImmediately();
        ASSERT_TRUE(activity->isTrackLoaded());
        ASSERT_EQ(activity->trackPoints().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(activity->trackPoints()[i].heartrate(), expected[i].heartrate()) << i;
    }
}

// A save stopped at each of its steps in turn, as if the program had been killed there: the package
// always opens with every activity of the previous or of the new save, and the next save removes
// what the stopped one left behind.
TEST(KesaDataPackage, ASaveStoppedAtAnyStepLeavesAPackageThatOpensWithAllItsActivities)
{
    // The loop has no bound, as the number of steps is not known here. Each round stops one step
    // later, starting with step 0, until stopAt lies beyond the last step and the save finishes;
    // that round is checked too and ends the loop.
    for (int stopAt = 0;; ++stopAt) {
        SCOPED_TRACE(stopAt);
        SavedDocument doc;
        const QStringList oldIds = idsOf(*doc.data);
        // The save has work of each kind to be stopped in: an activity removed, a summary edited,
        // one activity added with a track and one without.
        doc.data->removeActivities({doc.tracked});
        doc.manual->setLocation(QStringLiteral("Moved"));
        doc.data->addActivitiesUndoable({makeActivity(8, 700400000.0), makeActivity(0, 700500000.0)});
        const QStringList newIds = idsOf(*doc.data);

        auto save = doc.data->package().prepareSave(doc.path, false);
        int step = 0;
        KesaDataPackageSave::Options options;
        options.faultHook = [&](KesaDataPackageSave::Step, const QString&) {
            // kStopHere ends the save on the spot, as a kill would. For the same reason
            // completeSave is not called: a killed program would not have come to it, and the
            // package is judged from a fresh opening.
            return step++ == stopAt ? KesaDataPackageSave::kStopHere : 0;
        };
        const bool finished = save->write(options);
        auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->activityProblems().empty());
        const QStringList ids = idsOf(*read);
        // One of the two lists in full. A mixture, such as the removed activity gone and the new
        // ones not yet there, is a failure.
        EXPECT_TRUE(ids == oldIds || ids == newIds) << qPrintable(ids.join(u' '));
        for (const ActivityPtr& activity : read->activities())
            if (activity->numberOfTrackPoints() > 0) { EXPECT_TRUE(activity->trackOrLoadedTrackData()); }
        // The next save from the reopened document leaves only what its lists name.
        ASSERT_TRUE(read->package().writeToPackage(doc.path));
        // The last part of a detail file's path is the activity's id, so each file can be checked
        // against the ids that were read, be they the old or the new ones.
        for (const QString& file : filesBelow(doc.path)) {
            if (!file.startsWith(QLatin1String("activities/")) && !file.startsWith(QLatin1String("tracks/"))) continue;
            EXPECT_TRUE(ids.contains(file.section(QLatin1Char('/'), -1))) << qPrintable(file);
        }
        if (finished) break;
    }
}

// Saving processes killed at seeded steps of their saves: the package opens each time with every
// activity, summary and track, exactly as the last finished save or the one that was running left
// it. (tools/store_kill runs hundreds of such kills, also from outside at random moments.)
TEST(KesaDataPackage, ASaveKilledAtAnyStepOpensAsTheOldOrTheNewSaveForEveryActivity)
{
    // This branch is taken in the child processes started below, which run this same test with the
    // variable set. runSavingProcess has to end the process itself: if it returned, the child
    // would go on as a parent and start children of its own.
    if (const QByteArray child = qgetenv("BR_STORE_SAVE_CHILD"); !child.isEmpty())
        storekill::runSavingProcess(QString::fromLocal8Bit(child), qgetenv("BR_STORE_SAVE_SEED").toULongLong(),
                                    qgetenv("BR_STORE_SAVE_KILL_STEP").toLongLong());
    // A random seed covers other kills in each run. It is printed, and as the generator gives the
    // same sequence for the same seed, a failing run's child seeds and kill steps can be had
    // again.
    const uint64_t seed = qEnvironmentVariableIsSet("BR_STORE_KILL_SEED") ? qgetenv("BR_STORE_KILL_SEED").toULongLong()
                                                                          : std::random_device()();
    std::printf("kill test seed %llu (BR_STORE_KILL_SEED repeats it)\n", static_cast<unsigned long long>(seed));
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/Killed.kesa");
    // Written once, before the loop: each child goes on from the package the killed one before it
    // left, so damage could also build up over the rounds.
    ASSERT_TRUE(storekill::writeStartingPackage(path, seed));
    std::mt19937_64 random(seed);
    storekill::Table table;
    // An unset variable, or one that is no number, reads as 0 and gives the 24 rounds.
    const int kills = qEnvironmentVariableIntValue("BR_STORE_KILL_ROUNDS") > 0 ? qEnvironmentVariableIntValue("BR_STORE_KILL_ROUNDS") : 24;
    for (int kill = 0; kill < kills; ++kill) {
        // The seed of the child is drawn before the step. Changing the order or adding a draw
        // would change what a known seed repeats. The steps range from 0 to 149.
        const uint64_t childSeed = random();
        const int64_t step = int64_t(random() % 150);
        SCOPED_TRACE(testing::Message() << "kill " << kill << " at step " << step);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BR_STORE_SAVE_CHILD"), path);
        env.insert(QStringLiteral("BR_STORE_SAVE_SEED"), QString::number(childSeed));
        env.insert(QStringLiteral("BR_STORE_SAVE_KILL_STEP"), QString::number(step));
        child.setProcessEnvironment(env);
        // The filter names this very test, so it must change with the test's name. Otherwise the
        // child would find no test to run and end normally, and the check for a crash exit below
        // would fail.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=KesaDataPackage.ASaveKilledAtAnyStepOpensAsTheOldOrTheNewSaveForEveryActivity")});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        // The child reports on its standard output, and the judgement sets that against the
        // package on disk. Old and New are the accepted outcomes; the table counts them for the
        // summary printed at the end.
        const storekill::Judgement judgement = storekill::judge(path, child.readAllStandardOutput());
        table.add(judgement.outcome);
        EXPECT_TRUE(judgement.outcome == storekill::Outcome::Old || judgement.outcome == storekill::Outcome::New)
            << storekill::outcomeName(judgement.outcome) << ": " << qPrintable(judgement.detail);
    }
    std::printf("%s", qPrintable(table.text()));
    EXPECT_GT(table.count(storekill::Outcome::New), 0); // the kills did not all land before a save was decided
}

// An id with a track file gets a wrapper of that name; the activity entered by hand gets none. The
// last id keeps 35 characters of a real one and ends in a slash, so its length is right but it
// cannot name a file.
TEST(KesaDataPackage, TheTrackLookupAnswersOnlyFilesNamedByTheirId)
{
    SavedDocument doc;
    auto read = KesaDataPackage::kesaDataWithFileWrapper(platform::FileWrapper::fromPath(doc.path), QString(), false);
    ASSERT_TRUE(read);
    const QString id = doc.tracked->uniqueId();
    ASSERT_TRUE(read->documentServices().trackWrapperForUniqueId(id));
    EXPECT_EQ(read->documentServices().trackWrapperForUniqueId(id)->filename(), id);
    EXPECT_FALSE(read->documentServices().trackWrapperForUniqueId(doc.manual->uniqueId()));
    EXPECT_FALSE(read->documentServices().trackWrapperForUniqueId(id.left(35) + QLatin1Char('/')));
}

} // namespace

namespace {

// The track exists only as a file in the first package, as nothing loads it before the save.
// Saving to another path must carry it over, or the copy would have a summary of 20 points and no
// track.
TEST(KesaDataPackage, SavingElsewhereCarriesTracksThatWereNeverLoadedAndTheAthleteLog)
{
    SavedDocument doc;
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(read);
    read->athlete()->setName(QStringLiteral("Kim"));
    auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(700000000.0), 61.5, 48.0, 188.0, std::nullopt);
    entry->setFlagNotes(QStringLiteral("rest day"));
    read->athlete()->addNewItem(entry);
    const QString copy = testsupport::temporaryFolder() + QStringLiteral("/Copy.kesa");
    platform::Error error;
    ASSERT_TRUE(read->package().writeToPackage(copy, false, &error)) << qPrintable(error.text);
    // Once saved elsewhere, the document belongs to the new package.
    EXPECT_EQ(read->package().packagePath(), copy);

    auto again = KesaDataPackage::kesaDataWithContentsOfPackage(copy, false);
    ASSERT_TRUE(again);
    const ActivityPtr tracked = again->activityWithUniqueId(doc.tracked->uniqueId());
    ASSERT_TRUE(tracked);
    const auto track = tracked->trackOrLoadedTrackData();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->size(), 20u);
    EXPECT_EQ(again->athlete()->name(), QStringLiteral("Kim"));
    ASSERT_EQ(again->athlete()->weightHistory().size(), 1u);
    const auto& stored = again->athlete()->weightHistory().front();
    EXPECT_EQ(stored->weight(), 61.5);
    EXPECT_EQ(stored->maximumHeartrate(), 188.0);
    // A value that was not entered must come back as absent, not as zero.
    EXPECT_EQ(stored->VO2max(), std::nullopt);
    EXPECT_EQ(stored->flagNotes(), QStringLiteral("rest day"));
    EXPECT_EQ(stored->date(), platform::Date(700000000.0));
}

TEST(KesaDataPackage, SettingsHandedOverLaterReachTheEquipmentToo)
{
    KesaData data;
    auto settings = std::make_shared<KesaDocumentPreferences>();
    data.usePreferences(settings);
    EXPECT_EQ(data.preferences(), settings);
    // The equipment must refer to the very object the document was given, not to a copy, so that a
    // later change of the settings shows in both.
    EXPECT_EQ(data.equipment()->preferences(), settings.get());
}

} // namespace
