/*
 * Holds the parts that live across exchanges: discovery, the listener, the document and delegate,
 * and at most one connection. A connection, opened or accepted, comes in through adoptConnection()
 * and goes out through connectionEnded(); both clear the exchange state, so nothing leaks from one
 * peer to the next. Outgoing messages pass through sendRequestWithMessage(), incoming ones through
 * connectionReceivedRequest(). A change of document or delegate during a connection is mostly held
 * back in m_pendingBinding until it ends. startup() must come before openConnection(), which needs
 * discovery to resolve a service.
 */
#include "src/core/peer/KesaNetwork.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/Log.h"
#include "platform/network/AvahiServiceDiscovery.h"
#include "src/core/peer/KesaNetworkConnectionOptions.h"
#include "src/core/peer/KesaNetworkDelegate.h"
#include "src/core/peer/KesaNetworkDescriptions.h"
#include "src/core/peer/KesaNetworkMessage.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"

namespace {

KesaNetworkEnvironment& sharedEnvironment()
{
    // Built on first use, so it does not depend on the order in which static objects of other
    // source files are constructed.
    static KesaNetworkEnvironment environment;
    return environment;
}

} // namespace

// Has to be called before the first sharedNetwork(): the shared instance takes its copy of the
// environment when it is made, and a later change does not reach it.
void KesaNetwork::setSharedEnvironment(KesaNetworkEnvironment environment)
{
    sharedEnvironment() = std::move(environment);
}

// The instance starts without a document, so listenerShouldAccept() turns peers away until bind()
// or setData() supplies one. It is not deleted at exit, so the shutdown() in the destructor does
// not run by itself.
KesaNetwork& KesaNetwork::sharedNetwork()
{
    // Made on the main thread on first use (the document controller's), kept for the run.
    static KesaNetwork* network = new KesaNetwork(nullptr, sharedEnvironment());
    return *network;
}

KesaNetwork::KesaNetwork(std::shared_ptr<KesaData> data, KesaNetworkEnvironment environment)
    : m_data(std::move(data)), m_environment(std::move(environment)), m_dateFormatter(KesaNetworkDescriptions::dateFormatter())
{
}

KesaNetwork::~KesaNetwork()
{
    // Closing the listener may still reach the delegate through listenerDidClose(), so a delegate
    // that goes away earlier has to be taken out with forgetDelegate() first.
    shutdown();
}

AppPreferences& KesaNetwork::preferences() const
{
    // The environment can replace the preferences, and likewise the clock in currentDate(); the
    // application's own are the fallback.
    return m_environment.preferences ? *m_environment.preferences : AppPreferences::sharedPreferences();
}

platform::Date KesaNetwork::currentDate() const
{
    return m_environment.now ? m_environment.now() : platform::Date::now();
}

QString KesaNetwork::documentId() const
{
    // Empty without a document or without its preferences. Callers treat an empty id as having
    // none.
    return m_data && m_data->preferences() ? m_data->preferences()->documentID() : QString();
}

