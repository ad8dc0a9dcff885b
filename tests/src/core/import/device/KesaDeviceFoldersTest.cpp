/*
 * Checks which folders KesaDeviceFolders offers as sources of workout files and which files in
 * them it accepts. Most tests build a directory tree below a temporary folder with FakeSystem,
 * whose folders() writes a mount table and passes the paths on as the environment. Volumes have to
 * be added before folders() is called, because the table is made from the list as it stands then.
 * Results are compared as paths relative to the temporary root.
 */
#include "src/core/import/device/KesaDeviceFolders.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A made-up file system: a media folder with mounted volumes, a home and a support folder.
struct FakeSystem {
    // The next three paths build on this one, and members are initialised in the order of
    // declaration, so root has to stay first.
    QString root = testsupport::temporaryFolder();
    QString media = root + QStringLiteral("/media/ann");
    QString home = root + QStringLiteral("/home");
    QString support = home + QStringLiteral("/.local/share");
    // folders() writes these paths into the mount table. A directory made with folder() alone is
    // missing here and counts as unmounted, even below media.
    QStringList mounted;

    void folder(const QString& path) const { QDir().mkpath(path); }
    void file(const QString& path, const QByteArray& bytes = "x") const
    {
        // QFile does not create missing directories, so without this step the open below would
        // fail.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    // A volume mounted at media/<name>.
    QString volume(const QString& name)
    {
        const QString path = media + u'/' + name;
        folder(path);
        mounted << path;
        return path;
    }

    KesaDeviceFolders folders(KesaDeviceFolders::Settings settings = {}) const
    {
        QString table = QStringLiteral("proc /proc proc rw 0 0\n/dev/sda1 / ext4 rw 0 0\n");
        // Spaces separate the fields of a mount table, so a space inside a path is written as the
        // octal escape \040. Unescaped, the mount point of "GPS Tracker" would end at "GPS".
        for (const QString& path : mounted)
            table += QStringLiteral("/dev/sdb1 %1 vfat rw 0 0\n").arg(QString(path).replace(u' ', QStringLiteral("\\040")));
        file(root + QStringLiteral("/mounts"), table.toUtf8());
        KesaDeviceFolders::Environment environment;
        environment.mountTablePath = root + QStringLiteral("/mounts");
        environment.mediaFolders = {media};
        environment.homeDirectory = home;
        environment.supportDirectories = {support, home + QStringLiteral("/Library/Application Support")};
        return KesaDeviceFolders(settings, environment);
    }
    QStringList relative(const QStringList& paths) const
    {
        QStringList result;
        for (const QString& path : paths)
            result << QDir(root).relativeFilePath(path);
        return result;
    }
};

} // namespace

