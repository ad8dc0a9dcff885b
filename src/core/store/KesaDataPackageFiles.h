#pragma once

#include "platform/foundation/values/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

struct stat;

// One version of a file in a package: a save never writes over a file, it renames a new one into
// place, so a file that still has the version seen earlier is the very file seen then.
struct KesaDataPackageFileVersion {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    static KesaDataPackageFileVersion of(const struct stat& st);
    bool operator==(const KesaDataPackageFileVersion&) const = default;
};

// The files of a document package on disk, reached only through real folders: every folder on a
// path is opened without following a symbolic link, files are created without following one, and
// only regular files are ever deleted. A package holding a link (to a folder outside, say) is thus
// never written through, read out of, or robbed of the link; the step that meets the link fails
// with an error that names it.
//
// Paths are relative to the package, with "/" between components. Not thread-safe: one save or one
// completion of a save uses its own instance.
class KesaDataPackageFiles {
public:
    // Opens the package folder (a link at the path itself is followed: that is where the user put
    // the package). valid() is false with error() set when it is no folder.
    explicit KesaDataPackageFiles(const QString& packagePath);
    ~KesaDataPackageFiles();
    KesaDataPackageFiles(const KesaDataPackageFiles&) = delete;
    KesaDataPackageFiles& operator=(const KesaDataPackageFiles&) = delete;

    // Called before each flush (only when flushing is on): of a file written under its temporary
    // name (relative names the file's place, not the temporary name), of a folder ("" the
    // package) or of the package's whole file system (""). It answers 0 to flush, an errno to
    // fail the flush with that error, or kStopFlush to fail it as a killed process would: nothing
    // is undone, and stopped() is true from then on.
    // A test seam (KesaDataPackageSave::Options::faultHook); unset, every flush is done.
    enum class FlushKind { File, Folder, FileSystem };
    static constexpr int kStopFlush = -1;
    std::function<int(FlushKind kind, const QString& relative)> flushHook;
    bool stopped() const { return m_stopped; }

    // The system calls that make a save durable and put its files into place: every flush of a
    // file or folder, rename and deletion of the package goes through them. A test replaces them to
    // see the calls themselves and their order (the flush hook only reports what is about to be
    // done). Process-wide: replaced only while no package is written.
    struct SystemCalls {
        int (*fdatasync)(int fd);
        int (*fsync)(int fd);
        int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to);
        int (*unlinkat)(int folder, const char* name, int flags);
        int (*syncfs)(int fd);
        // Whether one syncfs of the file system of the folder fd makes durable, and reports the
        // failure of, every write to it (see canFlushFileSystem).
        bool (*flushesWhole)(int folder);
    };
    static SystemCalls& systemCalls();

    bool valid() const { return m_root >= 0; }
    const platform::Error& error() const { return m_openError; }
    const QString& packagePath() const { return m_path; }

    // Writes bytes to a new file in the folder of relative (made when missing) under a temporary
    // name beside it (temporaryNameFor); the name used, or nullopt with *error. Now: flushed
    // before it returns. Later: its writing to disk is begun without waiting, for a flushWritten
    // after the other files of a save were written (one flush waits for what many began
    // together, where flushing each file as it is written waits for the disk once per file).
    enum class Flush { None, Now, Later };
    std::optional<QString> writeTemporary(const QString& relative, const QByteArray& bytes, Flush flush,
                                          platform::Error* error);
    // Flushes the files written with Flush::Later (each its temporary name and its place), then
    // the folders that got or lost an entry (flushFolders); false with *error.
    struct Written {
        QString temporary, relative;
    };
    bool flushWritten(const std::vector<Written>& written, platform::Error* error);
    // From this many files (flushWritten) or folders (flushFolders) on, one flush of the package's
    // whole file system stands for their flushes where it can (see canFlushFileSystem): a save of
    // a thousand new activities waits for the disk once, not once for each of its thousands of
    // files and folders (each flush of one is a commit of the file system's journal). Fewer are
    // flushed one by one: a flush of the whole file system also waits for whatever else the
    // machine has written to it.
    size_t flushFileSystemFrom = SIZE_MAX;
    // Renames from over to (both relative, same folder); the folder is flushed by flushFolders.
    bool rename(const QString& from, const QString& to, platform::Error* error);
    // Deletes the regular file at relative; false (nothing done) when there is none or it is not
    // a regular file.
    bool removeRegularFile(const QString& relative);
    // Removes the folders above relative that are empty, up to (not including) its top folder.
    void removeEmptyFoldersAbove(const QString& relative);
    // The kind of the entry at relative, not following a link: 'f' file, 'd' folder, 'l' link, 0
    // none (or not reachable through real folders).
    char kindAt(const QString& relative);
    // The version of the regular file at relative (not through a link); nullopt when there is none.
    std::optional<KesaDataPackageFileVersion> versionAt(const QString& relative);
    // Reads the regular file at relative (not through a link); nullopt when it cannot.
    std::optional<QByteArray> readRegularFile(const QString& relative);
    // Flushes every folder that got or lost an entry since the last call (no-op when sync false).
    bool flushFolders(bool sync, platform::Error* error);

    // ".name.saving-<random hex>": the temporary name a file is written under before it is renamed
    // into place; and whether a name is one (the leftovers of a stopped save).
    static QString temporaryNameFor(const QString& name);
    static bool isTemporaryName(const QString& name);
    // The folder of a relative path ("" at the top) and its last component.
    static QString folderOf(const QString& relative);
    static QString nameOf(const QString& relative);

private:
    // The descriptor of the folder (relative, "" for the package), opened through real folders,
    // made when create is true; -1 with errno set.
    int folder(const QString& relative, bool create);
    bool fail(platform::Error* error, int err, const QString& what, const QString& relative) const;
    // The flush hook's answer for one flush (0 when there is no hook); notes a stop.
    int flushFault(FlushKind kind, const QString& relative);
    // Flushes one file written under the temporary name (relative, its place, for the hook).
    bool flushFile(const QString& temporary, const QString& relative, platform::Error* error);
    // Whether one flush of the package's file system (syncfs) writes back and waits for the data
    // of every file and the entries of every folder written, and reports a write that failed: its
    // file system is one known to do so (SystemCalls::flushesWhole: ext2-4, XFS, Btrfs; tmpfs,
    // which keeps nothing across a restart either way; with Linux 5.8 on, before which a flush of
    // the file system said nothing of failed writes), and every folder opened lies on it.
    // Elsewhere (network and user-space file systems among them) it may write nothing back: there
    // each file and folder is flushed.
    bool canFlushFileSystem();
    // One flush of the package's whole file system: every file written and every folder entry made
    // before it is on disk when it returns true, so no folder waits for a flush any more.
    bool flushFileSystem(platform::Error* error);

    QString m_path;
    int m_root = -1;
    platform::Error m_openError;
    std::map<QString, int> m_folders;
    std::set<QString> m_touched;
    std::optional<bool> m_fileSystemFlushesWhole; // the file system's kind, once asked
    bool m_stopped = false;
};
