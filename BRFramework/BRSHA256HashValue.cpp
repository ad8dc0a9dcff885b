#include "BRFramework/BRSHA256HashValue.h"

#include "BRFramework/BRBase64.h"

#include <QMessageAuthenticationCode>

namespace {

QByteArray utf8UpToZero(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return bytes;
}

QString base64Text(const QByteArray& bytes)
{
    QByteArray text(qsizetype(BRBase64EncodedLength(size_t(bytes.size()))), Qt::Uninitialized);
    size_t length = size_t(text.size());
    BRBase64Encode(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), text.data(), length);
    text.truncate(qsizetype(length));
    return QString::fromLatin1(text);
}

} // namespace

BRSHA256HashValue::BRSHA256HashValue() : ctx_(QCryptographicHash::Sha256) {}

void BRSHA256HashValue::hashBytes(const void* bytes, size_t length)
{
    if (!hash_.isNull()) return;
    ctx_.addData(QByteArrayView(static_cast<const char*>(bytes), qsizetype(length)));
}

void BRSHA256HashValue::finish()
{
    if (!hash_.isNull()) return;
    hash_ = QString::fromLatin1(ctx_.result().toHex());
}

QString BRSHA256HashValue::hashFromData(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString BRSHA256HashValue::hmacBase64WithKey(const QString& key, const QString& data)
{
    const QByteArray mac =
        QMessageAuthenticationCode::hash(utf8UpToZero(data), utf8UpToZero(key), QCryptographicHash::Sha256);
    return base64Text(mac);
}
