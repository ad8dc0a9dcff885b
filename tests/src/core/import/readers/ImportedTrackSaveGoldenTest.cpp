// What an imported GPX file leaves in a saved document must not move when the import's work after
// reading is reshaped: a GPX file read in chunks runs through the whole import with the default
// settings (post-processing: derived values, smoothed altitudes, the track compressed ahead for
// the save), is merged and saved, and the saved track file and activity file are compared with a
// golden file the earlier code wrote. BR_WRITE_GOLDEN set writes the golden file instead (review,
// commit).
#include "src/core/import/KesaImportController.h"

#include "BRFramework/BRSharedOperationQueue.h"
#include "tests/src/core/import/ImportTestSupport.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/import/readers/KesaImportReaders.h"
#include "src/core/model/Activity.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataPackageLayout.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "src/core/store/KesaDataPackageSummaryFile.h"
#include "src/core/store/StoreTestSupport.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QtEndian>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A ride of 2,500 points a second apart (three chunks of the reader), winding, with a pause (the
// same position for a minute), recorded altitudes of 0 now and then (taken as missing) and the
// heart rate, cadence, power and temperature extensions.
QByteArray windingRideGPX()
{
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                     "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">\n"
                     " <trk>\n  <name>Winding ride</name>\n  <trkseg>\n";
    int moving = 0;
    for (int i = 0; i < 2500; ++i) {
        if (i < 1200 || i >= 1260) ++moving;
        const double lat = 47.0 + moving * 4e-5 + 2e-4 * std::sin(moving / 40.0);
        const double lon = 8.0 + 0.01 * std::sin(moving / 300.0);
        const double ele = i % 97 == 13 ? 0.0 : 420 + 35 * std::sin(moving / 250.0) + (i % 7) * 0.3;
        const int seconds = 8 * 3600 + i;
        const QByteArray time = QByteArray::number(seconds / 3600).rightJustified(2, '0') + ':' +
                                QByteArray::number(seconds / 60 % 60).rightJustified(2, '0') + ':' +
                                QByteArray::number(seconds % 60).rightJustified(2, '0');
        gpx += "   <trkpt lat=\"" + QByteArray::number(lat, 'f', 7) + "\" lon=\"" + QByteArray::number(lon, 'f', 7) +
               "\">\n    <ele>" + QByteArray::number(ele, 'f', 1) + "</ele>\n    <time>2021-06-12T" + time +
               "Z</time>\n    <extensions>\n     <gpxtpx:TrackPointExtension>\n      <gpxtpx:atemp>" +
               QByteArray::number(16 + i / 900) + "</gpxtpx:atemp>\n      <gpxtpx:hr>" +
               QByteArray::number(120 + i % 45) + "</gpxtpx:hr>\n      <gpxtpx:cad>" + QByteArray::number(80 + i % 11) +
               "</gpxtpx:cad>\n      <gpxtpx:power>" + QByteArray::number(150 + (i * 7) % 120) +
               "</gpxtpx:power>\n     </gpxtpx:TrackPointExtension>\n    </extensions>\n   </trkpt>\n";
    }
    return gpx + "  </trkseg>\n </trk>\n</gpx>\n";
}

// The program's import of files into a document, waited for on the main thread.
struct ImportIntoDocument : KesaImportControllerDelegate {
    platform::UndoManager undo;
    std::shared_ptr<KesaData> document = std::make_shared<KesaData>();
    KesaImportController controller{makeBuiltInImportReaderRegistry()};
    std::atomic<bool> finished{false};

    ImportIntoDocument()
    {
        undo.setGroupsByEvent(false);
        document->setUndoManager(&undo);
    }
    ~ImportIntoDocument() { BRSharedOperationQueue().waitUntilAllOperationsAreFinished(); }

    KesaData* kesaDataForKesaImportController(KesaImportController&) override { return document.get(); }
    void kesaImportControllerDidFinishImportingData(KesaImportController&, KesaDataImport&) override
    {
        finished = true;
    }

