// A summary file records the digest of the track file saved with it, beside the activity's archive:
// older versions, which read the activity alone, read it as before; summaries of older versions,
// which record nothing, still open with their tracks; and a track file of another save is never
// shown as the activity's track, even with as many points.

#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataPackageSummaryFile.h"
#include "src/core/store/StoreTestSupport.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "src/core/model/KesaDataTrackCoordinator.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace storetest;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Worked out by zlib, not by the program's own digest.
uint32_t zlibCrc32(const QByteArray& bytes)
{
    return uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

std::optional<uint32_t> recordedDigest(const QString& package, const QString& id)
{
    const auto record = KesaDataPackageSummaryFile::read(
                            readFile(package + QLatin1Char('/') + detailPath(QStringLiteral("activities"), id)))
                            .record;
    return record ? std::optional(record->digest) : std::nullopt;
}

// Saves the package as an older version does after an edit of the activity's track alone: the
// track file replaced, the summary left, "core" written without the records' epoch.
void saveTrackAloneAsAnOlderVersion(const QString& package, const QString& id, const QByteArray& trackFile)
{
    writeFile(package + QLatin1Char('/') + detailPath(QStringLiteral("tracks"), id), trackFile);
    writeCoreAsAnOlderVersion(package);
}

// Whether the activity's track loads in the package opened afresh (never reported when it does).
bool trackLoads(const QString& package, const QString& id)
{
    platform::Error error;
    auto data = KesaDataPackage::kesaDataWithContentsOfPackage(package, false, &error);
    EXPECT_TRUE(data) << qPrintable(error.text);
    if (!data) return false;
    const ActivityPtr activity = data->activityWithUniqueId(id);
    EXPECT_TRUE(activity);
    if (!activity) return false;
    data->trackCoordinator()->makeTrackAvailableForActivityImmediately(*activity);
    EXPECT_NE(activity->isTrackLoaded(), reported(*data, id));
    return activity->isTrackLoaded();
}

} // namespace

TEST(KesaDataPackageSummaryFile, TheRecordStandsBesideTheArchiveOlderVersionsRead)
{
    using Record = KesaDataPackageSummaryFile::TrackRecord;
    const ActivityPtr activity = makeActivity(30);
    const QByteArray plain = KesaDataPackageSummaryFile(activity).finish(std::nullopt);
    EXPECT_TRUE(plain == Activity::archivedSummary(activity)) << "without a record the file is the summary archive";
    const QByteArray recorded = KesaDataPackageSummaryFile(activity).finish(Record{0xFEDCBA98u, 7});
    // The reader of older versions takes the activity alone, the same activity.
    const ActivityPtr older = Activity::activityFromArchive(recorded);
    ASSERT_TRUE(older);
    EXPECT_TRUE(Activity::archivedSummary(older) == Activity::archivedSummary(Activity::activityFromArchive(plain)));
    const auto record = KesaDataPackageSummaryFile::read(recorded).record;
    ASSERT_TRUE(record);
    EXPECT_EQ(record->digest, 0xFEDCBA98u);
    EXPECT_EQ(record->epoch, 7);
    EXPECT_FALSE(KesaDataPackageSummaryFile::read(plain).record);

    // A record that is not whole is none (the count alone checks the track); the activity reads.
    struct Case {
        int64_t digest, epoch;
    };
    for (const Case c : {Case{-1, 7}, Case{int64_t(1) << 32, 7}, Case{5, 0}}) {
        platform::KeyedArchiver archiver;
        archiver.encodeObject(platform::Value(platform::ObjectPtr(activity)), u"activity");
        archiver.encodeInt64(c.digest, QLatin1StringView(KesaDataPackageSummaryFile::kTrackDigestKey));
        if (c.epoch) archiver.encodeInt64(c.epoch, QLatin1StringView(KesaDataPackageSummaryFile::kEpochKey));
        const KesaDataPackageSummaryFile::Read read = KesaDataPackageSummaryFile::read(archiver.encodedData());
        EXPECT_TRUE(read.activity) << c.digest << " " << c.epoch;
        EXPECT_FALSE(read.record) << c.digest << " " << c.epoch;
    }
}

// Each save records the track file beside the summary: a summary saved alone keeps the record of
// the track stored, a new track is recorded anew, and a track file of another save with as many
// points is reported instead of shown.
TEST(KesaDataPackageSummaryFile, ASavedSummaryRecordsTheTrackFileBesideIt)
{
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/Log.kesa");
    auto data = std::make_shared<KesaData>();
    const ActivityPtr activity = makeActivity(30);
    const QString id = activity->uniqueId();
    data->addActivitiesUndoable({activity});
    platform::Error error;
    ASSERT_TRUE(data->package().writeToPackage(path, false, &error)) << qPrintable(error.text);
    const QString trackPath = path + QLatin1Char('/') + detailPath(QStringLiteral("tracks"), id);
    const QByteArray firstTrack = readFile(trackPath);
    EXPECT_EQ(recordedDigest(path, id), zlibCrc32(firstTrack));

    activity->setLocation(QStringLiteral("Edited alone"));
    ASSERT_TRUE(data->package().writeToPackage(path, false, &error)) << qPrintable(error.text);
    EXPECT_TRUE(readFile(trackPath) == firstTrack);
    EXPECT_EQ(recordedDigest(path, id), zlibCrc32(firstTrack));

    activity->setNewTrack(shortTrack(30, 700000500.0));
    ASSERT_TRUE(data->package().writeToPackage(path, false, &error)) << qPrintable(error.text);
    const QByteArray secondTrack = readFile(trackPath);
    ASSERT_FALSE(secondTrack == firstTrack);
    EXPECT_EQ(recordedDigest(path, id), zlibCrc32(secondTrack));
    EXPECT_TRUE(trackLoads(path, id));

    // The other save's track, as many points: not shown.
    writeFile(trackPath, firstTrack);
    EXPECT_FALSE(trackLoads(path, id));
}

// An older version that saved a track alone left the record beside it stale: the track is shown,
// also after later saves of this version (the stale record never counts again), and an older
// version's summary, which records nothing, opens with its track.
TEST(KesaDataPackageSummaryFile, RecordsAnOlderVersionLeftStaleDoNotCount)
{
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/Log.kesa");
    auto data = std::make_shared<KesaData>();
    const ActivityPtr edited = makeActivity(30), other = makeActivity(20, 700100000.0);
    const QString id = edited->uniqueId();
    data->addActivitiesUndoable({edited, other});
    platform::Error error;
    ASSERT_TRUE(data->package().writeToPackage(path, false, &error)) << qPrintable(error.text);
    TrackPointVector track = shortTrack(30);
    track[10].setHeartrate(99); // a point edited: no summary value changes
    saveTrackAloneAsAnOlderVersion(path, id,
                                   KesaDataPackageSave::trackFileContents(Activity::compressedTrackData(track, false)));
    EXPECT_TRUE(trackLoads(path, id));

    auto reopened = KesaDataPackage::kesaDataWithContentsOfPackage(path, false, &error);
    ASSERT_TRUE(reopened) << qPrintable(error.text);
    reopened->activityWithUniqueId(other->uniqueId())->setLocation(QStringLiteral("Saved by this version"));
    ASSERT_TRUE(reopened->package().writeToPackage(path, false, &error)) << qPrintable(error.text);
    reopened.reset();
    EXPECT_TRUE(trackLoads(path, id));
    EXPECT_TRUE(trackLoads(path, other->uniqueId()));

    // An older version's summary.
    writeSummaryAsAnOlderVersion(path, id);
    EXPECT_TRUE(trackLoads(path, id));
}
