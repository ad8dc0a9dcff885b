#pragma once

#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/Object.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <time.h>

namespace platform {

class FileWrapper;
namespace filewrapper_detail { struct FileWrapperIO; }
using FileWrapperPtr = std::shared_ptr<FileWrapper>;

// Cocoa codes for file names and missing files.
inline constexpr long long kFileReadNoSuchFileError = 260;
inline constexpr long long kFileReadInvalidFileNameError = 258;
inline constexpr long long kFileWriteInvalidFileNameError = 514;

// An in-memory tree of files: a directory holding child wrappers by file name, a regular file, or a
// symbolic link. A tree read from disk reads the contents of its regular files only when asked
// (and keeps them); its directory structure is read at once.
//
// Writing a directory tree replaces the entry at the destination atomically: the new version is
// built in a hidden sibling folder and swapped in, and the previous version is removed afterwards.
// A regular file that is still backed by an unchanged file on disk (it was read from there, or
// written there by the last save) is carried over by a hard link instead of being rewritten, so a
// save that changes one file of a package of thousands writes one file. When anything fails
// before the swap, the previous version stays as it was and the sibling folder is removed.
//
// Every name that becomes part of a path is checked (isValidFileName): wrappers built from outside
// input cannot reach outside the folder they are written to.
//
// Thread safety: each wrapper guards its own state, so a worker may read contents from a tree that
// the main thread holds. A tree must not be changed while it is being written.
class FileWrapper : public Object {
public:
    enum class Kind { Directory, RegularFile, SymbolicLink };

    // Steps at which a test can make a write fail (WriteOptions::faultHook).
    enum class WriteStep {
        Entry, // before each entry of the new version is created (relative path; "" for the top)
        Swap,  // before the new version replaces the old one (the destination path)
    };

    struct WriteOptions {
        // Afterwards the written wrappers are backed by the files just written (their contents
        // are read from there again when asked, not kept), so the next save of the same tree to
        // the same place carries them over. Off for a copy saved elsewhere.
        bool updateBacking = true;
        // Flush the new version to the disk before it is swapped in, and the swap afterwards.
        bool sync = true;
        // Test seam: returns 0 to let the step run, or an errno value the step then fails with.
        // At WriteStep::Swap, EINVAL takes the path used where the file system cannot exchange.
        std::function<int(WriteStep step, const QString& path)> faultHook;
    };

    // Empty (or given) children; the keys of the map become their file names. nullptr with *error
    // when a key is not a valid file name.
    static FileWrapperPtr directoryWithFileWrappers(const std::map<QString, FileWrapperPtr>& children = {},
                                                    Error* error = nullptr);
    static FileWrapperPtr regularFileWithContents(QByteArray contents);
    static FileWrapperPtr symbolicLinkWithDestination(QString destination);
    // Reads the tree at path (a symbolic link at path itself is followed, links inside are kept as
    // links). nullptr with *error when it cannot be read.
    static FileWrapperPtr fromPath(const QString& path, Error* error = nullptr);

    // A name usable as one path component: not empty, not "." or "..", no "/" and no NUL, at most
    // 255 bytes in UTF-8.
    static bool isValidFileName(const QString& name);

    const char* className() const override { return "NSFileWrapper"; }

    Kind kind() const { return kind_; }
    bool isDirectory() const { return kind_ == Kind::Directory; }
    bool isRegularFile() const { return kind_ == Kind::RegularFile; }
    bool isSymbolicLink() const { return kind_ == Kind::SymbolicLink; }

    // The name the wrapper would like to have in a directory, and the name it has there (or had on
    // disk). They differ when the preferred name was taken.
    QString preferredFilename() const;
    void setPreferredFilename(const QString& name);
    QString filename() const;
    void setFilename(const QString& name);

    // Regular files: the contents, read from disk on first use. nullopt with *error for another
    // kind of wrapper, or when the file cannot be read or changed on disk since the tree was read.
    std::optional<QByteArray> regularFileContents(Error* error = nullptr) const;
    // Symbolic links: the destination as stored in the link.
    QString symbolicLinkDestination() const;

    // Directories: the children by file name (a snapshot), one child, and the name of a child.
    std::map<QString, FileWrapperPtr> fileWrappers() const;
    FileWrapperPtr fileWrapperNamed(const QString& name) const;
    QString keyForFileWrapper(const FileWrapperPtr& child) const;
    // Adds child under its preferred file name (its file name when it has none), made unique when
    // the name is taken ("name 2.ext", "name 3.ext", …); returns the name used, or an empty text
    // with *error when the wrapper has no valid name or this is not a directory.
    QString addFileWrapper(const FileWrapperPtr& child, Error* error = nullptr);
    QString addRegularFile(QByteArray contents, const QString& preferredFilename, Error* error = nullptr);
    // Puts child under exactly this name, replacing whatever was stored there.
    bool setFileWrapper(const QString& name, const FileWrapperPtr& child, Error* error = nullptr);
    // Removes child (compared by identity); false when it is not a child of this directory.
    bool removeFileWrapper(const FileWrapperPtr& child);

    // Re-reads the wrapper from path in place: children that are still there with the same kind
    // keep their identity (and are re-read), new ones are added, vanished ones removed; regular
    // files become backed by the files at path and forget cached contents. The kind at path must
    // be the kind of this wrapper.
    bool readFromPath(const QString& path, Error* error = nullptr);

    // Writes the tree to path, replacing what is there (see the class comment).
    bool write(const QString& path, const WriteOptions& options, Error* error = nullptr);
    bool write(const QString& path, Error* error = nullptr) { return write(path, WriteOptions(), error); }

    explicit FileWrapper(Kind kind) : kind_(kind) {}

private:
    // The file on disk a regular-file wrapper stands for, with what identifies that exact version.
    struct Backing {
        QByteArray path; // absolute, in the file-system encoding
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
    };
    friend struct filewrapper_detail::FileWrapperIO;

    const Kind kind_;
    mutable std::mutex mutex_;
    QString preferredFilename_;
    QString filename_;
    std::map<QString, FileWrapperPtr> children_;
    mutable std::optional<QByteArray> contents_;
    std::optional<Backing> backing_;
    QString linkDestination_;
};

} // namespace platform
