#pragma once

// A small HTTP server on 127.0.0.1 for tests of web-service clients: one answer per connection,
// the same status and body for every request until changed. With status 0 it reads the request and
// never answers (for cancellation and time-out tests); a handler can answer each request on its
// own. Runs on the test's event loop, so a client that blocks must call from another thread.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace testsupport {

class LocalHttpServer {
public:
    LocalHttpServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_pending += socket->readAll();
                    if (m_pending.indexOf("\r\n\r\n") < 0) return;
                    requests.append(QString::fromLatin1(m_pending.left(m_pending.indexOf("\r\n"))));
                    m_pending.clear();
                    const auto [code, content] = handler ? handler(requests.last()) : std::pair(status, body);
                    if (code == 0) return;
                    const QByteArray answer = "HTTP/1.1 " + QByteArray::number(code) +
                                              " X\r\nContent-Type: application/json\r\nContent-Length: " +
                                              QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n" +
                                              content;
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    // "http://127.0.0.1:<port><path>".
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    int status = 200;
    QByteArray body;
    // When set, answers each request line with a status and body of its own instead.
    std::function<std::pair<int, QByteArray>(const QString& requestLine)> handler;
    QStringList requests; // the request lines ("GET /path HTTP/1.1"), in order

private:
    QTcpServer m_server;
    QByteArray m_pending;
};

} // namespace testsupport
