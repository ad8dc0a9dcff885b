/*
 * Builds, signs and sends web-service requests and turns their answers into text or a token.
 * prepare() rebuilds the protocol parameters and signs them together with the user parameters; the
 * flags then decide whether they travel in the query or in an Authorization header. The sending
 * methods all end in fetchDataUsingRequest(), which settles the scheme and the size limit, records
 * the status and headers, and decodes the body. The address, the method and the parameters are
 * covered by the signature, so they must be set before prepare().
 */
#include "BRFramework/web/BROAuthRequestController.h"

#include "BRFramework/BRStrings.h"
#include "platform/foundation/values/Log.h"

#include <QDateTime>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUuid>
#include <QtNetworkAuth/qoauth1signature.h>

const QByteArray BROAuthRequestController::kMultipartBoundary =
    QByteArrayLiteral("----_=_A_MIME_Part_82a931a585e477062cfbaee3db80fd9erandomStuff_=_-_-------");

namespace {

// Null means that the name is absent. authorizationHeader() relies on this to tell whether the
// last prepare() included a token.
QString valueOf(const QList<BRURLParameter>& parameters, const QString& name)
{
    for (const BRURLParameter& parameter : parameters)
        if (parameter.name() == name) return parameter.value();
    return QString();
}

// The character set an answer's Content-Type names ("text/plain; charset=ISO-8859-1"), or empty.
QByteArray charsetOf(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    // For text/plain; charset="ISO-8859-1" the first piece is passed over, mid(8) cuts "charset="
    // off the second, and the quotes are removed, which leaves ISO-8859-1. A Content-Type without
    // a charset ends in the empty result, for which the caller falls back to UTF-8.
    for (const auto& [name, value] : headers) {
        if (name.compare("content-type", Qt::CaseInsensitive) != 0) continue;
        for (const QByteArray& piece : value.split(';')) {
            const QByteArray item = piece.trimmed();
            if (!item.toLower().startsWith("charset=")) continue;
            QByteArray charset = item.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"')) charset = charset.mid(1, charset.size() - 2);
            return charset;
        }
    }
    return QByteArray();
}

} // namespace

BROAuthRequestController::BROAuthRequestController(const QString& consumerKey, const QString& consumerSecret)
    : m_consumerKey(consumerKey), m_consumerSecret(consumerSecret)
{
}

void BROAuthRequestController::setUserParameter(const QString& name, const QString& value)
{
    // A changed parameter keeps its place in the list, and so its place in the query or form body.
    for (BRURLParameter& parameter : m_userParameters) {
        if (parameter.name() != name) continue;
        parameter.setValue(value);
        return;
    }
    m_userParameters.append(BRURLParameter(name, value));
}

QString BROAuthRequestController::valueOfOAuthParameter(const QString& name) const { return valueOf(m_oauthParameters, name); }
QString BROAuthRequestController::valueOfUserParameter(const QString& name) const { return valueOf(m_userParameters, name); }

void BROAuthRequestController::prepare()
{
    // With signing off, the parameters and signature of an earlier prepare() stay stored, but
    // requestURLParameters() and authorizationHeader() leave them out.
    if (!m_useOAuth) return;
    fillOAuthParameters();
    sign();
}

void BROAuthRequestController::fillOAuthParameters()
{
    // Starting from an empty list keeps a second prepare() from sending two time stamps or nonces.
    m_oauthParameters.clear();
    // The test is for null, so an empty but non-null callback address is still sent as a
    // parameter.
    if (!m_authorizationCallbackURL.isNull()) m_oauthParameters.append({QStringLiteral("oauth_callback"), m_authorizationCallbackURL});
    m_oauthParameters.append({QStringLiteral("oauth_consumer_key"), m_consumerKey});
    m_oauthParameters.append({QStringLiteral("oauth_signature_method"), m_signatureProvider.name()});
    const qint64 now = m_clockSource ? m_clockSource() : QDateTime::currentSecsSinceEpoch();
    m_oauthParameters.append({QStringLiteral("oauth_timestamp"), QString::number(now)});
    // The default nonce is a new UUID in upper case with its hyphens, 36 characters long, so two
    // requests in the same second still differ.
    const QString nonce = m_nonceSource ? m_nonceSource() : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_oauthParameters.append({QStringLiteral("oauth_nonce"), nonce});
    m_oauthParameters.append({QStringLiteral("oauth_version"), QStringLiteral("1.0")});
    // A token without a key counts as none. The parameter is then absent, and
    // authorizationHeader() may name the callback instead.
    if (m_token && !m_token->key().isEmpty()) m_oauthParameters.append({QStringLiteral("oauth_token"), m_token->key()});
}

