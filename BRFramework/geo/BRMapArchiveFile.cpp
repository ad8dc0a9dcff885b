/*
 * Reads whole files into memory and writes objects as keyed archives under the key "root", the
 * same key the templates in the header read back.
 */
#include "BRFramework/geo/BRMapArchiveFile.h"

#include "platform/foundation/files/AtomicFile.h"
#include "platform/foundation/values/KeyedArchiver.h"

#include <QFile>

std::optional<QByteArray> BRMapReadFile(const QString& path, platform::Error* error)
{
    QFile file(path);
    // Only a failed open gives nullopt; an empty file opens and yields an empty array.
    if (!file.open(QIODevice::ReadOnly)) {
        platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), platform::kFileReadUnknownError,
                           file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

// The object must already be owned by a shared pointer, since shared_from_this cannot make an
// owner for one on the stack.
QByteArray BRMapArchivedRoot(const platform::Object& object)
{
    // The archiver holds objects by shared pointer; the object stays unchanged.
    const auto shared = std::const_pointer_cast<platform::Object>(object.shared_from_this());
    return platform::KeyedArchiver::archivedData(platform::Value(shared), u"root");
}

bool BRMapWriteArchivedRoot(const platform::Object& object, const QString& path, platform::Error* error)
{
    return platform::writeFileAtomically(path, BRMapArchivedRoot(object), error);
}
