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

#include "platform/foundation/files/FileWrapper.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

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

    Writer()
    {
        data->addActivitiesUndoable({tracked, manual});
        platform::Error error;
        EXPECT_TRUE(data->package().writeToPackage(path, false, &error)) << qPrintable(error.text);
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

// The activity's track as the document shows it: loaded beside its own summary (the point counts
// agree, and a track of the old save goes with the old summary), or not loaded and reported.
void expectWholePairOrReported(KesaData& data, const QString& id)
{
    const ActivityPtr activity = data.activityWithUniqueId(id);
    ASSERT_TRUE(activity);
    data.trackCoordinator()->makeTrackAvailableForActivityImmediately(*activity);
    if (activity->isTrackLoaded()) {
        EXPECT_EQ(int64_t(activity->track()->size()), activity->numberOfTrackPoints());
        const bool oldSummary = activity->location() != QStringLiteral("Saved later");
        EXPECT_EQ(activity->track()->front().timeStamp(), platform::Date(oldSummary ? 700000000.0 : 700000500.0));
    } else {
        EXPECT_TRUE(reported(data, id));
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
// activity it shows is the pair it read, or is reported; never the summary it read beside the
// other save's track. A copy it saves holds no mixed pair either, whether the track was loaded
// before (written from memory) or not (carried from the package).
TEST(KesaDataPackageMixedPair, AReadOnlyOpenerShowsAndCopiesOnlyThePairItRead)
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
                const ActivityPtr copied = reopened->activityWithUniqueId(id);
                ASSERT_TRUE(copied);
                EXPECT_EQ(copied->numberOfTrackPoints(), kOldPoints);
                reopened->trackCoordinator()->makeTrackAvailableForActivityImmediately(*copied);
                // The pair read, or the summary alone (its track was left out and the reader told so).
                if (copied->isTrackLoaded())
                    EXPECT_EQ(copied->track()->front().timeStamp(), platform::Date(700000000.0));
                else
                    EXPECT_TRUE(reported(*reader, id));
            }
            if (finished) {
                // The save is done: the track on disk is the new one, never shown beside the old summary.
                EXPECT_TRUE(reported(*shows, id));
                break;
            }
        }
    }
}

// A save stopped between any two of its steps, then copied by a tool that drops hidden files (the
// list and the temporary files), or with its temporary track file deleted before the package is
// opened on a writable disk: each activity opens as one save's pair or is reported, and the rest
// of the document opens; also when the two tracks have as many points (the summary's record of its
// track file tells them apart).
TEST(KesaDataPackageMixedPair, AnInterruptedSaveRobbedOfItsHiddenFilesShowsNoMixedPair)
{
    enum class Damage { CopiedWithoutHiddenFiles, TemporaryTrackDeleted };
    for (const bool sameCount : {false, true})
        for (const Damage damage : {Damage::CopiedWithoutHiddenFiles, Damage::TemporaryTrackDeleted}) {
            for (int stopAt = 0;; ++stopAt) {
                SCOPED_TRACE(testing::Message()
                             << "stop at " << stopAt
                             << (damage == Damage::TemporaryTrackDeleted ? ", temporary track deleted" : ", copied")
                             << (sameCount ? ", same point count" : ""));
                Writer writer;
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
