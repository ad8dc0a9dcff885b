/*
 * Runs whole files through format detection with the built-in readers and checks both the
 * activities and what the import result says about each file. A file ends up in one of three ways:
 * read completely, read in part with a reason, or refused with a reason. The FIT inputs are
 * written in memory and then damaged byte by byte, so each case breaks one rule of the format. A
 * reader that gives up midway is also put in front, to show that its points stay out of the next
 * reader's activity.
 */
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/import/KesaImportReader.h"
#include "src/core/import/readers/KesaImportReaders.h"

#include "support/FitFileWriter.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace fitwriter;
using namespace fitwriter::activity;

namespace {

QString writeFile(const QString& name, const QByteArray& data)
{
    // The file closes when this function returns, so the bytes are on disk before the import opens
    // the path. A failed write is only an EXPECT, because ASSERT cannot be used in a function that
    // returns a value.
    const QString path = testsupport::temporaryFolder() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
    return path;
}

} // namespace

TEST(FitDetection, TheFitReaderIsTriedFirst)
{
    const KesaImportReaderRegistryPtr registry = makeBuiltInImportReaderRegistry();
    // Must hold before front() is called, which is undefined on an empty list.
    ASSERT_FALSE(registry->isEmpty());
    EXPECT_EQ(registry->readers().front()->formatName(), QStringLiteral("fit"));
}

