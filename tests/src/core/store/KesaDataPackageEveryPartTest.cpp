// Saves that must reach every part of the package: each part's edit found after a save in place,
// the flushes in their order, and a package opened read-only while a stopped save is in it.

#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataPackageJournal.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "src/core/store/StoreTestSupport.h"
#include "tools/store_kill/StoreKillOracle.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace storetest;

namespace {

using Step = KesaDataPackageSave::Step;

// A saved document of two activities (one with a track, one entered by hand), every part marked
// with round 0, opened from its package as the program opens it.
struct MarkedDocument {
    QString path = testsupport::temporaryFolder() + QStringLiteral("/Marked.kesa");
    std::shared_ptr<KesaData> data;

    MarkedDocument()
    {
        auto written = std::make_shared<KesaData>();
        written->addActivitiesUndoable({makeActivity(20), makeActivity(0, 700100000.0)});
        for (const storekill::PartMark& mark : storekill::partMarks()) mark.set(*written, 0);
        platform::Error error;
        EXPECT_TRUE(written->package().writeToPackage(path, false, &error)) << qPrintable(error.text);
        data = KesaDataPackage::kesaDataWithContentsOfPackage(path, false, &error);
        EXPECT_TRUE(data) << qPrintable(error.text);
    }
    ActivityPtr tracked() const { return data->activities().front(); }
    ActivityPtr manual() const { return data->activities().back(); }
};

std::map<QString, int> marksOf(const KesaData& data)
{
    std::map<QString, int> marks;
    for (const storekill::PartMark& mark : storekill::partMarks()) marks[mark.part] = mark.get(data);
    return marks;
}

// Each part edited alone and saved in place is found when the package is opened again, and no
// other part changed: a save that leaves out a part's file (its rename, say) fails its row.
TEST(KesaDataPackageEveryPart, EachPartEditedAloneAndSavedInPlaceIsFoundAfterReopening)
{
    struct Row {
        QString part;
        std::function<void(MarkedDocument&)> edit;
        std::function<bool(const KesaData&)> found;
    };
    std::vector<Row> rows;
    for (const storekill::PartMark& mark : storekill::partMarks())
        rows.push_back({mark.part, [&mark](MarkedDocument& doc) { mark.set(*doc.data, 7); },
                        [&mark](const KesaData& data) { return mark.get(data) == 7; }});
    rows.push_back({QStringLiteral("activities"), [](MarkedDocument& doc) { doc.manual()->setLocation(QStringLiteral("Edited")); },
                    [](const KesaData& data) { return data.activities().back()->location() == QStringLiteral("Edited"); }});
    rows.push_back({QStringLiteral("tracks"),
                    [](MarkedDocument& doc) {
                        doc.tracked()->makeTrackAvailableImmediately();
                        doc.tracked()->setNewTrack(shortTrack(9));
                    },
                    [](const KesaData& data) {
                        const auto track = data.activities().front()->trackOrLoadedTrackData();
                        return track && track->size() == 9u;
                    }});
    rows.push_back({QStringLiteral("activityIds"), [](MarkedDocument& doc) { doc.data->removeActivities({doc.tracked()}); },
                    [](const KesaData& data) { return data.countOfActivities() == 1; }});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.part.toStdString());
        MarkedDocument doc;
        ASSERT_TRUE(doc.data);
        const std::map<QString, int> before = marksOf(*doc.data);
        const auto files = identities(doc.path);
        row.edit(doc);
        const auto save = doc.data->package().prepareSave(doc.path, false);
        ASSERT_FALSE(save->writeAll); // in place
        platform::Error error;
        ASSERT_TRUE(save->write(&error)) << qPrintable(error.text);
        doc.data->package().completeSave(save, true);
        if (row.part != QLatin1String("activities") && row.part != QLatin1String("tracks")) {
            EXPECT_NE(identities(doc.path).at(row.part), files.at(row.part)); // rewritten, not left as it was
        }

        auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false, &error);
        ASSERT_TRUE(read) << qPrintable(error.text);
        EXPECT_TRUE(row.found(*read));
        EXPECT_TRUE(read->activityProblems().empty());
        std::map<QString, int> expected = before;
        if (expected.count(row.part)) expected[row.part] = 7;
        EXPECT_EQ(marksOf(*read), expected);
    }
}

