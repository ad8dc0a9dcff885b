#pragma once

#include "platform/foundation/values/Date.h"

#include <QString>
#include <optional>

// What a service hands out for access: an OAuth 1.0a token with its secret, or an OAuth 2.0 access
// token (no secret). A token parsed from an answer that lacked the key has a null key; callers judge
// success by the key. A value: copies are independent.
//
// The key and the secret are credentials: never log them.
class BROAuthToken {
public:
    BROAuthToken() = default;
    BROAuthToken(QString key, QString secret) : m_key(std::move(key)), m_secret(std::move(secret)) {}
    BROAuthToken(QString key, std::optional<platform::Date> expiry) : m_key(std::move(key)), m_expiry(expiry) {}
    static BROAuthToken tokenWithKey(const QString& key, const QString& secret) { return {key, secret}; }
    static BROAuthToken tokenWithKeyExpiry(const QString& key, std::optional<platform::Date> expiry) { return {key, expiry}; }

    // A form-encoded answer of an OAuth 1.0a service: "oauth_token" and "oauth_token_secret".
    static BROAuthToken tokenWithHTTPOAuthResponseBody(const QString& body);
    // A form-encoded answer with "access_token" and "expires" (seconds from now).
    static BROAuthToken tokenWithHTTPFacebookResponseBody(const QString& body, platform::Date now = platform::Date::now());
    // A JSON answer whose "access_token" member is a string.
    static BROAuthToken tokenWithJSONBody(const QString& body);

    // Form-encoded parsing: pieces split at "&", each at "="; a piece that does not give exactly two
    // parts is skipped (a value holding "=" is never read). Values are percent-decoded as UTF-8,
    // names compared as they are, case-sensitively; a later duplicate wins. The expiry parameter
    // sets the expiry to now plus its value in seconds when that is a whole number above 0. An
    // empty secret or expiry parameter name reads none.
    static BROAuthToken fromHTTPResponseBody(const QString& body, const QString& keyParameter, const QString& secretParameter,
                                             const QString& expiryParameter, platform::Date now = platform::Date::now());
    // JSON parsing: the key when the body is an object whose member keyParameter is a string; a
    // bare scalar, other types and broken text give a token without key.
    static BROAuthToken fromJSONBody(const QString& body, const QString& keyParameter);

    const QString& key() const { return m_key; }
    const QString& secret() const { return m_secret; }
    const std::optional<platform::Date>& expiry() const { return m_expiry; }
    bool hasKey() const { return !m_key.isNull(); }

    bool operator==(const BROAuthToken& other) const = default;

private:
    QString m_key;
    QString m_secret;
    std::optional<platform::Date> m_expiry;
};