// Qt's OAuth 1.0a signature builds the base string (method, address, the parameters sorted by
// name, each encoded as RFC 5849 says) and keys the HMAC-SHA1 with the encoded consumer secret,
// "&" and the encoded token secret.
void BROAuthRequestController::sign()
{
    // A multimap keeps parameters that share a name, since each of them is sent and has to be
    // signed. The old signature is not in either list, so it never becomes part of the new one.
    QMultiMap<QString, QVariant> parameters;
    for (const BRURLParameter& parameter : m_oauthParameters) parameters.insert(parameter.name(), parameter.value());
    for (const BRURLParameter& parameter : m_userParameters) parameters.insert(parameter.name(), parameter.value());
    // Before a token exists its secret is empty, and the signing key ends with the "&".
    const QString tokenSecret = m_token ? m_token->secret() : QString();
    // The HTTP method is part of the signed text, so useHTTPPost must have its final value before
    // prepare().
    QOAuth1Signature signature(QUrl(m_URLString), m_consumerSecret, tokenSecret,
                               m_useHTTPPost ? QOAuth1Signature::HttpRequestMethod::Post : QOAuth1Signature::HttpRequestMethod::Get,
                               parameters);
    // The HMAC-SHA1 digest has 20 bytes, which become 28 base64 characters. They are stored
    // unencoded; the query and header builders encode them on the way out.
    m_signatureParameter.setValue(QString::fromLatin1(signature.hmacSha1().toBase64()));
}

std::optional<QString> BROAuthRequestController::requestData()
{
    return m_useHTTPPost ? fetchDataUsingPost() : fetchDataUsingGetWithURL(requestURL());
}

bool BROAuthRequestController::requestToken()
{
    // The flag makes fetchDataUsingRequest() apply the small token limit, and it is cleared at
    // once so that later data requests get the large one.
    m_requestingToken = true;
    const std::optional<QString> body = requestData();
    m_requestingToken = false;
    return setTokenWithResponseBody(body);
}

std::optional<QString> BROAuthRequestController::fetchDataUsingGetWithURL(const QUrl& url)
{
    return fetchDataUsingRequest(getRequestWithURL(url));
}

std::optional<QString> BROAuthRequestController::fetchDataUsingPost() { return fetchDataUsingRequest(postRequest()); }

std::optional<QString> BROAuthRequestController::fetchDataUsingPostBinaryData(const QByteArray& data, const QString& fileName)
{
    return fetchDataUsingRequest(multipartPostRequest(data, fileName));
}

