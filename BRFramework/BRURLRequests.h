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

// Sends the request and blocks the calling thread until it ends; redirections are followed. The
// body when an answer arrived (whatever its HTTP status, which is in *response), nothing with
// *error filled on a transport failure. The exchange runs on a thread of its own, so the caller's
// thread processes no events meanwhile; the main thread must not call it for a server that it
// serves itself. indicateNetworkUse has no effect here.
std::optional<QByteArray> sendSynchronousRequest(const BRURLRequest& request, BRURLResponse* response,
                                                 platform::Error* error, bool indicateNetworkUse = false);