void KesaNetwork::sendNetworkDelegateMessage(const QString& message)
{
    platform::logText(message);
    if (m_delegate) m_delegate->networkDidProcessEventWithMessage(*this, message);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void KesaNetwork::startup()
{
    // m_discovery marks a started network, so a second call changes nothing until shutdown() has
    // reset it.
    if (m_discovery) return;
    m_discovery = m_environment.makeDiscovery ? m_environment.makeDiscovery() : std::make_unique<platform::AvahiServiceDiscovery>();
    // Set before browsing begins, so that no early event from discovery is missed.
    m_discovery->setDelegate(this);
    m_discovery->startBrowsing();
    // The listener gets a plain pointer to the discovery object and does not own it, which is why
    // shutdown() destroys the listener first.
    m_listener = std::make_unique<platform::PeerListener>(static_cast<platform::PeerListenerDelegate*>(this), m_discovery.get(), kesaNetworkConnectionOptions(preferences()));
    // The outcome arrives through listenerDidOpen() or listenerDidFailToOpen(), not as a result
    // here.
    m_listener->open(m_environment.firstPort, m_environment.listenAddress);
}

void KesaNetwork::shutdown()
{
    m_availablePeers.clear();
    if (m_connection) {
        // Dropped at once: the peer sees the connection break.
        std::unique_ptr<platform::PeerConnection> connection = std::move(m_connection);
        // With its delegate gone the connection reports no close, so connectionEnded() is called
        // by hand. The local pointer keeps the object alive until that is done, and
        // networkDidCloseConnection() is not called on this path.
        connection->setDelegate(nullptr);
        connectionEnded();
    }
    // Goes before the discovery it points to.
    if (m_listener) {
        m_listener->close();
        m_listener.reset();
    }
    if (m_discovery) {
        // Detached first, so that unpublishing and stopping the browser send no events to a
        // network that is being taken down.
        m_discovery->setDelegate(nullptr);
        m_discovery->unpublish();
        m_discovery->stopBrowsing();
        m_discovery.reset();
    }
    // connectionEnded() has already cleared these if there was a connection; this covers a
    // shutdown without one.
    m_exchangableActivities.clear();
    m_exchangableEquipment.clear();
    m_peerObjectStatusInformation.reset();
    // clearExchangeState() leaves the mode alone, so it lasts from one connection to the next and
    // is set back here.
    m_networkMode = kNormalNetworkMode;
}

bool KesaNetwork::isStarted() const
{
    // Discovery alone is not enough: after a failed open this is false although m_discovery is
    // set, and startup() returns early until shutdown() has run.
    return m_discovery && m_listener && m_listener->isOpen();
}

// ---------------------------------------------------------------------------------------------
// Binding

void KesaNetwork::setData(std::shared_ptr<KesaData> data)
{
    // A new document is ignored during a connection, not postponed; bind() is the call that
    // remembers it for later.
    if (isConnected() || data == m_data) return;
    m_data = std::move(data);
}

void KesaNetwork::setDelegate(KesaNetworkDelegate* delegate)
{
    // Null takes effect at once even during a connection, so a delegate can be detached at any
    // time. A new delegate has to wait, so that one delegate sees the exchange through.
    if (!isConnected() || !delegate) {
        m_delegate = delegate;
        return;
    }
    // Keeps the document of a binding that is already waiting, or else the current one. If bind(X,
    // d1) is waiting and d2 is set, the result is X with d2.
    m_pendingBinding = {m_pendingBinding ? m_pendingBinding->first : m_data, delegate};
}

void KesaNetwork::bind(std::shared_ptr<KesaData> data, KesaNetworkDelegate* delegate)
{
    if (isConnected()) {
        // Replaces any binding already waiting: the last call wins.
        m_pendingBinding = {std::move(data), delegate};
        return;
    }
    // A binding made directly overrules an older one that was still waiting.
    m_pendingBinding.reset();
    m_data = std::move(data);
    m_delegate = delegate;
}

void KesaNetwork::forgetDelegate(KesaNetworkDelegate* delegate)
{
    if (!delegate) return;
    if (m_delegate == delegate) m_delegate = nullptr;
    // The waiting delegate is cleared too, or it would come back as a dangling pointer when the
    // connection ends. The waiting document is kept.
    if (m_pendingBinding && m_pendingBinding->second == delegate) m_pendingBinding->second = nullptr;
}

void KesaNetwork::applyPendingBinding()
{
    if (!m_pendingBinding) return;
    // Taken out and reset before bind() is called. This must run after m_connection has been given
    // up, as bind() would otherwise only put the pair back to wait.
    auto [data, delegate] = std::move(*m_pendingBinding);
    m_pendingBinding.reset();
    bind(std::move(data), delegate);
}

// ---------------------------------------------------------------------------------------------
// Peers and the connection

void KesaNetwork::updateAvailablePeers()
{
    // Rebuilt from scratch each time, so services that have gone drop out; without discovery the
    // list is empty.
    m_availablePeers.clear();
    if (!m_discovery) return;
    for (const platform::PeerService& service : m_discovery->services())
        m_availablePeers.push_back(KesaNetworkPeer::peerWithService(service));
}

QString KesaNetwork::networkHostName() const
{
    return m_discovery ? m_discovery->publishedName() : QString();
}

uint16_t KesaNetwork::listeningPort() const
{
    // Zero means that there is no listener.
    return m_listener ? m_listener->port() : 0;
}

void KesaNetwork::openConnectionTo(const KesaNetworkPeer& peer)
{
    std::optional<platform::PeerService> service;
    // A peer without a service name stands for no particular one, and the first service found is
    // taken. If none has been found, nothing is opened.
    if (!peer.service().name.isEmpty()) service = peer.service();
    else if (m_discovery && !m_discovery->services().empty()) service = m_discovery->services().front();
    if (!service) return;
    // Gives the chosen peer a name to show until it sends its own information; information already
    // present is not overwritten.
    if (!m_currentPeerInfo && !peer.displayName().isEmpty())
        m_currentPeerInfo = platform::ValueDictionary{{QString::fromLatin1(kesanetwork::kPairingHostNameKey), peer.displayName()}};
    openConnection(*service);
}

void KesaNetwork::openConnection(const platform::PeerService& service)
{
    if (m_connection || !m_discovery) return;
    // The name is resolved asynchronously, and the serial tells whether a connection has come or
    // gone meanwhile. Say it is 4 here: a connection accepted before the answer makes it 5, and
    // its end makes it 6. The late answer still holds 4 and is dropped, although m_connection is
    // empty again.
    const uint64_t serial = m_connectionSerial;
    m_discovery->resolve(service, [this, service, serial](std::optional<platform::PeerServiceAddress> address) {
        if (m_connection || serial != m_connectionSerial) return;
        if (!address) {
            sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Could not create connection to service: %@"), service.name));
            return;
        }
        openConnectionToHost(address->host, address->port);
    });
}

void KesaNetwork::openConnectionToHost(const QString& host, uint16_t port)
{
    if (m_connection) return;
    // Needs no discovery, so a host and port can be connected to directly.
    auto connection = platform::PeerConnection::connectToHost(host, port, this, kesaNetworkConnectionOptions(preferences()));
    // Named by what was asked for: the connection has no peer address before it is open.
    sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Opening connection to: %@"),
                                                QStringLiteral("%1:%2").arg(host).arg(port)));
    adoptConnection(std::move(connection), true);
}

