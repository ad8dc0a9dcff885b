#pragma once

// A server of numbered fixture tiles (MapFixtureTiles.h) on 127.0.0.1, for the picture programs
// that draw maps without reaching the internet.

#include "tools/map_image/MapFixtureTiles.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <future>
#include <memory>

namespace tools {

// Answers GET /z/x/y.png with a numbered fixture tile, nothing else, on 127.0.0.1 only. It runs on
// a thread of its own: the map waits for its tiles on the main thread.
class FixtureTileServer {
public:
    FixtureTileServer()
    {
        std::promise<quint16> port;
        m_thread.reset(QThread::create([this, &port] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
                while (QTcpSocket* socket = server.nextPendingConnection()) {
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
            });
            QEventLoop loop;
            m_loop = &loop;
            port.set_value(server.serverPort());
            loop.exec();
        }));
        auto ready = port.get_future();
        m_thread->start();
        m_port = ready.get();
    }
    ~FixtureTileServer()
    {
        QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        m_thread->wait();
    }
    QString tileTemplate() const { return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(m_port); }

private:
    static void answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        static const QRegularExpression path(QStringLiteral("^GET /(\\d+)/(\\d+)/(\\d+)\\.png "));
        const auto match = path.match(QString::fromLatin1(request));
        QByteArray body, status = "404 Not Found", type = "text/plain";
        if (match.hasMatch()) {
            body = mapFixtureTile(match.captured(1).toLong(), match.captured(2).toLong(), match.captured(3).toLong());
            status = "200 OK";
            type = "image/png";
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    std::unique_ptr<QThread> m_thread;
    QEventLoop* m_loop = nullptr;
    quint16 m_port = 0;
};

} // namespace tools
