#include "platform/foundation/files/FileWrapper.h"

#include "platform/foundation/dispatch/Processors.h"
#include "platform/foundation/values/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <dirent.h>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace filewrapper_detail {

// Deeper trees than this are refused when reading and writing (a hostile folder must not exhaust
// the stack or the file descriptors).
constexpr int kMaxDepth = 256;
constexpr int kMaxNameBytes = 255;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { int fd = fd_; fd_ = -1; return fd; }
    // Closes now and reports the outcome (a late write error shows up here).
    bool close() { int fd = release(); return fd < 0 || ::close(fd) == 0; }

private:
    int fd_;
};

QString displayPath(const QByteArray& path) { return QFile::decodeName(path); }

bool posixFail(Error* error, int err, const QString& what, const QByteArray& path)
{
    return setError(error, QString::fromLatin1(kPOSIXErrorDomain), err,
                    QStringLiteral("%1 \"%2\": %3").arg(what, displayPath(path), qt_error_string(err)));
}

bool cocoaFail(Error* error, long long code, const QString& text)
{
    return setError(error, QString::fromLatin1(kCocoaErrorDomain), code, text);
}

QByteArray joinPath(const QByteArray& a, const QByteArray& b)
{
    if (a.isEmpty()) return b;
    if (a.endsWith('/')) return a + b;
    return a + '/' + b;
}

// Hidden sibling names for the new ("saving") or the previous ("previous") version of name.
constexpr qsizetype kSiblingStemBytes = 160;
constexpr const char* kSiblingRoles[] = {"saving", "previous"};

QByteArray hiddenSiblingName(const QByteArray& name, const char* role)
{
    const quint64 token = QRandomGenerator::global()->generate64();
    return '.' + name.left(kSiblingStemBytes) + '.' + role + '-' + QByteArray::number(token, 16);
}

// Whether entry is a hidden sibling of name as hiddenSiblingName makes them. A name longer than
// the stem kept in sibling names is never matched: its siblings could be another entry's.
bool isHiddenSiblingOf(const QByteArray& entry, const QByteArray& name)
{
    if (name.size() > kSiblingStemBytes) return false;
    for (const char* role : kSiblingRoles) {
        const QByteArray prefix = '.' + name + '.' + role + '-';
        if (!entry.startsWith(prefix) || entry.size() == prefix.size() || entry.size() > prefix.size() + 16) continue;
        bool hex = true;
        for (qsizetype i = prefix.size(); i < entry.size() && hex; ++i) hex = std::isxdigit(uchar(entry[i]));
        if (hex) return true;
    }
    return false;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether name (bytes straight from the disk) survives the round trip through QString unchanged;
// a name that does not could not be written back under the same name.
bool decodesCleanly(const QByteArray& name, QString* decoded)
{
    *decoded = QFile::decodeName(name);
    return QFile::encodeName(*decoded) == name;
}

// Removes name from dirfd, whatever it is, without following links. type is the entry's d_type
// when known.
bool removeTree(int dirfd, const QByteArray& name, unsigned char type = DT_UNKNOWN, int depth = 0)
{
    if (type != DT_DIR) {
        if (::unlinkat(dirfd, name.constData(), 0) == 0 || errno == ENOENT) return true;
        if (errno != EISDIR && errno != EPERM) return false; // EPERM: how unlink answers a folder
    }
    if (depth > kMaxDepth * 4) return false;
    const int fd = ::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    std::vector<std::pair<QByteArray, unsigned char>> entries;
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray child(entry->d_name);
        if (child != "." && child != "..") entries.emplace_back(child, entry->d_type);
    }
    bool ok = true;
    for (const auto& [child, childType] : entries) ok = removeTree(::dirfd(dir), child, childType, depth + 1) && ok;
    ::closedir(dir);
    return ::unlinkat(dirfd, name.constData(), AT_REMOVEDIR) == 0 && ok;
}

// Reads the folders of one tree on several threads. The thread that lists a folder hands the
// sub-folders it finds to helper threads while fewer than kQueuedPerThread per thread wait, and
// reads the others itself; a folder is only shared out when it holds kSharedFromSubfolders or
// more sub-folders, so a small tree is read on the calling thread alone and starts no thread. The
// first failure is kept and stops the reading of what is still queued.
//
// Lifetime: each queued folder holds its wrapper and a duplicate of its parent's descriptor;
// finish() returns only when every queued folder is read or dropped and every helper has ended.
class FolderReadQueue {
public:
    static constexpr size_t kSharedFromSubfolders = 4;
    static constexpr size_t kQueuedPerThread = 4;