void KesaNetwork::adoptConnection(std::unique_ptr<platform::PeerConnection> connection, bool initiated)
{
    // A's name for the peer it chose (openConnectionTo) stays until the peer tells its own.
    std::optional<platform::ValueDictionary> chosenPeer = initiated ? m_currentPeerInfo : std::nullopt;
    // Also wipes m_currentPeerInfo, which is why the chosen name was saved above and is put back
    // below. For an accepted connection nothing is saved, so an old name cannot be taken for the
    // new peer's.
    clearExchangeState();
    m_currentPeerInfo = std::move(chosenPeer);
    // Makes resolve answers that are still under way out of date.
    ++m_connectionSerial;
    m_connection = std::move(connection);
    m_connection->setDelegate(this);
    m_didInitiateConnection = initiated;
    m_didHandoverControlToPeer = false;
    // B waits for A's document id request from the start (the transport also ends a connection whose
    // first frame never comes).
    if (!initiated) waitFor(Waiting::peer);
}

// Only begins the close: m_connection stays set until connectionDidClose(), so no new connection
// can be opened or accepted before then.
void KesaNetwork::closeConnection()
{
    if (!m_connection) return;
    sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Closing connection: %@"), m_connection->description()));
    m_peerObjectStatusInformation.reset();
    m_peerExchangableObjects.clear();
    m_currentPeerInfo.reset();
    // From here on an answer to the pairing question is ignored, even though the connection object
    // still exists.
    m_closing = true;
    // The transport's own waits (the close request's reply, TCP's close) bound the handshake.
    waitFor(Waiting::nothing);
    // Comes last because it may lead to connectionDidClose(), which takes m_connection away.
    m_connection->close();
}

void KesaNetwork::sendRequestWithMessage(int32_t type, platform::Value payload)
{
    if (!m_connection) return;
    platform::PeerMessage request;
    // Each message is a request without a transport reply. Answers, such as the document id
    // response, travel as messages of their own and are told apart by type.
    request.noReply = true;
    request.body = KesaNetworkMessage::networkMessageWithType(type, std::move(payload))->data();
    platform::PeerError error;
    // A failed send is reported to the log and the delegate but not to the caller, which carries
    // on as after a successful one.
    if (!m_connection->sendRequest(std::move(request), {}, &error))
        sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Could not send %@: %@"),
                                                    KesaNetworkMessage::typeName(type), error.text()));
}

// ---------------------------------------------------------------------------------------------
// Transport events

void KesaNetwork::listenerDidOpen(platform::PeerListener&, uint16_t port)
{
    sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Listening for connection requests: %@"),
                                                QStringLiteral("port %1").arg(port)));
    if (m_delegate) m_delegate->networkDidStart(*this);
}

void KesaNetwork::listenerDidFailToOpen(platform::PeerListener&, const platform::PeerError& error)
{
    // Names the port that was asked for, since no port was opened. networkDidStart() is not called
    // in this case.
    sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Failed to open listener %@ with error: %@"),
                                                QStringLiteral("port %1").arg(m_environment.firstPort), error.text()));
}

void KesaNetwork::listenerDidClose(platform::PeerListener&)
{
    sendNetworkDelegateMessage(QStringLiteral("KesaNetwork: Listener closed"));
    if (m_delegate) m_delegate->networkDidShutdown(*this);
}

