/*
 * Lists and reads the files that the parts of a package keep at paths like c1/c2/c3/id, from a
 * wrapper tree in memory or from a package on disk. fromTree or fromDisk walks the named parts
 * once; listing and entryOf then answer from what was found for a disk package, and from the tree
 * itself for entryOf on a tree. For a disk package the part folders stay open until the
 * destructor, so that read opens files relative to them rather than by a full path. Links are
 * listed apart from files and are not followed below the package folder.
 */
#include "src/core/store/KesaDataPackageDetailFolders.h"

#include "platform/foundation/dispatch/BlockWorkers.h"
#include "platform/foundation/files/FileWrapper.h"
#include "platform/foundation/values/Log.h"
#include "src/core/store/KesaDataPackageFiles.h"
#include "src/core/store/KesaDataPackageSave.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A package's detail folders hold c1/c2/c3/name: entries deeper than this are not listed.
constexpr int kDetailDepth = 3;
// Blocks of a listing handed to the process's block helpers at most.
constexpr size_t kListingHelpers = 3;

// The id's path below its part: "c1/c2/c3/id" (as KesaDataPackageSave::detailFolder lays it out),
// made in one piece: this is asked twice for each summary of a document.
QString relativePathOf(const QString& uniqueId)
{
    // There are not three characters to take here, so detailFolder decides the folder. entryOf
    // calls such an id Absent, so in read this path only ends up in the error message.
    if (uniqueId.size() < 3) return KesaDataPackageSave::detailFolder(uniqueId) + QLatin1Char('/') + uniqueId;
    // Three characters and three slashes come before the id: "abcd" gives "a/b/c/abcd", 4 + 6 = 10
    // characters. The string starts uninitialized, so the loop and the copy below must together
    // fill exactly that length.
    QString path(uniqueId.size() + 6, Qt::Uninitialized);
    QChar* out = path.data();
    for (int i = 0; i < 3; ++i) {
        *out++ = uniqueId[i];
        *out++ = QLatin1Char('/');
    }
    std::copy(uniqueId.cbegin(), uniqueId.cend(), out);
    return path;
}

// Callers here either pass the result on as their own failure or ignore it and return an empty
// value themselves. The error code is a parameter so that a saved value can be reported after
// other calls have changed errno.
bool posixError(platform::Error* error, int err, const QString& what, const QString& path)
{
    return platform::setError(error, QString::fromLatin1(platform::kPOSIXErrorDomain), err,
                              QStringLiteral("%1 \"%2\": %3").arg(what, path, qt_error_string(err)));
}

// --- From a tree ---

// Every entry that is not a folder, four levels below folder (c1/c2/c3/name), as "c1/c2/c3/name";
// links (to files or folders) are not followed and go to links.
void collectTreeFiles(const platform::FileWrapperPtr& folder, const QString& prefix, int depth,
                      KesaDataPackageDetailFolders::Listing* listing)
{
    // Depth is 0 in the part's own folder and 3 inside c1/c2/c3. A folder met at depth 3 is not
    // entered but listed among the files, and so is a file lying higher up, such as "c1/name".
    for (const auto& [name, child] : folder->fileWrappers()) {
        const QString relative = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
        if (child->isSymbolicLink()) listing->links.append(relative);
        else if (child->isDirectory() && depth < kDetailDepth) collectTreeFiles(child, relative, depth + 1, listing);
        else listing->files.append(relative);
    }
}

// --- From the disk ---

// One entry of a folder on disk.
struct DiskEntry {
    // The bytes as the kernel gave them, used to open the entry again; key serves for sorting,
    // comparing and building paths.
    QByteArray name;
    QString key; // the name as a QString
    enum Kind { File, Folder, Link } kind = File;
};