// A save in place with flushing on flushes, in order: each file it wrote (before the list names
// it), their folders, the list, the package folder that got the list, and after the renames the
// folders they changed, before the list goes. Leaving any of these out fails here.
TEST(KesaDataPackageEveryPart, ASaveInPlaceFlushesTheFilesThenTheListThenTheRenamedFolders)
{
    MarkedDocument doc;
    ASSERT_TRUE(doc.data);
    doc.manual()->setLocation(QStringLiteral("Flushed"));
    doc.data->addActivitiesUndoable({makeActivity(6, 700200000.0)});
    const QString added = doc.data->activities().back()->uniqueId();
    std::vector<std::pair<Step, QString>> steps;
    KesaDataPackageSave::Options options;
    options.faultHook = [&](Step step, const QString& relative) {
        steps.emplace_back(step, relative);
        return 0;
    };
    const auto save = doc.data->package().prepareSave(doc.path, false);
    ASSERT_TRUE(save->write(options));
    doc.data->package().completeSave(save, true);

    const auto first = [&](Step step, const QString& relative) -> ptrdiff_t {
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i] == std::make_pair(step, relative)) return ptrdiff_t(i);
        return -1;
    };
    const QString journal = KesaDataPackageJournal::kFileName;
    const ptrdiff_t listWritten = first(Step::Journal, journal), listFlushed = first(Step::FlushFile, journal);
    const ptrdiff_t listRemoved = first(Step::Remove, journal);
    ASSERT_GE(listWritten, 0);
    EXPECT_GT(listFlushed, listWritten);
    // The package folder once the list is in it, before any rename.
    ptrdiff_t firstRename = -1;
    for (size_t i = 0; i < steps.size() && firstRename < 0; ++i)
        if (steps[i].first == Step::Rename) firstRename = ptrdiff_t(i);
    ASSERT_GT(firstRename, listFlushed);
    bool packageFlushed = false;
    for (ptrdiff_t i = listFlushed + 1; i < firstRename; ++i) packageFlushed |= steps[size_t(i)] == std::make_pair(Step::FlushFolder, QString());
    EXPECT_TRUE(packageFlushed) << "the package folder is not flushed between the list and the renames";

    const QStringList written{detailPath(QStringLiteral("activities"), doc.manual()->uniqueId()), detailPath(QStringLiteral("activities"), added),
                              detailPath(QStringLiteral("tracks"), added), QStringLiteral("activityIds"), QStringLiteral("core"),
                              QStringLiteral("athlete"), QStringLiteral("preferences")};
    for (const QString& file : written) {
        SCOPED_TRACE(file.toStdString());
        const Step kind = file.contains(QLatin1Char('/')) ? Step::DetailFile : Step::ListFile;
        const ptrdiff_t staged = first(kind, file), flushed = first(Step::FlushFile, file), renamed = first(Step::Rename, file);
        ASSERT_GE(staged, 0);
        EXPECT_GT(flushed, staged);
        EXPECT_LT(flushed, listWritten);
        EXPECT_GT(renamed, listFlushed);
        // Its folder: once after the file was written and before the list, once after the rename
        // and before the list goes.
        const QString folder = file.contains(QLatin1Char('/')) ? file.section(QLatin1Char('/'), 0, -2) : QString();
        bool before = false, after = false;
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i] != std::make_pair(Step::FlushFolder, folder)) continue;
            before |= ptrdiff_t(i) > flushed && ptrdiff_t(i) < listWritten;
            after |= ptrdiff_t(i) > renamed && ptrdiff_t(i) < listRemoved;
        }
        EXPECT_TRUE(before) << "its folder is not flushed before the list is written";
        EXPECT_TRUE(after) << "its folder is not flushed after the rename";
    }

    // Without flushing, no flush is reported (nor done).
    doc.manual()->setLocation(QStringLiteral("Unflushed"));
    steps.clear();
    options.sync = false;
    const auto quiet = doc.data->package().prepareSave(doc.path, false);
    ASSERT_TRUE(quiet->write(options));
    doc.data->package().completeSave(quiet, true);
    for (const auto& [step, relative] : steps) EXPECT_TRUE(step != Step::FlushFile && step != Step::FlushFolder) << qPrintable(relative);
}

