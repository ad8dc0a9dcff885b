// JSON through the full registry: format detection finds it after the readers before it said no.
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/readers/KesaImportReaders.h"
#include "src/core/model/KesaAthlete.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/values/JsonValue.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QString jsonFixture(const char* name)
{
    return testsupport::fixturePath(QStringLiteral("import/json/") + QString::fromLatin1(name));
}

} // namespace

TEST(KesaImportReadersJSON, FilesAndDownloadsAreFound)
{
    KesaDataImport collector;
    collector.setReaderRegistry(makeBuiltInImportReaderRegistry());
    EXPECT_TRUE(collector.importFromURL(jsonFixture("activities_laps_streams.json")));
    EXPECT_EQ(collector.activities().size(), 3u);

    // An object a web-service client built, and the same form as downloaded bytes.
    QFile file(jsonFixture("weights_only.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const std::optional<platform::Value> object = platform::valueFromJson(bytes);
    ASSERT_TRUE(object);
    EXPECT_TRUE(collector.importFromObject(*object, KesaImportObjectOrigin::Download));
    EXPECT_TRUE(collector.importFromData(bytes));
    EXPECT_EQ(collector.athlete()->weightHistory().size(), 2u);
    EXPECT_TRUE(collector.importResult().urlsWithUnknownFormat().isEmpty());

    // JSON without a known root is nobody's.
    const QString unknown = testsupport::temporaryFolder() + QStringLiteral("/unknown.json");
    QFile out(unknown);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"somethingElse": {"activities": []}})");
    out.close();
    EXPECT_FALSE(collector.importFromURL(unknown));
    EXPECT_EQ(collector.importResult().urlsWithUnknownFormat(), QStringList{unknown});
}
