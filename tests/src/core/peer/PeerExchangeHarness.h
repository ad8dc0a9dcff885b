#pragma once

// Two peer-exchange networks in one test process on 127.0.0.1, each over a small document of its
// own with recording delegates, and a scripted peer that writes the protocol's messages by hand.

#include "platform/foundation/files/UserDefaults.h"
#include "platform/keyring/SecretStore.h"
#include "platform/network/PeerConnection.h"
#include "platform/network/PeerListener.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/peer/KesaNetwork.h"
#include "src/core/peer/KesaNetworkDelegate.h"
#include "src/core/peer/KesaNetworkKeys.h"
#include "src/core/peer/KesaNetworkMessage.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "tests/support/SteppedClock.h"
#include "tests/support/RecordingServiceDiscovery.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TrackSamples.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace peerexchange {

inline QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Answers and records what a network tells its document.
struct RecordingNetworkDelegate : KesaNetworkDelegate {
    enum class Answer { hold, accept, alwaysAccept, deny };
    Answer answer = Answer::accept;
    bool saveSucceeds = true;

    QStringList lines;
    int questions = 0, silentAccepts = 0, closes = 0, opens = 0;
    QString hostText;
    QHostAddress address;
    QStringList willDownload;     // descriptions, in order
    int downloaded = 0;           // objects that arrived
    std::vector<int> savesAfter;  // objects arrived when each save was asked
    int peerRequested = 0;

    bool logged(const QString& line) const { return lines.contains(line); }

    void networkDidProcessEventWithMessage(KesaNetwork&, const QString& message) override { lines << message; }
    void networkDidOpenConnection(KesaNetwork&, platform::PeerConnection&) override { ++opens; }
    void networkDidCloseConnection(KesaNetwork&, platform::PeerConnection&) override { ++closes; }
    void networkPerformPairingWith(KesaNetwork& network, const platform::ValueDictionary&, const QString& host,
                                   const QHostAddress& peer) override
    {
        ++questions;
        hostText = host;
        address = peer;
        switch (answer) {
        case Answer::hold: break;
        case Answer::accept: network.acceptPairingRequestAndGeneratePasscode(false); break;
        case Answer::alwaysAccept: network.acceptPairingRequestAndGeneratePasscode(true); break;
        case Answer::deny: network.denyPairingRequest(); break;
        }
    }
    void networkAcceptedPairingRequestWith(KesaNetwork&, const platform::ValueDictionary&, const QString& host,
                                           const QHostAddress& peer) override
    {
        ++silentAccepts;
        hostText = host;
        address = peer;
    }
    void networkWillDownloadNextItem(KesaNetwork&, const QString& description, int64_t, int64_t) override
    {
        willDownload << description;
    }
    void networkDidDownloadItemWithIndex(KesaNetwork&, int64_t, int64_t) override { ++downloaded; }
    void networkPeerRequestedItem(KesaNetwork&, const QString&, int64_t, int64_t) override { ++peerRequested; }
    void networkSaveDataWithCompletionHandler(KesaNetwork&, std::function<void(bool)> handler) override
    {
        savesAfter.push_back(downloaded);
        handler(saveSucceeds);
    }
};

// One side: settings of its own, a small document, a recording discovery and the network on
// 127.0.0.1 (any free port), started.
struct Side {
    explicit Side(const QString& name)
        : defaults(testsupport::temporaryFolder() + QStringLiteral("/%1-defaults.json").arg(name)),
          preferences(defaults), data(std::make_shared<KesaData>()),
          network(data, KesaNetworkEnvironment{[this] {
                                                   auto made = std::make_unique<testsupport::RecordingServiceDiscovery>();
                                                   made->name = hostName;
                                                   discovery = made.get();
                                                   return made;
                                               },
                                               QHostAddress(QHostAddress::LocalHost), 0, &preferences,
                                               [this] { return today; }})
    {
        hostName = name;
        preferences.setCurrentIPhoneSyncLimitIndex(kShareAllActivities);
        network.setDelegate(&delegate);
        network.startup();
    }

    QString documentId() const { return data->preferences()->documentID(); }
    // The settings' choices of what a peer is offered: every activity (the sides' default here), or
    // those of the last 30 days (the program's default).
    static constexpr int64_t kShareAllActivities = 0, kShareLastThirtyDays = 1;
    void shareLastThirtyDays()
    {
        preferences.setCurrentIPhoneSyncLimitIndex(kShareLastThirtyDays);
        EXPECT_EQ(preferences.numberOfDaysToShareWithIPhoneSync(), 30);
    }

    platform::UserDefaults defaults;
    AppPreferences preferences;
    // The present date the side's days-to-share limit counts back from.
    platform::Date today = testsupport::WallClock::now();
    std::shared_ptr<KesaData> data;
    RecordingNetworkDelegate delegate;
    testsupport::RecordingServiceDiscovery* discovery = nullptr;
    QString hostName;
    KesaNetwork network;
};

