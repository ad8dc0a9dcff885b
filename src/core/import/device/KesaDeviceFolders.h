#pragma once

#include <QString>
#include <QStringList>

// Where devices and their vendor software leave activity files, and which files there are read.
//
// Two source sets, each a list of folders:
//  - volume folders: the first of these that gives any folder: the "Garmin" folders of mounted
//    volumes, the device folders at the root of volumes named "navi2coach", the "gpsfiles" folder
//    of the first volume named "GPS Tracker" that has one, and the "latest" and "synched" workout
//    folders of music-player volumes;
//  - local folders, all of them in this order: the "Moveslink" and "Moveslink2" folders of the
//    "Suunto" support folder, the device folders of "Garmin/Devices", the FIT upload folders of
//    "Garmin/GarminConnect", and the activity folders of the watch named by tomTomDeviceName in
//    "TomTom MySports" of the home folder.
//
// Mounted volumes are the mount points where the desktop mounts removable media: directly in
// /media, in /media/<user> and in /run/media/<user>, read from the mount table in its order.
// Vendor support folders are looked for in the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share) and then in "Library/Application Support" of the home folder, where a user may
// have copied them from another computer.
//
// The folders are found anew at every call; nothing is cached. Any thread.
class KesaDeviceFolders {
public:
    struct Settings {
        bool preferGarminFITDataDuringSync = true;
        QString tomTomDeviceName = QStringLiteral("TomTom GPS Watch");
    };
    // Where to look; the defaults are the running system's (tests point them elsewhere).
    struct Environment {
        QString mountTablePath = QStringLiteral("/proc/self/mounts");
        // Folders whose mounted sub-folders are volumes: /media/<user>, /run/media/<user>, /media.
        QStringList mediaFolders;
        QString homeDirectory;
        // The data folder, then "Library/Application Support" of the home folder.
        QStringList supportDirectories;
        static Environment system();
    };

    KesaDeviceFolders(Settings settings, Environment environment);

    // The volume folders (local off) or the local folders (local on).
    QStringList historyFilePaths(bool local) const;
    bool isVolumeMountedDevice() const { return !historyFilePaths(false).isEmpty(); }
    bool isLocalSyncPathsAvailable() const { return !historyFilePaths(true).isEmpty(); }

    // Mount points of removable media, in the mount table's order.
    QStringList mountedLocalVolumePaths() const;
    QStringList garminVolumePaths() const;
    QStringList garminVolumePathsAtPath(const QString& volume) const;
    QStringList o_synceVolumePaths() const;
    QStringList amodGPSTrackerPaths() const;
    QStringList iPodHistoryPaths() const;
    QStringList suuntoMoveslinkPaths() const;
    QStringList garminANTPaths() const;
    QStringList garminConnectPaths() const;
    QStringList tomTomPaths() const;
    // The activity folder ("Activities", else "History", as the FIT preference says) and the
    // "Weight" (else "Monitoring") folder of a device folder.
    void addANTPathsForDevicePath(const QString& devicePath, QStringList& paths) const;

    // Whether a file of a source folder is read (both rules below).
    static bool isAllowedFilename(const QString& name, const QString& folder);
    // In "Suunto/Moveslink2" only log files, not the program's settings; in "Suunto/Moveslink"
    // only XML whose root holds MovesCount/Moves/Move.
    static bool isAllowedSuuntoMoveslinkFile(const QString& name, const QString& folder);
    static bool isSuuntoMovesCount2File(const QString& name);
    static bool isSuuntoMovesCountFile(const QString& path);
    // In the watch folders of "TomTom MySports", not the watch's own binary files.
    static bool isAllowedTomTomFile(const QString& name, const QString& folder);

    // One mount point of a mount-table line, its escapes (\040 for a blank...) decoded; empty for
    // a line that is not of the table's form.
    static QString mountPointOfMountTableLine(const QString& line);

private:
    QStringList volumesNamed(const QString& name) const;

    Settings m_settings;
    Environment m_environment;
};
