/*
 * Computes a keyed digest of the text and returns it as Base64 text.
 */
#include "BRFramework/BRHMAC_SHA1SignatureProvider.h"

#include "BRFramework/BRBase64.h"

#include <QMessageAuthenticationCode>

QString BRHMAC_SHA1SignatureProvider::signClearText(const QString& text, const QString& secret) const
{
    const QByteArray mac = QMessageAuthenticationCode::hash(text.toUtf8(), secret.toUtf8(), QCryptographicHash::Sha1);
    // The 20 digest bytes become 28 Base64 characters, which fit in here.
    char buffer[32];
    size_t length = sizeof buffer;
    BRBase64Encode(reinterpret_cast<const uint8_t*>(mac.constData()), size_t(mac.size()), buffer, length);
    return QString::fromLatin1(buffer, qsizetype(length));
}