// A opens a connection to B and both run until neither is connected; false when that never happens.
inline bool exchange(Side& a, Side& b)
{
    a.network.openConnectionToHost(QStringLiteral("127.0.0.1"), b.network.listeningPort());
    return testsupport::runUntil([&] { return !a.network.isConnected() && !b.network.isConnected(); });
}

// The document's secrets live in memory while the tests run.
inline void useMemorySecrets()
{
    platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
}

// A small activity with a track, starting at `start`.
inline ActivityPtr activityAt(platform::Date start, std::optional<platform::Date> modified = std::nullopt,
                              const QString& importHash = {})
{
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < 6; ++i) samples.push_back({.t = double(i * 10), .east = i * 20.0, .heartrate = 120 + i});
    ActivityPtr activity = testsupport::activityOfSamples(samples, start.timeIntervalSinceReferenceDate);
    activity->setModifiedDate(modified);
    if (!importHash.isEmpty()) activity->setImportHash(importHash);
    return activity;
}

// The same object as a peer holds it: written and read back as a message's payload.
template <class T> std::shared_ptr<T> copyOf(const std::shared_ptr<T>& object)
{
    const QByteArray data = KesaNetworkMessage::networkMessageWithType(kPNObjectDelivery, platform::Value(object))->data();
    return KesaNetworkMessage::networkMessageWithData(data)->payload().template toObject<T>();
}

inline platform::Date daysAgo(double days)
{
    return testsupport::WallClock::now().dateByAddingTimeInterval(-days * 86400.0);
}

// A peer written by hand: it connects to a network (or listens for one), sends the messages the test
// gives and keeps those it receives.
struct ScriptedPeer : platform::PeerConnectionDelegate, platform::PeerListenerDelegate {
    std::unique_ptr<platform::PeerConnection> connection;
    std::unique_ptr<platform::PeerListener> listener;
    std::vector<KesaNetworkMessagePtr> received;
    std::function<void(ScriptedPeer&, const KesaNetworkMessage&)> onMessage;
    bool opened = false, closed = false;

    void connectTo(uint16_t port)
    {
        connection = platform::PeerConnection::connectToHost(QStringLiteral("127.0.0.1"), port, this);
        testsupport::runUntil([this] { return opened || closed; });
    }
    uint16_t listen()
    {
        listener = std::make_unique<platform::PeerListener>(this);
        listener->open(0, QHostAddress(QHostAddress::LocalHost));
        return listener->port();
    }
    void send(int32_t type, platform::Value payload = {})
    {
        platform::PeerMessage request;
        request.noReply = true;
        request.body = KesaNetworkMessage::networkMessageWithType(type, std::move(payload))->data();
        connection->sendRequest(std::move(request));
    }
    std::vector<int32_t> types() const
    {
        std::vector<int32_t> result;
        for (const auto& message : received) result.push_back(message ? message->type() : -1);
        return result;
    }
    bool waitForClose() { return testsupport::runUntil([this] { return closed; }); }
    bool waitForType(int32_t type)
    {
        return testsupport::runUntil([this, type] {
            for (const auto& message : received)
                if (message && message->type() == type) return true;
            return closed;
        }) && !closed;
    }

    void connectionDidOpen(platform::PeerConnection&) override { opened = true; }
    void connectionDidFailToOpen(platform::PeerConnection&, const platform::PeerError&) override { closed = true; }
    bool connectionReceivedRequest(platform::PeerConnection&, const platform::PeerMessage& request, platform::PeerReply*) override
    {
        received.push_back(KesaNetworkMessage::networkMessageWithData(request.body));
        if (onMessage && received.back()) onMessage(*this, *received.back());
        return true;
    }
    void connectionDidClose(platform::PeerConnection&, const platform::PeerError*) override { closed = true; }
    void listenerAcceptedConnection(platform::PeerListener&, std::unique_ptr<platform::PeerConnection> accepted) override
    {
        connection = std::move(accepted);
        connection->setDelegate(this);
        opened = true;
    }

    // As A: asks for the document id, then sends a pairing request without passcode.
    void pairWith(uint16_t port, const QString& documentId = QStringLiteral("SCRIPTED-DOCUMENT"))
    {
        onMessage = [documentId](ScriptedPeer& peer, const KesaNetworkMessage& message) {
            if (message.type() == kKNPairingDocumentIdResponse)
                peer.send(kKNPairingRequest, platform::ValueDictionary{{key(kesanetwork::kPairingDocumentIdKey), documentId}});
        };
        connectTo(port);
        send(kKNPairingDocumentIdRequest);
    }
};

} // namespace peerexchange
