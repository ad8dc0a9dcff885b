#pragma once

#include "platform/foundation/dispatch/Clock.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/values/Value.h"
#include "platform/network/PeerConnection.h"
#include "platform/network/PeerListener.h"
#include "platform/network/PeerServiceDiscovery.h"
#include "src/core/model/Activity.h"
#include "src/core/peer/KesaNetworkPeer.h"

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppPreferences;
class Equipment;
class KesaData;
class KesaNetworkDelegate;
class KesaNetworkMessage;

// Where a network listens and how it finds peers. The program's (the shared network) is the
// default: DNS-SD over Avahi, all IPv4 interfaces from port 12345, the shared settings. Tests give
// a recording discovery, the loopback address, port 0 (any free one) and settings of their own.
struct KesaNetworkEnvironment {
    std::function<std::unique_ptr<platform::PeerServiceDiscovery>()> makeDiscovery; // null: Avahi
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    uint16_t firstPort = platform::PeerListener::kFirstPort;
    AppPreferences* preferences = nullptr; // null: AppPreferences::sharedPreferences()
    // The present date, which the days-to-share limit counts back from; null: the system's.
    std::function<platform::Date()> now = {};
};

// The peer exchange of one process: it announces the bound document on the local network, lists the
// peers it sees, holds at most one connection, pairs the two documents and exchanges activities,
// equipment, the athlete log and activity types with the peer, which is another copy of this program
// or a phone application speaking the same protocol (messages: KesaNetworkMessage; transport:
// platform/network).
//
// Roles. A is the side that opened the connection, B the side whose listener accepted it. A asks
// for B's document id (9, 10), sends its pairing request (0); B accepts (2, with its offer) at once
// when the request carries the passcode B issued to A's document, else after asking its delegate,
// or denies (1). Then A fetches what it lacks of B's offer, hands over (8), B asks for A's offer
// (3, 4) and fetches, hands over, and A finalises: it applies B's deletion lists and closes. So
// deletions flow from B to A only; B never applies a peer's deletions.
//
// What a peer may send is checked before anything is done with it:
// - before the pairing is accepted B takes only 9 and one 0, A only 10, 1 and 2, each in its turn;
//   after it, only the exchange's 3 to 8, and only from the same connection and a peer document with
//   the document id it paired with. An object (7) is taken only as the answer to this side's request
//   and must be of the kind and id asked for; a request (5, 6) only after this side sent its offer
//   on this connection, and only for what that offer holds. Anything else is logged and closes the
//   connection with nothing stored and nothing sent;
// - the waits run on the interface clock (platform::Clock): the user's pairing question ends with
//   the connection after kPairingQuestionTimeout; A waits kPairingAnswerTimeout for B's answer;
//   whenever this side waits for the peer (after 9, 0, 5 or 6, 7, 8, 3, 4) and no frame arrives for
//   kSilenceTimeout, the connection ends. Waiting for this side's own save starts no wait;
// - passcodes are compared in constant time and kept in the document's settings as secrets; one
//   pairs only under the application's pairing generation it was issued in (forgetting the
//   pairings raises it, AppPreferences::forgetPairings); nothing
//   a peer sends becomes a path (an activity's id must pass the store's id check).
// Known limit of the protocol: the passcode crosses the network in clear.
//
// Binding: the network holds the bound document's data (shared) and its delegate (a plain pointer).
// While connected the pair stays as it is: bind() asked meanwhile waits until the connection closes
// (so that a sheet, a save and the data stay one document's); forgetDelegate() clears a delegate
// that goes away at once.
//
// Every "KesaNetwork: " line goes through sendNetworkDelegateMessage (the log and the delegate).
// Main thread only; the transport's events come from the main loop.
class KesaNetwork : private platform::PeerListenerDelegate,
                    private platform::PeerConnectionDelegate,
                    private platform::PeerServiceDiscoveryDelegate {
public:
    enum NetworkMode : int32_t { kNormalNetworkMode = 0, kSendPreselectedActivitiesNetworkMode = 1 };
    static constexpr int64_t kMaximumUnsavedChanges = 10;
    static constexpr double kPairingQuestionTimeout = 120;
    static constexpr double kPairingAnswerTimeout = 150;
    static constexpr double kSilenceTimeout = 120;

    // The process's network, made once on first use (main thread), with no data and the shared
    // environment; not started.
    static KesaNetwork& sharedNetwork();
    // The environment the shared network is made with (the program's unless set before its first
    // use: test programs and benchmarks give the loopback address and a recording discovery, so that
    // nothing they run announces itself or listens beyond this computer).
    static void setSharedEnvironment(KesaNetworkEnvironment environment);

    explicit KesaNetwork(std::shared_ptr<KesaData> data = nullptr, KesaNetworkEnvironment environment = {});
    // Shuts down first.
    ~KesaNetwork() override;
    KesaNetwork(const KesaNetwork&) = delete;
    KesaNetwork& operator=(const KesaNetwork&) = delete;

    // --- Lifecycle ---
    // Browses, announces and listens; nothing when started already (the discovery exists).
    void startup();
    // Drops the peers seen, the connection (at once), the listener, the announcement and the
    // browser, the offer, and returns to the normal mode.
    void shutdown();
    bool isStarted() const;
    // (This and the pairing answers, the peer information and closeConnection are virtual so that the
    // document's answers can be checked against a recording network.)
    virtual bool isConnected() const { return m_connection != nullptr; }

    // --- Binding ---
    const std::shared_ptr<KesaData>& data() const { return m_data; }
    // Ignored while connected or for the bound data.
    void setData(std::shared_ptr<KesaData> data);
    KesaNetworkDelegate* delegate() const { return m_delegate; }
    // While connected only null is applied at once; another waits for the close, as bind's does.
    void setDelegate(KesaNetworkDelegate* delegate);
    // Binds data and delegate together: now, or when the current connection closes.
    void bind(std::shared_ptr<KesaData> data, KesaNetworkDelegate* delegate);
    // The delegate goes away: cleared where it is held (bound, or waiting to be).
    void forgetDelegate(KesaNetworkDelegate* delegate);

    // --- Peers and the connection ---
    const std::vector<KesaNetworkPeerPtr>& availablePeers() const { return m_availablePeers; }
    void updateAvailablePeers();
    // The name the announcement is published under; empty before it is.
    QString networkHostName() const;
    // The port listened on; 0 while not listening.
    uint16_t listeningPort() const;
    // Connects to the peer's service (or, when it has none, any service seen); nothing while connected.
    void openConnectionTo(const KesaNetworkPeer& peer);
    void openConnection(const platform::PeerService& service);
    // Connects to an address (a resolved service; tests give 127.0.0.1); nothing while connected.
    void openConnectionToHost(const QString& host, uint16_t port);
    platform::PeerConnection* connection() const { return m_connection.get(); }
    bool didInitiateConnection() const { return m_didInitiateConnection; }
    // Starts the transport's close handshake; the connection goes when the transport reports it closed.
    virtual void closeConnection();

    // --- Pairing (the delegate's answer to networkPerformPairingWith) ---
    virtual const std::optional<platform::ValueDictionary>& currentPeerInfo() const { return m_currentPeerInfo; }
    // Accepts the asked pairing and sends the offer; with generatePasscode the peer document gets a
    // passcode that lets it in unasked from now on. Nothing when no question is open.
    virtual void acceptPairingRequestAndGeneratePasscode(bool generatePasscode);
    virtual void denyPairingRequest();
    bool isPairingQuestionOpen() const { return m_pairingQuestionOpen; }

    // --- Exchange settings ---
    int32_t networkMode() const { return m_networkMode; }
    void setNetworkMode(int32_t mode) { m_networkMode = mode; }
    const std::vector<ActivityPtr>& preselectedActivities() const { return m_preselectedActivities; }
    void setPreselectedActivities(std::vector<ActivityPtr> activities) { m_preselectedActivities = std::move(activities); }
    int64_t maximumUnsavedChanges() const { return m_maximumUnsavedChanges; }

    // Writes the line to the log and hands it to the delegate.
    void sendNetworkDelegateMessage(const QString& message);

private:
    // What this side waits for from the peer (the wait's length and whether one runs).
    enum class Waiting { nothing, peer, pairingAnswer, pairingQuestion };

    // --- Transport events (KesaNetwork.cpp) ---
    void listenerDidOpen(platform::PeerListener&, uint16_t port) override;
    void listenerDidFailToOpen(platform::PeerListener&, const platform::PeerError& error) override;
    void listenerDidClose(platform::PeerListener&) override;
    bool listenerShouldAccept(platform::PeerListener&, const QHostAddress& peer) override;
    void listenerAcceptedConnection(platform::PeerListener&, std::unique_ptr<platform::PeerConnection> connection) override;
    void connectionDidOpen(platform::PeerConnection& connection) override;
    void connectionDidFailToOpen(platform::PeerConnection& connection, const platform::PeerError& error) override;
    bool connectionReceivedRequest(platform::PeerConnection& connection, const platform::PeerMessage& request,
                                   platform::PeerReply* reply) override;
    void connectionCloseDidFail(platform::PeerConnection& connection, const platform::PeerError& error) override;
    void connectionDidClose(platform::PeerConnection& connection, const platform::PeerError* error) override;
    void servicesChanged() override { updateAvailablePeers(); }

    void adoptConnection(std::unique_ptr<platform::PeerConnection> connection, bool initiated);
    void connectionEnded();
    void applyPendingBinding();
    void sendRequestWithMessage(int32_t type, platform::Value payload = {});
    AppPreferences& preferences() const;
    // The present date (KesaNetworkEnvironment::now).
    platform::Date currentDate() const;
    QString documentId() const;

    // --- Dispatch and the checks on what a peer sends (KesaNetwork+Dispatch.cpp) ---
    void handleNetworkMessage(const KesaNetworkMessage& message);
    // Null when the message may be handled now, else the reason it is refused.
    QString refusalOf(const KesaNetworkMessage& message) const;
    void refuse(const QString& reason);
    // Whether an offer's peer information names the peer document this exchange is bound to.
    bool isBoundPeer(const platform::ValueDictionary& peerInfo) const;
    // What this side waits for now, from the state of the exchange.
    Waiting currentWait() const;
    // (Re)starts the wait: the peer's silence counts from now.
    void waitFor(Waiting waiting);
    void waitTimedOut(double armedAt);

    // --- Pairing (KesaNetwork+Pairing.cpp) ---
    void requestDocumentIdForPairing();
    void sendDocumentIdForPairingResponse();
    void startPairingWithDocumentId(const QString& documentId);
    void handlePairingRequest(const platform::Value& payload);
    void handleDocumentIdResponse(const platform::Value& payload);
    platform::ValueDictionary assemblePeerInfoWithPasscode(const QString& passcode) const;
    bool currentPeerInfoPasscodeIsValid() const;
    QString hostTextForPeerInfo(const platform::ValueDictionary& peerInfo) const;

    // --- The exchange of objects (KesaNetwork+Exchange.cpp, KesaNetwork+Offer.cpp) ---
    void assembleExchangeableObjectsInformation(platform::ValueArray& offer);
    void sendObjectAndPeerInformationWithMessage(int32_t type, const QString& generatedPasscode = QString());
    void handleObjectAndPeerInformation(int32_t type, const platform::Value& payload);
    void filterExchangableObjects();
    void filterExchangableObjectsForNormalNetworkMode();
    bool downloadNextObject();
    void downloadNextObjectOrFinalize();
    void setPeerDownloadInformation(const platform::Value& payload);
    void sendExchangeableObject(const platform::Value& payload);
    void handleObjectDelivery(const platform::Value& payload);
    void storeReceivedObject(const platform::Value& payload);
    void saveThen(std::function<void()> next);
    void finalizeDownload();
    void applyPeerObjectStatusInformation();
    void clearExchangeState();

    std::shared_ptr<KesaData> m_data;
    KesaNetworkDelegate* m_delegate = nullptr;
    KesaNetworkEnvironment m_environment;
    std::optional<std::pair<std::shared_ptr<KesaData>, KesaNetworkDelegate*>> m_pendingBinding;
    std::vector<KesaNetworkPeerPtr> m_availablePeers;
    std::optional<platform::ValueDictionary> m_currentPeerInfo;
    int64_t m_maximumUnsavedChanges = kMaximumUnsavedChanges;
    int32_t m_networkMode = kNormalNetworkMode;
    std::vector<ActivityPtr> m_preselectedActivities;
    platform::DateFormatter m_dateFormatter;

    std::unique_ptr<platform::PeerServiceDiscovery> m_discovery;
    std::unique_ptr<platform::PeerListener> m_listener;
    std::unique_ptr<platform::PeerConnection> m_connection;
    bool m_didInitiateConnection = false;
    bool m_didHandoverControlToPeer = false;

    // Pairing state of the current connection.
    bool m_documentIdRequested = false;   // B: 9 answered; A: 9 sent
    bool m_pairingRequested = false;      // A: 0 sent; B: 0 received
    bool m_pairingQuestionOpen = false;   // B: the delegate was asked
    bool m_pairingAccepted = false;
    std::optional<QString> m_boundPeerDocumentId; // the peer document this exchange pairs with
    bool m_closing = false;

    // The wait for the peer (see the class comment).
    Waiting m_waiting = Waiting::nothing;
    platform::Clock::CallId m_waitTimer = 0;

    // Offering side.
    QHash<QString, ActivityPtr> m_exchangableActivities;
    QHash<QString, std::shared_ptr<Equipment>> m_exchangableEquipment;
    bool m_offerSent = false;          // on this connection
    bool m_offeredAthleteLog = false;  // in the current offer
    int64_t m_currentPeerDownloadIndex = 0;
    int64_t m_numberOfObjectsPeerWillDownload = 0;

    // Fetching side.
    std::deque<platform::ValueDictionary> m_peerExchangableObjects;
    int64_t m_totalNumberOfPeerObjects = 0;
    int64_t m_currentPeerObjectIndex = 0;
    std::optional<platform::ValueDictionary> m_peerObjectStatusInformation;
    std::optional<platform::ValueDictionary> m_requestedObject; // the 6 awaiting its 7
    bool m_objectsRequested = false;   // this side sent 3 and awaits 4
    // Offered activities unknown by id that replace a local one found by import hash: offered id ->
    // local id.
    QHash<QString, QString> m_replacedByImportHash;
    int64_t m_unsavedChanges = 0;
    bool m_savePending = false;
    // Counts connections, so that a save's handler that comes after its connection finds nothing.
    uint64_t m_connectionSerial = 0;
    // Lets a save's handler called after the network went find nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