std::optional<QString> BROAuthRequestController::fetchDataUsingRequest(const BRURLRequest& request)
{
    // The changes go into a copy, so the caller's request keeps its address and limit.
    BRURLRequest sent = request;
    sent.request.setUrl(secureURL(request.request.url()));
    // A positive limit set by the caller wins. Otherwise a token answer may have 65536 bytes and a
    // data answer 67108864.
    if (sent.maximumBodyBytes <= 0) sent.maximumBodyBytes = m_requestingToken ? kMaximumTokenBodyBytes : kMaximumDataBodyBytes;
    // In query mode the address holds the token and the signature, so both log lines use this
    // shortened form.
    const QByteArray address = loggableAddress(sent.request.url()).toUtf8();
    BRURLResponse response;
    platform::Error error;
    const std::optional<QByteArray> body = sendSynchronousRequest(sent, &response, &error);
    if (!body) {
        // Only the status is reset here; m_responseHeaders keeps the fields of the last request
        // that was answered.
        m_lastHTTPResponseStatusCode = -1;
        BR_LOG("Error while fetching URL: %s\nError: %s %lld", address.constData(), qPrintable(error.domain), error.code);
        return std::nullopt;
    }
    m_lastHTTPResponseStatusCode = response.statusCode;
    m_responseHeaders = response.headers;
    // Status and headers are already stored, so a caller can still read them after a 4xx or 5xx,
    // although the body is dropped. A status of 399 or lower counts as success.
    if (response.statusCode > 399) {
        BR_LOG("Server Error %ld while getting URL: %s", m_lastHTTPResponseStatusCode, address.constData());
        return std::nullopt;
    }
    // An empty or unknown character set name makes the decoder invalid, and UTF-8 takes its place.
    QStringDecoder decoder(charsetOf(response.headers).constData());
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    // decode() does its work when its result is converted to the QString, so hasError() has a
    // meaning only after this line.
    const QString text = decoder.decode(*body);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

void BROAuthRequestController::addOptionalHeaders(BRURLRequest& request) const
{
    const auto add = [&](const char* name, const QString& value) {
        if (!value.isNull()) request.request.setRawHeader(name, value.toUtf8());
    };
    add("Accept", m_acceptHeader);
    add("Cookie", m_cookieHeader);
    add("User-Agent", m_userAgent);
    add("Referer", m_referer);
}

BRURLRequest BROAuthRequestController::getRequestWithURL(const QUrl& url) const
{
    BRURLRequest request;
    request.request = QNetworkRequest(url);
    request.timeoutInterval = kTimeoutInterval;
    // The two flags only decide whether a header is added; authorizationHeader() picks the kind.
    // While signing is on it is the OAuth one, even if just the bearer flag is set.
    if (m_useOAuthHeaderForRequest || m_useBearerAuthorizationHeaderForRequest) {
        const QByteArray authorization = authorizationHeader();
        if (!authorization.isEmpty()) request.request.setRawHeader("Authorization", authorization);
    }
    addOptionalHeaders(request);
    return request;
}

BRURLRequest BROAuthRequestController::postRequest() const
{
    BRURLRequest request;
    request.request = QNetworkRequest(QUrl(m_URLString));
    request.method = "POST";
    request.timeoutInterval = kTimeoutInterval;
    // Only the user parameters form the body; the protocol parameters and the signature go in the
    // header. Without user parameters the body is empty and Content-Length is 0.
    request.body = URLParametersWithParameters(m_userParameters, true).toLatin1();
    // A POST carries the OAuth header whatever the header-mode flag says, never a bearer header.
    if (m_useOAuth) request.request.setRawHeader("Authorization", authorizationHeader());
    request.request.setRawHeader("Content-Length", QByteArray::number(request.body.size()));
    request.request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    addOptionalHeaders(request);
    return request;
}

BRURLRequest BROAuthRequestController::multipartPostRequest(const QByteArray& data, const QString& fileName) const
{
    // Every part opens with "--" and the boundary; the closing line adds a second "--" after it.
    // The user parameters come first and the file data last, in the part named "source".
    const QByteArray separator = "--" + kMultipartBoundary + "\n";
    QByteArray body;
    for (const BRURLParameter& parameter : m_userParameters)
        body += separator + "Content-Disposition: form-data; name=\"" + parameter.name().toUtf8() + "\"\n\n" +
                parameter.value().toUtf8() + "\n";
    body += separator + "Content-Disposition: form-data; name=\"source\"; filename=\"" + fileName.toUtf8() + "\"\n\n" + data + "\n";
    body += "--" + kMultipartBoundary + "--\n\n";
    BRURLRequest request;
    request.request = QNetworkRequest(QUrl(m_URLString));
    request.method = "POST";
    request.timeoutInterval = kTimeoutInterval;
    request.body = body;
    request.request.setRawHeader("Content-Transfer-Encoding", "8bit");
    request.request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + kMultipartBoundary);
    return request;
}

