#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

struct evp_md_ctx_st;

// Incremental SHA-256 whose text form is the digest's 32 bytes as 64 lowercase hex digits. The
// digest is OpenSSL's libcrypto, which uses the processor's SHA instructions where it has them: an
// import hashes every point of a track.
//
// A value is used by one thread at a time; any number may hash at once.
class BRSHA256HashValue {
public:
    BRSHA256HashValue();
    ~BRSHA256HashValue();
    BRSHA256HashValue(const BRSHA256HashValue&) = delete;
    BRSHA256HashValue& operator=(const BRSHA256HashValue&) = delete;

    // Feeds bytes; ignored once the digest is finished.
    void hashBytes(const void* bytes, size_t length);
    // Completes the digest once; later calls do nothing. (Should the library fail, which only a
    // lack of memory makes it do, the text stays null.)
    void finish();
    // The text form, or a null text before finish().
    const QString& hash() const { return hash_; }

    // Text form of the SHA-256 digest of the data (null should the library fail).
    static QString hashFromData(const QByteArray& data);
    // HMAC-SHA256 of the data text keyed with the key text (both as UTF-8 up to the first zero
    // byte) as Base64 without line breaks.
    static QString hmacBase64WithKey(const QString& key, const QString& data);

private:
    evp_md_ctx_st* ctx_ = nullptr; // owned; null when the library could not start a digest
    bool finished_ = false;
    QString hash_;
};
