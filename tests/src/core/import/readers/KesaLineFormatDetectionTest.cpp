#include "src/core/import/KesaDataImport.h"
#include "src/core/import/readers/KesaImportReaders.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

// Files of the line formats go through format detection with every reader registered: each is
// recognised by its content whatever its name, and a text no reader knows is listed as unknown.
TEST(KesaLineFormatDetection, LineFormatsAreRecognisedByContent)
{
    struct Case { const char* fixture; int64_t points; };
    const Case cases[] = {
        {"import/line/logger.nmea", 3}, {"import/line/run.sdf", 3}, {"import/line/intervals.hrm", 3},
        {"import/line/training_data_export.csv", 3},
    };
    for (const auto& c : cases) {
        // The name says nothing: every file is called "upload.dat".
        QFile fixture(testsupport::fixturePath(QString::fromLatin1(c.fixture)));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        const QString path = testsupport::temporaryFolder() + QStringLiteral("/upload.dat");
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(fixture.readAll());
        copy.close();

        KesaDataImport collector;
        collector.setReaderRegistry(makeBuiltInImportReaderRegistry());
        EXPECT_TRUE(collector.importFromURL(path)) << c.fixture;
        ASSERT_EQ(collector.activities().size(), 1u) << c.fixture;
        EXPECT_EQ(collector.activities()[0]->numberOfTrackPoints(), c.points) << c.fixture;
    }

    const QString unknown = testsupport::temporaryFolder() + QStringLiteral("/notes.txt");
    QFile text(unknown);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Caf\xe9 notes, nothing to import\n");
    text.close();
    KesaDataImport collector;
    collector.setReaderRegistry(makeBuiltInImportReaderRegistry());
    EXPECT_FALSE(collector.importFromURL(unknown));
    EXPECT_TRUE(collector.importResult().dataInUnknownFormat());
}