QUrl BROAuthRequestController::requestURL() const
{
    // Strict parsing rejects a malformed address and gives an invalid URL, where the tolerant mode
    // would quietly repair it.
    return QUrl(m_useOAuthHeaderForRequest ? m_URLString : requestURLStringWithParameters(), QUrl::StrictMode);
}

QString BROAuthRequestController::requestURLStringWithParameters() const
{
    const QString query = requestURLParameters();
    // A null query means no parameters, so no lone "?" is added. The address must not have a query
    // of its own, or the result would hold two "?".
    return query.isNull() ? m_URLString : m_URLString + QLatin1Char('?') + query;
}

QString BROAuthRequestController::requestURLParameters() const
{
    QList<BRURLParameter> parameters;
    if (m_useOAuth) parameters += m_oauthParameters;
    parameters += m_userParameters;
    // The signature is empty until the first sign(), so a request that was never prepared goes out
    // without the parameter.
    if (m_useOAuth && !m_signatureParameter.value().isEmpty()) parameters.append(m_signatureParameter);
    return URLParametersWithParameters(parameters, true);
}

QString BROAuthRequestController::URLParametersWithParameters(const QList<BRURLParameter>& parameters, bool encoded)
{
    if (parameters.isEmpty()) return QString();
    QStringList texts;
    texts.reserve(parameters.size());
    for (const BRURLParameter& parameter : parameters) texts.append(encoded ? parameter.URLParameter() : parameter.parameter());
    return texts.join(QLatin1Char('&'));
}

QByteArray BROAuthRequestController::authorizationHeader() const
{
    if (!m_useOAuth) {
        if (!m_useBearerAuthorizationHeaderForRequest) return QByteArray();
        return "Bearer " + URLEncodedString(m_token ? m_token->key() : QString()).toLatin1();
    }
    QStringList names;
    // The header names either the token or the callback: once a token with a key is there, the
    // callback is left out even if its flag is set.
    if (!valueOfOAuthParameter(QStringLiteral("oauth_token")).isNull()) names << QStringLiteral("oauth_token");
    else if (m_useCallbackURLInOAuthRequestHeader && !m_authorizationCallbackURL.isNull()) names << QStringLiteral("oauth_callback");
    names << QStringLiteral("oauth_consumer_key") << QStringLiteral("oauth_signature_method") << QStringLiteral("oauth_signature")
          << QStringLiteral("oauth_timestamp") << QStringLiteral("oauth_nonce") << QStringLiteral("oauth_version");
    QStringList items;
    for (const QString& name : names) {
        // The signature is kept apart from m_oauthParameters, so its value has to be fetched from
        // its own member.
        const QString value = name == m_signatureParameter.name() ? m_signatureParameter.value() : valueOfOAuthParameter(name);
        items << name + QStringLiteral("=\"") + URLEncodedString(value) + QLatin1Char('"');
    }
    return "OAuth " + items.join(QStringLiteral(", ")).toLatin1();
}

bool BROAuthRequestController::setTokenWithResponseBody(const std::optional<QString>& body)
{
    if (!body) return false;
    // Signing is checked first, so usesJSONTokenResponse has an effect only with OAuth 1.0a off.
    // Each branch replaces the whole token, the old secret included.
    if (m_useOAuth) m_token = BROAuthToken::tokenWithHTTPOAuthResponseBody(*body);
    else if (m_usesJSONTokenResponse) m_token = BROAuthToken::tokenWithJSONBody(*body);
    else m_token = BROAuthToken::tokenWithHTTPFacebookResponseBody(*body);
    return true;
}

QString BROAuthRequestController::loggableAddress(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QUrl BROAuthRequestController::secureURL(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 || url.host() == QLatin1String("127.0.0.1")) return url;
    QUrl secure = url;
    secure.setScheme(QStringLiteral("https"));
    return secure;
}
