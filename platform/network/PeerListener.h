#pragma once

#include "platform/network/PeerConnection.h"
#include "platform/network/PeerMessage.h"

#include <QHostAddress>
#include <memory>

class QTcpServer;

namespace platform {

class PeerListener;
class PeerServiceDiscovery;

// What the listener tells its owner, on the main thread.
class PeerListenerDelegate {
public:
    virtual ~PeerListenerDelegate() = default;
    virtual void listenerDidOpen(PeerListener&, uint16_t port) {}
    virtual void listenerDidFailToOpen(PeerListener&, const PeerError&) {}
    virtual void listenerDidClose(PeerListener&) {}
    // Asked first for each incoming connection; false closes it at once.
    virtual bool listenerShouldAccept(PeerListener&, const QHostAddress& peer) { return true; }
    // An accepted connection, open, handed over (the owner sets its delegate).
    virtual void listenerAcceptedConnection(PeerListener&, std::unique_ptr<PeerConnection> connection) = 0;
};

// The TCP listener of the peer exchange: plain TCP on all IPv4 interfaces (address reuse on), asking
// for port 12345 and, while a port is in use, each next higher one up to 65535; no IPv6 socket,
// no TLS. Once open it announces its port through the discovery it was given (when one), and
// withdraws the announcement when it closes. Main thread only; delegate and discovery not owned.
class PeerListener {
public:
    static constexpr uint16_t kFirstPort = 12345;

    explicit PeerListener(PeerListenerDelegate* delegate, PeerServiceDiscovery* discovery = nullptr,
                          PeerConnection::Options connectionOptions = {});
    ~PeerListener();
    PeerListener(const PeerListener&) = delete;
    PeerListener& operator=(const PeerListener&) = delete;

    // Opens on the first free port from firstPort upwards; tests give the loopback address. False
    // (and the delegate told) when a socket cannot be made or bound for another reason than a port
    // in use, or when every port is in use.
    bool open(uint16_t firstPort = kFirstPort, const QHostAddress& address = QHostAddress(QHostAddress::AnyIPv4));
    void close();
    bool isOpen() const;
    // The port listened on; 0 while closed.
    uint16_t port() const;

private:
    void acceptPending();

    PeerListenerDelegate* m_delegate;
    PeerServiceDiscovery* m_discovery;
    PeerConnection::Options m_connectionOptions;
    std::unique_ptr<QTcpServer> m_server;
};

} // namespace platform
