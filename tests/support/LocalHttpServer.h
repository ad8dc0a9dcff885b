#pragma once

// A small HTTP server on 127.0.0.1 for tests of web-service clients: one answer per connection,
// the same status and body for every request until changed. With status 0 it reads the request and
// never answers (for cancellation and time-out tests); a handler can answer each request on its
// own, and answers set for a path (answerPath) take precedence over both. Runs on the test's event
// loop, so a client that blocks must call from another thread.
//
// It also records each request's headers (received), can hold answers until the test releases
// them (holdAnswers, releaseHeld), and counts the connections open at once (openConnections,
// maxOpenConnections).

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace testsupport {

class LocalHttpServer {
public:
    // One request as it arrived: the request line, its path (with the query) and its headers
    // (names in lower case).
    struct Request {
        QString line;
        QString path;
        QHash<QByteArray, QByteArray> headers;
    };
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };

    LocalHttpServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++openConnections;
                maxOpenConnections = std::max(maxOpenConnections, openConnections);
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    --openConnections;
                    socket->deleteLater();
                });
                auto pending = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                    *pending += socket->readAll();
                    const qsizetype end = pending->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    const Request request = parse(pending->left(end));
                    pending->clear();
                    requests.append(request.line);
                    received.push_back(request);
                    const Answer answer = answerFor(request);
                    if (answer.status == 0) return;
                    if (holdAnswers) {
                        m_held.push_back({socket, answer});
                        return;
                    }
                    send(socket, answer);
                });
            }
        });
    }

    // Connections still open go with the server and tell it nothing more.
    ~LocalHttpServer()
    {
        for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) QObject::disconnect(socket, nullptr, nullptr, nullptr);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // "http://127.0.0.1:<port><path>".
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // Answers requests for exactly this path (with its query) so, whatever else is set.
    void answerPath(const QString& path, int code, const QByteArray& content, const QByteArray& contentType)
    {
        m_answers.insert(path, Answer{code, content, contentType});
    }

    // Sends the oldest held answers (all of them with -1); returns how many went.
    int releaseHeld(int count = -1)
    {
        int sent = 0;
        while (!m_held.empty() && (count < 0 || sent < count)) {
            auto [socket, answer] = m_held.front();
            m_held.erase(m_held.begin());
            if (socket) send(socket, answer);
            ++sent;
        }
        return sent;
    }
    int heldCount() const { return int(m_held.size()); }

    int status = 200;
    QByteArray body;
    // When set, answers each request line with a status and body of its own instead.
    std::function<std::pair<int, QByteArray>(const QString& requestLine)> handler;
    QStringList requests;          // the request lines ("GET /path HTTP/1.1"), in order
    std::vector<Request> received; // the same requests with their headers
    bool holdAnswers = false;      // answers wait for releaseHeld()
    int openConnections = 0;
    int maxOpenConnections = 0;

private:
    static Request parse(const QByteArray& head)
    {
        Request request;
        const QList<QByteArray> lines = head.split('\n');
        request.line = QString::fromLatin1(lines.value(0).trimmed());
        request.path = request.line.section(QLatin1Char(' '), 1, 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        return request;
    }

    Answer answerFor(const Request& request) const
    {
        if (const auto it = m_answers.find(request.path); it != m_answers.end()) return *it;
        if (handler) {
            const auto [code, content] = handler(request.line);
            return Answer{code, content};
        }
        return Answer{status, body};
    }

    static void send(QTcpSocket* socket, const Answer& answer)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: " + answer.contentType +
                      "\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
                      "\r\nConnection: close\r\n\r\n" + answer.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    std::vector<std::pair<QPointer<QTcpSocket>, Answer>> m_held;
};

} // namespace testsupport
