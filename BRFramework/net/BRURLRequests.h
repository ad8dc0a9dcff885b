#pragma once

#include "platform/foundation/values/Error.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QUrl>
#include <optional>

// A request to send: address and headers, method and body, and the longest time the transfer may
// stand still before it is given up.
struct BRURLRequest {
    QNetworkRequest request;
    QByteArray method = "GET";
    QByteArray body;
    double timeoutInterval = 60.0; // seconds; used when the request sets no transfer timeout
    // A body growing past this many bytes ends the exchange with kBRURLErrorDataLengthExceedsMaximum
    // (for answers of outside services that have a known, small size); 0: no limit.
    qint64 maximumBodyBytes = 0;
};

// What came back apart from the body.
struct BRURLResponse {
    QUrl url;            // after redirections
    int statusCode = 0;  // HTTP status
    QString mimeType;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// NSURLErrorDomain codes of transport failures.
inline constexpr const char* kBRURLErrorDomain = "NSURLErrorDomain";
inline constexpr long long kBRURLErrorUnknown = -1;
inline constexpr long long kBRURLErrorTimedOut = -1001;
inline constexpr long long kBRURLErrorUnsupportedURL = -1002;
inline constexpr long long kBRURLErrorCannotFindHost = -1003;
inline constexpr long long kBRURLErrorCannotConnectToHost = -1004;
inline constexpr long long kBRURLErrorNetworkConnectionLost = -1005;
inline constexpr long long kBRURLErrorSecureConnectionFailed = -1200;
inline constexpr long long kBRURLErrorDataLengthExceedsMaximum = -1103;
inline constexpr long long kBRURLErrorHTTPTooManyRedirects = -1007;
inline constexpr long long kBRURLErrorRedirectToNonExistentLocation = -1010;

// Sends the request and blocks the calling thread until it ends. The body when an answer arrived
// (whatever its HTTP status, which is in *response), nothing with *error filled on a transport
// failure.
//
// Every exchange of the process runs on one network thread with one QNetworkAccessManager, so
// connections to a host are kept open and reused between requests, and cookies go through the one
// BRHTTPCookieStorage. The caller's thread processes no events while it waits: the main thread must
// not call it for a server that it serves itself. indicateNetworkUse has no effect here.
//
// Redirections are followed, at most kMaximumRedirects of them (then kBRURLErrorHTTPTooManyRedirects):
// never from https to http nor to a scheme other than those two (kBRURLErrorRedirectToNonExistentLocation);
// 303, and 301 or 302 after a POST, continue as a GET without body. A redirection to another host
// (or port or scheme) drops the request's "Authorization" and "Cookie" headers, which were meant for
// the first one. The response then describes the last answer of the chain.
inline constexpr int kMaximumRedirects = 16;
// Whether a redirection from one address to the other is followed (the scheme rule above).
bool BRMayFollowRedirect(const QUrl& from, const QUrl& to);
std::optional<QByteArray> sendSynchronousRequest(const BRURLRequest& request, BRURLResponse* response,
                                                 platform::Error* error, bool indicateNetworkUse = false);
