/*
 * Makes and checks UUID texts; the 36-character test excludes the braced form that QUuid also
 * parses.
 */
#include "platform/foundation/values/Uuid.h"

#include <QUuid>

namespace platform {

QString uuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool isUuidString(const QString& text)
{
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

} // namespace platform
