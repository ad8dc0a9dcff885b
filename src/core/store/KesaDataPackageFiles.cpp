/*
 * Writes, flushes, renames, removes and reads files below one package folder, so that a file is
 * replaced in one step and the change can be made durable. Paths are relative to the package and
 * resolved through folder(), which opens one level at a time without following links and caches
 * the descriptors in m_folders. A durable save runs writeTemporary, flushWritten, rename, then
 * flushFolders: contents must reach the disk before the name points at them, and the folder entry
 * after. m_touched collects the folders whose entries changed until a flush takes them.
 */
#include "src/core/store/KesaDataPackageFiles.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Shared by temporaryNameFor and isTemporaryName: if only one of them changed, temporaries left by
// an interrupted save would no longer be recognised.
const QLatin1String kTemporaryMark(".saving-");

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

// Whether syncfs reports a failed write back of a file (Linux 5.8 on).
bool fileSystemFlushReportsFailures()
{
    // Worked out once per process. A release such as "5.15.0-91" gives 5 and 15 and passes,
    // "5.4.0" does not, and a release that cannot be parsed counts as not reporting.
    static const bool reports = [] {
        struct utsname name {};
        int major = 0, minor = 0;
        return ::uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &major, &minor) == 2 &&
               (major > 5 || (major == 5 && minor >= 8));
    }();
    return reports;
}

// Whether one syncfs may stand in for flushing file by file: the kernel must report failures and
// the file system must be one of the four listed. Any doubt, also a failed fstatfs, answers no,
// which leads to the slower single flushes.
bool fileSystemFlushesWhole(int folder)
{
    struct statfs fs {};
    return fileSystemFlushReportsFailures() && ::fstatfs(folder, &fs) == 0 &&
           (fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == XFS_SUPER_MAGIC || fs.f_type == BTRFS_SUPER_MAGIC ||
            fs.f_type == TMPFS_MAGIC);
}

} // namespace

// The table is one mutable static for all instances, so replacing an entry redirects that call
// everywhere. Opening, creating and writing do not go through it.
KesaDataPackageFiles::SystemCalls& KesaDataPackageFiles::systemCalls()
{
    static SystemCalls calls{::fdatasync, ::fsync, ::renameat, ::unlinkat, ::syncfs, fileSystemFlushesWhole};
    return calls;
}

