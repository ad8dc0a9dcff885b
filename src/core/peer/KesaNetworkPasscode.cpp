/*
 * Makes a 64-character passcode by hashing the text of a random UUID, and compares an issued
 * passcode with a received one in constant time for texts of equal length.
 */
#include "src/core/peer/KesaNetworkPasscode.h"

#include "BRFramework/BRSHA256HashValue.h"

#include <QRandomGenerator>
#include <QUuid>
#include <openssl/crypto.h>

QString KesaNetworkPasscode::generatePasscode()
{
    // A version 4 UUID from the system's source (QRandomGenerator::system reads the kernel's).
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
    // The version, 4, goes into the high nibble here and the RFC 4122 variant into the top two
    // bits of byte 8; the other 122 bits stay random.
    bytes[6] = char((uchar(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = char((uchar(bytes[8]) & 0x3F) | 0x80);
    const QString uuid = QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
    return BRSHA256HashValue::hashFromData(uuid.toUtf8());
}

bool KesaNetworkPasscode::passcodesMatch(const QString& issued, const QString& received)
{
    const QByteArray a = issued.toUtf8(), b = received.toUtf8();
    if (a.isEmpty() || a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}
