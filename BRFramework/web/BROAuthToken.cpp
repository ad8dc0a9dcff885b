/*
 * Turns a service's token answer into a BROAuthToken. The named entry points merely choose the
 * parameter names; the work is done by one parser for form-encoded text and one for JSON. Neither
 * reports an error: what it cannot read leaves the field unset.
 */
#include "BRFramework/web/BROAuthToken.h"

#include "BRFramework/BRStrings.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

// Answers are small; a token body beyond this is not read for a key.
constexpr int kMaximumTokenJsonDepth = 16;

} // namespace

BROAuthToken BROAuthToken::tokenWithHTTPOAuthResponseBody(const QString& body)
{
    return fromHTTPResponseBody(body, QStringLiteral("oauth_token"), QStringLiteral("oauth_token_secret"), QString());
}

BROAuthToken BROAuthToken::tokenWithHTTPFacebookResponseBody(const QString& body, platform::Date now)
{
    return fromHTTPResponseBody(body, QStringLiteral("access_token"), QString(), QStringLiteral("expires"), now);
}

BROAuthToken BROAuthToken::tokenWithJSONBody(const QString& body) { return fromJSONBody(body, QStringLiteral("access_token")); }

BROAuthToken BROAuthToken::fromHTTPResponseBody(const QString& body, const QString& keyParameter, const QString& secretParameter,
                                                const QString& expiryParameter, platform::Date now)
{
    BROAuthToken token;
    for (const QString& piece : body.split(QLatin1Char('&'))) {
        const QStringList parts = piece.split(QLatin1Char('='));
        // Of "a=1&b=2=3&c" only a is read, since "b=2=3" gives three parts and "c" gives one.
        if (parts.size() != 2) continue;
        // Decoded after splitting, so an encoded "&" or "=" inside a value does not act as a
        // separator.
        const QString value = URLDecodedString(parts[1]);
        if (parts[0] == keyParameter) token.m_key = value;
        else if (!secretParameter.isEmpty() && parts[0] == secretParameter) token.m_secret = value;
        else if (!expiryParameter.isEmpty() && parts[0] == expiryParameter) {
            bool ok = false;
            const qlonglong seconds = value.toLongLong(&ok);
            // A value of 3600 sets the expiry one hour after now; "0", "-5" and "1h" leave it
            // unset.
            if (ok && seconds > 0) token.m_expiry = now.dateByAddingTimeInterval(double(seconds));
        }
    }
    return token;
}

BROAuthToken BROAuthToken::fromJSONBody(const QString& body, const QString& keyParameter)
{
    BROAuthToken token;
    const std::optional<platform::Value> json = platform::valueFromJson(body.toUtf8(), kMaximumTokenJsonDepth);
    if (!json || !json->isDictionary()) return token;
    const platform::Value member = json->toDictionary().value(keyParameter);
    // No conversion takes place: a numeric member such as 12345 leaves the key null.
    if (member.isString()) token.m_key = member.toString();
    return token;
}
