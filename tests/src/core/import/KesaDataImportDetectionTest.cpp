/*
 * Checks how a collector picks the reader for a file, a block of data or an object, and what its
 * import result records when nothing is recognised. The tests with readers share a fixture of
 * three fake ones in a known order and look at the calls and paths these noted. The result
 * separates input that could not be opened, which the readers are not asked about, from input that
 * was opened but that no reader knew.
 */
#include "src/core/import/KesaDataImport.h"

#include "ImportTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace importtest;

namespace {

// A collector with readers "a" (recognises "A:"), "b" (recognises "B:") and the test format.
struct Detection {
    KesaDataImport collector;
    FakeReader* a;
    FakeReader* b;
    FakeReader* activities;
    Detection()
    {
        auto registry = std::make_shared<KesaImportReaderRegistry>();
        auto ra = std::make_unique<FakeReader>(QStringLiteral("a"), QByteArray("A:"));
        auto rb = std::make_unique<FakeReader>(QStringLiteral("b"), QByteArray("B:"));
        auto rc = std::make_unique<FakeReader>();
        // The plain pointers are taken before the moves below, which leave the unique pointers
        // empty. They stay usable as long as the registry and its readers live.
        a = ra.get();
        b = rb.get();
        activities = rc.get();
        // Readers are asked in the order they are added here, so the call counts in the tests
        // depend on it.
        registry->addReader(std::move(ra));
        registry->addReader(std::move(rb));
        registry->addReader(std::move(rc));
        collector.setReaderRegistry(registry);
    }
    QString file(const QString& name, const QByteArray& data)
    {
        const QString path = testsupport::temporaryFolder() + QLatin1Char('/') + name;
        EXPECT_TRUE(writeFile(path, data));
        return path;
    }
};

TEST(KesaDataImportDetection, ReadersAreTriedInOrderUntilOneRecognises)
{
    Detection d;
    const QString path = d.file(QStringLiteral("b.txt"), "B: anything");
    EXPECT_TRUE(d.collector.importFromURL(path));
    EXPECT_EQ(d.a->calls, 1);
    EXPECT_EQ(d.b->calls, 1);
    EXPECT_EQ(d.activities->calls, 0);
    EXPECT_EQ(d.b->paths, QStringList{path});
    EXPECT_TRUE(d.collector.importResult().isEmpty());
}

TEST(KesaDataImportDetection, FilesThatCannotBeUsedAreRecorded)
{
    struct Case {
        const char* name;
        QString path;
        bool openError;
        bool readersAsked;
    };
    Detection d;
    const QString folder = testsupport::temporaryFolder();
    const Case cases[] = {
        {"an empty file", d.file(QStringLiteral("empty.fit"), QByteArray()), false, true},
        {"a file nobody knows", d.file(QStringLiteral("notes.txt"), "hello"), false, true},
        {"a missing file", folder + QStringLiteral("/missing.gpx"), true, false},
        {"a folder", folder, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KesaDataImport& collector = d.collector;
        // One collector serves all cases, so the former case's records must go first. The reader's
        // call count is not reset with them, hence the difference from the count taken before the
        // import.
        collector.importResult().reset();
        const int before = d.a->calls;
        EXPECT_FALSE(collector.importFromURL(c.path));
        const KesaImportResult& result = collector.importResult();
        EXPECT_EQ(result.fileOpenErrors(), c.openError);
        EXPECT_EQ(result.dataInUnknownFormat(), !c.openError);
        EXPECT_EQ(result.urlsWithOpenErrors(), c.openError ? QStringList{c.path} : QStringList());
        EXPECT_EQ(result.urlsWithUnknownFormat(), c.openError ? QStringList() : QStringList{c.path});
        if (c.openError) { EXPECT_FALSE(result.openErrorReasons().value(0).isEmpty()); }
        EXPECT_EQ(d.a->calls - before, c.readersAsked ? 1 : 0);
    }
    EXPECT_EQ(d.collector.countOfActivities(), 0);
}

TEST(KesaDataImportDetection, DataHasNoPathToList)
{
    Detection d;
    EXPECT_FALSE(d.collector.importFromData("??"));
    EXPECT_TRUE(d.collector.importResult().dataInUnknownFormat());
    EXPECT_TRUE(d.collector.importResult().urlsWithUnknownFormat().isEmpty());
    // The reader is asked even without a file and gets an empty path. This is checked before the
    // next import, which asks the first reader again.
    EXPECT_EQ(d.a->paths, QStringList{QString()});
    EXPECT_TRUE(d.collector.importFromData(activityLine(7e8, 3)));
    EXPECT_EQ(d.collector.countOfActivities(), 1);
}

TEST(KesaDataImportDetection, ObjectsByKindAndOrigin)
{
    Detection d;
    // The file holds a readable activity, so opening it by mistake would import it; the refusal
    // below cannot come from bad content.
    const QString path = d.file(QStringLiteral("one.txt"), activityLine(7e8, 3));
    // A downloaded text is never opened as a path.
    EXPECT_FALSE(d.collector.importFromObject(path, KesaImportObjectOrigin::Download));
    EXPECT_EQ(d.a->calls, 0);
    EXPECT_TRUE(d.collector.importResult().isEmpty());
    EXPECT_FALSE(d.collector.importResult().dataInUnknownFormat());
    // The program's own item is.
    EXPECT_TRUE(d.collector.importFromObject(path, KesaImportObjectOrigin::LocalItem));
    EXPECT_EQ(d.collector.countOfActivities(), 1);
    // The first reader is asked and the third is not, so the search through the readers stops
    // early for dictionaries too.
    EXPECT_TRUE(d.collector.importFromObject(platform::ValueDictionary{{"b", 1}}, KesaImportObjectOrigin::Download));
    EXPECT_EQ(d.a->dictionaryCalls, 1);
    EXPECT_EQ(d.activities->dictionaryCalls, 0);
    // A number is neither text nor a dictionary: it is refused without being noted as an unknown
    // format.
    EXPECT_FALSE(d.collector.importFromObject(platform::Value(12), KesaImportObjectOrigin::LocalItem));
    EXPECT_FALSE(d.collector.importResult().dataInUnknownFormat());
}

TEST(KesaDataImportDetection, WithoutReadersNothingIsRecognised)
{
    // No registry is set, so even data that the test format reads elsewhere is recorded as
    // unknown.
    KesaDataImport collector;
    EXPECT_FALSE(collector.importFromData(activityLine(7e8, 3)));
    EXPECT_TRUE(collector.importResult().dataInUnknownFormat());
}

} // namespace
