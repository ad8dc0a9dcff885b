/*
 * Runs KesaDeviceSync with a shell script in the place of gpsbabel and with temporary folders as
 * the system, and checks how a run ends and what reaches the collector. Data come either from the
 * folders of a mounted volume or from the converter's standard output. The script is found through
 * PATH, so the FakeGPSBabel has to exist before the sync starts the converter. What happened is
 * read from the return value, the collector's import result and gpsBabel().outcome().
 */
#include "src/core/import/device/KesaDeviceSync.h"

#include "DeviceTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace devicetest;

TEST(KesaDeviceSync, AConverterThatFailsMeansNoDevice)
{
    FakeGPSBabel babel("exit 1\n");
    Collector collector;
    KesaDeviceSync sync(collector, {}, emptySystem());
    sync.gpsBabel().setDeviceFolder(testsupport::temporaryFolder()); // no serial logger either
    EXPECT_EQ(sync.executeSyncWithDevice(), KesaDeviceSync::Finish::CleanUp);
    EXPECT_TRUE(collector.importResult().GPSDeviceNotAvailable());
    EXPECT_EQ(sync.gpsBabel().outcome(), KesaGPSBabel::Outcome::Failed);
    // The script notes its arguments before its body runs, so they are there although it exits
    // with 1. A further run would overwrite them, so this was the last one.
    EXPECT_EQ(babel.arguments(), KesaGPSBabel::GPSBabelForGarminAccessCommandLineArguments());
    EXPECT_TRUE(collector.activities().empty());
}

TEST(KesaDeviceSync, TheConvertersTCXIsImported)
{
    // The quoted 'EOF' stops the shell from expanding anything in the TCX. kTCX ends with a line
    // break, which puts the closing EOF on a line of its own, as a here-document needs.
    FakeGPSBabel babel(QByteArray("cat <<'EOF'\n") + kTCX + "EOF\n");
    Collector collector;
    // The collector's registry is the program's; without its XML reader the import below reads nothing.
    ASSERT_TRUE(collector.readerRegistry() && collector.readerRegistry()->readerNamed(QStringLiteral("xml")))
        << "no XML reader registered";
    KesaDeviceSync sync(collector, {}, emptySystem());
    EXPECT_EQ(sync.executeSyncWithDevice(), KesaDeviceSync::Finish::PostProcess);
    EXPECT_FALSE(collector.importResult().GPSDeviceNotAvailable());
    ASSERT_EQ(collector.activities().size(), 1u);
    EXPECT_EQ(collector.activities()[0]->numberOfTrackPoints(), 2);
}

TEST(KesaDeviceSync, AConverterThatHangsIsStopped)
{
    // With exec the sleep takes the place of the shell, so stopping the process stops the sleep
    // too and leaves no child behind that holds the output open.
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
    // Plain files stand in for device nodes. If a shell ever parsed the second name, it would run
    // touch and create "pwned".
    for (const char* name : {"rfcomm-logger1", "ttyS0; touch pwned"})
        QFile(devices + u'/' + QString::fromLatin1(name)).open(QIODevice::WriteOnly);

    struct Case { const char* setting; std::optional<QString> device; };
    // A setting matches a whole name or its beginning. The empty setting would begin any name, yet
    // it selects nothing.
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
    // The relative path refers to the working directory, which a child process inherits by
    // default.
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST(KesaDeviceSync, NoConverterOnThePath)
{
    const QByteArray path = qgetenv("PATH");
    // PATH is replaced, not extended, so a gpsbabel installed on the machine is not found either.
    qputenv("PATH", testsupport::temporaryFolder().toUtf8());
    Collector collector;
    KesaDeviceSync sync(collector, {}, emptySystem());
    EXPECT_EQ(sync.readDataFromDeviceUsingGPSBabel(), std::nullopt);
    qputenv("PATH", path);
    EXPECT_EQ(sync.gpsBabel().outcome(), KesaGPSBabel::Outcome::NotFound);
    EXPECT_TRUE(collector.importResult().GPSDeviceNotAvailable());

    // Not looking differs from not finding: with the converter disabled there is no data either,
    // but the device is not reported as unavailable.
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
    // Closing flushes the buffer, so the table is on disk before the sync reads it.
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
    // A new collector keeps the first run's result out of the count. The run ends in PostProcess
    // although nothing was imported, because one file was passed on.
    Collector second;
    KesaDeviceSync again(second, {}, environment);
    EXPECT_EQ(again.executeSyncWithDevice(), KesaDeviceSync::Finish::PostProcess);
    EXPECT_EQ(second.importResult().urlsWithUnknownFormat().size(), 1);
}