KesaDataPackageFiles::KesaDataPackageFiles(const QString& packagePath)
    : m_path(packagePath)
{
    // No O_NOFOLLOW here: the package path itself may be a link, only the levels below it may not.
    // The root is cached under the empty path, where the recursion of folder() ends.
    m_root = ::open(encoded(packagePath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_root < 0) fail(&m_openError, errno, QStringLiteral("Could not open the package"), QString());
    else m_folders[QString()] = m_root;
}

KesaDataPackageFiles::~KesaDataPackageFiles()
{
    // The map owns the descriptors, m_root among them, so m_root must not be closed a second time.
    for (const auto& [relative, fd] : m_folders) ::close(fd);
}

// Takes the error number as an argument, so a caller passes errno before another call can change
// it. An empty relative path names the package itself.
bool KesaDataPackageFiles::fail(platform::Error* error, int err, const QString& what, const QString& relative) const
{
    const QString place = relative.isEmpty() ? m_path : m_path + QLatin1Char('/') + relative;
    // A link met on the way: say so, the system's text ("Too many levels of symbolic links") does not.
    const QString why = err == ELOOP ? QStringLiteral("a folder on the way is a symbolic link, which the document does not follow")
                                     : qt_error_string(err);
    return platform::setError(error, QString::fromLatin1(platform::kPOSIXErrorDomain), err,
                              QStringLiteral("%1 \"%2\": %3").arg(what, place, why));
}

// "a/b/id" gives "a/b", and a bare "id" gives the empty path, which is the package folder.
QString KesaDataPackageFiles::folderOf(const QString& relative)
{
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

QString KesaDataPackageFiles::nameOf(const QString& relative)
{
    return relative.mid(relative.lastIndexOf(QLatin1Char('/')) + 1);
}

// Resolves the parent first, then opens the last name relative to it: "a/b" goes through the root,
// then "a", then "b". The descriptor stays owned by m_folders, so callers must not close it. On -1
// errno holds the reason and must be read at once.
int KesaDataPackageFiles::folder(const QString& relative, bool create)
{
    if (m_root < 0) {
        errno = EBADF;
        return -1;
    }
    if (const auto it = m_folders.find(relative); it != m_folders.end()) return it->second;
    const int parent = folder(folderOf(relative), create);
    if (parent < 0) return -1;
    const QByteArray name = encoded(nameOf(relative));
    int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        // EEXIST is accepted because another process may have made the folder in between; the
        // second open then decides whether it really is a folder. The parent is marked as touched
        // since it gained an entry.
        if (::mkdirat(parent, name.constData(), 0777) != 0 && errno != EEXIST) return -1;
        m_touched.insert(folderOf(relative));
        fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    // A link opened with O_NOFOLLOW | O_DIRECTORY fails with ENOTDIR on some systems: name it.
    if (fd < 0 && errno == ENOTDIR) {
        struct stat st {};
        if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
        else errno = ENOTDIR;
    }
    if (fd < 0) return -1;
    m_folders[relative] = fd;
    return fd;
}

// Writes the bytes under a temporary name in the target's own folder, making missing folders, and
// returns the temporary's relative path. The target stays as it was until rename.
std::optional<QString> KesaDataPackageFiles::writeTemporary(const QString& relative, const QByteArray& bytes,
                                                            Flush flush, platform::Error* error)
{
    const QString folderPath = folderOf(relative);
    const int dir = folder(folderPath, true);
    if (dir < 0) {
        fail(error, errno, QStringLiteral("Could not write"), relative);
        return std::nullopt;
    }
    const QString temporary = temporaryNameFor(nameOf(relative));
    const QByteArray name = encoded(temporary);
    const int fd = ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        fail(error, errno, QStringLiteral("Could not write"), relative);
        return std::nullopt;
    }
    int err = 0;
    // A write may take only part of the bytes: of 10000, a first write of 4096 leaves 5904 to go
    // from offset 4096. A result of 0 is treated as a full disk, otherwise the loop might never
    // end.
    for (qsizetype done = 0; done < bytes.size() && err == 0;) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) err = n < 0 ? errno : ENOSPC;
        else done += n;
    }
    if (err == 0 && flush == Flush::Now) {
        err = flushFault(FlushKind::File, relative);
        if (err == 0 && systemCalls().fdatasync(fd) != 0) err = errno;
    }
    // Only a start: the flush that makes the file durable comes later (flushWritten).
    if (err == 0 && flush == Flush::Later) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    // Closing can report a late write error, but an earlier error is kept as the cause.
    if (::close(fd) != 0 && err == 0) err = errno;
    // After a stop by the hook the temporary is left in place and error is not filled.
    if (m_stopped) {
        errno = EINTR;
        return std::nullopt;
    }
    if (err != 0) {
        systemCalls().unlinkat(dir, name.constData(), 0);
        fail(error, err, QStringLiteral("Could not write"), relative);
        return std::nullopt;
    }
    m_touched.insert(folderPath);
    return folderPath.isEmpty() ? temporary : folderPath + QLatin1Char('/') + temporary;
}

