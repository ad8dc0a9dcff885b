/*
 * Builds folder lists by probing the file system: each finder starts from a mounted volume, a
 * support directory or the home folder, appends fixed sub-folder names and keeps what exists.
 * historyFilePaths joins the finders' lists or picks one of them. The volume finders start from
 * mountedLocalVolumePaths, which has the mount table decoded by mountPointOfMountTableLine. The
 * static filename rules work apart from this: they judge a file by the names of its folder and the
 * folders above, and in one case by its content. The finders are const and share only the settings
 * and environment, so they need no order of calls.
 */
#include "src/core/import/device/KesaDeviceFolders.h"

#include "BRFramework/BRXMLDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// QFileInfo follows symbolic links, so a link to a folder counts as one; a missing path gives
// false.
bool isFolder(const QString& path) { return QFileInfo(path).isDir(); }
bool exists(const QString& path) { return QFileInfo::exists(path); }
QString join(const QString& folder, const QString& name) { return folder + u'/' + name; }

// Every entry of a folder but "." and "..", hidden ones too, by name.
QStringList entriesOf(const QString& folder)
{
    // A missing folder gives an empty list, so callers loop without testing first. Plain files and
    // dangling links are listed too, which is why callers check what an entry is.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A name from the settings that stands for one folder: never a path of its own.
bool isPlainFolderName(const QString& name)
{
    // The name is appended to a fixed folder, so a slash or ".." would lead out of it: ".." below
    // "TomTom MySports" would be the home folder itself.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace

KesaDeviceFolders::Environment KesaDeviceFolders::Environment::system()
{
    Environment environment;
    QString user = qEnvironmentVariable("USER");
    // USER can be unset, for instance in a service; the last part of the home path then stands in
    // for it.
    if (user.isEmpty())
        user = QFileInfo(QDir::homePath()).fileName();
    if (isPlainFolderName(user))
        environment.mediaFolders << QStringLiteral("/media/") + user << QStringLiteral("/run/media/") + user;
    environment.mediaFolders << QStringLiteral("/media");
    environment.homeDirectory = QDir::homePath();
    // The order counts here: the local finders walk these directories in turn, so it becomes the
    // order of their results. mediaFolders is only searched, so its order has no effect.
    environment.supportDirectories << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                   << join(environment.homeDirectory, QStringLiteral("Library/Application Support"));
    return environment;
}

KesaDeviceFolders::KesaDeviceFolders(Settings settings, Environment environment)
    : m_settings(std::move(settings)), m_environment(std::move(environment))
{
}

QStringList KesaDeviceFolders::historyFilePaths(bool local) const
{
    // The local lists are added together, so the files of several vendors' programs are read in
    // one sync.
    if (local)
        return suuntoMoveslinkPaths() + garminANTPaths() + garminConnectPaths() + tomTomPaths();
    // The order of these member pointers is the precedence. The first list that is not empty ends
    // the search, so a Garmin volume hides a music player mounted beside it.
    for (const auto source : {&KesaDeviceFolders::garminVolumePaths, &KesaDeviceFolders::o_synceVolumePaths,
                              &KesaDeviceFolders::amodGPSTrackerPaths, &KesaDeviceFolders::iPodHistoryPaths}) {
        if (QStringList paths = (this->*source)(); !paths.isEmpty())
            return paths;
    }
    return {};
}

QString KesaDeviceFolders::mountPointOfMountTableLine(const QString& line)
{
    // The line is split before its escapes are decoded. A blank inside a mount point is still \040
    // at this stage and does not cut the field in two.
    const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
    if (fields.size() < 2)
        return {};
    // Blanks, tabs, line breaks and backslashes of a mount point are written as \ooo.
    const QString& field = fields[1];
    QString path;
    const auto isOctal = [](QChar c) { return c >= u'0' && c <= u'7'; };
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape needs three octal digits after the backslash; anything else is copied as it
        // stands. For \040 the code is 0 * 64 + 4 * 8 + 0 = 32, a blank, so "/media/a\040b"
        // becomes "/media/a b".
        if (field[i] == u'\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            const int code = (field[i + 1].unicode() - u'0') * 64 + (field[i + 2].unicode() - u'0') * 8 +
                             (field[i + 3].unicode() - u'0');
            // \000 stays as text, so decoding puts no null character into a path.
            if (code > 0) {
                path.append(QChar(code));
                // With the loop's own step this moves past the four characters of the escape.
                i += 3;
                continue;
            }
        }
        path.append(field[i]);
    }
    // Some table entries have no absolute path as mount point; they give an empty text, which the
    // caller skips.
    return path.startsWith(u'/') ? path : QString();
}

QStringList KesaDeviceFolders::mountedLocalVolumePaths() const
{
    QFile table(m_environment.mountTablePath);
    // An unreadable table means no volumes, not an error.
    if (!table.open(QIODevice::ReadOnly))
        return {};
    QStringList volumes;
    // The table of one system is small; the cap keeps a strange file from being read whole.
    const QByteArray text = table.read(qint64(4) << 20);
    for (const QByteArray& line : text.split('\n')) {
        const QString mountPoint = mountPointOfMountTableLine(QString::fromUtf8(line));
        // One mount point can appear in several lines when file systems are mounted over each
        // other; it is listed once.
        if (mountPoint.isEmpty() || volumes.contains(mountPoint))
            continue;
        const QString parent = QFileInfo(mountPoint).path();
        // Only direct children of a media folder count. "/media/anna/STICK" passes because its
        // parent "/media/anna" is listed. "/media/anna" has the listed parent "/media" but is a
        // media folder itself and is left out. The disk is asked last, so only for mount points
        // that pass the name tests.
        if (m_environment.mediaFolders.contains(parent) && !m_environment.mediaFolders.contains(mountPoint) &&
            isFolder(mountPoint))
            volumes.append(mountPoint);
    }
    return volumes;
}

QStringList KesaDeviceFolders::volumesNamed(const QString& name) const
{
    QStringList volumes;
    for (const QString& volume : mountedLocalVolumePaths()) {
        // The whole name must match, in either case: "GPS TRACKER" is taken for "GPS Tracker",
        // "GPS Tracker1" is not.
        if (QFileInfo(volume).fileName().compare(name, Qt::CaseInsensitive) == 0)
            volumes.append(volume);
    }
    return volumes;
}

QStringList KesaDeviceFolders::garminVolumePaths() const
{
    QStringList paths;
    for (const QString& volume : mountedLocalVolumePaths())
        paths += garminVolumePathsAtPath(volume);
    return paths;
}

QStringList KesaDeviceFolders::garminVolumePathsAtPath(const QString& volume) const
{
    const QString garmin = join(volume, QStringLiteral("Garmin"));
    QString fitFolder;
    // "Activities" is tried first and wins when both folders exist. Which name was found matters
    // again for the GPX step below.
    for (const char* name : {"Activities", "Activity"}) {
        if (isFolder(join(garmin, QString::fromLatin1(name)))) {
            fitFolder = QString::fromLatin1(name);
            break;
        }
    }
    const QString history = join(garmin, QStringLiteral("History"));
    QStringList paths;
    // At most one of the FIT and History folders is taken. With both present the preference
    // decides; with one present that one is used whatever the preference says.
    if (!fitFolder.isEmpty() && (m_settings.preferGarminFITDataDuringSync || !isFolder(history)))
        paths.append(join(garmin, fitFolder));
    else if (isFolder(history))
        paths.append(history);
    const QString gpx = join(garmin, QStringLiteral("GPX"));
    // GPX is added beside an "Activity" folder, even if History was chosen over it, or when
    // nothing else was found. A volume with Activity, GPX/Archive and GPX/Current but no History
    // gives these three in that order; one with "Activities" gives no GPX folder.
    if ((fitFolder == u"Activity" || paths.isEmpty()) && isFolder(gpx)) {
        const QString archive = join(gpx, QStringLiteral("Archive"));
        // Archive replaces the GPX folder, while Current comes in addition to either.
        paths.append(isFolder(archive) ? archive : gpx);
        if (const QString current = join(gpx, QStringLiteral("Current")); isFolder(current))
            paths.append(current);
    }
    return paths;
}

QStringList KesaDeviceFolders::o_synceVolumePaths() const
{
    QStringList paths;
    for (const QString& volume : volumesNamed(QStringLiteral("navi2coach")))
        addANTPathsForDevicePath(volume, paths);
    return paths;
}

QStringList KesaDeviceFolders::amodGPSTrackerPaths() const
{
    for (const QString& volume : volumesNamed(QStringLiteral("GPS Tracker"))) {
        // The first volume that has the folder ends the search, so a second tracker is not read in
        // the same sync.
        if (const QString files = join(volume, QStringLiteral("gpsfiles")); isFolder(files))
            return {files};
    }
    return {};
}

QStringList KesaDeviceFolders::iPodHistoryPaths() const
{
    QStringList paths;
    for (const QString& volume : mountedLocalVolumePaths()) {
        const QString empeds = join(volume, QStringLiteral("iPod_Control/Device/Trainer/Workouts/Empeds"));
        for (const QString& entry : entriesOf(empeds)) {
            const QString folder = join(empeds, entry);
            if (!isFolder(folder))
                continue;
            for (const char* name : {"latest", "synched"}) {
                if (const QString path = join(folder, QString::fromLatin1(name)); isFolder(path))
                    paths.append(path);
            }
        }
    }
    return paths;
}

QStringList KesaDeviceFolders::suuntoMoveslinkPaths() const
{
    QStringList paths;
    for (const QString& support : m_environment.supportDirectories) {
        // isAllowedSuuntoMoveslinkFile recognises these folders by the same names. A folder added
        // or renamed here without a change there would be read with no file filter.
        for (const char* name : {"Suunto/Moveslink", "Suunto/Moveslink2"}) {
            if (const QString path = join(support, QString::fromLatin1(name)); isFolder(path))
                paths.append(path);
        }
    }
    return paths;
}

QStringList KesaDeviceFolders::garminANTPaths() const
{
    QStringList paths;
    for (const QString& support : m_environment.supportDirectories) {
        const QString devices = join(support, QStringLiteral("Garmin/Devices"));
        // Entries that are plain files need no test: nothing exists below them, so no path is
        // added.
        for (const QString& entry : entriesOf(devices))
            addANTPathsForDevicePath(join(devices, entry), paths);
    }
    return paths;
}

QStringList KesaDeviceFolders::garminConnectPaths() const
{
    QStringList paths;
    for (const QString& support : m_environment.supportDirectories) {
        const QString connect = join(support, QStringLiteral("Garmin/GarminConnect"));
        for (const QString& entry : entriesOf(connect)) {
            const QString upload = join(join(connect, entry), QStringLiteral("Upload"));
            if (!exists(upload))
                continue;
            for (const char* name : {"FIT_TYPE_4", "FIT_TYPE_9"}) {
                if (const QString path = join(upload, QString::fromLatin1(name)); isFolder(path))
                    paths.append(path);
            }
        }
    }
    return paths;
}

QStringList KesaDeviceFolders::tomTomPaths() const
{
    // An empty name has to stop here. Joined to "TomTom MySports" it would give that folder again,
    // and the watch folders would be taken for activity folders.
    if (!isPlainFolderName(m_settings.tomTomDeviceName))
        return {};
    const QString mySports = join(m_environment.homeDirectory, QStringLiteral("TomTom MySports"));
    const QString watch = join(mySports, m_settings.tomTomDeviceName);
    if (!isFolder(mySports) || !isFolder(watch))
        return {};
    QStringList paths;
    // Each activity has its own folder below the watch folder, and isAllowedTomTomFile counts on
    // this depth.
    for (const QString& entry : entriesOf(watch)) {
        if (const QString path = join(watch, entry); isFolder(path))
            paths.append(path);
    }
    return paths;
}

void KesaDeviceFolders::addANTPathsForDevicePath(const QString& devicePath, QStringList& paths) const
{
    const QString activities = join(devicePath, QStringLiteral("Activities"));
    const QString history = join(devicePath, QStringLiteral("History"));
    // When both folders are there the FIT preference decides; otherwise the one present is used.
    // Results are appended, so a caller can collect several devices in one list.
    if (exists(activities) && (m_settings.preferGarminFITDataDuringSync || !isFolder(history)))
        paths.append(activities);
    else if (isFolder(history))
        paths.append(history);
    // This choice does not depend on the one above: a device can add an activity folder and a
    // weight folder. Monitoring is looked at only when there is no Weight.
    if (const QString weight = join(devicePath, QStringLiteral("Weight")); exists(weight))
        paths.append(weight);
    else if (const QString monitoring = join(devicePath, QStringLiteral("Monitoring")); exists(monitoring))
        paths.append(monitoring);
}

bool KesaDeviceFolders::isAllowedFilename(const QString& name, const QString& folder)
{
    // Each rule answers true outside its own vendor's folders, so joining them does not restrict
    // files from elsewhere.
    return isAllowedSuuntoMoveslinkFile(name, folder) && isAllowedTomTomFile(name, folder);
}

bool KesaDeviceFolders::isAllowedSuuntoMoveslinkFile(const QString& name, const QString& folder)
{
    const QFileInfo info(folder);
    // The folder must come without a trailing slash, or the names shift by one level. For
    // ".../Suunto/Moveslink2" the parent's name is "Suunto" and the folder's own name picks the
    // rule.
    if (QFileInfo(info.path()).fileName().toLower() != u"suunto")
        return true;
    const QString folderName = info.fileName().toLower();
    if (folderName == u"moveslink2")
        return isSuuntoMovesCount2File(name);
    // This rule opens and parses the file, so it needs the full path; the one above goes by the
    // name alone.
    if (folderName == u"moveslink")
        return isSuuntoMovesCountFile(join(folder, name));
    return true;
}

bool KesaDeviceFolders::isSuuntoMovesCount2File(const QString& name)
{
    const QString lower = name.toLower();
    // The suffix is what follows the last dot: "log.1.sml" passes, "log.sml.gz" does not.
    const QString extension = QFileInfo(lower).suffix();
    if (extension != u"sml" && extension != u"xml")
        return false;
    return lower != u"settings.xml" && lower != u"storage.xml" && lower != u"library.xml";
}

bool KesaDeviceFolders::isSuuntoMovesCountFile(const QString& path)
{
    const BRXMLDocument document = BRXMLDocument::initWithContentsOfURL(QUrl::fromLocalFile(path));
    const BRXMLElement root = document.rootElement();
    return root && root.findNodeWithPath({"MovesCount", "Moves", "Move"});
}

bool KesaDeviceFolders::isAllowedTomTomFile(const QString& name, const QString& folder)
{
    // The folder is an activity folder of a watch folder of "TomTom MySports".
    const QString watchFolder = QFileInfo(folder).path();
    // For ".../TomTom MySports/Watch/run1" the watch folder is ".../Watch" and the name above it
    // is "TomTom MySports". This comparison heeds case; the suffix is compared in lower case.
    const QString grandParent = QFileInfo(QFileInfo(watchFolder).path()).fileName();
    return grandParent != u"TomTom MySports" || QFileInfo(name).suffix().toLower() != u"ttbin";
}
