// An activity is its summary and its track saved together: whatever happens to a save (another
// program saving while the document is open read-only, a save stopped at any of its steps and
// then copied without hidden files or robbed of a temporary file), a track is shown, and saved
// again, only beside the summary it was saved with. Where that pair cannot be had the activity is
// reported and the rest of the document opens.

#include "src/core/model/KesaDataTrackCoordinator.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "src/core/store/StoreTestSupport.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/files/FileWrapper.h"
#include "support/SteppedClock.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>
#include <thread>

using namespace storetest;

namespace {

constexpr int kOldPoints = 20;
constexpr int kNewPoints = 49;

// The program holding the document: two activities saved, then a save of a new track for the
// first stopped at one of its steps (or finished).
struct Writer {
    QString path = testsupport::temporaryFolder() + QStringLiteral("/Log.kesa");
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    ActivityPtr tracked = makeActivity(kOldPoints);
    ActivityPtr manual = makeActivity(0, 700100000.0);

    // olderVersion: the package as an older version left it (no summary records its track, "core"
    // holds no epoch of records), read again, so that the save below is this version's first.
    explicit Writer(bool olderVersion = false)
    {
        data->addActivitiesUndoable({tracked, manual});
        platform::Error error;
        EXPECT_TRUE(data->package().writeToPackage(path, false, &error)) << qPrintable(error.text);
        if (!olderVersion) return;
        for (const ActivityPtr& activity : {tracked, manual}) writeSummaryAsAnOlderVersion(path, activity->uniqueId());
        writeCoreAsAnOlderVersion(path);
        data = KesaDataPackage::kesaDataWithContentsOfPackage(path, false, &error);
        EXPECT_TRUE(data) << qPrintable(error.text);
        if (!data) return;
        tracked = data->activityWithUniqueId(tracked->uniqueId());
        manual = data->activityWithUniqueId(manual->uniqueId());
    }

    // Saves a new track of the tracked activity in place, stopped before step stopAt; whether the
    // save finished. sameCount: the new track has as many points as the old one.
    bool saveNewTrack(int stopAt, bool sameCount = false)
    {
        TrackPointVector track = shortTrack(sameCount ? kOldPoints : kNewPoints, 700000500.0);
        tracked->setNewTrack(std::move(track));
        tracked->setLocation(QStringLiteral("Saved later"));
        auto save = data->package().prepareSave(path, false);
        int step = 0;
        KesaDataPackageSave::Options options;
        options.faultHook = [&](KesaDataPackageSave::Step, const QString&) {
            return step++ == stopAt ? KesaDataPackageSave::kStopHere : 0;
        };
        const bool finished = save->write(options);
        if (finished) data->package().completeSave(save, true);
        return finished;
    }
};

std::shared_ptr<KesaData> open(const QString& path, KesaDataPackage::Access access)
{
    platform::Error error;
    auto data = KesaDataPackage::kesaDataWithContentsOfPackage(path, false, &error, access);
    EXPECT_TRUE(data) << qPrintable(error.text);
    return data;
}

// Whether the activity's loaded track is the one saved with the summary it holds: the point counts
// agree, and a track of the old save goes with the old summary.
bool holdsWholePair(const Activity& activity)
{
    const bool oldSummary = activity.location() != QStringLiteral("Saved later");
    return activity.isTrackLoaded() && int64_t(activity.track()->size()) == activity.numberOfTrackPoints() &&
           activity.track()->front().timeStamp() == platform::Date(oldSummary ? 700000000.0 : 700000500.0);
}

// The activity's track as the document shows it: loaded beside its own summary, or not loaded and
// reported (by reporter: the document that wrote a copy, say).
void expectWholePairOrReported(KesaData& data, const QString& id, const KesaData* reporter = nullptr)
{
    const ActivityPtr activity = data.activityWithUniqueId(id);
    ASSERT_TRUE(activity);
    data.trackCoordinator()->makeTrackAvailableForActivityImmediately(*activity);
    if (activity->isTrackLoaded()) {
        EXPECT_TRUE(holdsWholePair(*activity)) << activity->numberOfTrackPoints() << " points counted";
    } else {
        EXPECT_TRUE(reported(reporter ? *reporter : data, id));
    }
}

// Copies the package as a tool that drops hidden files does.
void copyWithoutHiddenFiles(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            ASSERT_TRUE(QFile::copy(source, target)) << qPrintable(target);
    }
}

