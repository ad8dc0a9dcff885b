// The peer exchange (KesaNetwork) fed the messages of a peer that connected to it on 127.0.0.1. The
// input is a first byte and then messages, each a 2-byte big-endian length and that many bytes of
// message archive, sent in order as the transport's requests. The first byte's lowest bit puts a
// proper pairing (9, then 0, answered by accepting) in front, so that the exchange's later turns are
// reached; without it every pairing request is denied, the peer stays unpaired and must change
// nothing: the document keeps its activities and equipment. Either way the exchange ends with the connection (the peer closes it last)
// and the network is free for the next peer.
#include "fuzz/support/FuzzSupport.h"

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/network/PeerConnection.h"
#include "src/core/peer/KesaNetwork.h"
#include "src/core/peer/KesaNetworkDelegate.h"
#include "src/core/peer/KesaNetworkKeys.h"
#include "src/core/peer/KesaNetworkMessage.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "tests/support/RecordingServiceDiscovery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

namespace {

// Accepts every pairing (or, for a peer that is to stay unpaired, denies it) and every save.
struct AcceptingDelegate : KesaNetworkDelegate {
    bool accept = true;
    void networkPerformPairingWith(KesaNetwork& network, const platform::ValueDictionary&, const QString&, const QHostAddress&) override
    {
        if (accept) network.acceptPairingRequestAndGeneratePasscode(false);
        else network.denyPairingRequest();
    }
    void networkSaveDataWithCompletionHandler(KesaNetwork&, std::function<void(bool)> handler) override { handler(true); }
};

// The peer's end: it only sends, and notes the close.
struct Peer : platform::PeerConnectionDelegate {
    bool opened = false, closed = false;
    void connectionDidOpen(platform::PeerConnection&) override { opened = true; }
    void connectionDidFailToOpen(platform::PeerConnection&, const platform::PeerError&) override { closed = true; }
    bool connectionReceivedRequest(platform::PeerConnection&, const platform::PeerMessage&, platform::PeerReply*) override { return true; }
    void connectionDidClose(platform::PeerConnection&, const platform::PeerError*) override { closed = true; }
};

struct Exchange {
    AcceptingDelegate delegate;
    std::unique_ptr<KesaNetwork> network;
};

Exchange& exchange()
{
    static Exchange* made = [] {
        static int argc = 1;
        static char name[] = "fuzz_peer_exchange";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        auto* e = new Exchange;
        e->network = std::make_unique<KesaNetwork>(
            nullptr, KesaNetworkEnvironment{[] { return std::make_unique<testsupport::RecordingServiceDiscovery>(); },
                                            QHostAddress(QHostAddress::LocalHost), 0, nullptr});
        e->network->setDelegate(&e->delegate);
        e->network->startup();
        return e;
    }();
    return *made;
}

// Runs the loop until done() holds or a generous while has passed (a hang is a finding of its own).
bool runUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

std::shared_ptr<KesaData> smallDocument()
{
    auto data = std::make_shared<KesaData>();
    data->addActivitiesNotUndoable({std::make_shared<Activity>()});
    data->equipment()->addEquipment(Equipment::equipmentNamed(QStringLiteral("Shoe")));
    return data;
}

platform::PeerMessage request(const QByteArray& body)
{
    platform::PeerMessage message;
    message.noReply = true;
    message.body = body;
    return message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    Exchange& e = exchange();
    const auto document = smallDocument();
    e.network->bind(document, &e.delegate);
    const bool paired = data[0] & 1;
    e.delegate.accept = paired;

    Peer peer;
    auto connection = platform::PeerConnection::connectToHost(QStringLiteral("127.0.0.1"), e.network->listeningPort(), &peer);
    fuzzsupport::require(runUntil([&] { return peer.opened || peer.closed; }) && peer.opened, "the peer connects");
    if (paired) {
        connection->sendRequest(request(KesaNetworkMessage::networkMessageWithType(kKNPairingDocumentIdRequest)->data()));
        const platform::ValueDictionary info{{QString::fromLatin1(kesanetwork::kPairingDocumentIdKey), QStringLiteral("FUZZ-PEER")}};
        connection->sendRequest(request(KesaNetworkMessage::networkMessageWithType(kKNPairingRequest, info)->data()));
    }
    for (size_t at = 1; at + 2 <= size && connection->state() == platform::PeerConnection::State::open;) {
        const size_t length = (size_t(data[at]) << 8) | data[at + 1];
        at += 2;
        const size_t taken = std::min(length, size - at);
        connection->sendRequest(request(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(taken))));
        at += taken;
    }
    if (connection->state() == platform::PeerConnection::State::open) connection->close();
    fuzzsupport::require(runUntil([&] { return peer.closed && !e.network->isConnected(); }), "the exchange ends with the connection");
    connection.reset();
    if (!paired) {
        fuzzsupport::require(document->countOfActivities() == 1, "an unpaired peer changes no activity");
        fuzzsupport::require(document->equipment()->items().size() == 1, "an unpaired peer changes no equipment");
    }
    e.network->bind(nullptr, &e.delegate);
    // Work the close left on the main queue runs before the next input.
    QCoreApplication::processEvents();
    return 0;
}
