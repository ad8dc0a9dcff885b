/*
 * Performs one network request and blocks the caller until it ends. sendSynchronousRequest starts
 * a worker thread, where runExchange uses a network manager and event loop of its own, and the
 * outcome comes back through a SynchronousExchange on the caller's stack. A body that is set means
 * the server answered, whatever the status; otherwise the error tells what went wrong.
 */
#include "BRFramework/BRURLRequests.h"

#include <QEventLoop>
#include <algorithm>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <memory>

namespace {

// Errors not listed become the unknown code. Aborting an oversized answer cancels the operation
// too, but runExchange reports that case itself before it would ask here.
long long urlErrorCode(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return kBRURLErrorTimedOut; // only the transfer timeout cancels
    case QNetworkReply::HostNotFoundError: return kBRURLErrorCannotFindHost;
    case QNetworkReply::ConnectionRefusedError: return kBRURLErrorCannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError: return kBRURLErrorNetworkConnectionLost;
    case QNetworkReply::SslHandshakeFailedError: return kBRURLErrorSecureConnectionFailed;
    case QNetworkReply::ProtocolUnknownError: return kBRURLErrorUnsupportedURL;
    default: return kBRURLErrorUnknown;
    }
}

// Written by the worker and read by the caller after the worker has ended. An answer without
// content is a body of zero bytes, not an unset one.
struct SynchronousExchange {
    std::optional<QByteArray> body;
    BRURLResponse response;
    platform::Error error;
};

void runExchange(const BRURLRequest& request, SynchronousExchange* out)
{
    QNetworkAccessManager manager;
    QNetworkRequest networkRequest = request.request;
    // A timeout already set on the network request wins. Otherwise seconds become milliseconds, 30
    // giving 30000, with a cap that keeps the value within an int.
    if (networkRequest.transferTimeout() <= 0 && request.timeoutInterval > 0)
        networkRequest.setTransferTimeout(int(std::min(request.timeoutInterval * 1000.0, 2.0e9)));
    // Declared after the manager so that it is destroyed first; the manager is the reply's parent
    // and would otherwise delete it as well.
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(networkRequest, request.method, request.body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool tooLarge = false;
    if (request.maximumBodyBytes > 0)
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                         [&tooLarge, &reply, limit = request.maximumBodyBytes](qint64 received, qint64) {
                             if (received <= limit || tooLarge) return;
                             // Set before abort(), so that progress reported during the abort
                             // returns at once and the code after the loop knows the reason.
                             tooLarge = true;
                             reply->abort();
                         });
    // If the reply has already finished, its signal is past and the loop would never be told to
    // quit.
    if (!reply->isFinished()) loop.exec();
    if (tooLarge) {
        out->response.url = reply->url();
        out->error = platform::Error(QString::fromLatin1(kBRURLErrorDomain), kBRURLErrorDataLengthExceedsMaximum,
                                     QStringLiteral("The answer is larger than expected"));
        return;
    }

    // The status decides, not reply->error(), because Qt reports a 404 as an error as well.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        // An answer arrived: HTTP errors are answers too, their body and status go to the caller.
        out->body = reply->readAll();
        out->response.statusCode = status.toInt();
        out->response.url = reply->url();
        // "text/html; charset=utf-8" becomes "text/html".
        out->response.mimeType = reply->header(QNetworkRequest::ContentTypeHeader).toString().section(QLatin1Char(';'), 0, 0).trimmed();
        out->response.headers = reply->rawHeaderPairs();
    } else {
        out->response.url = reply->url();
        out->error = platform::Error(QString::fromLatin1(kBRURLErrorDomain), urlErrorCode(reply->error()), reply->errorString());
    }
}

} // namespace

std::optional<QByteArray> sendSynchronousRequest(const BRURLRequest& request, BRURLResponse* response,
                                                 platform::Error* error, bool /*indicateNetworkUse*/)
{
    SynchronousExchange exchange;
    // A thread of its own runs the event loop the network replies need, whatever the caller's
    // thread is doing; the caller just waits for it.
    std::unique_ptr<QThread> thread(QThread::create([&] { runExchange(request, &exchange); }));
    thread->start();
    // The worker holds references to request and exchange, so this method must not return or read
    // the result before the thread has ended.
    thread->wait();
    // Filled on failure too, when it carries just the URL. *error is left untouched on success.
    if (response) *response = exchange.response;
    if (!exchange.body) {
        if (error) *error = exchange.error;
        return std::nullopt;
    }
    return exchange.body;
}
