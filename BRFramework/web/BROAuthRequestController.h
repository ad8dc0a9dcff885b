#pragma once

#include "BRFramework/BRHMAC_SHA1SignatureProvider.h"
#include "BRFramework/net/BRURLRequests.h"
#include "BRFramework/web/BROAuthToken.h"
#include "BRFramework/web/BRURLParameter.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// The one HTTP client of every web-service controller: OAuth 1.0a request signing with HMAC-SHA1
// (protocol parameters in the query or in an Authorization header), OAuth 2.0 bearer headers, form
// and multipart POST bodies, and token answers read into a BROAuthToken.
//
// A service step sets the address, the parameters and the flags, calls prepare() (a fresh time
// stamp, nonce and signature: stale after any later change), and sends with requestData() or
// requestToken(). Requests are synchronous (sendSynchronousRequest: the process's network thread
// and cookie jar), time out after 30 seconds of standstill, and give the body as text in the
// character set the answer names (IANA name; UTF-8 when it names none or one unknown).
//
// Plain http goes only to 127.0.0.1 (fixture servers); any other http address is sent as https.
//
// Logs: a failed request writes one line naming the address without its query or fragment, the
// status or the error's domain and code; never a body, a token, a secret, a signature, a code or a
// verifier.
//
// Nothing is locked: one thread at a time uses a controller (authorisation steps run on a worker
// of the sign-in, download steps on the download's worker). Owned by its service controller.
class BROAuthRequestController {
public:
    static constexpr double kTimeoutInterval = 30.0;
    // Answers bigger than these end the request as failed: token answers are a few hundred bytes,
    // data answers (activity lists and details) a few megabytes.
    static constexpr qint64 kMaximumTokenBodyBytes = 64 * 1024;
    static constexpr qint64 kMaximumDataBodyBytes = 64 * 1024 * 1024;
    // The fixed boundary of multipart bodies.
    static const QByteArray kMultipartBoundary;

    BROAuthRequestController(const QString& consumerKey, const QString& consumerSecret);

    const QString& consumerKey() const { return m_consumerKey; }
    const QString& consumerSecret() const { return m_consumerSecret; }

    const std::optional<BROAuthToken>& token() const { return m_token; }
    void setToken(std::optional<BROAuthToken> token) { m_token = std::move(token); }
    void clearToken() { m_token.reset(); }

    // The request address, without a query.
    const QString& URLString() const { return m_URLString; }
    void setURLString(const QString& address) { m_URLString = address; }
    // Sent as "oauth_callback" while signing is on; a null text: none.
    const QString& authorizationCallbackURL() const { return m_authorizationCallbackURL; }
    void setAuthorizationCallbackURL(const QString& address) { m_authorizationCallbackURL = address; }

    bool useHTTPPost() const { return m_useHTTPPost; }
    void setUseHTTPPost(bool on) { m_useHTTPPost = on; }
    bool useOAuth() const { return m_useOAuth; }
    void setUseOAuth(bool on) { m_useOAuth = on; }
    bool useOAuthHeaderForRequest() const { return m_useOAuthHeaderForRequest; }
    void setUseOAuthHeaderForRequest(bool on) { m_useOAuthHeaderForRequest = on; }
    bool useCallbackURLInOAuthRequestHeader() const { return m_useCallbackURLInOAuthRequestHeader; }
    void setUseCallbackURLInOAuthRequestHeader(bool on) { m_useCallbackURLInOAuthRequestHeader = on; }
    bool useBearerAuthorizationHeaderForRequest() const { return m_useBearerAuthorizationHeaderForRequest; }
    void setUseBearerAuthorizationHeaderForRequest(bool on) { m_useBearerAuthorizationHeaderForRequest = on; }
    bool usesJSONTokenResponse() const { return m_usesJSONTokenResponse; }
    void setUsesJSONTokenResponse(bool on) { m_usesJSONTokenResponse = on; }

    // Optional headers ("Accept", "Cookie", "User-Agent", "Referer"); a null text sends none.
    const QString& acceptHeader() const { return m_acceptHeader; }
    void setAcceptHeader(const QString& value) { m_acceptHeader = value; }
    const QString& cookieHeader() const { return m_cookieHeader; }
    void setCookieHeader(const QString& value) { m_cookieHeader = value; }
    const QString& userAgent() const { return m_userAgent; }
    void setUserAgent(const QString& value) { m_userAgent = value; }
    const QString& referer() const { return m_referer; }
    void setReferer(const QString& value) { m_referer = value; }

    // The header fields of the last answer that arrived without a transport error.
    const QList<QPair<QByteArray, QByteArray>>& responseHeaders() const { return m_responseHeaders; }
    // The HTTP status of the last request; -1 when it got no HTTP answer.
    long lastHTTPResponseStatusCode() const { return m_lastHTTPResponseStatusCode; }

