// The document class's save: the package tree from documentFileWrapper, written by the document
// itself (FileWrapper::write), then reported with didCompleteSaveOperationSuccessfully.
#include "src/core/store/KesaData.h"

#include "platform/foundation/files/FileWrapper.h"
#include "src/core/model/KesaDataTrackCoordinator.h"
#include "src/core/store/StoreTestSupport.h"
#include "src/core/store/KesaDataPackage.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace storetest;

namespace {

// One save as the document makes it; false when the write failed (reported as failed).
bool saveAsDocument(KesaData& data, const QString& path, bool rewriteEverything = false,
                    const platform::FileWrapper::WriteOptions& options = {})
{
    data.package().willBeginSaveOperation();
    platform::Error error;
    const platform::FileWrapperPtr tree = data.package().documentFileWrapper(rewriteEverything, &error);
    EXPECT_TRUE(tree) << qPrintable(error.text);
    const bool ok = tree && tree->write(path, options, &error);
    data.package().didCompleteSaveOperationSuccessfully(ok);
    return ok;
}

QStringList packageLayout(const std::vector<ActivityPtr>& activities)
{
    QStringList files{QStringLiteral("activityIds"), QStringLiteral("athlete"),     QStringLiteral("core"),
                      QStringLiteral("equipment"),   QStringLiteral("events"),      QStringLiteral("preferences"),
                      QStringLiteral("segments"),    QStringLiteral("zdindex")};
    for (const ActivityPtr& activity : activities) {
        files.append(detailPath(QStringLiteral("activities"), activity->uniqueId()));
        if (activity->numberOfTrackPoints() > 0) files.append(detailPath(QStringLiteral("tracks"), activity->uniqueId()));
    }
    files.sort();
    return files;
}

// Every file whose identity differs between two listings (or that is in only one of them).
QStringList changedFiles(const std::map<QString, std::pair<qint64, qint64>>& before,
                         const std::map<QString, std::pair<qint64, qint64>>& after)
{
    QStringList changed;
    for (const auto& [file, identity] : after)
        if (!before.contains(file) || before.at(file) != identity) changed.append(file);
    for (const auto& [file, identity] : before)
        if (!after.contains(file)) changed.append(file);
    changed.sort();
    return changed;
}

// The small parts every save writes.
const QStringList kSmallParts{QStringLiteral("athlete"),     QStringLiteral("core"),     QStringLiteral("equipment"),
                              QStringLiteral("events"),      QStringLiteral("preferences"), QStringLiteral("segments"),
                              QStringLiteral("zdindex")};

QStringList withSmallParts(QStringList files)
{
    files.append(kSmallParts);
    files.sort();
    return files;
}

struct SaveDocument {
    QString path = testsupport::temporaryFolder() + QStringLiteral("/Log.kesa");
    KesaData data;
    ActivityPtr tracked = makeActivity(20);
    ActivityPtr manual = makeActivity(0, 700100000.0);

    SaveDocument()
    {
        data.addActivitiesUndoable({tracked, manual});
        EXPECT_TRUE(saveAsDocument(data, path));
    }
};

TEST(KesaDataDocumentSave, TheTreeIsThePackageAndASecondSaveWritesOnlyWhatChanged)
{
    SaveDocument doc;
    EXPECT_EQ(filesBelow(doc.path), packageLayout({doc.tracked, doc.manual}));
    EXPECT_TRUE(doc.data.package().hasFileWrapper());
    EXPECT_FALSE(doc.tracked->summaryIsDirty());
    EXPECT_FALSE(doc.tracked->trackIsDirty());

    // The manual activity edited before the save, the tracked one while it is written: that edit
    // is for the next save.
    const auto before = identities(doc.path);
    doc.manual->setLocation(QStringLiteral("Lakeside"));
    doc.data.package().willBeginSaveOperation();
    const platform::FileWrapperPtr tree = doc.data.package().documentFileWrapper(false);
    ASSERT_TRUE(tree);
    doc.tracked->setLocation(QStringLiteral("Hills"));
    ASSERT_TRUE(tree->write(doc.path));
    doc.data.package().didCompleteSaveOperationSuccessfully(true);
    EXPECT_EQ(changedFiles(before, identities(doc.path)),
              withSmallParts({detailPath(QStringLiteral("activities"), doc.manual->uniqueId())}));
    EXPECT_FALSE(doc.manual->summaryIsDirty());
    EXPECT_TRUE(doc.tracked->summaryIsDirty());

    const auto second = identities(doc.path);
    ASSERT_TRUE(saveAsDocument(doc.data, doc.path));
    EXPECT_EQ(changedFiles(second, identities(doc.path)),
              withSmallParts({detailPath(QStringLiteral("activities"), doc.tracked->uniqueId())}));

    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(idsOf(*read), idsOf(doc.data));
    EXPECT_EQ(read->activityWithUniqueId(doc.manual->uniqueId())->location(), QStringLiteral("Lakeside"));
    EXPECT_EQ(read->activityWithUniqueId(doc.tracked->uniqueId())->location(), QStringLiteral("Hills"));
    const auto track = read->activityWithUniqueId(doc.tracked->uniqueId())->trackOrLoadedTrackData();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->size(), 20u);
}

