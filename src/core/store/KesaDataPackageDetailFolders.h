#pragma once

#include "platform/foundation/values/Error.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class FileWrapper;
}
struct KesaDataPackageFileVersion;

// The detail folders of a package being read ("activities" and "tracks", one file per activity at
// c1/c2/c3/id below each): every entry listed once, and the file of an id found and read. They
// come from a package tree in memory (fromTree) or straight from the package on disk (fromDisk):
// the disk is listed once, on the calling thread and the process's block helpers, without a
// file-status call per entry, and an id's file is opened by its path; no tree of the thousands
// of files is built. Both answer alike: a symbolic link anywhere below a detail folder is listed
// as a link and never followed, a folder or file on the way that is missing or of another kind
// makes the id's file absent, and entries that are no file, folder or link (devices, pipes), or
// whose names do not survive the round trip through a QString, are left out.
//
// Threads: made and listed on one thread; afterwards fileOf and read may be called from any
// number of threads at once (nothing changes after listing).
class KesaDataPackageDetailFolders {
public:
    // A part's detail folder, listed.
    struct Listing {
        // Every entry that is not a folder, and every entry four levels down (also a folder), as
        // "c1/c2/c3/name"; in the order of a tree's children (names compared as QStrings).
        QStringList files;
        // Symbolic links at any of those levels (not followed), as relative paths in the same order.
        QStringList links;
    };

    // What is at an id's detail path.
    enum class Entry {
        RegularFile,
        Other,  // a folder, a link or another kind of entry with the id's name
        Absent, // nothing there, or a folder on the way missing, a link or no folder
    };

    // The detail folders named parts (each a child of package, a folder; others are listed empty)
    // of the tree package.
    static std::unique_ptr<KesaDataPackageDetailFolders> fromTree(const std::shared_ptr<platform::FileWrapper>& package,
                                                                  const QStringList& parts);
    // The detail folders named parts of the package folder at packagePath, each listed when it is
    // a real folder there (a link or any other entry is listed empty). nullptr with *error when a
    // folder below cannot be listed.
    static std::unique_ptr<KesaDataPackageDetailFolders> fromDisk(const QString& packagePath, const QStringList& parts,
                                                                  platform::Error* error = nullptr);
    ~KesaDataPackageDetailFolders();
    KesaDataPackageDetailFolders(const KesaDataPackageDetailFolders&) = delete;
    KesaDataPackageDetailFolders& operator=(const KesaDataPackageDetailFolders&) = delete;

    // The listing of a part (empty for one not named when made).
    const Listing& listing(const QString& part) const;
    // What is at the id's detail path (c1/c2/c3 are its first three characters) in part.
    Entry entryOf(const QString& part, const QString& uniqueId) const;
    // The contents of the id's regular file in part; nullopt with *error when it is none or cannot
    // be read (a file of the disk is read without following a link on the way). A file of the disk
    // also gives the version read, when version is given.
    std::optional<QByteArray> read(const QString& part, const QString& uniqueId, platform::Error* error = nullptr,
                                   std::optional<KesaDataPackageFileVersion>* version = nullptr) const;

    // The regular file at the id's detail path below folder (a tree's folder): nullptr with *absent
    // set when a folder or the file on the way is missing or of another kind, nullptr alone when the
    // entry with the id's name is no regular file.
    static std::shared_ptr<platform::FileWrapper> treeFileOf(const std::shared_ptr<platform::FileWrapper>& folder,
                                                             const QString& uniqueId, bool* absent);

private:
    // The folders four levels down of one c1 folder of a part on disk, and whether each entry
    // there (by its relative path) is a regular file.
    struct Branch {
        QString name; // c1
        QHash<QString, bool> entries;
    };
    struct Part {
        QString name;
        Listing listing;
        std::shared_ptr<platform::FileWrapper> tree; // from a tree: the part's folder
        int fd = -1;                                 // from the disk: the part's folder, opened
        std::vector<Branch> branches;                // from the disk
    };

    KesaDataPackageDetailFolders() = default;
    const Part* partNamed(const QString& part) const;

    QString m_packagePath; // from the disk
    std::vector<Part> m_parts;
};