// A reader that opened the package read-only before the save: at every step of the save, the
// activity it shows is the pair it read or the pair saved, or is reported; never the summary it
// read beside the other save's track. Once the save is done it shows the new pair, taken as the
// stored state (nothing to save, no edit). A copy it saves holds a whole pair too, whether the track
// was loaded before (written from memory) or not (carried from the package).
TEST(KesaDataPackageMixedPair, AReadOnlyOpenerShowsAndCopiesOnlyWholePairs)
{
    for (const bool sameCount : {false, true}) {
        for (int stopAt = 0;; ++stopAt) {
            SCOPED_TRACE(testing::Message() << "stop at " << stopAt << (sameCount ? ", same point count" : ""));
            Writer writer;
            const QString id = writer.tracked->uniqueId();
            auto shows = open(writer.path, KesaDataPackage::Access::ReadOnly);
            auto copies = open(writer.path, KesaDataPackage::Access::ReadOnly);
            auto treeCopies = open(writer.path, KesaDataPackage::Access::ReadOnly);
            ASSERT_TRUE(shows && copies && treeCopies);
            const bool finished = writer.saveNewTrack(stopAt, sameCount);

            expectWholePairOrReported(*shows, id);
            EXPECT_EQ(shows->activities().size(), 2u);
            const QString copy = testsupport::temporaryFolder() + QStringLiteral("/Copy%1.kesa").arg(stopAt);
            platform::Error error;
            ASSERT_TRUE(copies->package().writeToPackage(copy, false, &error)) << qPrintable(error.text);
            // The document's own copy: the package tree it writes itself.
            const QString treeCopy = testsupport::temporaryFolder() + QStringLiteral("/TreeCopy%1.kesa").arg(stopAt);
            const platform::FileWrapperPtr tree = treeCopies->package().documentFileWrapper(false, &error);
            ASSERT_TRUE(tree) << qPrintable(error.text);
            ASSERT_TRUE(tree->write(treeCopy, &error)) << qPrintable(error.text);
            treeCopies->package().didCompleteSaveOperationSuccessfully(false);
            for (const auto& [written, reader] : {std::pair{copy, copies}, std::pair{treeCopy, treeCopies}}) {
                auto reopened = open(written, KesaDataPackage::Access::ReadWrite);
                ASSERT_TRUE(reopened);
                // The pair read or the pair saved, or the summary alone (its track was left out and
                // the reader told so).
                expectWholePairOrReported(*reopened, id, reader.get());
                if (finished) {
                    EXPECT_EQ(reopened->activityWithUniqueId(id)->location(), QStringLiteral("Saved later"));
                }
            }
            if (finished) {
                const ActivityPtr shown = shows->activityWithUniqueId(id);
                EXPECT_EQ(shown->location(), QStringLiteral("Saved later"));
                EXPECT_TRUE(holdsWholePair(*shown));
                EXPECT_FALSE(reported(*shows, id));
                EXPECT_FALSE(shown->summaryIsDirty());
                EXPECT_FALSE(shows->isDirty());
                break;
            }
        }
    }
}

// The views' path: a track asked for in the background arrives on the main thread together with
// the summary saved with it, and every change a view sees on the way shows no mixed pair.
TEST(KesaDataPackageMixedPair, AQueuedLoadInstallsTheNewPairInOneTurn)
{
    testsupport::SteppedClock clock;
    platform::UndoManager undo;
    undo.setGroupsByEvent(false);
    Writer writer;
    const QString id = writer.tracked->uniqueId();
    auto shows = open(writer.path, KesaDataPackage::Access::ReadOnly);
    ASSERT_TRUE(shows);
    shows->setUndoManager(&undo);
    undo.beginUndoGrouping();
    ASSERT_TRUE(writer.saveNewTrack(1000));
    const ActivityPtr shown = shows->activityWithUniqueId(id);
    int mixedSightings = 0, sightings = 0;
    const auto look = [&](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) {
        ++sightings;
        if (shown->isTrackLoaded() && !holdsWholePair(*shown)) ++mixedSightings;
    };
    auto observer = shown->addObserver(look, QStringLiteral("track"));
    for (const char* key : {"numberOfTrackPoints", "location"})
        shown->addObserver(observer.get(), QString::fromLatin1(key));

    EXPECT_TRUE(shown->makeTrackAvailable());
    EXPECT_EQ(shown->location(), QString()) << "nothing changes before the track is there";
    clock.advance(1.0);
    ASSERT_TRUE(testsupport::runUntil([&] { return shown->isTrackLoaded(); }));
    shown->removeObserver(observer.get());
    EXPECT_TRUE(holdsWholePair(*shown));
    EXPECT_EQ(shown->location(), QStringLiteral("Saved later"));
    EXPECT_EQ(mixedSightings, 0);
    EXPECT_GE(sightings, 3);
    EXPECT_FALSE(reported(*shows, id));
    // The stored state, not an edit.
    undo.endUndoGrouping();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(shown->summaryIsDirty());
}