bool KesaNetwork::listenerShouldAccept(platform::PeerListener&, const QHostAddress&)
{
    // One connection at a time, and only with a document to answer from.
    return !m_connection && m_data;
}

void KesaNetwork::listenerAcceptedConnection(platform::PeerListener&, std::unique_ptr<platform::PeerConnection> connection)
{
    if (m_connection) return; // refused: a second peer while one is connected (dropped here)
    adoptConnection(std::move(connection), false);
}

void KesaNetwork::connectionDidOpen(platform::PeerConnection& connection)
{
    // Events from a connection other than the current one are ignored, here and in the handlers
    // for failing and closing, so a leftover connection cannot disturb the exchange.
    if (&connection != m_connection.get()) return;
    if (m_delegate) m_delegate->networkDidOpenConnection(*this, connection);
    // Only the side that opened the connection speaks first; the other waits for this request. The
    // delegate has heard of the open connection by then.
    if (m_didInitiateConnection) requestDocumentIdForPairing();
}

void KesaNetwork::connectionDidFailToOpen(platform::PeerConnection& connection, const platform::PeerError&)
{
    if (&connection != m_connection.get()) return;
    m_connection.reset();
    connectionEnded();
}

bool KesaNetwork::connectionReceivedRequest(platform::PeerConnection& connection, const platform::PeerMessage& request,
                                            platform::PeerReply*)
{
    // Only the foreign connection is failed; the running exchange goes on untouched.
    if (&connection != m_connection.get()) {
        sendNetworkDelegateMessage(QStringLiteral("KesaNetwork: Refusing a request on a connection that is not the exchange's"));
        connection.fail(platform::PeerError::transport(platform::kPeerProtocolError, QStringLiteral("Not the exchange's connection")));
        return true;
    }
    const KesaNetworkMessagePtr message = KesaNetworkMessage::networkMessageWithData(request.body);
    // Data that cannot be read as a message ends the whole connection rather than being skipped.
    // The result is still true, as the request has been dealt with.
    if (!message) {
        sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Received an unknown request: %@"),
                                                    QStringLiteral("request %1 of %2 bytes").arg(request.number).arg(request.body.size())));
        closeConnection();
        return true;
    }
    handleNetworkMessage(*message);
    return true;
}

void KesaNetwork::connectionCloseDidFail(platform::PeerConnection& connection, const platform::PeerError& error)
{
    sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Could not close connection %@ with error: %@"),
                                                connection.description(), error.text()));
    // A peer that refuses the close would keep the only connection: it ends here.
    connection.fail(error);
}

void KesaNetwork::connectionDidClose(platform::PeerConnection& connection, const platform::PeerError*)
{
    if (&connection != m_connection.get()) return;
    // Destroyed after the delegate heard it (the transport allows it from this call).
    std::unique_ptr<platform::PeerConnection> closed = std::move(m_connection);
    // Called before connectionEnded() applies a waiting binding, so the close is heard by the
    // delegate that saw the exchange and not by its successor.
    if (m_delegate) m_delegate->networkDidCloseConnection(*this, *closed);
    connectionEnded();
}

// The common end for a closed, failed or dropped connection. Callers empty m_connection first, and
// the waiting binding is applied last, when the old exchange has been cleared away.
void KesaNetwork::connectionEnded()
{
    waitFor(Waiting::nothing);
    m_didInitiateConnection = false;
    m_didHandoverControlToPeer = false;
    clearExchangeState();
    ++m_connectionSerial;
    applyPendingBinding();
}

// Runs both when a connection is adopted and when it ends. It covers what belongs to a single
// exchange; the document, the delegate, the network mode and the connection serial are left as
// they are. A new field that holds state for one exchange belongs here too, or it would carry over
// to the next peer.
void KesaNetwork::clearExchangeState()
{
    m_currentPeerInfo.reset();
    m_documentIdRequested = m_pairingRequested = m_pairingQuestionOpen = m_pairingAccepted = false;
    m_boundPeerDocumentId.reset();
    m_closing = false;
    m_offerSent = m_offeredAthleteLog = false;
    // Lets go of the objects held for the peer's requests, so they are not kept for a peer that
    // has left.
    m_exchangableActivities.clear();
    m_exchangableEquipment.clear();
    m_currentPeerDownloadIndex = m_numberOfObjectsPeerWillDownload = 0;
    m_peerExchangableObjects.clear();
    m_totalNumberOfPeerObjects = m_currentPeerObjectIndex = 0;
    m_peerObjectStatusInformation.reset();
    m_requestedObject.reset();
    m_objectsRequested = false;
    m_replacedByImportHash.clear();
    m_unsavedChanges = 0;
    m_savePending = false;
}