// The entries of the open folder fd, sorted by their QString names; the path is for messages. Entries of other kinds and names that do not decode cleanly are logged and left out.
bool readFolder(int fd, const QString& path, std::vector<DiskEntry>* entries, std::vector<char>& buffer, platform::Error* error)
{
    // Names are copied out of buffer before this returns, so listDiskFolder can use one buffer
    // through its whole recursion.
    entries->clear();
    for (;;) {
        // Each call fills the buffer with as many whole records as fit, so a large folder takes
        // several rounds; 0 marks the end.
        const ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) return posixError(error, errno, QStringLiteral("Could not list the folder"), path);
        for (ssize_t offset = 0; offset < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer.data() + offset);
            // Records vary in length. The offset moves on before any continue below, otherwise a
            // skipped entry would be looked at forever.
            offset += d->d_reclen;
            const QByteArray name(d->d_name);
            if (name == "." || name == "..") continue;
            unsigned char type = d->d_type;
            // Some file systems do not report the type in the listing, so it is asked for here, of
            // the entry itself and not of a link's target.
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    return posixError(error, errno, QStringLiteral("Could not read"), path + QLatin1Char('/') + QFile::decodeName(name));
                // Sockets, pipes and devices stay DT_UNKNOWN and are left out below.
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            DiskEntry entry{name, QFile::decodeName(name)};
            // A name must survive the way to QString and back, because read rebuilds the file name
            // from the QString path; one that changes on the way could not be found again.
            if ((type != DT_DIR && type != DT_LNK && type != DT_REG) || QFile::encodeName(entry.key) != name) {
                BR_LOG("Skipping \"%s\" while reading a file tree", qPrintable(path + QLatin1Char('/') + entry.key));
                continue;
            }
            entry.kind = type == DT_DIR ? DiskEntry::Folder : type == DT_LNK ? DiskEntry::Link : DiskEntry::File;
            entries->push_back(std::move(entry));
        }
    }
    // The kernel returns entries in no useful order; sorting makes the listing the same from one
    // run to the next.
    std::sort(entries->begin(), entries->end(), [](const DiskEntry& a, const DiskEntry& b) { return a.key < b.key; });
    return true;
}

// Lists the folder name of parent (at depth, relative path prefix) into listing and, four levels
// down, into entries.
bool listDiskFolder(int parent, const QByteArray& name, const QString& displayPath, const QString& prefix, int depth,
                    KesaDataPackageDetailFolders::Listing* listing, QHash<QString, bool>* entries, std::vector<char>& buffer,
                    platform::Error* error)
{
    // Opening relative to the parent's descriptor with O_NOFOLLOW means that a folder replaced by
    // a link since it was listed gives an error instead of leading elsewhere.
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return posixError(error, errno, QStringLiteral("Could not open the folder"), displayPath);
    std::vector<DiskEntry> children;
    bool ok = readFolder(fd, displayPath, &children, buffer, error);
    // A failure deeper down ends the loop through ok rather than a return, so every level still
    // closes its descriptor.
    for (size_t i = 0; i < children.size() && ok; ++i) {
        const DiskEntry& child = children[i];
        const QString relative = prefix + QLatin1Char('/') + child.key;
        if (child.kind == DiskEntry::Link) listing->links.append(relative);
        else if (child.kind == DiskEntry::Folder && depth < kDetailDepth)
            ok = listDiskFolder(fd, child.name, displayPath + QLatin1Char('/') + child.key, relative, depth + 1, listing, entries,
                                buffer, error);
        else listing->files.append(relative);
        // Only the fourth level is recorded, under the same key that relativePathOf makes, such as
        // "a/b/c/abcd". False stands for a link or a folder, which entryOf reports as Other.
        if (depth == kDetailDepth) entries->insert(relative, child.kind == DiskEntry::File);
    }
    ::close(fd);
    return ok;
}

// openat2 with links refused on the whole path; the kernel may not know it (before 5.6).
std::atomic<bool> g_openat2Missing{false};

// Opens relative (components separated by "/") below folder for reading without following a
// link anywhere on the way; -1 with errno.
int openBeneath(int folder, const QByteArray& relative)
{
    // Relaxed order is enough, since the flag guards no other data: a thread that misses it merely
    // makes one more call that fails with ENOSYS.
    if (!g_openat2Missing.load(std::memory_order_relaxed)) {
        open_how how{};
        // O_NONBLOCK keeps the open from waiting if a pipe stands where the file should be; read
        // then refuses it after fstat.
        how.flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, folder, relative.constData(), &how, sizeof how);
        // Only ENOSYS leads to the slower way. Other failures, such as a missing file or a link on
        // the path, are final and leave errno for the caller.
        if (fd >= 0 || errno != ENOSYS) return int(fd);
        g_openat2Missing.store(true, std::memory_order_relaxed);
    }
    // Folder by folder, none of them a link.
    const QList<QByteArray> components = relative.split('/');
    // The caller owns folder, so the closes below leave it alone and close only descriptors opened
    // here.
    int current = folder;
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        const int next = ::openat(current, components[i].constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Kept because close may overwrite errno, which the caller reads.
        const int err = errno;
        if (current != folder) ::close(current);
        if (next < 0) {
            errno = err;
            return -1;
        }
        current = next;
    }
    const int fd = ::openat(current, components.last().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    const int err = errno;
    if (current != folder) ::close(current);
    errno = err;
    return fd;
}

} // namespace