// Reopens the temporary, so it must run before rename takes that name away. fdatasync acts on the
// file, not on the descriptor that wrote it. Errors name the target rather than the temporary.
bool KesaDataPackageFiles::flushFile(const QString& temporary, const QString& relative, platform::Error* error)
{
    if (const int err = flushFault(FlushKind::File, relative); err != 0)
        return m_stopped ? false : fail(error, err, QStringLiteral("Could not write"), relative);
    const int dir = folder(folderOf(temporary), false);
    const int fd =
        dir < 0 ? -1 : ::openat(dir, encoded(nameOf(temporary)).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(error, errno, QStringLiteral("Could not write"), relative);
    const int err = systemCalls().fdatasync(fd) != 0 ? errno : 0;
    ::close(fd);
    return err == 0 || fail(error, err, QStringLiteral("Could not write"), relative);
}

// From flushFileSystemFrom files on, one flush of the file system replaces the single ones, where
// canFlushFileSystem allows it.
bool KesaDataPackageFiles::flushWritten(const std::vector<Written>& written, platform::Error* error)
{
    if (written.size() >= flushFileSystemFrom && canFlushFileSystem()) return flushFileSystem(error);
    for (const Written& file : written)
        if (!flushFile(file.temporary, file.relative, error)) return false;
    return flushFolders(true, error);
}

bool KesaDataPackageFiles::canFlushFileSystem()
{
    // The file system's kind is asked once and kept; the mount check below runs each time because
    // m_folders grows. Checking the opened folders is enough, since files are written only through
    // them.
    if (!m_fileSystemFlushesWhole) m_fileSystemFlushesWhole = systemCalls().flushesWhole(m_root);
    if (!*m_fileSystemFlushesWhole) return false;
    // A folder of the package may be another file system's mount point.
    struct stat root {};
    if (::fstat(m_root, &root) != 0) return false;
    for (const auto& [relative, fd] : m_folders) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != root.st_dev) return false;
    }
    return true;
}

bool KesaDataPackageFiles::flushFileSystem(platform::Error* error)
{
    if (const int err = flushFault(FlushKind::FileSystem, QString()); err != 0)
        return m_stopped ? false : fail(error, err, QStringLiteral("Could not flush"), QString());
    // It reports a write of any file of the file system that failed since the package was opened.
    if (systemCalls().syncfs(m_root) != 0) return fail(error, errno, QStringLiteral("Could not flush"), QString());
    // The flush covered the folders' entries too, so none is left to flush singly.
    m_touched.clear();
    return true;
}

bool KesaDataPackageFiles::rename(const QString& from, const QString& to, platform::Error* error)
{
    const QString folderPath = folderOf(to);
    const int dir = folder(folderPath, false);
    // Both names must lie in one folder, as a single descriptor serves both sides; otherwise it
    // fails with EXDEV before anything changes.
    if (dir < 0 || folderOf(from) != folderPath) return fail(error, dir < 0 ? errno : EXDEV, QStringLiteral("Could not replace"), to);
    if (systemCalls().renameat(dir, encoded(nameOf(from)).constData(), dir, encoded(nameOf(to)).constData()) != 0)
        return fail(error, errno, QStringLiteral("Could not replace"), to);
    m_touched.insert(folderPath);
    return true;
}

