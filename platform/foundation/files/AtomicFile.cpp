#include "platform/foundation/files/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

bool writeFileAtomically(const QString& path, const QByteArray& bytes, Error* error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return setError(error, kCocoaErrorDomain, kFileWriteUnknownError,
                        QStringLiteral("Cannot create the folder of %1").arg(path));
    QSaveFile file(path);
    // flush() reports a short write (a full disk, a size limit) that commit() alone lets through.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit())
        return true;
    const QString reason = file.errorString();
    file.cancelWriting();
    return setError(error, kCocoaErrorDomain, kFileWriteUnknownError,
                    QStringLiteral("Cannot write %1: %2").arg(path, reason));
}

} // namespace platform
