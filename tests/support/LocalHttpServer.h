#pragma once

// A small HTTP server on 127.0.0.1 for tests of web-service clients: one answer per connection,
// the same status and body for every request until changed. With status 0 it reads the request and
// never answers (for cancellation and time-out tests); a handler can answer each request on its
// own, answers set for a path (answerPath) take precedence over both, and routes (route) over all
// of them. Runs on the test's event loop, so a client that blocks must call from another thread.
//
// It records each request whole (method, target, headers and body: received), can hold answers
// until the test releases them (holdAnswers, releaseHeld), counts the connections open at once
// (openConnections, maxOpenConnections) and the connections made (connectionCount). With keepAlive
// set it keeps a connection open for further requests instead of closing it after one answer.
// Answers may carry headers of their own (a redirection's Location, Set-Cookie).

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
    // One request as it arrived: the request line, its method, its path (the target, with the
    // query), its headers (names in lower case) and its body (as long as Content-Length said).
    struct Request {
        QString line;
        QString method;
        QString path;
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;
        // The target without its query.
        QString route() const { return path.section(QLatin1Char('?'), 0, 0); }
        // A header's value ("" when absent); name in lower case.
        QByteArray header(const QByteArray& name) const { return headers.value(name); }
    };
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers; // sent as they are, after the content type
    };

    LocalHttpServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++openConnections;
                ++connectionCount;
                maxOpenConnections = std::max(maxOpenConnections, openConnections);
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    --openConnections;
                    socket->deleteLater();
                });
                auto pending = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                    *pending += socket->readAll();
                    while (takeRequest(socket, *pending)) {
                    }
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
    quint16 port() const { return m_server.serverPort(); }

    // Answers requests for exactly this path (with its query) so, whatever else is set.
    void answerPath(const QString& path, int code, const QByteArray& content, const QByteArray& contentType)
    {
        m_answers.insert(path, Answer{code, content, contentType, {}});
    }
    // Answers requests whose target without query is route with the handler's answer; before
    // everything else.
    void route(const QString& route, std::function<Answer(const Request&)> answer) { m_routes.insert(route, std::move(answer)); }
    // A redirection answer to location.
    static Answer redirect(const QByteArray& location, int code = 302)
    {
        return Answer{code, QByteArray(), "text/plain", {{"Location", location}}};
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
    std::vector<Request> received; // the same requests, whole
    bool holdAnswers = false;      // answers wait for releaseHeld()
    bool keepAlive = false;        // connections stay open for further requests
    int openConnections = 0;
    int maxOpenConnections = 0;
    int connectionCount = 0;

private:
    // Takes one whole request off the front of pending and answers it; false when none is whole yet.
    bool takeRequest(QTcpSocket* socket, QByteArray& pending)
    {
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0) return false;
        Request request = parse(pending.left(end));
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (pending.size() < end + 4 + length) return false;
        request.body = pending.mid(end + 4, length);
        pending.remove(0, end + 4 + length);
        requests.append(request.line);
        received.push_back(request);
        const Answer answer = answerFor(request);
        if (answer.status == 0) return true;
        if (holdAnswers) {
            m_held.push_back({socket, answer});
            return true;
        }
        send(socket, answer);
        return keepAlive;
    }

    static Request parse(const QByteArray& head)
    {
        Request request;
        const QList<QByteArray> lines = head.split('\n');
        request.line = QString::fromLatin1(lines.value(0).trimmed());
        request.method = request.line.section(QLatin1Char(' '), 0, 0);
        request.path = request.line.section(QLatin1Char(' '), 1, 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        return request;
    }

    Answer answerFor(const Request& request) const
    {
        if (const auto it = m_routes.find(request.route()); it != m_routes.end()) return (*it)(request);
        if (const auto it = m_answers.find(request.path); it != m_answers.end()) return *it;
        if (handler) {
            const auto [code, content] = handler(request.line);
            return Answer{code, content, "application/json", {}};
        }
        return Answer{status, body, "application/json", {}};
    }

    void send(QTcpSocket* socket, const Answer& answer) const
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: " + answer.contentType + "\r\n";
        for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        socket->write(head + (keepAlive ? "\r\n" : "Connection: close\r\n\r\n") + answer.body);
        if (!keepAlive) socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QString, std::function<Answer(const Request&)>> m_routes;
    std::vector<std::pair<QPointer<QTcpSocket>, Answer>> m_held;
};

} // namespace testsupport