TEST(FitDetection, FitFilesAreRecognisedByContentAndDamagedOnesListed)
{
    FitFileWriter w = activityWriter();
    for (int t = 0; t < 3; ++t) point(w, t, 120 + t);
    const QByteArray good = w.bytes();
    QByteArray badCRC = good;
    // The file's last two bytes are its CRC. Flipping one of them leaves every record intact, so
    // only the checksum can give the damage away.
    badCRC[good.size() - 1] = char(badCRC[good.size() - 1] ^ 0xFF);
    const QByteArray settings = activityWriter({}, 2).bytes(); // sound, but nothing to import
    // Takes off the 2 CRC bytes and 3 bytes of the last record.
    QByteArray insideRecord = good.left(good.size() - 2 - 3); // the last record cut, sizes fitted
    // Byte 4 is the lowest byte of the header's little-endian data size. It must be at least 3
    // here, as nothing is borrowed from byte 5.
    insideRecord[4] = char(insideRecord[4] - 3);
    // Bytes 12 and 13 are the header's own CRC, which no longer fits the changed size; FIT lets 0
    // stand for a header CRC that is not given.
    insideRecord[12] = insideRecord[13] = 0;
    FitFileWriter::appendCRC(insideRecord);
    // The same bytes with the header untouched: it still promises the full size, so this file
    // counts as cut short and not as broken inside a record.
    const QByteArray cut = good.left(good.size() - 2 - 3);

    struct Case {
        const char* name;
        QByteArray bytes;
        bool recognised;
        QString reason; // shown with the path in the result's details
        size_t points = 0;
    };
    // If good had 100 bytes, cut would have 95 and insideRecord 97 with its new CRC. The messages
    // would then name 95 of 100 bytes for the first and byte 95, where the data end, for the
    // second. Both lose the third point with the cut record.
    const Case cases[] = {
        {"activity.txt", good, true, {}, 3},
        {"damaged.fit", badCRC, false, "The file is damaged: its checksum does not match its contents."},
        // Read up to the break, and listed as read in part.
        {"inside.fit", insideRecord, true,
         QStringLiteral("The file is damaged: its data end inside a record (byte %1).").arg(insideRecord.size() - 2),
         2},
        {"cut.fit", cut, true,
         QStringLiteral("The file is cut short: it ends after %1 of %2 bytes.").arg(cut.size()).arg(good.size()), 2},
        {"settings.fit", settings, false, QStringLiteral("not a file this program reads")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KesaDataImport collector;
        collector.setReaderRegistry(makeBuiltInImportReaderRegistry());
        const QString path = writeFile(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(collector.importFromURL(path), c.recognised);
        ASSERT_EQ(collector.activities().size(), c.recognised ? 1u : 0u);
        if (c.recognised) { EXPECT_EQ(collector.activities()[0]->numberOfTrackPoints(), int64_t(c.points)); }
        const KesaImportResult& result = collector.importResult();
        EXPECT_EQ(result.urlsWithUnknownFormat(), c.recognised ? QStringList{} : QStringList{path});
        const QString listed = c.reason.isEmpty() ? path : path + QStringLiteral(": ") + c.reason;
        if (!c.recognised) { EXPECT_EQ(result.filesWithUnknownFormatDescription(), listed); }
        // A reason on a recognised file means it was read in part; on a refused file it explains
        // the refusal.
        const bool readInPart = c.recognised && !c.reason.isEmpty();
        EXPECT_EQ(result.urlsReadInPart(), readInPart ? QStringList{path} : QStringList{});
        if (readInPart) { EXPECT_EQ(result.filesReadInPartDescription(), listed); }
        // Downloaded bytes go the same way.
        KesaDataImport downloaded;
        downloaded.setReaderRegistry(makeBuiltInImportReaderRegistry());
        EXPECT_EQ(downloaded.importFromData(c.bytes), c.recognised);
        // Bytes have no path to list, so a refusal shows as a flag instead.
        EXPECT_EQ(downloaded.importResult().dataInUnknownFormat(), !c.recognised);
    }
}

// A reader that stops halfway (a file that broke off) leaves its points behind in its own call:
// they never join the next reader's activity, and do not make a file without activities pass for
// one.
TEST(FitDetection, EachFileStartsWithoutAnUnfinishedActivity)
{
    struct HalfwayReader : KesaImportReader {
        QString formatName() const override { return QStringLiteral("halfway"); }
        bool importData(KesaImportSink&, const QByteArray&, const QString&) override
        {
            // Lives only in this call and is never handed to the sink, so its point is gone once
            // the reader returns false.
            ImportedActivity activity;
            activity.addPoint({.timeStamp = platform::Date(1.0e8), .heartrate = 99});
            return false;
        }
    };
    FitFileWriter w = activityWriter();
    for (int t = 0; t < 3; ++t) point(w, t, 120 + t);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool recognised;
        int64_t points;
    };
    // A leaked point would show as 4 points in the first case, and as an activity where none is
    // expected in the second.
    const Case cases[] = {{"activity", w.bytes(), true, 3}, {"settings", activityWriter({}, 2).bytes(), false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto registry = std::make_shared<KesaImportReaderRegistry>();
        // Added before the built-in readers so that it gets the bytes ahead of the reader that
        // accepts them.
        registry->addReader(std::make_unique<HalfwayReader>());
        registerBuiltInImportReaders(*registry);
        KesaDataImport collector;
        collector.setReaderRegistry(registry);
        EXPECT_EQ(collector.importFromData(c.bytes), c.recognised);
        ASSERT_EQ(collector.activities().size(), c.recognised ? 1u : 0u);
        if (c.recognised) { EXPECT_EQ(collector.activities()[0]->numberOfTrackPoints(), c.points); }
    }
}

// Whatever reader a refused file reaches, the result says why in plain words: a file no reader
// knows, and XML that breaks off with the byte where it does; the XML reader names no parser error
// for bytes that are not XML at all.
TEST(FileDetection, RefusedFilesSayWhyInPlainWords)
{
    // The trkpt element is still open when the trkseg end tag arrives, which is where the XML
    // breaks. That tag starts at byte 77, and the expected message names byte 79, the first letter
    // after its "</".
    const QByteArray gpx =
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"1\" lon=\"2\"></trkseg>";
    const struct {
        const char* name;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"activities.json", "{\"activities\": [1, 2, 3]}", QStringLiteral("not a file this program reads")},
        {"notes.txt", "Ran to the lake and back.", QStringLiteral("not a file this program reads")},
        {"broken.gpx", gpx, QStringLiteral("damaged at byte %1").arg(gpx.indexOf("</trkseg>") + 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KesaDataImport collector;
        collector.setReaderRegistry(makeBuiltInImportReaderRegistry());
        const QString path = writeFile(QString::fromLatin1(c.name), c.bytes);
        EXPECT_FALSE(collector.importFromURL(path));
        EXPECT_EQ(collector.importResult().filesWithUnknownFormatDescription(), path + QStringLiteral(": ") + c.reason);
    }
}
