/*
 * Checks tab-separated text tables: how one file's lines become keys and values, and how the
 * shared lookup finds the table for the current resources folder. The lookup depends on global
 * state, the folder and a cache, so each change of folder is followed by a cache reset.
 */
#include "platform/foundation/values/Error.h"
#include "platform/foundation/text/Resources.h"
#include "platform/foundation/text/TextTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <thread>

using namespace platform;

TEST(TextTable, LooksUpKeysWithEscapesAndEmptyDefault)
{
    auto table = TextTable::fromFile(testsupport::fixturePath(QStringLiteral("text/Sample.tsv")));
    ASSERT_TRUE(table);
    struct Case {
        const char* key;
        // An empty text is expected for missing keys too, so this column cannot tell a stored
        // empty value from an absent one.
        QString expected;
    } cases[] = {
        {"plain", QStringLiteral("Plain text")},
        // The key keeps the six characters \U200A; the value holds a real hair space.
        {"METR-DIST:%.2f\\U200A%@", QStringLiteral("%.2f") + QChar(0x200A) + QStringLiteral("%@")},
        {"escapes", QStringLiteral("line\nbreak\ttab\\slash")},
        {"bad escape", QStringLiteral("keep \\Uxyz1 and \\q")},
        {"empty", QString()},
        {"dup", QStringLiteral("second")},
        {"missing key", QString()},
        {"no tab here", QString()},
        {"# sample table", QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(table->value(QString::fromUtf8(c.key)), c.expected) << c.key;
    // Tells the two apart: a key with an empty value is contained, a line without a tab is not.
    EXPECT_TRUE(table->contains(QStringLiteral("empty")));
    EXPECT_FALSE(table->contains(QStringLiteral("no tab here")));
}

TEST(TextTable, MissingFileIsAnError)
{
    Error error;
    EXPECT_FALSE(TextTable::fromFile(QStringLiteral("/nonexistent/table.tsv"), &error));
    EXPECT_TRUE(error.isSet());
}

TEST(TextTable, LocalizedReadsTheShippedTableOnceFromManyThreads)
{
    setResourcesDirectory(testsupport::resourcesPath());
    TextTable::resetCache();
    std::vector<std::thread> threads;
    // Sized before the threads start. Each thread writes only its own slot, so the vector needs no
    // lock.
    std::vector<QString> results(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&results, i] { results[i] = localized(QStringLiteral("GRP:MY GROUPS")); });
    // All threads must be finished before their results are read.
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, QStringLiteral("My Groups"));
    EXPECT_EQ(localized(QStringLiteral("METR-DIST:%.2f\\U200A%@")), QStringLiteral("%'.2f\u200A%@"));
    EXPECT_EQ(localized(QStringLiteral("NO SUCH KEY")), QString());
    // An unknown table answers like an unknown key, with an empty text.
    EXPECT_EQ(localized(QStringLiteral("GRP:DATE"), QStringLiteral("NoSuchTable")), QString());

    // Another folder: the cache is reset and the new tables are read.
    const QString folder = testsupport::temporaryFolder();
    QDir(folder).mkpath(QStringLiteral("text/en"));
    QFile file(folder + QStringLiteral("/text/en/Localizable.tsv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("GRP:DATE\tWhen\n");
    // Closing writes out buffered bytes, so the lookup below finds the full line.
    file.close();
    setResourcesDirectory(folder);
    TextTable::resetCache();
    EXPECT_EQ(localized(QStringLiteral("GRP:DATE")), QStringLiteral("When"));
    // Leaves neither the temporary folder nor its table behind for tests that run later in this
    // process.
    setResourcesDirectory(QString());
    TextTable::resetCache();
}
