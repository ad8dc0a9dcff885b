#pragma once

#include "platform/foundation/values/Value.h"

#include <QHostAddress>
#include <QString>
#include <cstdint>
#include <functional>

class KesaNetwork;
namespace platform {
class PeerConnection;
}

// What the peer exchange (KesaNetwork) tells the document it is bound to, and asks of it. Every call
// comes on the main thread, from inside the network's own handling: a delegate may answer at once
// or later, but must not destroy the network from a call. The network holds its delegate as a plain
// pointer; a delegate that goes away first clears it (KesaNetwork::forgetDelegate).
class KesaNetworkDelegate {
public:
    virtual ~KesaNetworkDelegate() = default;

    // Every "KesaNetwork: " line the network writes to the log.
    virtual void networkDidProcessEventWithMessage(KesaNetwork&, const QString& message) {}
    // The listener opened; the listener closed.
    virtual void networkDidStart(KesaNetwork&) {}
    virtual void networkDidShutdown(KesaNetwork&) {}
    virtual void networkDidOpenConnection(KesaNetwork&, platform::PeerConnection&) {}
    // The current connection closed: a pairing question still asked and the progress shown end.
    virtual void networkDidCloseConnection(KesaNetwork&, platform::PeerConnection&) {}

    // A pairing request needs the user's answer: later exactly one call of
    // KesaNetwork::acceptPairingRequestAndGeneratePasscode or denyPairingRequest, unless the
    // connection closes first (then networkDidCloseConnection ends the question). peerInfo is the
    // request as the peer sent it; hostText is the name the peer claims (or, when it claims none, the
    // address), to be shown only beside address, the connection's own peer address.
    virtual void networkPerformPairingWith(KesaNetwork&, const platform::ValueDictionary& peerInfo,
                                           const QString& hostText, const QHostAddress& address) = 0;
    // A pairing request carried the passcode this document issued to the peer: accepted unasked.
    virtual void networkAcceptedPairingRequestWith(KesaNetwork&, const platform::ValueDictionary& peerInfo,
                                                   const QString& hostText, const QHostAddress& address) {}

    // Progress: an object is about to be fetched (its description, index from 0, count to fetch); it
    // arrived; one of this side's objects went to the peer (count sent so far, count announced).
    virtual void networkWillDownloadNextItem(KesaNetwork&, const QString& description, int64_t index, int64_t total) {}
    virtual void networkDidDownloadItemWithIndex(KesaNetwork&, int64_t index, int64_t total) {}
    virtual void networkPeerRequestedItem(KesaNetwork&, const QString& description, int64_t index, int64_t total) {}

    // What was received should be stored: save the document and call handler once with true when it
    // was saved, false when not (the exchange then ends). The handler may be called from inside
    // this call or later; called after the connection closed it does nothing.
    virtual void networkSaveDataWithCompletionHandler(KesaNetwork&, std::function<void(bool saved)> handler) = 0;
};