    struct Folder {
        FileWrapperPtr wrapper;
        int parent = -1; // owned
        QByteArray name;
        QByteArray path;
        struct stat st;
        int depth = 0;
    };
    using ReadFolder = bool (*)(FileWrapper& w, int dirfd, const QByteArray& name, const QByteArray& path,
                                const struct stat& st, int depth, Error* error, FolderReadQueue* queue);

    explicit FolderReadQueue(ReadFolder read)
        : read_(read), helperLimit_(std::min<size_t>(8, usableProcessors()) - 1)
    {
    }
    FolderReadQueue(const FolderReadQueue&) = delete;
    FolderReadQueue& operator=(const FolderReadQueue&) = delete;
    ~FolderReadQueue() { finish(nullptr); }

    // Whether a folder listing this many sub-folders shares them out.
    bool shares(size_t subfolders) const { return helperLimit_ > 0 && subfolders >= kSharedFromSubfolders; }

    // Queues the folder when the helpers are short of work; false (and nothing taken) otherwise.
    bool offer(const FileWrapperPtr& wrapper, int parentFd, const QByteArray& name, const QByteArray& path,
               const struct stat& st, int depth)
    {
        std::unique_lock lock(mutex_);
        if (failed_ || queue_.size() >= kQueuedPerThread * (helperLimit_ + 1)) return false;
        const int parent = ::fcntl(parentFd, F_DUPFD_CLOEXEC, 0);
        if (parent < 0) return false;
        queue_.push_back(Folder{wrapper, parent, name, path, st, depth});
        ++pending_;
        if (helpers_.size() < helperLimit_ && idle_ == 0) helpers_.emplace_back([this] { work(false); });
        else changed_.notify_one();
        return true;
    }

    // Reads queued folders on this thread too until none is left, then ends the helpers. False
    // with *error the first failure of a queued folder, when there was one.
    bool finish(Error* error)
    {
        work(true);
        std::vector<std::thread> helpers;
        {
            std::lock_guard lock(mutex_);
            done_ = true;
            helpers.swap(helpers_);
        }
        changed_.notify_all();
        for (std::thread& helper : helpers) helper.join();
        std::lock_guard lock(mutex_);
        if (!failed_) return true;
        if (error) *error = firstError_;
        return false;
    }

private:
    // Takes queued folders until the queue is empty and nothing is being read (untilIdle, the
    // finishing thread) or until finish() says so (helpers).
    void work(bool untilIdle)
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!queue_.empty()) {
                Folder folder = std::move(queue_.front());
                queue_.pop_front();
                const bool skip = failed_;
                lock.unlock();
                Error error;
                const bool ok = skip
                                || read_(*folder.wrapper, folder.parent, folder.name, folder.path, folder.st,
                                         folder.depth, &error, this);
                ::close(folder.parent);
                folder.wrapper.reset();
                lock.lock();
                if (!ok && !failed_) {
                    failed_ = true;
                    firstError_ = error;
                }
                if (--pending_ == 0) changed_.notify_all();
                continue;
            }
            if (untilIdle ? pending_ == 0 : done_) return;
            ++idle_;
            changed_.wait(lock);
            --idle_;
        }
    }

    const ReadFolder read_;
    const size_t helperLimit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Folder> queue_;
    std::vector<std::thread> helpers_;
    size_t pending_ = 0; // queued or being read
    size_t idle_ = 0;    // threads waiting for work
    bool done_ = false;
    bool failed_ = false;
    Error firstError_;
};

// The disk side of FileWrapper, with access to its state.
struct FileWrapperIO {
    using Backing = FileWrapper::Backing;

