/*
 * Holds one listening TCP socket and turns its incoming connections into PeerConnection objects
 * for the delegate. A successful open() keeps the server in m_server and ties its newConnection
 * signal to acceptPending(). The other methods read the open state from m_server: it is open when
 * non-null and listening. Discovery is told before the delegate, both on opening and on closing.
 */
#include "platform/network/PeerListener.h"

#include "platform/foundation/values/Log.h"
#include "platform/network/PeerServiceDiscovery.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace platform {

PeerListener::PeerListener(PeerListenerDelegate* delegate, PeerServiceDiscovery* discovery,
                           PeerConnection::Options connectionOptions)
    : m_delegate(delegate), m_discovery(discovery), m_connectionOptions(connectionOptions)
{
}

PeerListener::~PeerListener()
{
    // Makes no delegate call, unlike close(); a discovery object that was given must still be
    // alive here.
    if (m_server && m_server->isListening() && m_discovery) m_discovery->unpublish();
}

bool PeerListener::isOpen() const
{
    return m_server && m_server->isListening();
}

uint16_t PeerListener::port() const
{
    return isOpen() ? m_server->serverPort() : 0;
}

bool PeerListener::open(uint16_t firstPort, const QHostAddress& address)
{
    if (isOpen()) return true;
    // Stays local until a listen succeeds, so a failed open leaves m_server untouched. The loop
    // counts in 32 bits so that it can step past 65535 and end; a 16-bit port would wrap to 0.
    auto server = std::make_unique<QTcpServer>();
    // Qt turns address reuse on for a listening socket on this platform.
    for (uint32_t port = firstPort; port <= 65535; ++port) {
        if (server->listen(address, quint16(port))) {
            m_server = std::move(server);
            QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] { acceptPending(); });
            const uint16_t opened = m_server->serverPort(); // port 0 asks for any free one
            BR_LOG("Peer listener: listening on port %u", unsigned(opened));
            if (m_discovery) m_discovery->publish(opened);
            if (m_delegate) m_delegate->listenerDidOpen(*this, opened);
            return true;
        }
        if (server->serverError() != QAbstractSocket::AddressInUseError) break;
    }
    const PeerError error = PeerError::transport(
        kPeerSocketFailed, server->serverError() == QAbstractSocket::AddressInUseError
                               ? QStringLiteral("Every port from %1 to 65535 is in use").arg(firstPort)
                               : server->errorString());
    BR_LOG("Peer listener: cannot listen: %s", qPrintable(error.text()));
    if (m_delegate) m_delegate->listenerDidFailToOpen(*this, error);
    return false;
}

void PeerListener::close()
{
    if (!isOpen()) return;
    m_server->close();
    // Dropped before the calls below, so the delegate already sees isOpen() false and port() 0.
    m_server.reset();
    if (m_discovery) m_discovery->unpublish();
    if (m_delegate) m_delegate->listenerDidClose(*this);
}

void PeerListener::acceptPending()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (m_delegate && !m_delegate->listenerShouldAccept(*this, socket->peerAddress())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The unique_ptr owns the connection, so without a delegate it is destroyed at the end of
        // this round.
        auto connection = PeerConnection::adopt(socket, nullptr, m_connectionOptions);
        if (m_delegate) m_delegate->listenerAcceptedConnection(*this, std::move(connection));
    }
}

} // namespace platform
