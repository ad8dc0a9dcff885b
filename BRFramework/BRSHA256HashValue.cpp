/*
 * Turns bytes into SHA-256 hex text, fed in pieces through an object or in one call, and computes
 * Base64 HMACs through Qt. An object starts its digest in the constructor, takes bytes until
 * finish(), and afterwards only holds the text. A null ctx_ marks failure: later calls then skip
 * the library and the text stays null.
 */
#include "BRFramework/BRSHA256HashValue.h"

#include "BRFramework/BRBase64.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <openssl/evp.h>

namespace {

// Looked up once: a digest started by name looks the algorithm up every time.
const EVP_MD* sha256()
{
    static const EVP_MD* const md = [] {
        // The fetched algorithm is kept for the whole run and so not freed; if the fetch fails,
        // EVP_sha256() takes its place.
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return fetched ? fetched : EVP_sha256();
    }();
    return md;
}

QString hexText(const unsigned char* digest, unsigned int length)
{
    // fromRawData wraps the digest without copying, which works because toHex() makes its own
    // array before the buffer goes away.
    return QString::fromLatin1(QByteArray::fromRawData(reinterpret_cast<const char*>(digest), qsizetype(length)).toHex());
}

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

BRSHA256HashValue::BRSHA256HashValue() : ctx_(EVP_MD_CTX_new())
{
    if (ctx_ && EVP_DigestInit_ex(ctx_, sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx_);
        ctx_ = nullptr;
    }
}

BRSHA256HashValue::~BRSHA256HashValue()
{
    // Freeing a null context does nothing, so a failed digest needs no check here.
    EVP_MD_CTX_free(ctx_);
}

void BRSHA256HashValue::hashBytes(const void* bytes, size_t length)
{
    if (finished_ || !ctx_) return;
    if (EVP_DigestUpdate(ctx_, bytes, length) != 1) {
        // Dropping the context keeps finish() from publishing a digest of only part of the bytes.
        EVP_MD_CTX_free(ctx_);
        ctx_ = nullptr;
    }
}

void BRSHA256HashValue::finish()
{
    if (finished_) return;
    // Set before the final step, so the object counts as finished even when the library fails.
    finished_ = true;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (ctx_ && EVP_DigestFinal_ex(ctx_, digest, &length) == 1) hash_ = hexText(digest, length);
}

QString BRSHA256HashValue::hashFromData(const QByteArray& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), digest, &length, sha256(), nullptr) != 1) return QString();
    return hexText(digest, length);
}

QString BRSHA256HashValue::hmacBase64WithKey(const QString& key, const QString& data)
{
    // Qt takes the message before the key, the reverse of this method's own order.
    const QByteArray mac =
        QMessageAuthenticationCode::hash(utf8UpToZero(data), utf8UpToZero(key), QCryptographicHash::Sha256);
    return base64Text(mac);
}