// A part that is missing or is not a folder, or a null package, still gets its Part, with no tree
// and an empty listing, so later questions about it find nothing rather than fail.
std::unique_ptr<KesaDataPackageDetailFolders> KesaDataPackageDetailFolders::fromTree(const platform::FileWrapperPtr& package,
                                                                                     const QStringList& parts)
{
    std::unique_ptr<KesaDataPackageDetailFolders> folders(new KesaDataPackageDetailFolders);
    for (const QString& name : parts) {
        Part part;
        part.name = name;
        part.tree = package ? package->fileWrapperNamed(name) : nullptr;
        if (part.tree && part.tree->isDirectory()) collectTreeFiles(part.tree, QString(), 0, &part.listing);
        else part.tree = nullptr;
        folders->m_parts.push_back(std::move(part));
    }
    return folders;
}

// Gives nullptr with the error when the package cannot be opened or any folder in it cannot be
// listed. A part that cannot itself be opened as a folder is kept with an empty listing. The
// result is a snapshot: files added afterwards are not seen by entryOf or read.
std::unique_ptr<KesaDataPackageDetailFolders> KesaDataPackageDetailFolders::fromDisk(const QString& packagePath, const QStringList& parts,
                                                                                     platform::Error* error)
{
    std::unique_ptr<KesaDataPackageDetailFolders> folders(new KesaDataPackageDetailFolders);
    folders->m_packagePath = packagePath;
    const int package = ::open(QFile::encodeName(packagePath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (package < 0) return posixError(error, errno, QStringLiteral("Could not open the folder"), packagePath), nullptr;
    // The top of each part here; the c1 folders below are listed as blocks, on several threads.
    struct Block {
        // Index into m_parts, which is filled in the order of parts.
        size_t part;
        DiskEntry entry;
        Listing listing;
        Branch branch;
        platform::Error error;
        bool ok = true;
    };
    std::vector<Block> blocks;
    // Per part, its top entries in order: a block's index, or -1 for an entry listed here.
    std::vector<std::vector<std::pair<ptrdiff_t, DiskEntry>>> tops(size_t(parts.size()));
    std::vector<char> buffer(32 * 1024);
    bool ok = true;
    for (qsizetype p = 0; p < parts.size() && ok; ++p) {
        Part part;
        part.name = parts[p];
        part.fd = ::openat(package, QFile::encodeName(part.name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (part.fd >= 0) {
            std::vector<DiskEntry> entries;
            ok = readFolder(part.fd, packagePath + QLatin1Char('/') + part.name, &entries, buffer, error);
            for (DiskEntry& entry : entries) {
                ptrdiff_t block = -1;
                if (entry.kind == DiskEntry::Folder) {
                    block = ptrdiff_t(blocks.size());
                    // The entry is copied here because it is moved into tops just below. The
                    // blocks start only after this vector is complete, so their references into it
                    // stay valid.
                    blocks.push_back(Block{size_t(p), entry, {}, {entry.key, {}}, {}, true});
                }
                tops[size_t(p)].emplace_back(block, std::move(entry));
            }
        }
        // Added even when listing it failed, so that the destructor closes its descriptor when
        // folders is dropped on the return below.
        folders->m_parts.push_back(std::move(part));
    }
    ::close(package);
    if (!ok) return nullptr;
    // Each block writes only to its own Block and reads m_parts, which does not change meanwhile,
    // so no lock is needed. The merge below relies on every block having finished.
    platform::runBlocksOnHelpers(blocks.size(), kListingHelpers, [&](size_t index) {
        Block& block = blocks[index];
        // Blocks run at the same time, so each needs a buffer of its own.
        std::vector<char> blockBuffer(32 * 1024);
        const Part& part = folders->m_parts[block.part];
        // Depth starts at 1 because the entries of a c1 folder are one level below the part;
        // c1/c2/c3 is then reached at depth 3, as in collectTreeFiles.
        block.ok = listDiskFolder(part.fd, block.entry.name, packagePath + QLatin1Char('/') + part.name + QLatin1Char('/') + block.entry.key,
                                  block.entry.key, 1, &block.listing, &block.branch.entries, blockBuffer, &block.error);
    });
    // Merging in the sorted order of the top entries makes the result independent of which thread
    // finished first. With the tops "0", "a" and "note.txt", the files below "0" come first, then
    // those below "a", then "note.txt".
    for (size_t p = 0; p < tops.size(); ++p) {
        Part& part = folders->m_parts[p];
        for (auto& [index, entry] : tops[p]) {
            if (index < 0) {
                (entry.kind == DiskEntry::Link ? part.listing.links : part.listing.files).append(entry.key);
                continue;
            }
            Block& block = blocks[size_t(index)];
            // When several blocks failed, the first in this order gives the error.
            if (!block.ok) {
                if (error) *error = block.error;
                return nullptr;
            }
            part.listing.files.append(std::move(block.listing.files));
            part.listing.links.append(std::move(block.listing.links));
            part.branches.push_back(std::move(block.branch));
        }
    }
    return folders;
}

// Walks a, b, c and then abcd for the id "abcd". With nullptr, absent tells a path that is not
// there from an entry that is no regular file; it stays false for an id under three characters,
// which entryOf rules out beforehand.
platform::FileWrapperPtr KesaDataPackageDetailFolders::treeFileOf(const platform::FileWrapperPtr& folder, const QString& uniqueId,
                                                                   bool* absent)
{
    *absent = false;
    if (uniqueId.size() < 3) return nullptr;
    platform::FileWrapperPtr wrapper = folder;
    for (const QString& component : {uniqueId.mid(0, 1), uniqueId.mid(1, 1), uniqueId.mid(2, 1), uniqueId}) {
        // Something other than a folder in the middle of the path counts as absent too.
        wrapper = wrapper && wrapper->isDirectory() ? wrapper->fileWrapperNamed(component) : nullptr;
        if (!wrapper) {
            *absent = true;
            return nullptr;
        }
    }
    return wrapper->isRegularFile() ? wrapper : nullptr;
}

KesaDataPackageDetailFolders::~KesaDataPackageDetailFolders()
{
    for (const Part& part : m_parts)
        if (part.fd >= 0) ::close(part.fd);
}

const KesaDataPackageDetailFolders::Part* KesaDataPackageDetailFolders::partNamed(const QString& name) const
{
    for (const Part& part : m_parts)
        if (part.name == name) return &part;
    return nullptr;
}

const KesaDataPackageDetailFolders::Listing& KesaDataPackageDetailFolders::listing(const QString& name) const
{
    // Static, so that the reference returned for an unknown part stays valid.
    static const Listing empty;
    const Part* part = partNamed(name);
    return part ? part->listing : empty;
}

// For a disk package this looks only at the listing made by fromDisk and does not touch the disk.
KesaDataPackageDetailFolders::Entry KesaDataPackageDetailFolders::entryOf(const QString& name, const QString& uniqueId) const
{
    const Part* part = partNamed(name);
    if (!part || uniqueId.size() < 3) return Entry::Absent;
    if (part->tree) {
        bool absent = false;
        const platform::FileWrapperPtr file = treeFileOf(part->tree, uniqueId, &absent);
        return file ? Entry::RegularFile : absent ? Entry::Absent : Entry::Other;
    }
    const QStringView c1 = QStringView(uniqueId).left(1);
    for (const Branch& branch : part->branches) {
        // Names within a folder are unique, so the first branch that matches settles the answer.
        if (branch.name != c1) continue;
        const auto it = branch.entries.constFind(relativePathOf(uniqueId));
        return it == branch.entries.cend() ? Entry::Absent : *it ? Entry::RegularFile : Entry::Other;
    }
    return Entry::Absent;
}

// Gives the whole contents, or nullopt with the error. version is set only for a file read
// successfully from disk; for a tree it is left as it was.
std::optional<QByteArray> KesaDataPackageDetailFolders::read(const QString& name, const QString& uniqueId,
                                                             platform::Error* error,
                                                             std::optional<KesaDataPackageFileVersion>* version) const
{
    const Part* part = partNamed(name);
    if (part && part->tree) {
        bool absent = false;
        if (const platform::FileWrapperPtr file = treeFileOf(part->tree, uniqueId, &absent)) return file->regularFileContents(error);
    }
    const QString relative = relativePathOf(uniqueId);
    const QString path = m_packagePath + QLatin1Char('/') + name + QLatin1Char('/') + relative;
    // Whatever the listing does not hold as a regular file is reported as ENOENT without trying
    // the disk, a link or a folder at that path included. A tree without the file ends here too.
    if (!part || part->tree || entryOf(name, uniqueId) != Entry::RegularFile) {
        posixError(error, ENOENT, QStringLiteral("Could not read"), path);
        return std::nullopt;
    }
    const int fd = openBeneath(part->fd, QFile::encodeName(relative));
    if (fd < 0) {
        posixError(error, errno, QStringLiteral("Could not open"), path);
        return std::nullopt;
    }
    // Asked of the open descriptor, so size and version belong to the very file being read even if
    // another one is renamed over its path meanwhile.
    struct stat st {};
    int err = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    QByteArray bytes;
    if (err == 0) bytes = QByteArray(qsizetype(st.st_size), Qt::Uninitialized);
    // A read may return fewer bytes than asked for, so it goes on until the size from fstat is
    // reached. An empty file skips the loop and gives empty bytes, not nullopt.
    for (qsizetype done = 0; err == 0 && done < bytes.size();) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        else if (n == 0) err = EIO; // shorter than it was a moment ago: changed while read
        else done += n;
    }
    ::close(fd);
    if (err != 0) {
        posixError(error, err, QStringLiteral("Could not read"), path);
        return std::nullopt;
    }
    if (version) *version = KesaDataPackageFileVersion::of(st);
    return bytes;
}
