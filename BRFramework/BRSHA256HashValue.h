#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// Incremental SHA-256 whose text form is the digest's 32 bytes as 64 lowercase hex digits.
class BRSHA256HashValue {
public:
    BRSHA256HashValue();
    BRSHA256HashValue(const BRSHA256HashValue&) = delete;
    BRSHA256HashValue& operator=(const BRSHA256HashValue&) = delete;

    // Feeds bytes; ignored once the digest is finished.
    void hashBytes(const void* bytes, size_t length);
    // Completes the digest once; later calls do nothing.
    void finish();
    // The text form, or a null text before finish().
    const QString& hash() const { return hash_; }

    // Text form of the SHA-256 digest of the data.
    static QString hashFromData(const QByteArray& data);
    // HMAC-SHA256 of the data text keyed with the key text (both as UTF-8 up to the first zero
    // byte) as Base64 without line breaks.
    static QString hmacBase64WithKey(const QString& key, const QString& data);

private:
    QCryptographicHash ctx_;
    QString hash_;
};
