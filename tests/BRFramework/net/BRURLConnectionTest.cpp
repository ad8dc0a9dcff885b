/*
 * Tests synchronous HTTP requests against servers on the local machine: bodies and statuses, size
 * limits, refused connections, redirects, cookies and connection reuse. The request blocks its
 * thread while the servers need the main event loop, so each request is sent from a worker thread
 * and the main thread keeps the loop running until it is done. The result comes back as an
 * Outcome, read only after the worker has been joined. The redirect rule on schemes is checked
 * directly, without a server.
 */
#include "BRFramework/net/BRURLRequests.h"

#include "BRFramework/net/BRHTTPCookieStorage.h"
#include "support/LocalHttpServer.h"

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
        // No port is given, so the system picks a free one; url() reads it back.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    // Peeking leaves the bytes in the socket. If the head arrives in pieces, the
                    // next readyRead sees it again from its beginning.
                    const QByteArray head = socket->peek(4096);
                    if (!head.contains("\r\n\r\n")) return;
                    // Consumes the request, so that a later readyRead does not answer it a second
                    // time.
                    socket->readAll();
                    // The space after the path makes the match exact: "/okay" gets the 404, as
                    // does every path other than "/ok".
                    const bool ok = head.startsWith("GET /ok ");
                    const QByteArray body = ok ? "hello" : "nope";
                    socket->write((ok ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                                  QByteArray("Content-Type: text/plain; charset=utf-8\r\nContent-Length: ") +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the pending answer has been written out.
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
    // Empty when the request gave no body at all, which differs from a body of zero bytes.
    std::optional<QByteArray> body;
    BRURLResponse response;
    platform::Error error;
};

// Sends from a worker thread while the main loop serves the server.
Outcome sendFromWorker(const QUrl& url, qint64 maximumBodyBytes = 0)
{
    // Written by the worker through references, so it must outlive the thread. The join before the
    // return ensures that and makes the fields readable here.
    Outcome outcome;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        BRURLRequest request;
        request.request = QNetworkRequest(url);
        request.timeoutInterval = 5;
        request.maximumBodyBytes = maximumBodyBytes;
        outcome.body = sendSynchronousRequest(request, &outcome.response, &outcome.error, true);
        finished = true;
    });
    // A non-fatal check on purpose of control flow: the join below must still run, because
    // destroying a thread that is still joinable ends the program.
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
    // "hello" has 5 bytes, so a limit of 4 fails while a limit of 5 succeeds: the limit itself is
    // still allowed. The earlier calls pass 0 and get their whole body.
    EXPECT_FALSE(large.body);
    EXPECT_EQ(large.error.code, kBRURLErrorDataLengthExceedsMaximum);
    EXPECT_TRUE(sendFromWorker(server.url("/ok"), 5).body);

    // Nobody listening: no body, a transport error.
    const QUrl closed = server.url("/ok");
    // The address was taken beforehand because a closed QTcpServer reports port 0.
    server.server.close();
    Outcome refused = sendFromWorker(closed);
    EXPECT_FALSE(refused.body);
    EXPECT_EQ(refused.error.domain, kBRURLErrorDomain);
    EXPECT_EQ(refused.error.code, kBRURLErrorCannotConnectToHost);
}

namespace {

using testsupport::LocalHttpServer;

// Sends from a worker thread while the main loop serves the fixture servers.
Outcome sendRequestFromWorker(const BRURLRequest& request)
{
    Outcome outcome;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        outcome.body = sendSynchronousRequest(request, &outcome.response, &outcome.error);
        finished = true;
    });
    EXPECT_TRUE(testsupport::runUntil([&] { return finished.load(); }));
    worker.join();
    return outcome;
}

// Every request carries the same Authorization header, which lets the redirect test see where it
// is passed on and where it is dropped.
BRURLRequest requestFor(const QUrl& url, const QByteArray& method = "GET", const QByteArray& body = {})
{
    BRURLRequest request;
    request.request = QNetworkRequest(url);
    request.request.setRawHeader("Authorization", "Bearer T0KEN");
    request.method = method;
    request.body = body;
    request.timeoutInterval = 10;
    return request;
}

} // namespace

