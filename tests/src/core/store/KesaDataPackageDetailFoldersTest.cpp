// The detail folders of a package read straight from the disk answer as the package's tree does,
// stray files, folders and links included.
#include "src/core/store/KesaDataPackageDetailFolders.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "src/core/store/StoreTestSupport.h"
#include "src/core/store/KesaDataPackage.h"

#include "platform/foundation/files/FileWrapper.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace storetest;

namespace {

using Entry = KesaDataPackageDetailFolders::Entry;

QString detailFoldersTestPath(const QString& package, const QString& part, const QString& id)
{
    return package + QLatin1Char('/') + part + QLatin1Char('/') + KesaDataPackageSave::detailFolder(id) + QLatin1Char('/') + id;
}

void putFile(const QString& path, const QByteArray& bytes = "stray")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

} // namespace

TEST(KesaDataPackageDetailFolders, TheDiskAnswersAsTheTreeWithStraysFoldersAndLinks)
{
    const QString folder = testsupport::temporaryFolder();
    const QString package = folder + QStringLiteral("/Log.kesa");
    KesaData data;
    data.addActivitiesNotUndoable({makeActivity(20), makeActivity(0, 700100000.0), makeActivity(30, 700200000.0)});
    const QStringList ids = idsOf(data);
    ASSERT_TRUE(data.package().writeToPackage(package));

    const QString activities = package + QStringLiteral("/activities");
    const QString tracks = package + QStringLiteral("/tracks");
    // Names no saved id starts with (ids are hexadecimal), so nothing of the save is in the way.
    const QString asFolder = QStringLiteral("ZZZZZZZZ-0000-4000-8000-000000000001");
    const QString asLink = QStringLiteral("ZZZZZZZZ-0000-4000-8000-000000000002");
    const QString underLink = QStringLiteral("ZYYYYYYY-0000-4000-8000-000000000003");
    const QString nowhere = QStringLiteral("ZXXXXXXX-0000-4000-8000-000000000004");
    // Strays at every depth, a temporary file of a stopped save, a folder and a link under an id's
    // name (the folder holding a file of its own), a c2 folder that is a link, a pipe and a name
    // that is no UTF-8 text.
    putFile(activities + QStringLiteral("/stray.txt"));
    putFile(activities + QStringLiteral("/Z/stray"));
    putFile(detailFoldersTestPath(package, QStringLiteral("activities"), ids[0]).replace(ids[0], QLatin1Char('.') + ids[0] + QStringLiteral(".saving-1f")));
    putFile(detailFoldersTestPath(package, QStringLiteral("activities"), asFolder) + QStringLiteral("/inside"));
    putFile(folder + QStringLiteral("/outside/ZY/Y/") + underLink);
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/outside"), detailFoldersTestPath(package, QStringLiteral("activities"), asLink)));
    QDir().mkpath(tracks + QStringLiteral("/Z"));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/outside/ZY"), tracks + QStringLiteral("/Z/Y")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(activities + QStringLiteral("/Z/pipe")).constData(), 0600), 0);
    const QByteArray oddName = QFile::encodeName(activities + QStringLiteral("/Z/")).append("\xff\xfe");
    const int odd = ::open(oddName.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(odd, 0);
    ::close(odd);

    const QStringList parts{QStringLiteral("activities"), QStringLiteral("tracks")};
    platform::Error error;
    const auto disk = KesaDataPackageDetailFolders::fromDisk(package, parts, &error);
    ASSERT_TRUE(disk) << qPrintable(error.text);
    const auto tree = KesaDataPackageDetailFolders::fromTree(platform::FileWrapper::fromPath(package), parts);
    ::unlink(oddName.constData()); // a name the temporary folder's removal cannot name
    for (const QString& part : parts) {
        SCOPED_TRACE(qPrintable(part));
        EXPECT_EQ(disk->listing(part).files, tree->listing(part).files);
        EXPECT_EQ(disk->listing(part).links, tree->listing(part).links);
    }
    EXPECT_TRUE(disk->listing(QStringLiteral("activities")).files.contains(QStringLiteral("stray.txt")));
    EXPECT_EQ(disk->listing(QStringLiteral("tracks")).links, QStringList{QStringLiteral("Z/Y")});

    struct Case {
        QString part, id;
        Entry entry;
    };
    const Case cases[] = {
        {QStringLiteral("activities"), ids[0], Entry::RegularFile},
        {QStringLiteral("activities"), ids[1], Entry::RegularFile},
        {QStringLiteral("tracks"), ids[1], Entry::Absent}, // entered by hand: no track
        {QStringLiteral("tracks"), ids[2], Entry::RegularFile},
        {QStringLiteral("activities"), asFolder, Entry::Other},
        {QStringLiteral("activities"), asLink, Entry::Other},
        {QStringLiteral("tracks"), underLink, Entry::Absent},
        {QStringLiteral("activities"), nowhere, Entry::Absent},
        {QStringLiteral("elsewhere"), ids[0], Entry::Absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.part + QLatin1Char(' ') + c.id));
        EXPECT_EQ(disk->entryOf(c.part, c.id), c.entry);
        EXPECT_EQ(tree->entryOf(c.part, c.id), c.entry);
        const std::optional<QByteArray> fromDisk = disk->read(c.part, c.id);
        EXPECT_EQ(fromDisk.has_value(), c.entry == Entry::RegularFile);
        EXPECT_EQ(fromDisk, tree->read(c.part, c.id));
        if (fromDisk) {
            QFile file(detailFoldersTestPath(package, c.part, c.id));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(*fromDisk, file.readAll());
        }
    }
}
