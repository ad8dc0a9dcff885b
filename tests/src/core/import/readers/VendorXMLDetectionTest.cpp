// The vendor XML formats found by format detection through every registered reader.
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/readers/KesaImportReaders.h"
#include "src/core/model/KesaAthlete.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(VendorXMLDetection, EachFormatIsFoundByItsContent)
{
    struct Case {
        const char* fixture;
        size_t activities;
        size_t logEntries;
    };
    // The logbook is the one case without activities: its three entries are expected in the
    // athlete's weight history, which stays empty for the other formats.
    const Case cases[] = {
        {"fitlog/workbook.fitlog", 2, 0}, {"sportsdata/run.xml", 1, 0},     {"pwx/workout.pwx", 1, 0},
        {"moves/moves.xml", 3, 0},   {"sml/events.sml", 1, 0},         {"sml/pool-swim.sml", 1, 0},
        {"sml/multiroot.xml", 1, 0},      {"exercise/exercises.xml", 2, 0}, {"logbook/logbook.xml", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        QFile file(testsupport::fixturePath(QStringLiteral("import/") + QString::fromLatin1(c.fixture)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A new collector for each case keeps activities and weights of earlier fixtures out of
        // the counts.
        auto collector = std::make_shared<KesaDataImport>();
        collector->setReaderRegistry(makeBuiltInImportReaderRegistry());
        // Only the bytes are handed over, without path or file name, so the format has to be
        // recognised from the content alone.
        EXPECT_TRUE(collector->importFromData(file.readAll()));
        EXPECT_EQ(collector->activities().size(), c.activities);
        EXPECT_EQ(collector->athlete()->weightHistory().size(), c.logEntries);
    }
}
