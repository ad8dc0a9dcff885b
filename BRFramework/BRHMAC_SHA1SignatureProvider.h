#pragma once

#include <QString>

// The HMAC-SHA1 signature of OAuth 1.0a request signing.
class BRHMAC_SHA1SignatureProvider {
public:
    QString name() const { return QStringLiteral("HMAC-SHA1"); }
    // Base64 of the HMAC-SHA1 of the text's UTF-8 bytes keyed with the secret's UTF-8 bytes:
    // always 28 characters on one line.
    QString signClearText(const QString& text, const QString& secret) const;
};
