#pragma once

// The other end of a connection under test, written byte by byte: a plain socket on 127.0.0.1
// that sends what the test gives it and keeps what it receives.

#include "tests/support/TestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

namespace peertest {

// Bytes written as hexadecimal text, blanks between them allowed: "9B34 F206".
inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

class RawPeer {
public:
    // Listens on a free port of 127.0.0.1; the first connection becomes the socket.
    uint16_t listen()
    {
        m_server = std::make_unique<QTcpServer>();
        EXPECT_TRUE(m_server->listen(QHostAddress::LocalHost, 0));
        QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] { take(m_server->nextPendingConnection()); });
        return m_server->serverPort();
    }
    // Connects to a port of 127.0.0.1 and waits until connected.
    void connectTo(uint16_t port)
    {
        auto* socket = new QTcpSocket;
        take(socket);
        socket->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(testsupport::runUntil([socket] { return socket->state() == QAbstractSocket::ConnectedState; }));
    }
    bool isConnected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
    bool waitForConnection() { return testsupport::runUntil([this] { return m_socket != nullptr; }); }
    void write(const QByteArray& bytes)
    {
        ASSERT_TRUE(m_socket);
        m_socket->write(bytes);
        m_socket->flush();
    }
    // Waits until at least n bytes arrived.
    bool waitForBytes(qsizetype n) { return testsupport::runUntil([this, n] { return received.size() >= n; }); }
    bool waitForClose() { return testsupport::runUntil([this] { return closed; }); }
    void close()
    {
        if (m_socket) m_socket->abort();
    }

    QByteArray received;
    bool closed = false;

private:
    void take(QTcpSocket* socket)
    {
        m_socket.reset(socket);
        socket->setParent(nullptr);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { received += socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { closed = true; });
    }
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<QTcpSocket> m_socket;
};

} // namespace peertest
