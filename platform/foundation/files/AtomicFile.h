#pragma once

#include "platform/foundation/values/Error.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Replaces the file at path with bytes in one step: readers see the old or the new contents, never
// a part. Creates missing parent folders. Returns false and fills *error when anything fails,
// including a short write (full disk, size limit), in which case the old file stays as it was.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, Error* error = nullptr);

} // namespace platform