    static Backing backingFor(const QByteArray& path, const struct stat& st)
    {
        return Backing{path, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    }

    static bool matches(const struct stat& st, const Backing& b)
    {
        return S_ISREG(st.st_mode) && st.st_dev == b.device && st.st_ino == b.inode && st.st_size == b.size
               && sameTime(st.st_mtim, b.modified);
    }

    static std::optional<FileWrapper::Kind> kindOf(const struct stat& st)
    {
        if (S_ISDIR(st.st_mode)) return FileWrapper::Kind::Directory;
        if (S_ISREG(st.st_mode)) return FileWrapper::Kind::RegularFile;
        if (S_ISLNK(st.st_mode)) return FileWrapper::Kind::SymbolicLink;
        return std::nullopt;
    }

    static std::optional<QByteArray> readLink(int dirfd, const QByteArray& name, const QByteArray& path,
                                              Error* error)
    {
        QByteArray buffer(256, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::readlinkat(dirfd, name.constData(), buffer.data(), size_t(buffer.size()));
            if (n < 0) {
                posixFail(error, errno, QStringLiteral("Could not read the link"), path);
                return std::nullopt;
            }
            if (n < buffer.size()) return buffer.left(n);
            if (buffer.size() >= (1 << 16)) {
                posixFail(error, ENAMETOOLONG, QStringLiteral("Could not read the link"), path);
                return std::nullopt;
            }
            buffer.resize(buffer.size() * 4);
        }
    }

    // Reads the entry name of dirfd (at path) into w, whose kind matches st. Directories reuse
    // the children that are still there with the same kind. With a queue, sub-folders may be read
    // on other threads: the read is complete when the queue has finished.
    static bool readInto(FileWrapper& w, int dirfd, const QByteArray& name, const QByteArray& path,
                         const struct stat& st, int depth, Error* error, FolderReadQueue* queue)
    {
        switch (w.kind_) {
        case FileWrapper::Kind::RegularFile: {
            std::lock_guard lock(w.mutex_);
            w.backing_ = backingFor(path, st);
            w.contents_.reset();
            return true;
        }
        case FileWrapper::Kind::SymbolicLink: {
            auto destination = readLink(dirfd, name, path, error);
            if (!destination) return false;
            std::lock_guard lock(w.mutex_);
            w.linkDestination_ = QFile::decodeName(*destination);
            return true;
        }
        case FileWrapper::Kind::Directory:
            break;
        }
        if (depth > kMaxDepth)
            return cocoaFail(error, kFileReadCorruptFileError,
                             QStringLiteral("\"%1\" is nested too deeply").arg(displayPath(path)));
        const int fd = ::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return posixFail(error, errno, QStringLiteral("Could not open the folder"), path);
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            const int err = errno;
            ::close(fd);
            return posixFail(error, err, QStringLiteral("Could not open the folder"), path);
        }
        struct Entry {
            QByteArray name;
            QString key;
            struct stat st;
            FileWrapper::Kind kind;
        };
        std::vector<Entry> entries;
        errno = 0;
        while (dirent* d = ::readdir(dir)) {
            const QByteArray childName(d->d_name);
            if (childName == "." || childName == "..") continue;
            Entry e{childName, {}, {}, FileWrapper::Kind::RegularFile};
            if (::fstatat(::dirfd(dir), childName.constData(), &e.st, AT_SYMLINK_NOFOLLOW) != 0) {
                const int err = errno;
                ::closedir(dir);
                return posixFail(error, err, QStringLiteral("Could not read"), joinPath(path, childName));
            }
            const auto kind = kindOf(e.st);
            if (!kind || !decodesCleanly(childName, &e.key)) {
                // Devices, sockets, pipes and names that are not UTF-8 have no place in a tree.
                BR_LOG("Skipping \"%s\" while reading a file tree", joinPath(path, childName).constData());
                continue;
            }
            e.kind = *kind;
            entries.push_back(std::move(e));
            errno = 0;
        }
        if (errno != 0) {
            const int err = errno;
            ::closedir(dir);
            return posixFail(error, err, QStringLiteral("Could not list the folder"), path);
        }

        std::map<QString, FileWrapperPtr> previous;
        {
            std::lock_guard lock(w.mutex_);
            previous = w.children_;
        }
        const bool share = queue && queue->shares(size_t(std::count_if(entries.begin(), entries.end(), [](const Entry& e) {
                               return e.kind == FileWrapper::Kind::Directory;
                           })));
        std::map<QString, FileWrapperPtr> children;
        for (const Entry& e : entries) {
            FileWrapperPtr child;
            auto it = previous.find(e.key);
            if (it != previous.end() && it->second && it->second->kind_ == e.kind) child = it->second;
            else child = std::make_shared<FileWrapper>(e.kind);
            const QByteArray childPath = joinPath(path, e.name);
            const bool queued = share && e.kind == FileWrapper::Kind::Directory
                                && queue->offer(child, ::dirfd(dir), e.name, childPath, e.st, depth + 1);
            if (!queued && !readInto(*child, ::dirfd(dir), e.name, childPath, e.st, depth + 1, error, queue)) {
                ::closedir(dir);
                return false;
            }
            {
                std::lock_guard lock(child->mutex_);
                child->filename_ = e.key;
                if (child->preferredFilename_.isEmpty()) child->preferredFilename_ = e.key;
            }
            children.emplace(e.key, std::move(child));
        }
        ::closedir(dir);
        std::lock_guard lock(w.mutex_);
        w.children_ = std::move(children);
        return true;
    }

