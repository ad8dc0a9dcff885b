/*
 * Checks the built-in readers together: their order in the registry, then a whole folder import
 * through KesaImportController. Small GPX files are written to a temporary folder, Sync gives the
 * controller a document and notes the end of the import, and the result is merged and undone.
 * Results may be read only after the finished flag is set and the shared queue has drained.
 */
#include "src/core/import/readers/KesaImportReaders.h"

#include "BRFramework/BRSharedOperationQueue.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/import/KesaImportController.h"
#include "src/core/store/KesaData.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A GPX track of `points` points a second apart from the start time.
QByteArray gpxTrack(const char* startMinute, int points)
{
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\"><trk><trkseg>\n";
    // The seconds are written as 10 + i, which needs no padding but is a valid time only up to 50
    // points; six points from minute 00 run from 10:00:10 to 10:00:15.
    for (int i = 0; i < points; ++i)
        gpx += "<trkpt lat=\"" + QByteArray::number(47.0 + i * 1e-4, 'f', 6) + "\" lon=\"8.5\"><ele>400</ele><time>2024-05-01T10:" +
               startMinute + ":" + QByteArray::number(10 + i) + "Z</time></trkpt>\n";
    return gpx + "</trkseg></trk></gpx>\n";
}

void write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // A failed ASSERT returns from this helper only, so the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(data), data.size());
}

TEST(KesaImportReaders, FamiliesAreRegisteredInDetectionOrder)
{
    KesaImportReaderRegistry registry;
    registerBuiltInImportReaders(registry);
    const QStringList order{QStringLiteral("fit"), QStringLiteral("xml"), QStringLiteral("json"), QStringLiteral("line")};
    qsizetype last = -1;
    for (const auto& reader : registry.readers()) {
        const qsizetype at = order.indexOf(reader->formatName());
        ASSERT_GE(at, 0) << qPrintable(reader->formatName());
        // The index must rise strictly, so a family may be absent but neither repeated nor out of
        // order. An unlisted name gives -1 and stops at the assertion above.
        EXPECT_GT(at, last) << qPrintable(reader->formatName());
        last = at;
    }
    EXPECT_FALSE(registry.isEmpty());
}

struct Sync : KesaImportControllerDelegate {
    platform::UndoManager undo;
    std::shared_ptr<KesaData> document = std::make_shared<KesaData>();
    std::atomic<bool> finished{false};
    KesaData* kesaDataForKesaImportController(KesaImportController&) override { return document.get(); }
    void kesaImportControllerDidFinishImportingData(KesaImportController&, KesaDataImport&) override { finished = true; }
};

TEST(KesaImportReaders, AFolderOfMixedFilesBecomesOneUndoStep)
{
    const QString folder = testsupport::temporaryFolder() + QStringLiteral("/device");
    ASSERT_TRUE(QDir().mkpath(folder));
    write(folder + QStringLiteral("/run.gpx"), gpxTrack("00", 6));
    write(folder + QStringLiteral("/copy-of-run.GPX"), gpxTrack("00", 6));
    write(folder + QStringLiteral("/ride.gpx"), gpxTrack("30", 4));
    write(folder + QStringLiteral("/.hidden.gpx"), gpxTrack("45", 5));
    write(folder + QStringLiteral("/broken.fit"), QByteArray("not a FIT file"));

    Sync sync;
    sync.undo.setGroupsByEvent(false);
    sync.document->setUndoManager(&sync.undo);
    KesaImportController controller(makeBuiltInImportReaderRegistry());
    controller.mutableOptions().setRegionInfo = false;
    controller.setImportResult(std::make_shared<KesaImportResult>());
    controller.prepareImportWithDelegate(&sync, false);
    controller.importURLs({folder}, true);
    ASSERT_TRUE(testsupport::runUntil([&] { return sync.finished.load(); }));
    // The delegate's flag does not say that the shared queue is idle, so its remaining operations
    // are waited for before the results are read here.
    BRSharedOperationQueue().waitUntilAllOperationsAreFinished();

    const KesaImportResult& result = *controller.importResult();
    EXPECT_EQ(result.numberOfImportedActivities(), 2);
    EXPECT_EQ(result.urlsWithUnknownFormat(), QStringList{folder + QStringLiteral("/broken.fit")});
    ASSERT_EQ(controller.importData().countOfActivities(), 2);
    int64_t points = 0;
    for (const ActivityPtr& activity : controller.importData().activities()) points += activity->numberOfTrackPoints();
    // 6 points of the run and 4 of the ride. Counting the copy too would give 16, the hidden file
    // 15.
    EXPECT_EQ(points, 10);

    controller.importData().mergeIntoDocument(*sync.document, false);
    EXPECT_EQ(sync.document->countOfActivities(), 2);
    sync.undo.undo();
    EXPECT_EQ(sync.document->countOfActivities(), 0);
    // A single undo emptied the document and nothing is left to undo, so the merge of both
    // activities registered one step.
    EXPECT_FALSE(sync.undo.canUndo());
}

} // namespace
