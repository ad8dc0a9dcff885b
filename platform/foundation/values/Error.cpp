/*
 * Formats an error as "domain (code)", adding ": text" only when text exists.
 */
#include "platform/foundation/values/Error.h"

namespace platform {

QString Error::description() const
{
    QString s = QStringLiteral("%1 (%2)").arg(domain).arg(code);
    if (!text.isEmpty()) s += QStringLiteral(": ") + text;
    return s;
}

} // namespace platform