bool KesaDataPackageFiles::removeRegularFile(const QString& relative)
{
    const int dir = folder(folderOf(relative), false);
    if (dir < 0) return false;
    const QByteArray name = encoded(nameOf(relative));
    struct stat st {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
    if (systemCalls().unlinkat(dir, name.constData(), 0) != 0) return false;
    m_touched.insert(folderOf(relative));
    return true;
}

// For "tracks/1/2/3/id" it tries "tracks/1/2/3", "tracks/1/2" and "tracks/1", and stops at
// "tracks", which has no slash and is kept even when empty. The first folder that cannot be
// removed ends the climb.
void KesaDataPackageFiles::removeEmptyFoldersAbove(const QString& relative)
{
    for (QString folderPath = folderOf(relative); folderPath.contains(QLatin1Char('/')); folderPath = folderOf(folderPath)) {
        const int parent = folder(folderOf(folderPath), false);
        if (parent < 0) return;
        // rmdir refuses a link and a folder that is not empty.
        if (systemCalls().unlinkat(parent, encoded(nameOf(folderPath)).constData(), AT_REMOVEDIR) != 0) return;
        // A cached descriptor would still refer to the removed folder, and folder() would hand it
        // out instead of making a new one.
        if (const auto it = m_folders.find(folderPath); it != m_folders.end()) {
            ::close(it->second);
            m_folders.erase(it);
        }
        m_touched.erase(folderPath);
        m_touched.insert(folderOf(folderPath));
    }
}

// Returns 'l', 'd' or 'f' for the entry itself, a link not being followed, and 0 for a missing
// entry or another kind.
char KesaDataPackageFiles::kindAt(const QString& relative)
{
    const int dir = folder(folderOf(relative), false);
    struct stat st {};
    if (dir < 0 || ::fstatat(dir, encoded(nameOf(relative)).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    return S_ISLNK(st.st_mode) ? 'l' : S_ISDIR(st.st_mode) ? 'd' : S_ISREG(st.st_mode) ? 'f' : 0;
}

// Device and inode tell which file it is, size and time its state; nanoseconds let two writes
// within one second differ.
KesaDataPackageFileVersion KesaDataPackageFileVersion::of(const struct stat& st)
{
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size), int64_t(st.st_mtim.tv_sec),
            int64_t(st.st_mtim.tv_nsec)};
}

std::optional<KesaDataPackageFileVersion> KesaDataPackageFiles::versionAt(const QString& relative)
{
    const int dir = folder(folderOf(relative), false);
    struct stat st {};
    if (dir < 0 || ::fstatat(dir, encoded(nameOf(relative)).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    return KesaDataPackageFileVersion::of(st);
}

std::optional<QByteArray> KesaDataPackageFiles::readRegularFile(const QString& relative)
{
    const int dir = folder(folderOf(relative), false);
    if (dir < 0) return std::nullopt;
    const int fd = ::openat(dir, encoded(nameOf(relative)).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QFile file;
    std::optional<QByteArray> bytes;
    struct stat st {};
    // The kind is checked on the opened descriptor, so the file checked is the file read. An empty
    // file gives empty bytes, not nullopt. QFile does not own a descriptor passed this way, hence
    // the separate close.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && file.open(fd, QIODevice::ReadOnly)) bytes = file.readAll();
    file.close();
    ::close(fd);
    return bytes;
}

// Without sync the collected folders are just forgotten.
bool KesaDataPackageFiles::flushFolders(bool sync, platform::Error* error)
{
    if (sync && m_touched.size() >= flushFileSystemFrom && canFlushFileSystem()) return flushFileSystem(error);
    const std::set<QString> touched = std::exchange(m_touched, {});
    if (!sync) return true;
    for (const QString& relative : touched) {
        const int fd = folder(relative, false);
        if (fd < 0) continue; // removed meanwhile
        if (const int err = flushFault(FlushKind::Folder, relative); err != 0)
            return m_stopped ? false : fail(error, err, QStringLiteral("Could not flush"), relative);
        if (systemCalls().fsync(fd) != 0) return fail(error, errno, QStringLiteral("Could not flush"), relative);
    }
    return true;
}

// 0 lets the real flush go ahead, another value is taken as its error number, and kStopFlush makes
// callers return without filling error.
int KesaDataPackageFiles::flushFault(FlushKind kind, const QString& relative)
{
    const int answer = flushHook ? flushHook(kind, relative) : 0;
    if (answer == kStopFlush) m_stopped = true;
    return answer;
}

QString KesaDataPackageFiles::temporaryNameFor(const QString& name)
{
    return QLatin1Char('.') + name + kTemporaryMark + QString::number(QRandomGenerator::global()->generate64(), 16);
}

bool KesaDataPackageFiles::isTemporaryName(const QString& name)
{
    // Nearly every name is an ordinary file's: the leading dot settles it before the search.
    if (!name.startsWith(QLatin1Char('.'))) return false;
    // The last mark counts, as the name itself may contain one. In ".a.saving-1f" it is at 2 and
    // the digits start at 10 of 12, so it passes; "..saving-1" has it at 1, with no name before
    // it, and fails.
    const qsizetype mark = name.lastIndexOf(kTemporaryMark);
    if (mark < 2 || mark + kTemporaryMark.size() >= name.size()) return false;
    for (qsizetype i = mark + kTemporaryMark.size(); i < name.size(); ++i)
        if (!isxdigit(name[i].unicode() < 128 ? int(name[i].unicode()) : 0)) return false;
    return true;
}
