#include "src/core/import/device/KesaDeviceSync.h"

#include "src/core/import/KesaDataImport.h"
#include "src/core/import/readers/KesaImportReaders.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A "gpsbabel" of the test's own, first on the program path while the test runs. It records its
// arguments, one a line, next to itself.
struct FakeGPSBabel {
    QString folder = testsupport::temporaryFolder();
    QByteArray previousPath = qgetenv("PATH");

    explicit FakeGPSBabel(const QByteArray& body)
    {
        QFile script(folder + QStringLiteral("/gpsbabel"));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/arguments\"\n" + body);
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        qputenv("PATH", folder.toUtf8() + ':' + previousPath);
    }
    ~FakeGPSBabel() { qputenv("PATH", previousPath); }

    QStringList arguments() const
    {
        QFile file(folder + QStringLiteral("/arguments"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

// A collector with every reader, as the import controller makes it.
struct Collector : KesaDataImport {
    Collector() { setReaderRegistry(makeBuiltInImportReaderRegistry()); }
};

// A system without device volumes and without vendor folders.
KesaDeviceFolders::Environment emptySystem()
{
    const QString root = testsupport::temporaryFolder();
    KesaDeviceFolders::Environment environment;
    environment.mountTablePath = root + QStringLiteral("/no-mounts");
    environment.mediaFolders = {root + QStringLiteral("/media")};
    environment.homeDirectory = root;
    environment.supportDirectories = {root + QStringLiteral("/support")};
    return environment;
}

constexpr char kTCX[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">"
    "<Activities><Activity Sport=\"Running\"><Id>2024-05-01T10:00:00Z</Id>"
    "<Lap StartTime=\"2024-05-01T10:00:00Z\"><TotalTimeSeconds>10</TotalTimeSeconds><Track>"
    "<Trackpoint><Time>2024-05-01T10:00:00Z</Time><Position><LatitudeDegrees>48.1</LatitudeDegrees>"
    "<LongitudeDegrees>11.5</LongitudeDegrees></Position><HeartRateBpm><Value>120</Value></HeartRateBpm></Trackpoint>"
    "<Trackpoint><Time>2024-05-01T10:00:10Z</Time><Position><LatitudeDegrees>48.2</LatitudeDegrees>"
    "<LongitudeDegrees>11.6</LongitudeDegrees></Position><HeartRateBpm><Value>125</Value></HeartRateBpm></Trackpoint>"
    "</Track></Lap></Activity></Activities></TrainingCenterDatabase>\n";

} // namespace

TEST(KesaDeviceSync, AConverterThatFailsMeansNoDevice)
{
    FakeGPSBabel babel("exit 1\n");
    Collector collector;
    KesaDeviceSync sync(collector, {}, emptySystem());
    sync.gpsBabel().setDeviceFolder(testsupport::temporaryFolder()); // no serial logger either
    EXPECT_EQ(sync.executeSyncWithDevice(), KesaDeviceSync::Finish::CleanUp);
    EXPECT_TRUE(collector.importResult().GPSDeviceNotAvailable());
    EXPECT_EQ(sync.gpsBabel().outcome(), KesaGPSBabel::Outcome::Failed);
    EXPECT_EQ(babel.arguments(), KesaGPSBabel::GPSBabelForGarminAccessCommandLineArguments());
    EXPECT_TRUE(collector.activities().empty());
}

TEST(KesaDeviceSync, TheConvertersTCXIsImported)
{
    FakeGPSBabel babel(QByteArray("cat <<'EOF'\n") + kTCX + "EOF\n");
    Collector collector;
    if (!collector.readerRegistry()->readerNamed(QStringLiteral("xml")))
        GTEST_SKIP() << "no XML reader registered";
    KesaDeviceSync sync(collector, {}, emptySystem());
    EXPECT_EQ(sync.executeSyncWithDevice(), KesaDeviceSync::Finish::PostProcess);
    EXPECT_FALSE(collector.importResult().GPSDeviceNotAvailable());
    ASSERT_EQ(collector.activities().size(), 1u);
    EXPECT_EQ(collector.activities()[0]->numberOfTrackPoints(), 2);
}

TEST(KesaDeviceSync, AConverterThatHangsIsStopped)
{
    FakeGPSBabel babel("exec sleep 30\n");
    Collector collector;
    KesaDeviceSync sync(collector, {}, emptySystem());
    sync.gpsBabel().setTimeLimitMilliseconds(300);
    sync.gpsBabel().setDeviceFolder(testsupport::temporaryFolder());
    EXPECT_EQ(sync.executeSyncWithDevice(), KesaDeviceSync::Finish::CleanUp);
    EXPECT_EQ(sync.gpsBabel().outcome(), KesaGPSBabel::Outcome::TimedOut);
    EXPECT_TRUE(collector.importResult().GPSDeviceNotAvailable());
}

TEST(KesaDeviceSync, TheSerialLoggerIsNamedByItsWholeNameOrItsBeginning)
{
    FakeGPSBabel babel("exit 1\n");
    const QString devices = testsupport::temporaryFolder();
    for (const char* name : {"rfcomm-logger1", "ttyS0; touch pwned"})
        QFile(devices + u'/' + QString::fromLatin1(name)).open(QIODevice::WriteOnly);

    struct Case { const char* setting; std::optional<QString> device; };
    const Case cases[] = {
        {"rfcomm-logger", devices + QStringLiteral("/rfcomm-logger1")},
        {"rfcomm-logger1", devices + QStringLiteral("/rfcomm-logger1")},
        {"logger", std::nullopt}, // contained in a name, but not its beginning
        {"", std::nullopt},
        {"ttyS0; touch", devices + QStringLiteral("/ttyS0; touch pwned")},
    };
    KesaGPSBabel gpsBabel;
    gpsBabel.setDeviceFolder(devices);
    for (const auto& c : cases)
        EXPECT_EQ(gpsBabel.winTecDevicePath(QString::fromLatin1(c.setting)), c.device) << c.setting;

    // The device path travels as one argument: no shell splits it or runs what it says.
    Collector collector;
    KesaDeviceSync::Options options;
    options.GRaysDeviceName = QStringLiteral("ttyS0; touch");
    KesaDeviceSync sync(collector, options, emptySystem());
    sync.gpsBabel().setDeviceFolder(devices);
    EXPECT_EQ(sync.readDataFromDeviceUsingGPSBabel(), std::nullopt);
    EXPECT_EQ(babel.arguments(), KesaGPSBabel::GPSBabelForWinRaysCommandLineArguments(devices + QStringLiteral("/ttyS0; touch pwned")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST(KesaDeviceSync, NoConverterOnThePath)
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", testsupport::temporaryFolder().toUtf8());
    Collector collector;
    KesaDeviceSync sync(collector, {}, emptySystem());
    EXPECT_EQ(sync.readDataFromDeviceUsingGPSBabel(), std::nullopt);
    qputenv("PATH", path);
    EXPECT_EQ(sync.gpsBabel().outcome(), KesaGPSBabel::Outcome::NotFound);
    EXPECT_TRUE(collector.importResult().GPSDeviceNotAvailable());

    KesaDeviceSync::Options disabled;
    disabled.dontSyncUsingLegacyMethod = true;
    Collector other;
    EXPECT_EQ(KesaDeviceSync(other, disabled, emptySystem()).readDataFromDeviceUsingGPSBabel(), std::nullopt);
    EXPECT_FALSE(other.importResult().GPSDeviceNotAvailable());
}

TEST(KesaDeviceSync, DeviceFolders)
{
    // A volume folder holding only sub-folders: nothing to import.
    const QString root = testsupport::temporaryFolder();
    const QString volume = root + QStringLiteral("/media/GARMIN");
    QDir().mkpath(volume + QStringLiteral("/Garmin/Activities/sub"));
    QFile mounts(root + QStringLiteral("/mounts"));
    mounts.open(QIODevice::WriteOnly);
    mounts.write(("/dev/sdb1 " + volume + " vfat rw 0 0\n").toUtf8());
    mounts.close();
    KesaDeviceFolders::Environment environment = emptySystem();
    environment.mountTablePath = mounts.fileName();
    environment.mediaFolders = {root + QStringLiteral("/media")};

    Collector collector;
    KesaDeviceSync sync(collector, {}, environment);
    EXPECT_EQ(sync.executeSyncWithDevice(), KesaDeviceSync::Finish::CleanUp);
    EXPECT_TRUE(collector.importResult().noDataToImport());

    // A file appears: it goes to format detection (and is listed as unknown), "Laps" does not.
    QFile(volume + QStringLiteral("/Garmin/Activities/notes.txt")).open(QIODevice::WriteOnly);
    QFile(volume + QStringLiteral("/Garmin/Activities/Laps")).open(QIODevice::WriteOnly);
    Collector second;
    KesaDeviceSync again(second, {}, environment);
    EXPECT_EQ(again.executeSyncWithDevice(), KesaDeviceSync::Finish::PostProcess);
    EXPECT_EQ(second.importResult().urlsWithUnknownFormat().size(), 1);
}