    KesaDataImport& importFile(const QString& path)
    {
        controller.prepareImportWithDelegate(this, false);
        controller.importURLs({path}, true);
        EXPECT_TRUE(testsupport::runUntil([&] { return finished.load(); }));
        BRSharedOperationQueue().waitUntilAllOperationsAreFinished();
        return controller.importData();
    }
};

QByteArray savedFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray goldenLine(const char* what, const QByteArray& bytes)
{
    return QByteArray(what) + '\t' + bytes.toBase64() + '\n';
}

TEST(ImportedTrackSaveGolden, AnImportedGPXFileIsSavedAsBefore)
{
    const QString folder = testsupport::temporaryFolder();
    const QString file = folder + QStringLiteral("/ride.gpx");
    ASSERT_TRUE(importtest::writeFile(file, windingRideGPX()));
    ImportIntoDocument run;
    KesaDataImport& imported = run.importFile(file);
    ASSERT_EQ(imported.activities().size(), 1u);
    const ActivityPtr activity = imported.activities().front();
    ASSERT_EQ(activity->numberOfTrackPoints(), 2500);
    // The form compressed ahead on the import's worker is what the save writes.
    const QByteArray compressedAhead = activity->compressedTrackCache();
    ASSERT_FALSE(compressedAhead.isEmpty());
    imported.mergeIntoDocument(*run.document, false);
    // The merge leaves it for the save, which writes it without compressing the track again.
    EXPECT_TRUE(activity->compressedTrackCache() == compressedAhead);

    const QString package = folder + QStringLiteral("/Log.kesa");
    platform::Error error;
    ASSERT_TRUE(run.document->package().writeToPackage(package, false, &error)) << qPrintable(error.text);
    const QString id = activity->uniqueId();
    const QByteArray track = savedFileBytes(package + u'/' + storetest::detailPath(KesaDataPackagePart::tracks, id));
    QByteArray summary = savedFileBytes(package + u'/' + storetest::detailPath(KesaDataPackagePart::activities, id));
    ASSERT_FALSE(track.isEmpty());
    ASSERT_FALSE(summary.isEmpty());
    EXPECT_TRUE(track == KesaDataPackageSave::trackFileContents(compressedAhead));
    // An activity made fresh carries a random unique id, and each save's record of the track file
    // a random epoch: both are set to fixed values so that the bytes repeat.
    const std::optional<KesaDataPackageSummaryFile::TrackRecord> record =
        KesaDataPackageSummaryFile::read(summary).record;
    ASSERT_TRUE(record);
    EXPECT_EQ(record->digest, KesaDataPackageSummaryFile::trackDigest(track));
    QByteArray epoch(sizeof(record->epoch), '\0');
    qToBigEndian(record->epoch, epoch.data());
    ASSERT_EQ(summary.count(epoch), 1);
    summary.replace(epoch, QByteArray(epoch.size(), '\0'));
    summary.replace(id.toUtf8(), QByteArray(id.toUtf8().size(), '0'));

    const QByteArray written = goldenLine("track", track) + goldenLine("activity", summary);
    const QString golden = QStringLiteral("import/golden/imported-gpx-saved.golden");
    if (testsupport::rewriteFixtureWhenAsked("BR_WRITE_GOLDEN", golden, written)) return;
    const QByteArray expected = testsupport::readFixture(golden);
    ASSERT_FALSE(expected.isEmpty()) << qPrintable(golden);
    const QList<QByteArray> expectedLines = expected.split('\n'), writtenLines = written.split('\n');
    ASSERT_EQ(writtenLines.size(), expectedLines.size());
    for (qsizetype i = 0; i < writtenLines.size(); ++i)
        EXPECT_TRUE(writtenLines[i] == expectedLines[i]) << expectedLines[i].left(8).constData() << " changed";
}

} // namespace