// A flush that fails fails the save; before the list is in place the package opens as before,
// and the next save writes the same again.
TEST(KesaDataPackageEveryPart, AFailingFlushFailsTheSave)
{
    for (const Step failing : {Step::FlushFile, Step::FlushFolder, Step::FlushFileSystem}) {
        SCOPED_TRACE(int(failing));
        MarkedDocument doc;
        ASSERT_TRUE(doc.data);
        doc.manual()->setLocation(QStringLiteral("Unflushed"));
        KesaDataPackageSave::Options options;
        const FileSystemFlushesWhole wherever;
        if (failing == Step::FlushFileSystem) options.flushFileSystemFrom = 1;
        options.faultHook = [&](Step step, const QString&) { return step == failing ? EIO : 0; };
        const auto save = doc.data->package().prepareSave(doc.path, false);
        platform::Error error;
        EXPECT_FALSE(save->write(options, &error));
        EXPECT_EQ(error.code, EIO);
        doc.data->package().completeSave(save, false);
        EXPECT_TRUE(doc.manual()->summaryIsDirty());
        EXPECT_FALSE(QFileInfo::exists(doc.path + QLatin1Char('/') + KesaDataPackageJournal::kFileName));
        auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->activities().back()->location(), QString());
        for (const QString& file : filesBelow(doc.path)) EXPECT_FALSE(file.contains(QLatin1String(".saving-"))) << qPrintable(file);
    }
}

// The stops of the test below, the save flushing from flushFileSystemFrom files on the file system.
void expectTheOldOrTheNewSaveWholeAfterAStopAtAnyStep(size_t flushFileSystemFrom)
{
    SCOPED_TRACE(flushFileSystemFrom);
    const FileSystemFlushesWhole wherever;
    int decided = 0;
    for (int stopAt = 0;; ++stopAt) {
        SCOPED_TRACE(stopAt);
        MarkedDocument doc;
        ASSERT_TRUE(doc.data);
        const QString oldState = storekill::describe(*doc.data);
        // Every kind of change at once: a removal, an edited summary, a new track, additions, marks.
        doc.data->removeActivities({doc.manual()});
        doc.tracked()->makeTrackAvailableImmediately();
        doc.tracked()->setNewTrack(shortTrack(11));
        doc.tracked()->setLocation(QStringLiteral("Shorter"));
        doc.data->addActivitiesUndoable({makeActivity(8, 700400000.0), makeActivity(0, 700500000.0)});
        for (const storekill::PartMark& mark : storekill::partMarks()) mark.set(*doc.data, 1);
        const QString newState = storekill::describe(*doc.data);

        const auto save = doc.data->package().prepareSave(doc.path, false);
        int step = 0;
        KesaDataPackageSave::Options options;
        options.flushFileSystemFrom = flushFileSystemFrom;
        options.faultHook = [&](Step, const QString&) { return step++ == stopAt ? KesaDataPackageSave::kStopHere : 0; };
        const bool finished = save->write(options);
        const bool listInPlace = QFileInfo::exists(doc.path + QLatin1Char('/') + KesaDataPackageJournal::kFileName);
        const auto files = identities(doc.path);

        platform::Error error;
        auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false, &error, KesaDataPackage::Access::ReadOnly);
        ASSERT_TRUE(read) << qPrintable(error.text);
        EXPECT_TRUE(read->package().isReadOnly());
        const QString state = storekill::describe(*read); // loads every track
        EXPECT_TRUE(state == oldState || state == newState) << qPrintable(state);
        EXPECT_EQ(state == newState, finished || listInPlace);
        EXPECT_EQ(!read->package().unfinishedSave().isEmpty(), listInPlace);
        EXPECT_TRUE(read->activityProblems().empty());
        EXPECT_EQ(identities(doc.path), files); // nothing written, nothing completed
        decided += listInPlace;
        if (finished) break;
    }
    EXPECT_GT(decided, 5); // the stops after the list were met (the renames of every file among them)
}

// A save stopped at each of its steps, the package then opened read-only (nothing written, the
// stopped save's list applied in memory): every activity, summary with track, and every part is as
// the previous save or as the stopped one, all of one of them, and the window can say that a save
// was not finished exactly when the list was found. Whether the save flushes each file and folder
// or (from one file on here) the whole file system.
TEST(KesaDataPackageEveryPart, OpenedReadOnlyAfterAStopAtAnyStepTheDocumentIsTheOldOrTheNewSaveWhole)
{
    for (const size_t flushFileSystemFrom : {SIZE_MAX, size_t(1)})
        expectTheOldOrTheNewSaveWholeAfterAStopAtAnyStep(flushFileSystemFrom);
}