// A reader that asks for the track without installing it (a background task's snapshot, say): on the
// main thread it gets the new track as the display does, the activity taking the summary saved
// with it; on a worker it gets none and the activity stays as it was, for the main thread to load;
// an activity edited here is reported, as on the display's way.
TEST(KesaDataPackageMixedPair, AReadThatDoesNotInstallGoesTheDisplaysWay)
{
    struct Case {
        const char* name;
        bool onWorker;
        bool editedHere;
    };
    const Case cases[] = {{"main thread", false, false}, {"worker", true, false}, {"edited here", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer writer;
        const QString id = writer.tracked->uniqueId();
        auto shows = open(writer.path, KesaDataPackage::Access::ReadOnly);
        ASSERT_TRUE(shows);
        const ActivityPtr shown = shows->activityWithUniqueId(id);
        if (c.editedHere) shown->setLocation(QStringLiteral("Edited here"));
        ASSERT_TRUE(writer.saveNewTrack(1000));

        std::optional<TrackPointVector> read;
        if (c.onWorker)
            std::thread([&] { read = shown->trackOrLoadedTrackData(); }).join();
        else
            read = shown->trackOrLoadedTrackData();
        if (c.onWorker || c.editedHere) {
            EXPECT_FALSE(read);
            EXPECT_FALSE(shown->isTrackLoaded());
            EXPECT_EQ(shown->numberOfTrackPoints(), kOldPoints);
            EXPECT_EQ(reported(*shows, id), c.editedHere);
            if (c.editedHere) continue;
            shown->makeTrackAvailableImmediately();
        } else {
            ASSERT_TRUE(read);
            EXPECT_EQ(int64_t(read->size()), kNewPoints);
        }
        EXPECT_EQ(shown->location(), QStringLiteral("Saved later"));
        EXPECT_TRUE(holdsWholePair(*shown));
        EXPECT_FALSE(reported(*shows, id));
        EXPECT_FALSE(shown->summaryIsDirty());
        EXPECT_FALSE(shows->isDirty());
    }
}

// An activity edited in the read-only document keeps the edit: the other program's newer save is
// not taken over it. Its track is reported, not shown, and a copy holds the edited summary alone.
TEST(KesaDataPackageMixedPair, AnActivityEditedHereKeepsItsEditOverTheOtherSave)
{
    Writer writer;
    const QString id = writer.tracked->uniqueId();
    auto edits = open(writer.path, KesaDataPackage::Access::ReadOnly);
    ASSERT_TRUE(edits);
    const ActivityPtr edited = edits->activityWithUniqueId(id);
    edited->setLocation(QStringLiteral("Edited here"));
    ASSERT_TRUE(writer.saveNewTrack(1000));

    edits->trackCoordinator()->makeTrackAvailableForActivityImmediately(*edited);
    EXPECT_FALSE(edited->isTrackLoaded());
    EXPECT_EQ(edited->location(), QStringLiteral("Edited here"));
    EXPECT_EQ(edited->numberOfTrackPoints(), kOldPoints);
    EXPECT_TRUE(reported(*edits, id));

    const QString copy = testsupport::temporaryFolder() + QStringLiteral("/EditedCopy.kesa");
    platform::Error error;
    ASSERT_TRUE(edits->package().writeToPackage(copy, false, &error)) << qPrintable(error.text);
    auto reopened = open(copy, KesaDataPackage::Access::ReadWrite);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->activityWithUniqueId(id)->location(), QStringLiteral("Edited here"));
    expectWholePairOrReported(*reopened, id, edits.get());
}

// A save stopped between any two of its steps, then copied by a tool that drops hidden files (the
// list and the temporary files), or with its temporary track file deleted before the package is
// opened on a writable disk: each activity opens as one save's pair or is reported, and the rest
// of the document opens; also when the two tracks have as many points (the summary's record of its
// track file tells them apart), and in the first save of a package an older version left, whose
// summaries record nothing yet.
TEST(KesaDataPackageMixedPair, AnInterruptedSaveRobbedOfItsHiddenFilesShowsNoMixedPair)
{
    enum class Damage { CopiedWithoutHiddenFiles, TemporaryTrackDeleted };
    for (const bool olderVersion : {false, true})
        for (const bool sameCount : {false, true})
            for (const Damage damage : {Damage::CopiedWithoutHiddenFiles, Damage::TemporaryTrackDeleted}) {
                for (int stopAt = 0;; ++stopAt) {
                    SCOPED_TRACE(testing::Message()
                                 << "stop at " << stopAt
                                 << (damage == Damage::TemporaryTrackDeleted ? ", temporary track deleted" : ", copied")
                                 << (sameCount ? ", same point count" : "")
                                 << (olderVersion ? ", first save of an older version's package" : ""));
                    Writer writer(olderVersion);
                    const QString id = writer.tracked->uniqueId();
                    const bool finished = writer.saveNewTrack(stopAt, sameCount);
                    QString path = writer.path;
                    if (damage == Damage::CopiedWithoutHiddenFiles) {
                        path = testsupport::temporaryFolder() + QStringLiteral("/Copied%1.kesa").arg(stopAt);
                        copyWithoutHiddenFiles(writer.path, path);
                    } else {
                        const QString folder =
                            writer.path + QLatin1Char('/') + QFileInfo(detailPath(QStringLiteral("tracks"), id)).path();
                        for (const QString& name :
                             QDir(folder).entryList({QStringLiteral(".*.saving-*")}, QDir::Files | QDir::Hidden))
                            ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + name));
                    }
                    auto data = open(path, KesaDataPackage::Access::ReadWrite);
                    ASSERT_TRUE(data);
                    EXPECT_EQ(data->activities().size(), 2u);
                    expectWholePairOrReported(*data, id);
                    if (finished) break;
                }
            }
}

} // namespace