// A failed save gives back everything it took, and leaves the package it would have replaced as
// it was, on disk and in memory: a removal taken back after it still finds the activity's track
// (never loaded) in the package.
TEST(KesaDataDocumentSave, AFailedSaveClearsNothingAndChangesNothing)
{
    SaveDocument doc;
    const auto data = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(data);
    const ActivityPtr manual = data->activityWithUniqueId(doc.manual->uniqueId());
    const ActivityPtr tracked = data->activityWithUniqueId(doc.tracked->uniqueId());
    manual->setLocation(QStringLiteral("Harbour"));
    const ActivityPtr added = makeActivity(5, 700300000.0);
    data->addActivitiesUndoable({added});
    data->removeActivities({tracked});
    const auto before = identities(doc.path);

    platform::FileWrapper::WriteOptions failing;
    failing.faultHook = [](platform::FileWrapper::WriteStep step, const QString&) {
        return step == platform::FileWrapper::WriteStep::Swap ? ENOSPC : 0;
    };
    EXPECT_FALSE(saveAsDocument(*data, doc.path, false, failing));
    EXPECT_TRUE(manual->summaryIsDirty());
    EXPECT_TRUE(added->summaryIsDirty());
    EXPECT_TRUE(added->trackIsDirty());
    EXPECT_TRUE(data->removedActivityIds().contains(tracked->uniqueId()));
    EXPECT_TRUE(data->isDirty());
    EXPECT_TRUE(changedFiles(before, identities(doc.path)).isEmpty());

    data->addActivitiesUndoable({tracked});
    ASSERT_TRUE(saveAsDocument(*data, doc.path));
    EXPECT_EQ(filesBelow(doc.path), packageLayout(data->activities()));
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(idsOf(*read), idsOf(*data));
    EXPECT_EQ(read->activityWithUniqueId(manual->uniqueId())->location(), QStringLiteral("Harbour"));
    for (const auto& [id, points] : {std::pair{tracked->uniqueId(), 20u}, std::pair{added->uniqueId(), 5u}}) {
        const auto track = read->activityWithUniqueId(id)->trackOrLoadedTrackData();
        ASSERT_TRUE(track);
        EXPECT_EQ(track->size(), points);
    }
}

TEST(KesaDataDocumentSave, AfterAMoveTheTreeIsReadFromTheNewPlaceAndASaveThereWritesOnlyWhatChanged)
{
    SaveDocument doc;
    const QString moved = testsupport::temporaryFolder() + QStringLiteral("/Moved.kesa");
    ASSERT_TRUE(QDir().rename(doc.path, moved));
    ASSERT_TRUE(doc.data.package().updateRootFileWrapperFromURL(moved));
    const auto before = identities(moved);
    doc.manual->setLocation(QStringLiteral("Lakeside"));
    ASSERT_TRUE(saveAsDocument(doc.data, moved));
    EXPECT_EQ(changedFiles(before, identities(moved)),
              withSmallParts({detailPath(QStringLiteral("activities"), doc.manual->uniqueId())}));

    // A document saved in place follows its package too: a track never loaded comes from there.
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(moved, false);
    ASSERT_TRUE(read);
    const QString again = testsupport::temporaryFolder() + QStringLiteral("/Again.kesa");
    ASSERT_TRUE(QDir().rename(moved, again));
    ASSERT_TRUE(read->package().updateRootFileWrapperFromURL(again));
    EXPECT_EQ(read->package().packagePath(), again);
    const auto track = read->activityWithUniqueId(doc.tracked->uniqueId())->trackOrLoadedTrackData();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->size(), 20u);

    platform::Error error;
    EXPECT_FALSE(read->package().updateRootFileWrapperFromURL(moved, &error));
    EXPECT_TRUE(error.isSet());
}

// Without a package to update (the document lost its file, or a full rewrite is asked for) every
// part is written anew; a track that was never loaded is carried from the package read before.
TEST(KesaDataDocumentSave, AfterInvalidatingEverythingIsWrittenAndTracksNeverLoadedAreKept)
{
    for (const bool askedBySave : {false, true}) {
        SCOPED_TRACE(askedBySave ? "rewrite asked by the save" : "file wrappers invalidated");
        SaveDocument doc;
        const ActivityPtr other = makeActivity(12, 700200000.0);
        doc.data.addActivitiesUndoable({other});
        ASSERT_TRUE(saveAsDocument(doc.data, doc.path));

        auto read = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
        ASSERT_TRUE(read);
        const ActivityPtr loaded = read->activityWithUniqueId(doc.tracked->uniqueId());
        read->trackCoordinator()->makeTrackAvailableForActivityImmediately(*loaded);
        ASSERT_TRUE(loaded->isTrackLoaded());
        if (!askedBySave) {
            read->package().invalidateFileWrappers();
            EXPECT_FALSE(read->package().hasFileWrapper());
        }
        const auto before = identities(doc.path);
        ASSERT_TRUE(saveAsDocument(*read, doc.path, askedBySave));
        EXPECT_TRUE(read->package().hasFileWrapper());

        // Every file is new but the track that was never loaded, carried over as it was stored.
        EXPECT_FALSE(read->activityWithUniqueId(other->uniqueId())->isTrackLoaded());
        const QString carried = detailPath(QStringLiteral("tracks"), other->uniqueId());
        QStringList expected = filesBelow(doc.path);
        expected.removeOne(carried);
        EXPECT_EQ(changedFiles(before, identities(doc.path)), expected);
        auto again = KesaDataPackage::kesaDataWithContentsOfPackage(doc.path, false);
        ASSERT_TRUE(again);
        EXPECT_EQ(idsOf(*again), idsOf(doc.data));
        for (const auto& [id, points] : {std::pair{doc.tracked->uniqueId(), 20u}, std::pair{other->uniqueId(), 12u}}) {
            const auto track = again->activityWithUniqueId(id)->trackOrLoadedTrackData();
            ASSERT_TRUE(track);
            EXPECT_EQ(track->size(), points);
        }

        // The request was used up: the next save updates the package again.
        const auto after = identities(doc.path);
        ASSERT_TRUE(saveAsDocument(*read, doc.path));
        EXPECT_EQ(changedFiles(after, identities(doc.path)), kSmallParts);
    }
}

} // namespace
