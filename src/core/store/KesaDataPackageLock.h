#pragma once

#include "platform/foundation/values/Error.h"

#include <QString>
#include <memory>

// The advisory lock of a package that one program writes: a lock file in the package
// (kFileName, empty) held with an open-file-description write lock. The system drops the lock when
// its holder closes it or ends (a crash or a kill included), and a shared folder whose server
// keeps locks shows it to other machines. Advisory: it keeps out only programs that ask for it,
// which this program does before it opens a package for writing and before it saves to a package
// it does not hold.
//
// The lock file is left in the package when the lock goes (removing it would race with the next
// taker); readers of the package ignore it. A save that writes the package anew swaps in a new
// folder: its holder takes the lock again there (reacquire).
//
// Any thread; one holder is used by one thread at a time.
class KesaDataPackageLock {
public:
    static const QString kFileName; // ".writer-lock"

    enum class Result {
        Taken,
        HeldElsewhere, // another program (or another document of this one) holds it: nothing taken
        Unwritable,    // the lock file cannot be made or opened for writing (a read-only file
                       // system, no permission): the package cannot be written here either
        Failed,        // anything else (no package there, say): *error says what
    };

    ~KesaDataPackageLock();
    KesaDataPackageLock(const KesaDataPackageLock&) = delete;
    KesaDataPackageLock& operator=(const KesaDataPackageLock&) = delete;

    // Takes the lock of the package folder at path; null unless *result is Taken.
    static std::unique_ptr<KesaDataPackageLock> take(const QString& packagePath, Result* result, platform::Error* error = nullptr);
    // Whether another holds the lock of the package at path now (false when nobody does, or it
    // cannot be told: no package, no lock file, a file system without locks).
    static bool isHeldElsewhere(const QString& packagePath);

    const QString& packagePath() const { return m_path; }
    // Takes the lock again on the folder now at the path (after the package was written anew);
    // false, holding nothing, when another took it meanwhile or it cannot be taken.
    bool reacquire();
    // Gives the lock up, removing the lock file when taking the lock made it: a package that did not
    // open is left as it was.
    static void discard(std::unique_ptr<KesaDataPackageLock> lock);

private:
    KesaDataPackageLock(QString path, int fd, bool madeFile) : m_path(std::move(path)), m_fd(fd), m_madeFile(madeFile) {}
    QString m_path;
    int m_fd = -1;
    bool m_madeFile = false; // the lock file was made by this lock
};