TEST(BRURLConnection, RedirectsKeepTheAuthorizationOnlyOnTheSameHost)
{
    LocalHttpServer first;
    LocalHttpServer second;
    // No route is set for "/x", so the server answers it with this body.
    second.body = "arrived";
    first.route(QStringLiteral("/same"), [](const auto&) { return LocalHttpServer::redirect("/there"); });
    first.route(QStringLiteral("/there"), [](const auto&) { return LocalHttpServer::Answer{200, "here", "text/plain", {}}; });
    // The target is an absolute address on the second server, while the other routes redirect to a
    // path that is resolved against the first.
    first.route(QStringLiteral("/away"), [&](const auto&) { return LocalHttpServer::redirect(second.url(QStringLiteral("/x")).toEncoded()); });
    first.route(QStringLiteral("/post"), [](const auto&) { return LocalHttpServer::redirect("/there", 303); });
    first.route(QStringLiteral("/loop"), [](const auto&) { return LocalHttpServer::redirect("/loop"); });

    Outcome same = sendRequestFromWorker(requestFor(first.url(QStringLiteral("/same"))));
    ASSERT_TRUE(same.body);
    EXPECT_EQ(*same.body, "here");
    // The response reports the address that finally answered, not the one requested.
    EXPECT_EQ(same.response.url, first.url(QStringLiteral("/there")));
    // The last request received is the one for "/there", so this checks the header after the
    // redirect.
    EXPECT_EQ(first.received.back().header("authorization"), "Bearer T0KEN");

    Outcome away = sendRequestFromWorker(requestFor(first.url(QStringLiteral("/away"))));
    ASSERT_TRUE(away.body);
    EXPECT_EQ(*away.body, "arrived");
    // Stops the test here if nothing arrived, as the next line reads the first entry.
    ASSERT_EQ(second.received.size(), 1u);
    EXPECT_FALSE(second.received[0].headers.contains("authorization"));

    // A 303 after a POST continues as a GET without the body.
    Outcome post = sendRequestFromWorker(requestFor(first.url(QStringLiteral("/post")), "POST", "a=1"));
    ASSERT_TRUE(post.body);
    EXPECT_EQ(first.received.back().method, "GET");
    EXPECT_TRUE(first.received.back().body.isEmpty());

    // "/loop" redirects to itself, so the request can only end by giving up, with an error and no
    // body.
    Outcome loop = sendRequestFromWorker(requestFor(first.url(QStringLiteral("/loop"))));
    EXPECT_FALSE(loop.body);
    EXPECT_EQ(loop.error.code, kBRURLErrorHTTPTooManyRedirects);
}

TEST(BRURLConnection, RedirectsNeverGoFromHttpsToHttp)
{
    struct Case {
        const char* from;
        const char* to;
        bool followed;
    };
    // Changing host is fine, and so is moving from http to https. Moving from https to http is
    // refused even on the same host, and so are targets that are neither http nor https.
    for (const Case& c : {Case{"https://a.example/x", "https://b.example/y", true}, Case{"http://a.example/x", "https://a.example/y", true},
                          Case{"http://a.example/x", "http://b.example/y", true}, Case{"https://a.example/x", "http://a.example/y", false},
                          Case{"https://a.example/x", "file:///etc/passwd", false}, Case{"http://a.example/x", "ftp://a.example/y", false}}) {
        SCOPED_TRACE(c.to);
        EXPECT_EQ(BRMayFollowRedirect(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to))), c.followed);
    }
}

TEST(BRURLConnection, CookiesAreKeptListedAndDeletedPerAddress)
{
    LocalHttpServer server;
    server.route(QStringLiteral("/login"), [](const auto&) {
        return LocalHttpServer::Answer{200, "in", "text/plain", {{"Set-Cookie", "session=abc; Path=/"}}};
    });
    const QUrl site = server.url(QStringLiteral("/"));
    // The storage is shared by the whole process, so cookies left by an earlier test would upset
    // the count of 1 below.
    BRHTTPCookieStorage::shared().deleteCookiesForURL(site);
    ASSERT_TRUE(sendRequestFromWorker(requestFor(server.url(QStringLiteral("/login")))).body);
    ASSERT_EQ(BRHTTPCookieStorage::shared().cookiesForURL(site).size(), 1);
    ASSERT_TRUE(sendRequestFromWorker(requestFor(server.url(QStringLiteral("/next")))).body);
    // Only the name and value are sent back; the Path attribute stays with the storage.
    EXPECT_EQ(server.received.back().header("cookie"), "session=abc");

    // The call returns how many cookies it deleted, and the next request must then go out without
    // a Cookie header.
    EXPECT_EQ(BRHTTPCookieStorage::shared().deleteCookiesForURL(site), 1);
    ASSERT_TRUE(sendRequestFromWorker(requestFor(server.url(QStringLiteral("/next")))).body);
    EXPECT_FALSE(server.received.back().headers.contains("cookie"));
}

TEST(BRURLConnection, SequentialRequestsReuseOneConnection)
{
    LocalHttpServer server;
    server.keepAlive = true;
    server.body = "ok";
    // Each pass uses a new worker thread, so the connection has to outlive the thread that opened
    // it. Three requests over one connection show that it does.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(sendRequestFromWorker(requestFor(server.url(QStringLiteral("/again")))).body);
    EXPECT_EQ(server.received.size(), 3u);
    EXPECT_EQ(server.connectionCount, 1);
}
