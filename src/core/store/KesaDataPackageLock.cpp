#include "src/core/store/KesaDataPackageLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString KesaDataPackageLock::kFileName = QStringLiteral(".writer-lock");

namespace {

QByteArray lockFilePath(const QString& packagePath)
{
    return QFile::encodeName(packagePath + QLatin1Char('/') + KesaDataPackageLock::kFileName);
}

// A write lock on the whole file, or a probe for one (F_OFD_GETLK); errno as the system sets it.
bool ofdLock(int fd, int command, struct flock* lock)
{
    *lock = {};
    lock->l_type = F_WRLCK;
    lock->l_whence = SEEK_SET;
    return ::fcntl(fd, command, lock) == 0;
}

bool isUnwritable(int err)
{
    return err == EROFS || err == EACCES || err == EPERM;
}

} // namespace

KesaDataPackageLock::~KesaDataPackageLock()
{
    if (m_fd >= 0) ::close(m_fd); // drops the lock
}

std::unique_ptr<KesaDataPackageLock> KesaDataPackageLock::take(const QString& packagePath, Result* result, platform::Error* error)
{
    const auto give = [&](Result r, int err) -> std::unique_ptr<KesaDataPackageLock> {
        *result = r;
        if (r != Result::HeldElsewhere)
            platform::setError(error, QString::fromLatin1(platform::kPOSIXErrorDomain), err,
                               QStringLiteral("Could not lock \"%1\": %2").arg(packagePath, qt_error_string(err)));
        return nullptr;
    };
    const QByteArray file = lockFilePath(packagePath);
    bool made = true;
    int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = ::open(file.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) return give(isUnwritable(errno) ? Result::Unwritable : Result::Failed, errno);
    struct flock lock {};
    if (!ofdLock(fd, F_OFD_SETLK, &lock)) {
        const int err = errno;
        ::close(fd);
        if (made) ::unlink(file.constData());
        return give(err == EAGAIN || err == EACCES ? Result::HeldElsewhere : Result::Failed, err);
    }
    *result = Result::Taken;
    return std::unique_ptr<KesaDataPackageLock>(new KesaDataPackageLock(packagePath, fd, made));
}

void KesaDataPackageLock::discard(std::unique_ptr<KesaDataPackageLock> lock)
{
    // Removed while still held: a program that opened the file meanwhile finds it locked.
    if (lock && lock->m_madeFile && lock->m_fd >= 0) ::unlink(lockFilePath(lock->m_path).constData());
}

bool KesaDataPackageLock::isHeldElsewhere(const QString& packagePath)
{
    const int fd = ::open(lockFilePath(packagePath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock {};
    // A probe with a read-only descriptor: a write lock cannot be asked for, a read lock can.
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

bool KesaDataPackageLock::reacquire()
{
    // Still the lock file at the path: the folder was not replaced, the lock is still held.
    struct stat held {}, there {};
    if (m_fd >= 0 && ::fstat(m_fd, &held) == 0 && ::lstat(lockFilePath(m_path).constData(), &there) == 0 &&
        held.st_dev == there.st_dev && held.st_ino == there.st_ino)
        return true;
    Result result = Result::Failed;
    std::unique_ptr<KesaDataPackageLock> fresh = take(m_path, &result);
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fresh ? std::exchange(fresh->m_fd, -1) : -1;
    m_madeFile = fresh && fresh->m_madeFile;
    return m_fd >= 0;
}