    // Resolves a symbolic link at the top of path so that the tree it points to is the one read or
    // replaced; links further down stay links.
    static QString resolvedPath(const QString& path)
    {
        const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        const QFileInfo info(absolute);
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath();
            if (!target.isEmpty()) return target;
        }
        return absolute;
    }

    static bool readContents(const Backing& b, QByteArray* out, Error* error)
    {
        Fd fd(::open(b.path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid()) return posixFail(error, errno, QStringLiteral("Could not open"), b.path);
        struct stat st;
        if (::fstat(fd.get(), &st) != 0) return posixFail(error, errno, QStringLiteral("Could not read"), b.path);
        if (!matches(st, b))
            return cocoaFail(error, kFileReadUnknownError,
                             QStringLiteral("\"%1\" changed on disk since it was read").arg(displayPath(b.path)));
        QByteArray data(qsizetype(b.size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::read(fd.get(), data.data() + done, size_t(data.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return posixFail(error, errno, QStringLiteral("Could not read"), b.path);
            if (n == 0)
                return cocoaFail(error, kFileReadUnknownError,
                                 QStringLiteral("\"%1\" changed on disk while it was read").arg(displayPath(b.path)));
            done += n;
        }
        *out = std::move(data);
        return true;
    }

    // --- Writing ---

    struct Written {
        FileWrapper* wrapper;
        QByteArray relativePath;
        struct stat st;
    };

    struct WriteContext {
        const FileWrapper::WriteOptions& options;
        Error* error;
        QByteArray destination; // where the tree is written, as errors name it
        QByteArray parentPath;  // the folder it is written into
        std::vector<Written> written;
        std::vector<const FileWrapper*> ancestors;

        // An entry of the new version as the user knows it: at its place in the destination.
        QByteArray shown(const QByteArray& relative) const
        {
            return relative.isEmpty() ? destination : joinPath(destination, relative);
        }
        // A failure to create an entry names the folder that refused: for the top entry that is
        // the folder the tree is written into.
        bool createFailed(int err, const QString& what, const QByteArray& relative) const
        {
            if (!relative.isEmpty()) return posixFail(error, err, what, shown(relative));
            return posixFail(error, err, QStringLiteral("Could not save in the folder"), parentPath);
        }

        int fault(FileWrapper::WriteStep step, const QByteArray& path) const
        {
            return options.faultHook ? options.faultHook(step, QFile::decodeName(path)) : 0;
        }
    };

    static bool writeAll(int fd, const QByteArray& data)
    {
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }

    // Carries a regular file over from its backing file by a hard link when that file is still the
    // version the wrapper stands for. False (and nothing left behind) when it cannot.
    static bool linkBacking(const Backing& b, int dirfd, const QByteArray& name, struct stat* st)
    {
        if (::linkat(AT_FDCWD, b.path.constData(), dirfd, name.constData(), 0) != 0) return false;
        // Whether the file linked is the version the wrapper stands for.
        if (::fstatat(dirfd, name.constData(), st, AT_SYMLINK_NOFOLLOW) == 0 && matches(*st, b)) return true;
        ::unlinkat(dirfd, name.constData(), 0);
        return false;
    }

    static bool writeEntry(WriteContext& ctx, FileWrapper& w, int dirfd, const QByteArray& name,
                           const QByteArray& relative, int depth)
    {
        if (const int err = ctx.fault(FileWrapper::WriteStep::Entry, relative))
            return posixFail(ctx.error, err, QStringLiteral("Could not write"), ctx.shown(relative));

        switch (w.kind_) {
        case FileWrapper::Kind::RegularFile: {
            std::optional<Backing> backing;
            std::optional<QByteArray> contents;
            {
                std::lock_guard lock(w.mutex_);
                backing = w.backing_;
                contents = w.contents_;
            }
            struct stat st;
            if (backing && linkBacking(*backing, dirfd, name, &st)) {
                ctx.written.push_back({&w, relative, st});
                return true;
            }
            if (!contents) contents = w.regularFileContents(ctx.error);
            if (!contents) return false;
            Fd fd(::openat(dirfd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (!fd.valid()) return ctx.createFailed(errno, QStringLiteral("Could not create"), relative);
            if (!writeAll(fd.get(), *contents) || ::fstat(fd.get(), &st) != 0 || !fd.close())
                return posixFail(ctx.error, errno, QStringLiteral("Could not write"), ctx.shown(relative));
            ctx.written.push_back({&w, relative, st});
            return true;
        }
        case FileWrapper::Kind::SymbolicLink: {
            QString destination;
            {
                std::lock_guard lock(w.mutex_);
                destination = w.linkDestination_;
            }
            if (destination.isEmpty() || destination.contains(QChar(0)))
                return cocoaFail(ctx.error, kFileWriteInvalidFileNameError,
                                 QStringLiteral("The link \"%1\" has no valid destination").arg(displayPath(ctx.shown(relative))));
            if (::symlinkat(QFile::encodeName(destination).constData(), dirfd, name.constData()) != 0)
                return ctx.createFailed(errno, QStringLiteral("Could not create the link"), relative);
            return true;
        }
        case FileWrapper::Kind::Directory:
            break;
        }

        if (depth > kMaxDepth)
            return cocoaFail(ctx.error, kFileWriteUnknownError,
                             QStringLiteral("\"%1\" is nested too deeply").arg(displayPath(ctx.shown(relative))));
        for (const FileWrapper* ancestor : ctx.ancestors)
            if (ancestor == &w)
                return cocoaFail(ctx.error, kFileWriteUnknownError,
                                 QStringLiteral("The folder \"%1\" contains itself").arg(displayPath(ctx.shown(relative))));
        if (::mkdirat(dirfd, name.constData(), 0777) != 0)
            return ctx.createFailed(errno, QStringLiteral("Could not create the folder"), relative);
        Fd fd(::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid()) return posixFail(ctx.error, errno, QStringLiteral("Could not open the folder"), ctx.shown(relative));
        const auto children = w.fileWrappers();
        ctx.ancestors.push_back(&w);
        for (const auto& [key, child] : children) {
            if (!child) continue;
            const QByteArray childName = QFile::encodeName(key);
            const QByteArray childRelative = joinPath(relative, childName);
            if (!FileWrapper::isValidFileName(key))
                return cocoaFail(ctx.error, kFileWriteInvalidFileNameError,
                                 QStringLiteral("\"%1\" is not a valid file name").arg(displayPath(ctx.shown(childRelative))));
            if (!writeEntry(ctx, *child, fd.get(), childName, childRelative, depth + 1)) return false;
        }
        ctx.ancestors.pop_back();
        return true;
    }

    // Puts the entry newName of parent in the place of name. *previous receives where the
    // previous version went (to be removed), empty when there was none or it is already gone.
    static bool swapIn(WriteContext& ctx, int parent, const QByteArray& newName, const QByteArray& name,
                       bool newIsDirectory, const QByteArray& destination, QByteArray* previous)
    {
        previous->clear();
        int err = ctx.fault(FileWrapper::WriteStep::Swap, destination);
        if (err && err != EINVAL) return posixFail(ctx.error, err, QStringLiteral("Could not replace"), destination);

        struct stat st;
        if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return posixFail(ctx.error, errno, QStringLiteral("Could not replace"), destination);
            if (::renameat(parent, newName.constData(), parent, name.constData()) != 0)
                return posixFail(ctx.error, errno, QStringLiteral("Could not move into place"), destination);
            return true;
        }
        if (!err) {
            if (::renameat2(parent, newName.constData(), parent, name.constData(), RENAME_EXCHANGE) == 0) {
                *previous = newName;
                return true;
            }
            err = errno;
        }
        if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
            return posixFail(ctx.error, err, QStringLiteral("Could not replace"), destination);

        // The file system cannot exchange. A file replaces a file atomically by renaming; a
        // folder is involved, so the previous version steps aside first and comes back if the new
        // one cannot take its place.
        if (!newIsDirectory && !S_ISDIR(st.st_mode)) {
            if (::renameat(parent, newName.constData(), parent, name.constData()) != 0)
                return posixFail(ctx.error, errno, QStringLiteral("Could not replace"), destination);
            return true;
        }
        const QByteArray aside = hiddenSiblingName(name, "previous");
        if (::renameat(parent, name.constData(), parent, aside.constData()) != 0)
            return posixFail(ctx.error, errno, QStringLiteral("Could not replace"), destination);
        if (::renameat(parent, newName.constData(), parent, name.constData()) != 0) {
            const int moveErr = errno;
            if (::renameat(parent, aside.constData(), parent, name.constData()) != 0)
                BR_LOG("Could not put back \"%s\"; the previous version is at \"%s\"", destination.constData(),
                       aside.constData());
            return posixFail(ctx.error, moveErr, QStringLiteral("Could not replace"), destination);
        }
        *previous = aside;
        return true;
    }

    // Removes the hidden siblings of name that interrupted saves left behind (a save that was
    // killed never got to remove its new or previous version).
    static void removeStaleSiblings(int parent, const QByteArray& parentPath, const QByteArray& name)
    {
        const int fd = ::openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!dir) {
            if (fd >= 0) ::close(fd);
            return;
        }
        std::vector<QByteArray> stale;
        while (dirent* entry = ::readdir(dir)) {
            const QByteArray entryName(entry->d_name);
            if (isHiddenSiblingOf(entryName, name)) stale.push_back(entryName);
        }
        ::closedir(dir);
        for (const QByteArray& sibling : stale)
            if (!removeTree(parent, sibling))
                BR_LOG("Could not remove what an interrupted save left at \"%s\"", joinPath(parentPath, sibling).constData());
    }

    static bool write(FileWrapper& w, const QString& path, const FileWrapper::WriteOptions& options, Error* error)
    {
        const QString resolved = resolvedPath(path);
        const QFileInfo info(resolved);
        const QString fileName = info.fileName();
        if (!FileWrapper::isValidFileName(fileName))
            return cocoaFail(error, kFileWriteInvalidFileNameError,
                             QStringLiteral("\"%1\" is not a valid place to write to").arg(path));
        const QByteArray destination = QFile::encodeName(resolved);
        const QByteArray name = QFile::encodeName(fileName);
        const QByteArray parentPath = QFile::encodeName(info.absolutePath());
        Fd parent(::open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent.valid()) return posixFail(error, errno, QStringLiteral("Could not open the folder"), parentPath);

        struct stat st;
        // A folder we may not change cannot be replaced: the swap would succeed, but its previous
        // version could not be removed and would stay behind as a hidden sibling.
        if (::fstatat(parent.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
            && ::faccessat(parent.get(), name.constData(), W_OK, AT_EACCESS) != 0)
            return posixFail(error, errno, QStringLiteral("Could not save into the folder"), destination);

        QByteArray newName = hiddenSiblingName(name, "saving");
        while (::fstatat(parent.get(), newName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            newName = hiddenSiblingName(name, "saving");

        WriteContext ctx{options, error, destination, parentPath, {}, {}};
        QByteArray previous;
        bool ok = writeEntry(ctx, w, parent.get(), newName, QByteArray(), 0);
        if (ok && options.sync) {
            const int fd = ::openat(parent.get(), newName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            // A link cannot be opened; syncing its folder's file system covers it as well.
            Fd syncFd(fd >= 0 ? fd : ::dup(parent.get()));
            if (!syncFd.valid() || ::syncfs(syncFd.get()) != 0)
                ok = posixFail(error, errno, QStringLiteral("Could not flush"), destination);
        }
        if (ok) ok = swapIn(ctx, parent.get(), newName, name, w.isDirectory(), destination, &previous);
        if (!ok) {
            if (!removeTree(parent.get(), newName))
                BR_LOG("Could not remove the unfinished \"%s\"", joinPath(parentPath, newName).constData());
            return false;
        }

        // The new version is in place: what follows cannot make the save fail.
        if (!previous.isEmpty() && !removeTree(parent.get(), previous))
            BR_LOG("Could not remove the previous version at \"%s\"", joinPath(parentPath, previous).constData());
        removeStaleSiblings(parent.get(), parentPath, name);
        if (options.sync && ::fsync(parent.get()) != 0)
            BR_LOG("Could not flush the folder \"%s\"", parentPath.constData());

        if (options.updateBacking) {
            for (const Written& written : ctx.written) {
                std::lock_guard lock(written.wrapper->mutex_);
                written.wrapper->backing_ =
                    backingFor(written.relativePath.isEmpty() ? destination : joinPath(destination, written.relativePath),
                               written.st);
                // Read again from the file when asked, as in a tree read from disk: a tree saved
                // again and again does not keep every file it ever wrote in memory.
                written.wrapper->contents_.reset();
            }
            std::lock_guard lock(w.mutex_);
            w.filename_ = fileName;
        }
        return true;
    }
};

} // namespace filewrapper_detail

using filewrapper_detail::FileWrapperIO;

// --- Construction ---

FileWrapperPtr FileWrapper::directoryWithFileWrappers(const std::map<QString, FileWrapperPtr>& children, Error* error)
{
    auto directory = std::make_shared<FileWrapper>(Kind::Directory);
    for (const auto& [key, child] : children) {
        if (!child) continue;
        if (!directory->setFileWrapper(key, child, error)) return nullptr;
    }
    return directory;
}

FileWrapperPtr FileWrapper::regularFileWithContents(QByteArray contents)
{
    auto file = std::make_shared<FileWrapper>(Kind::RegularFile);
    file->contents_ = std::move(contents);
    return file;
}

FileWrapperPtr FileWrapper::symbolicLinkWithDestination(QString destination)
{
    auto link = std::make_shared<FileWrapper>(Kind::SymbolicLink);
    link->linkDestination_ = std::move(destination);
    return link;
}

FileWrapperPtr FileWrapper::fromPath(const QString& path, Error* error)
{
    const QByteArray resolved = QFile::encodeName(FileWrapperIO::resolvedPath(path));
    struct stat st;
    if (::lstat(resolved.constData(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT)
            return filewrapper_detail::cocoaFail(error, kFileReadNoSuchFileError,
                             QStringLiteral("There is no file at \"%1\"").arg(filewrapper_detail::displayPath(resolved))),
                   nullptr;
        return filewrapper_detail::posixFail(error, err, QStringLiteral("Could not read"), resolved), nullptr;
    }
    const auto kind = FileWrapperIO::kindOf(st);
    if (!kind)
        return filewrapper_detail::cocoaFail(error, kFileReadUnknownError,
                         QStringLiteral("\"%1\" is not a file, folder or link").arg(filewrapper_detail::displayPath(resolved))),
               nullptr;
    auto wrapper = std::make_shared<FileWrapper>(*kind);
    if (!wrapper->readFromPath(path, error)) return nullptr;
    return wrapper;
}

bool FileWrapper::isValidFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) return false;
    const QByteArray encoded = QFile::encodeName(name);
    // A name with broken UTF-16 would not come back the same from the disk.
    return encoded.size() <= filewrapper_detail::kMaxNameBytes && QFile::decodeName(encoded) == name;
}

// --- Names ---

QString FileWrapper::preferredFilename() const
{
    std::lock_guard lock(mutex_);
    return preferredFilename_;
}

void FileWrapper::setPreferredFilename(const QString& name)
{
    std::lock_guard lock(mutex_);
    preferredFilename_ = name;
}

QString FileWrapper::filename() const
{
    std::lock_guard lock(mutex_);
    return filename_;
}

void FileWrapper::setFilename(const QString& name)
{
    std::lock_guard lock(mutex_);
    filename_ = name;
}

// --- Contents ---

std::optional<QByteArray> FileWrapper::regularFileContents(Error* error) const
{
    if (kind_ != Kind::RegularFile) {
        filewrapper_detail::cocoaFail(error, kFileReadUnknownError, QStringLiteral("Not a regular file"));
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    if (contents_) return contents_;
    if (!backing_) return QByteArray(""); // not reached: a regular file has contents or a file
    QByteArray data;
    if (!FileWrapperIO::readContents(*backing_, &data, error)) return std::nullopt;
    contents_ = std::move(data);
    return contents_;
}

QString FileWrapper::symbolicLinkDestination() const
{
    std::lock_guard lock(mutex_);
    return linkDestination_;
}

// --- Children ---

std::map<QString, FileWrapperPtr> FileWrapper::fileWrappers() const
{
    std::lock_guard lock(mutex_);
    return children_;
}

FileWrapperPtr FileWrapper::fileWrapperNamed(const QString& name) const
{
    std::lock_guard lock(mutex_);
    auto it = children_.find(name);
    return it == children_.end() ? nullptr : it->second;
}

QString FileWrapper::keyForFileWrapper(const FileWrapperPtr& child) const
{
    std::lock_guard lock(mutex_);
    for (const auto& [key, wrapper] : children_)
        if (wrapper == child) return key;
    return {};
}

namespace filewrapper_detail {

// name, or "stem N.ext" for the first N from 2 that is free, shortening the stem to stay a valid name.
QString uniqueName(const std::map<QString, FileWrapperPtr>& taken, const QString& name)
{
    if (!taken.count(name)) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = dot > 0 ? name.left(dot) : name;
    QString extension = dot > 0 ? name.mid(dot) : QString();
    for (qsizetype n = 2;; ++n) {
        const QString suffix = QLatin1Char(' ') + QString::number(n) + extension;
        while (QFile::encodeName(stem + suffix).size() > kMaxNameBytes && !stem.isEmpty()) {
            stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
        }
        QString candidate = stem + suffix;
        if (!FileWrapper::isValidFileName(candidate)) {
            // Even the extension is too long: drop it.
            extension.clear();
            --n;
            continue;
        }
        if (!taken.count(candidate)) return candidate;
    }
}

} // namespace filewrapper_detail

QString FileWrapper::addFileWrapper(const FileWrapperPtr& child, Error* error)
{
    if (kind_ != Kind::Directory) {
        filewrapper_detail::cocoaFail(error, kFileWriteUnknownError, QStringLiteral("Only a folder holds other files"));
        return {};
    }
    if (!child) {
        filewrapper_detail::cocoaFail(error, kFileWriteUnknownError, QStringLiteral("No file to add"));
        return {};
    }
    QString name = child->preferredFilename();
    if (name.isEmpty()) name = child->filename();
    if (!isValidFileName(name)) {
        filewrapper_detail::cocoaFail(error, kFileWriteInvalidFileNameError, QStringLiteral("\"%1\" is not a valid file name").arg(name));
        return {};
    }
    QString key;
    {
        std::lock_guard lock(mutex_);
        key = filewrapper_detail::uniqueName(children_, name);
        children_[key] = child;
    }
    child->setFilename(key);
    return key;
}

QString FileWrapper::addRegularFile(QByteArray contents, const QString& preferredFilename, Error* error)
{
    auto file = regularFileWithContents(std::move(contents));
    file->setPreferredFilename(preferredFilename);
    return addFileWrapper(file, error);
}

bool FileWrapper::setFileWrapper(const QString& name, const FileWrapperPtr& child, Error* error)
{
    if (kind_ != Kind::Directory) return filewrapper_detail::cocoaFail(error, kFileWriteUnknownError, QStringLiteral("Only a folder holds other files"));
    if (!child) return filewrapper_detail::cocoaFail(error, kFileWriteUnknownError, QStringLiteral("No file to add"));
    if (!isValidFileName(name))
        return filewrapper_detail::cocoaFail(error, kFileWriteInvalidFileNameError, QStringLiteral("\"%1\" is not a valid file name").arg(name));
    {
        std::lock_guard lock(mutex_);
        children_[name] = child;
    }
    std::lock_guard lock(child->mutex_);
    child->filename_ = name;
    if (child->preferredFilename_.isEmpty()) child->preferredFilename_ = name;
    return true;
}

bool FileWrapper::removeFileWrapper(const FileWrapperPtr& child)
{
    std::lock_guard lock(mutex_);
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->second == child) {
            children_.erase(it);
            return true;
        }
    }
    return false;
}

// --- Disk ---

bool FileWrapper::readFromPath(const QString& path, Error* error)
{
    const QString resolvedText = FileWrapperIO::resolvedPath(path);
    const QByteArray resolved = QFile::encodeName(resolvedText);
    struct stat st;
    if (::lstat(resolved.constData(), &st) != 0) {
        if (errno == ENOENT)
            return filewrapper_detail::cocoaFail(error, kFileReadNoSuchFileError,
                             QStringLiteral("There is no file at \"%1\"").arg(resolvedText));
        return filewrapper_detail::posixFail(error, errno, QStringLiteral("Could not read"), resolved);
    }
    if (FileWrapperIO::kindOf(st) != kind_)
        return filewrapper_detail::cocoaFail(error, kFileReadUnknownError,
                         QStringLiteral("\"%1\" is not of the kind of this wrapper").arg(resolvedText));
    // Large trees (a document's thousands of folders) are listed on several threads.
    filewrapper_detail::FolderReadQueue queue(&FileWrapperIO::readInto);
    const bool read = FileWrapperIO::readInto(*this, AT_FDCWD, resolved, resolved, st, 0, error, &queue);
    Error queuedError;
    if (!queue.finish(&queuedError) && read) {
        if (error) *error = queuedError;
        return false;
    }
    if (!read) return false;
    const QString name = QFileInfo(resolvedText).fileName();
    std::lock_guard lock(mutex_);
    filename_ = name;
    if (preferredFilename_.isEmpty()) preferredFilename_ = name;
    return true;
}

bool FileWrapper::write(const QString& path, const WriteOptions& options, Error* error)
{
    return FileWrapperIO::write(*this, path, options, error);
}

} // namespace platform