// A package whose stopped save cannot be completed on disk (here a folder stands where a rename
// goes; a read-only file system or a user without write permission fail the same way) opens
// read-only, through the list in memory, and says why.
TEST(KesaDataPackageEveryPart, AStoppedSaveThatCannotBeCompletedOnDiskOpensReadOnlyThroughItsList)
{
    MarkedDocument doc;
    ASSERT_TRUE(doc.data);
    doc.tracked()->makeTrackAvailableImmediately();
    doc.tracked()->setNewTrack(shortTrack(13));
    for (const storekill::PartMark& mark : storekill::partMarks()) mark.set(*doc.data, 1);
    const QString newState = storekill::describe(*doc.data);
    const QString trackFile = detailPath(QStringLiteral("tracks"), doc.tracked()->uniqueId());
    bool stopped = false;
    KesaDataPackageSave::Options options;
    options.faultHook = [&](Step step, const QString& relative) {
        stopped |= step == Step::Rename && relative == trackFile; // the list is in place
        return stopped ? KesaDataPackageSave::kStopHere : 0;
    };
    const auto save = doc.data->package().prepareSave(doc.path, false);
    ASSERT_FALSE(save->write(options));
    ASSERT_TRUE(stopped);
    // The first rename of the list cannot be done.
    QFile::remove(doc.path + QLatin1Char('/') + trackFile);
    ASSERT_TRUE(QDir().mkpath(doc.path + QLatin1Char('/') + trackFile + QStringLiteral("/in-the-way")));

    platform::Error error;
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false, &error);
    ASSERT_TRUE(read) << qPrintable(error.text);
    EXPECT_TRUE(read->package().isReadOnly());
    EXPECT_TRUE(read->package().unfinishedSave().contains(QLatin1String("could not be completed"))) << qPrintable(read->package().unfinishedSave());
    EXPECT_EQ(storekill::describe(*read), newState);
    // Saved elsewhere, the document is written whole, and that copy is no longer read-only.
    const QString copy = testsupport::temporaryFolder() + QStringLiteral("/Copy.kesa");
    ASSERT_TRUE(read->package().writeToPackage(copy, false, &error)) << qPrintable(error.text);
    EXPECT_FALSE(read->package().isReadOnly());
    EXPECT_TRUE(read->package().unfinishedSave().isEmpty());
    auto reread = KesaDataPackage::kesaDataWithContentsOfPackage(copy, false, &error);
    ASSERT_TRUE(reread) << qPrintable(error.text);
    EXPECT_EQ(storekill::describe(*reread), newState);
}

// A document without activities whose empty folders a copy dropped: with its id list naming none,
// it opens (athlete, equipment and settings within reach) and saves in place.
TEST(KesaDataPackageEveryPart, ADocumentWithoutActivitiesOpensWhenItsEmptyFoldersWereDropped)
{
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/Empty.kesa");
    {
        KesaData data;
        for (const storekill::PartMark& mark : storekill::partMarks()) mark.set(data, 3);
        ASSERT_TRUE(data.package().writeToPackage(path, true));
    }
    for (const QString& folder : {QStringLiteral("activities"), QStringLiteral("tracks")}) {
        ASSERT_TRUE(QDir(path + QLatin1Char('/') + folder).removeRecursively());
        ASSERT_FALSE(QFileInfo::exists(path + QLatin1Char('/') + folder));
    }
    platform::Error error;
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(path, false, &error);
    ASSERT_TRUE(read) << qPrintable(error.text);
    EXPECT_EQ(read->countOfActivities(), 0);
    for (const auto& [part, round] : marksOf(*read)) EXPECT_EQ(round, 3) << qPrintable(part);
    read->addActivitiesUndoable({makeActivity(4)});
    ASSERT_TRUE(read->package().writeToPackage(path, false, &error)) << qPrintable(error.text);
    auto again = KesaDataPackage::kesaDataWithContentsOfPackage(path, false, &error);
    ASSERT_TRUE(again) << qPrintable(error.text);
    ASSERT_EQ(again->countOfActivities(), 1);
    EXPECT_EQ(again->activities().front()->trackOrLoadedTrackData()->size(), 4u);

    // Without the id list, or with one naming activities, the missing folder is still refused.
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed);
        const QString other = testsupport::temporaryFolder() + QStringLiteral("/Other.kesa");
        KesaData data;
        if (listed) data.addActivitiesUndoable({makeActivity(0)});
        ASSERT_TRUE(data.package().writeToPackage(other, true));
        ASSERT_TRUE(QDir(other + QStringLiteral("/activities")).removeRecursively());
        if (!listed) QFile::remove(other + QStringLiteral("/activityIds"));
        EXPECT_FALSE(KesaDataPackage::kesaDataWithContentsOfPackage(other, false, &error));
        EXPECT_EQ(error.text, QStringLiteral("Missing package parts: activities"));
    }
}

} // namespace