// The mount point is the second field, with octal escapes decoded: \040 is 32, a space, and \134
// is 92, a backslash. An escape with fewer than three digits stays as it is. A line without a
// second field, or with one that is no absolute path, gives an empty string.
TEST(KesaDeviceFolders, MountTableLines)
{
    struct Case { const char* line; const char* mountPoint; };
    const Case cases[] = {
        {"/dev/sdb1 /media/ann/GARMIN vfat rw 0 0", "/media/ann/GARMIN"},
        {"/dev/sdb1 /media/ann/GPS\\040Tracker vfat rw 0 0", "/media/ann/GPS Tracker"},
        {"/dev/sdb1 /media/ann/a\\134b vfat rw 0 0", "/media/ann/a\\b"},
        {"/dev/sdb1 /media/ann/x\\04 vfat", "/media/ann/x\\04"},
        {"garbage", ""},
        {"a relative x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KesaDeviceFolders::mountPointOfMountTableLine(QString::fromLatin1(c.line)), QString::fromLatin1(c.mountPoint))
            << c.line;
}

TEST(KesaDeviceFolders, GarminVolumes)
{
    FakeSystem system;
    const QString garmin = system.volume(QStringLiteral("GARMIN")) + QStringLiteral("/Garmin");
    system.folder(garmin + QStringLiteral("/Activities"));
    system.folder(garmin + QStringLiteral("/History"));
    // Both folders exist, but one is listed: the FIT folder by default, History once the setting
    // is off.
    EXPECT_EQ(system.relative(system.folders().historyFilePaths(false)), QStringList{"media/ann/GARMIN/Garmin/Activities"});
    EXPECT_EQ(system.relative(system.folders({.preferGarminFITDataDuringSync = false}).historyFilePaths(false)),
              QStringList{"media/ann/GARMIN/Garmin/History"});

    // A FIT folder named "Activity" is read with the GPX folders.
    FakeSystem older;
    const QString edge = older.volume(QStringLiteral("EDGE")) + QStringLiteral("/Garmin");
    older.folder(edge + QStringLiteral("/Activity"));
    older.folder(edge + QStringLiteral("/GPX/Current"));
    EXPECT_EQ(older.relative(older.folders().historyFilePaths(false)),
              (QStringList{"media/ann/EDGE/Garmin/Activity", "media/ann/EDGE/Garmin/GPX", "media/ann/EDGE/Garmin/GPX/Current"}));
}

TEST(KesaDeviceFolders, OtherVolumesAndTheirOrder)
{
    FakeSystem system;
    // This volume is mounted first, yet the list expected below holds folders of the second volume
    // alone, and Monitoring is not among them.
    system.folder(system.volume(QStringLiteral("GPS Tracker")) + QStringLiteral("/gpsfiles"));
    const QString navi = system.volume(QStringLiteral("NAVI2COACH"));
    system.folder(navi + QStringLiteral("/Activities"));
    system.folder(navi + QStringLiteral("/Weight"));
    system.folder(navi + QStringLiteral("/Monitoring"));
    // The device folders of the navi2coach volume come before the tracker's folder.
    EXPECT_EQ(system.relative(system.folders().historyFilePaths(false)),
              (QStringList{"media/ann/NAVI2COACH/Activities", "media/ann/NAVI2COACH/Weight"}));

    FakeSystem player;
    const QString empeds = player.volume(QStringLiteral("IPOD")) + QStringLiteral("/iPod_Control/Device/Trainer/Workouts/Empeds");
    player.folder(empeds + QStringLiteral("/1234/latest"));
    player.folder(empeds + QStringLiteral("/1234/synched"));
    player.folder(empeds + QStringLiteral("/5678/other"));
    EXPECT_EQ(player.relative(player.folders().historyFilePaths(false)).size(), 2);

    // A folder that is no mount point, and a volume elsewhere, are no device.
    FakeSystem none;
    // folder() makes the directories but leaves the mounted list empty, so the table has no line
    // for them.
    none.folder(none.media + QStringLiteral("/GARMIN/Garmin/Activities"));
    EXPECT_FALSE(none.folders().isVolumeMountedDevice());
}

TEST(KesaDeviceFolders, LocalFolders)
{
    FakeSystem system;
    system.folder(system.support + QStringLiteral("/Suunto/Moveslink2"));
    system.folder(system.support + QStringLiteral("/Garmin/Devices/3831/Activities"));
    system.folder(system.support + QStringLiteral("/Garmin/Devices/3831/Weight"));
    system.folder(system.support + QStringLiteral("/Garmin/Devices/3831/Monitoring"));
    system.folder(system.home + QStringLiteral("/Library/Application Support/Garmin/GarminConnect/ann/Upload/FIT_TYPE_4"));
    // The dated folder is what gets listed, not the watch folder above it. The first call below
    // passes no settings, so the watch name matched is the default one.
    system.folder(system.home + QStringLiteral("/TomTom MySports/TomTom GPS Watch/2024-05-01"));
    EXPECT_EQ(system.relative(system.folders().historyFilePaths(true)),
              (QStringList{"home/.local/share/Suunto/Moveslink2", "home/.local/share/Garmin/Devices/3831/Activities",
                           "home/.local/share/Garmin/Devices/3831/Weight",
                           "home/Library/Application Support/Garmin/GarminConnect/ann/Upload/FIT_TYPE_4",
                           "home/TomTom MySports/TomTom GPS Watch/2024-05-01"}));
    // A watch name from the settings names one folder, never a path.
    for (const char* name : {"..", "../TomTom MySports/TomTom GPS Watch", ""})
        EXPECT_TRUE(system.folders({.tomTomDeviceName = QString::fromLatin1(name)}).tomTomPaths().isEmpty()) << name;
}

// The answer depends on name and folder together: run.ttbin is refused in the watch folder but
// accepted in the home folder.
TEST(KesaDeviceFolders, FileFilters)
{
    FakeSystem system;
    const QString moveslink = system.support + QStringLiteral("/Suunto/Moveslink");
    // Both files end in .xml, so the verdict for this folder rests on their contents: the one with
    // a Move element passes, the settings file does not.
    system.file(moveslink + QStringLiteral("/move.xml"), "<MovesCount><Moves><Move/></Moves></MovesCount>");
    system.file(moveslink + QStringLiteral("/other.xml"), "<Settings/>");
    struct Case { QString name; QString folder; bool allowed; };
    // Spelled in capitals and not created on disk, so these cases hold regardless of letter case
    // and without a file to look into.
    const QString moveslink2 = system.support + QStringLiteral("/SUUNTO/Moveslink2");
    const QString watch = system.home + QStringLiteral("/TomTom MySports/TomTom GPS Watch/2024-05-01");
    const Case cases[] = {
        {"log-1.sml", moveslink2, true},       {"Settings.xml", moveslink2, false}, {"storage.XML", moveslink2, false},
        {"log-2.xml", moveslink2, true},       {"notes.txt", moveslink2, false},    {"move.xml", moveslink, true},
        {"other.xml", moveslink, false},       {"run.ttbin", watch, false},         {"run.fit", watch, true},
        {"run.ttbin", system.home, true},      {"a.txt", system.home, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KesaDeviceFolders::isAllowedFilename(c.name, c.folder), c.allowed) << c.name.toStdString();
}
