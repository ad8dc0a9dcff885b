/*
 * Exercises the blocking request function against a small HTTP server living in the same process.
 * The server's sockets need the main thread's event loop, while the request blocks its caller, so
 * each request runs on a worker thread and the main thread keeps turning the loop until it is
 * done. The answer, the response facts and the error come back together in one Outcome. Calling
 * the request directly on the main thread would leave the server unable to reply.
 */
#include "BRFramework/BRURLRequests.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <thread>

namespace {

// Answers "GET /ok" with 200 and "GET /missing" with 404, each with a short text body; on the
// thread that runs the main event loop.
class TinyHttpServer {
public:
    TinyHttpServer()
    {
        // No port is given, so the system picks a free one; url() has to ask for it after this
        // call.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    // Peeking leaves the bytes in the socket. If the head arrives in two parts,
                    // the next readyRead sees it whole from the start.
                    const QByteArray head = socket->peek(4096);
                    if (!head.contains("\r\n\r\n")) return;
                    socket->readAll();
                    const bool ok = head.startsWith("GET /ok ");
                    const QByteArray body = ok ? "hello" : "nope";
                    socket->write((ok ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                                  QByteArray("Content-Type: text/plain; charset=utf-8\r\nContent-Length: ") +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // The socket closes only after the written bytes have gone out, so the body is
                    // not cut off.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const char* path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(QLatin1String(path)));
    }
    QTcpServer server;
};

struct Outcome {
    std::optional<QByteArray> body;
    BRURLResponse response;
    platform::Error error;
};

// Sends from a worker thread while the main loop serves the server.
Outcome sendFromWorker(const QUrl& url, qint64 maximumBodyBytes = 0)
{
    Outcome outcome;
    // The worker sets this last, after filling the outcome; the outcome itself is read only after
    // the join.
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        BRURLRequest request;
        request.request = QNetworkRequest(url);
        request.timeoutInterval = 5;
        request.maximumBodyBytes = maximumBodyBytes;
        outcome.body = sendSynchronousRequest(request, &outcome.response, &outcome.error, true);
        finished = true;
    });
    // A timeout must not leave the function here, because destroying a thread that was not joined
    // ends the process.
    EXPECT_TRUE(testsupport::runUntil([&] { return finished.load(); }));
    worker.join();
    return outcome;
}

} // namespace

TEST(BRURLConnection, SynchronousRequests)
{
    TinyHttpServer server;
    ASSERT_TRUE(server.server.isListening());

    Outcome ok = sendFromWorker(server.url("/ok"));
    ASSERT_TRUE(ok.body);
    EXPECT_EQ(*ok.body, "hello");
    EXPECT_EQ(ok.response.statusCode, 200);
    EXPECT_EQ(ok.response.mimeType, "text/plain");
    EXPECT_FALSE(ok.error.isSet());

    // An HTTP error is an answer: body and status, no transport error.
    Outcome missing = sendFromWorker(server.url("/missing"));
    ASSERT_TRUE(missing.body);
    EXPECT_EQ(*missing.body, "nope");
    EXPECT_EQ(missing.response.statusCode, 404);

    // A body past the caller's limit ends the exchange.
    Outcome large = sendFromWorker(server.url("/ok"), 4);
    // "hello" has 5 bytes: a limit of 4 fails, while 5 is still accepted. The default of 0 sets no
    // limit.
    EXPECT_FALSE(large.body);
    EXPECT_EQ(large.error.code, kBRURLErrorDataLengthExceedsMaximum);
    EXPECT_TRUE(sendFromWorker(server.url("/ok"), 5).body);

    // Nobody listening: no body, a transport error.
    const QUrl closed = server.url("/ok");
    server.server.close();
    Outcome refused = sendFromWorker(closed);
    EXPECT_FALSE(refused.body);
    EXPECT_EQ(refused.error.domain, kBRURLErrorDomain);
    EXPECT_EQ(refused.error.code, kBRURLErrorCannotConnectToHost);
}