    // The protocol parameters of the last prepare(), in order; the user parameters in insertion
    // order; the signature parameter ("oauth_signature").
    const QList<BRURLParameter>& oauthParameters() const { return m_oauthParameters; }
    const QList<BRURLParameter>& userParameters() const { return m_userParameters; }
    const BRURLParameter& signatureParameter() const { return m_signatureParameter; }
    const BRHMAC_SHA1SignatureProvider& signatureProvider() const { return m_signatureProvider; }
    // Sets the first user parameter of that name, or appends one.
    void setUserParameter(const QString& name, const QString& value);
    void clearUserParameters() { m_userParameters.clear(); }
    // The value of the first parameter of that name, or a null text.
    QString valueOfOAuthParameter(const QString& name) const;
    QString valueOfUserParameter(const QString& name) const;

    // With signing on: the protocol parameters rebuilt and signed; otherwise nothing.
    void prepare();

    // The request: a form POST with useHTTPPost, else a GET of requestURL(). The body as text, or
    // nullopt on failure (no answer, status above 399, a body that does not decode).
    std::optional<QString> requestData();
    // The same request; then setTokenWithResponseBody with its body.
    bool requestToken();
    std::optional<QString> fetchDataUsingGetWithURL(const QUrl& url);
    std::optional<QString> fetchDataUsingPost();
    std::optional<QString> fetchDataUsingPostBinaryData(const QByteArray& data, const QString& fileName);
    std::optional<QString> fetchDataUsingRequest(const BRURLRequest& request);

    // The requests those send, built without sending.
    BRURLRequest getRequestWithURL(const QUrl& url) const;
    BRURLRequest postRequest() const;
    BRURLRequest multipartPostRequest(const QByteArray& data, const QString& fileName) const;

    // URLString alone in header mode, else requestURLStringWithParameters().
    QUrl requestURL() const;
    // URLString, "?" and the query; URLString alone without a query.
    QString requestURLStringWithParameters() const;
    // Protocol parameters (signing on), user parameters, then the signature (signing on and signed),
    // encoded and joined with "&", unsorted; a null text when there are none.
    QString requestURLParameters() const;
    // The parameters' encoded (or raw) "name=value" texts joined with "&"; a null text for none.
    static QString URLParametersWithParameters(const QList<BRURLParameter>& parameters, bool encoded);
    // The Authorization header of a signed or bearer request (empty when there is none).
    QByteArray authorizationHeader() const;

    // Reads a token answer (form-encoded for OAuth 1.0a, JSON with usesJSONTokenResponse, else
    // form-encoded with "access_token" and "expires") into a new token; nullopt leaves the token
    // and answers false. True whenever a body came: the token may lack its key.
    bool setTokenWithResponseBody(const std::optional<QString>& body);

    // Tests fix the nonce and the clock (Unix seconds) of prepare(); empty: a UUID and the time.
    void setNonceSource(std::function<QString()> nonce) { m_nonceSource = std::move(nonce); }
    void setClockSource(std::function<qint64()> clock) { m_clockSource = std::move(clock); }

    // The address as logs may name it: scheme, host, port and path; no query, fragment or user.
    static QString loggableAddress(const QUrl& url);
    // The address to send to: http becomes https except to 127.0.0.1.
    static QUrl secureURL(const QUrl& url);

private:
    void fillOAuthParameters();
    void sign();
    QString decodedBody(const QByteArray& body) const;
    void addOptionalHeaders(BRURLRequest& request) const;

    QString m_consumerKey;
    QString m_consumerSecret;
    std::optional<BROAuthToken> m_token;
    QString m_URLString;
    QString m_authorizationCallbackURL;
    bool m_useHTTPPost = false;
    QList<BRURLParameter> m_oauthParameters;
    QList<BRURLParameter> m_userParameters;
    BRURLParameter m_signatureParameter{QStringLiteral("oauth_signature"), QString()};
    BRHMAC_SHA1SignatureProvider m_signatureProvider;
    bool m_useOAuth = true;
    bool m_useOAuthHeaderForRequest = false;
    bool m_useCallbackURLInOAuthRequestHeader = false;
    bool m_useBearerAuthorizationHeaderForRequest = false;
    bool m_usesJSONTokenResponse = false;
    QString m_acceptHeader;
    QString m_cookieHeader;
    QList<QPair<QByteArray, QByteArray>> m_responseHeaders;
    long m_lastHTTPResponseStatusCode = -1;
    QString m_userAgent;
    QString m_referer;
    std::function<QString()> m_nonceSource;
    std::function<qint64()> m_clockSource;
    QByteArray m_responseContentType;
    bool m_requestingToken = false;
};
