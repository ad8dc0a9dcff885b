/*
 * Tests peer connections over real sockets on the loopback address. Pair joins two connections of
 * this transport, while RawPeer stands at one end when a test has to write exact bytes, stay
 * silent or close abruptly. Delegates and reply handlers only record what they are told, and
 * runUntil turns the event loop until the expected record appears. Timeout tests replace waiting
 * with a SteppedClock, stepping to just before a limit and then just past it.
 */
#include "platform/network/PeerConnection.h"
#include "platform/network/PeerListener.h"
#include "platform/network/PeerWireFormat.h"
#include "tests/platform/network/RawPeer.h"
#include "tests/support/SteppedClock.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace platform;
using peertest::hex;
using peertest::RawPeer;
using testsupport::runUntil;

namespace {

// Stores each callback for later checks. An error from a failed opening and one from a later close
// both end up in closeError, so the flags tell the two cases apart.
struct RecordingDelegate : PeerConnectionDelegate {
    // Answers each request; unset: nobody takes it.
    std::function<bool(const PeerMessage&, PeerReply*)> handler;
    std::vector<PeerMessage> requests;
    bool opened = false, failedToOpen = false, closed = false, allowClose = true;
    int closeAsked = 0;
    std::optional<PeerError> closeError, closeFailure;

    void connectionDidOpen(PeerConnection&) override { opened = true; }
    void connectionDidFailToOpen(PeerConnection&, const PeerError& e) override
    {
        failedToOpen = true;
        closeError = e;
    }
    bool connectionReceivedRequest(PeerConnection&, const PeerMessage& request, PeerReply* reply) override
    {
        requests.push_back(request);
        // An unset handler counts as not taking the request, and otherwise the handler's answer is
        // passed on. The request is recorded first, so it is kept even if the handler throws.
        return handler && handler(request, reply);
    }
    bool connectionShouldClose(PeerConnection&) override
    {
        ++closeAsked;
        return allowClose;
    }
    void connectionCloseDidFail(PeerConnection&, const PeerError& e) override { closeFailure = e; }
    void connectionDidClose(PeerConnection&, const PeerError* e) override
    {
        closed = true;
        // The pointer is null when the connection ends without a fault, and closeError then stays
        // empty.
        if (e) closeError = *e;
    }
};

// A listener on 127.0.0.1 whose connections answer through `server`.
struct ListeningSide : PeerListenerDelegate {
    RecordingDelegate server;
    PeerListener listener{this};
    // Declared last and so destroyed first: the connections go before the listener and before the
    // delegate they point to.
    std::vector<std::unique_ptr<PeerConnection>> connections;

    uint16_t open()
    {
        // Port 0 asks the system for a free port, so tests do not collide over a fixed number.
        EXPECT_TRUE(listener.open(0, QHostAddress(QHostAddress::LocalHost)));
        return listener.port();
    }
    void listenerAcceptedConnection(PeerListener&, std::unique_ptr<PeerConnection> connection) override
    {
        // The connection arrives without this side's delegate, so it is set before anything else
        // is done with it.
        connection->setDelegate(&server);
        connections.push_back(std::move(connection));
    }
    PeerConnection* connection() const { return connections.empty() ? nullptr : connections.back().get(); }
};

// Both ends of a connection made by this transport.
struct Pair {
    ListeningSide side;
    RecordingDelegate client;
    // Declared after client, so the connection is destroyed while its delegate still exists.
    std::unique_ptr<PeerConnection> connection;

    Pair()
    {
        connection = PeerConnection::connectToHost(QStringLiteral("127.0.0.1"), side.open(), &client);
        // The two ends become ready separately. The client may be open before the listener has
        // handed over its side, and server() needs that side to exist.
        EXPECT_TRUE(runUntil([this] { return client.opened && side.connection(); }));
    }
    PeerConnection& server() { return *side.connection(); }
};

// The handler keeps a pointer to this record, so the record has to stay in place until the reply,
// or the failure, has come. Reply and error are copied because they are passed as pointers for the
// call.
struct ReplyRecord {
    bool called = false;
    std::optional<PeerMessage> reply;
    std::optional<PeerError> error;
    PeerConnection::ReplyHandler handler()
    {
        return [this](const PeerMessage* r, const PeerError* e) {
            called = true;
            if (r) reply = *r;
            if (e) error = *e;
        };
    }
};

PeerMessage request(const QByteArray& body = {})
{
    PeerMessage m;
    m.properties = {{QStringLiteral("Profile"), QStringLiteral("Test")}};
    m.body = body;
    return m;
}

// A request frame as a peer writes it: empty properties block, then the body.
QByteArray requestFrame(uint32_t number, uint16_t flags, const QByteArray& body = {})
{
    return peerFrame(number, flags, hex("0000") + body);
}

} // namespace

TEST(PeerConnection, RequestsAndRepliesTravelBetweenTwoPeers)
{
    Pair pair;
    pair.side.server.handler = [](const PeerMessage& r, PeerReply* reply) {
        reply->respond({{QStringLiteral("Content-Type"), QStringLiteral("text/plain; charset=UTF-8")}}, r.body.toUpper());
        reply->compressed = true;
        return true;
    };
    // The body is long and compressed in both directions, so its size and content have to survive
    // packing and unpacking. Upper case in the reply proves that it came from the handler and is
    // not an echo.
    PeerMessage sent = request(QByteArray(50000, 'q'));
    sent.compressed = true;
    ReplyRecord record;
    EXPECT_EQ(pair.connection->sendRequest(sent, record.handler()), 1u);
    // Numbers count up from 1 on each connection. An empty reply handler is allowed.
    EXPECT_EQ(pair.connection->sendRequest(request("second"), {}), 2u);
    ASSERT_TRUE(runUntil([&] { return record.called && pair.side.server.requests.size() == 2; }));
    const PeerMessage& received = pair.side.server.requests[0];
    EXPECT_EQ(received.number, 1u);
    EXPECT_EQ(received.property(QStringLiteral("Profile")), QStringLiteral("Test"));
    EXPECT_EQ(received.body, sent.body);
    ASSERT_TRUE(record.reply);
    EXPECT_EQ(record.reply->type, PeerMessageType::reply);
    EXPECT_EQ(record.reply->body, QByteArray(50000, 'Q'));
    EXPECT_EQ(record.reply->property(QStringLiteral("Content-Type")), QStringLiteral("text/plain; charset=UTF-8"));
    EXPECT_EQ(pair.side.server.requests[1].number, 2u);
}

TEST(PeerConnection, RequestsAreAnsweredAsTheirHandlersSay)
{
    Pair pair;
    const struct {
        const char* what;
        std::function<bool(const PeerMessage&, PeerReply*)> handler;
        long long code; // 0: a reply
        QString text;
    } cases[] = {
        {"no taker", {}, kPeerNoHandler, QStringLiteral("No handler was found")},
        {"a throwing handler", [](const PeerMessage&, PeerReply*) -> bool { throw std::runtime_error("broken handler"); },
         kPeerHandlerFailed, QStringLiteral("broken handler")},
        {"taken, unanswered", [](const PeerMessage&, PeerReply*) { return true; }, 0, {}},
        {"an error answered", [](const PeerMessage&, PeerReply* r) {
             r->respondWithError(PeerError{QStringLiteral("App"), 7, {{QStringLiteral("NSLocalizedDescription"), QStringLiteral("no")}}});
             return true;
         }, 7, QStringLiteral("no")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pair.side.server.handler = c.handler;
        ReplyRecord record;
        // All cases share one connection, so each also shows that the answer before it, even an
        // error, left the connection usable.
        pair.connection->sendRequest(request("x"), record.handler());
        ASSERT_TRUE(runUntil([&] { return record.called; }));
        // A request that is taken but not answered still gets a reply with no properties and no
        // body, so the sender is not kept waiting.
        if (c.code == 0) {
            ASSERT_TRUE(record.reply);
            EXPECT_TRUE(record.reply->properties.isEmpty());
            EXPECT_TRUE(record.reply->body.isEmpty());
        } else {
            ASSERT_TRUE(record.error);
            EXPECT_EQ(record.error->code, c.code);
            EXPECT_EQ(record.error->text(), c.text);
        }
    }
    EXPECT_EQ(pair.connection->state(), PeerConnection::State::open);
}

TEST(PeerConnection, NoReplyRequestsAreNeverAnswered)
{
    ListeningSide side;
    int taken = 0;
    // Request 1 is refused, request 2 throws and request 3 is taken. The first two carry the
    // no-reply flag, so neither failure may be sent back.
    side.server.handler = [&taken](const PeerMessage& r, PeerReply*) -> bool {
        if (r.number == 2) throw std::runtime_error("not answered either");
        return r.number == 3 && ++taken;
    };
    RawPeer peer;
    peer.connectTo(side.open());
    peer.write(requestFrame(1, kPeerFlagNoReply) + requestFrame(2, kPeerFlagNoReply) + requestFrame(3, 0));
    // The reply frame is 12 bytes of header and a 2-byte empty properties block, 14 in all, which
    // is also the 000E in its length field.
    ASSERT_TRUE(peer.waitForBytes(14));
    // Gives a stray answer the chance to arrive before the bytes are compared.
    testsupport::runPendingEvents();
    EXPECT_EQ(side.server.requests.size(), 3u);
    EXPECT_EQ(peer.received, hex("9B34F206 00000003 0001 000E 0000")); // only request 3's empty reply
}

TEST(PeerConnection, AnErrorReplyWithoutDomainIsTheTransports599)
{
    RawPeer peer;
    RecordingDelegate client;
    auto connection = PeerConnection::connectToHost(QStringLiteral("127.0.0.1"), peer.listen(), &client);
    ASSERT_TRUE(runUntil([&] { return client.opened; }));
    ReplyRecord record;
    connection->sendRequest(request(), record.handler());
    // The peer answers only after the request has reached it, so that reply number 1 matches a
    // request that was sent.
    ASSERT_TRUE(peer.waitForBytes(1));
    // The error reply has a code of 0 and no domain, so both are replaced by the transport's own.
    // The other properties are kept in the error's info.
    peer.write(peerFrame(1, 2, *peerPropertiesBlock({{QStringLiteral("Error-Code"), QStringLiteral("0")},
                                                     {QStringLiteral("Why"), QStringLiteral("because")}})));
    ASSERT_TRUE(runUntil([&] { return record.called; }));
    ASSERT_TRUE(record.error);
    EXPECT_EQ(record.error->domain, QString::fromLatin1(kPeerTransportErrorDomain));
    EXPECT_EQ(record.error->code, kPeerUnknownRemoteError);
    EXPECT_EQ(peerProperty(record.error->info, QStringLiteral("Why")), QStringLiteral("because"));
}

TEST(PeerConnection, AwaitedRepliesFailWithCode3WhenTheConnectionCloses)
{
    RawPeer peer;
    RecordingDelegate client;
    auto connection = PeerConnection::connectToHost(QStringLiteral("127.0.0.1"), peer.listen(), &client);
    ASSERT_TRUE(runUntil([&] { return client.opened; }));
    ReplyRecord first, second;
    connection->sendRequest(request(), first.handler());
    connection->sendRequest(request(), second.handler());
    ASSERT_TRUE(peer.waitForBytes(2 * 18));
    peer.close();
    ASSERT_TRUE(runUntil([&] { return client.closed; }));
    // Every waiting handler must be called, not just the oldest, so that no sender waits for a
    // reply that cannot come.
    for (ReplyRecord* record : {&first, &second}) {
        ASSERT_TRUE(record->error);
        EXPECT_EQ(record->error->code, kPeerClosedBeforeReply);
        EXPECT_EQ(record->error->text(), QStringLiteral("Connection closed before response was received"));
    }
    // The peer's plain close is no fault for the connection, although the awaited replies fail.
    EXPECT_FALSE(client.closeError);
    PeerError error;
    // A return of 0 means that nothing was sent. Real numbers start at 1, so the two cannot be
    // confused.
    EXPECT_EQ(connection->sendRequest(request(), {}, &error), 0u);
    EXPECT_EQ(error.code, kPeerNotOpen);
}

TEST(PeerConnection, AFaultOfThePeerFailsTheConnectionAndItsAwaitedReplies)
{
    RawPeer peer;
    RecordingDelegate client;
    auto connection = PeerConnection::connectToHost(QStringLiteral("127.0.0.1"), peer.listen(), &client);
    ASSERT_TRUE(runUntil([&] { return client.opened; }));
    ReplyRecord record;
    connection->sendRequest(request(), record.handler());
    ASSERT_TRUE(peer.waitForBytes(1));
    // Only request 1 is waiting, so a reply numbered 5 breaks the protocol and ends the
    // connection.
    peer.write(peerFrame(5, 1, hex("0000"))); // a reply to a request never sent
    ASSERT_TRUE(runUntil([&] { return client.closed; }));
    ASSERT_TRUE(client.closeError);
    EXPECT_EQ(client.closeError->code, kPeerProtocolError);
    ASSERT_TRUE(record.error);
    // The waiting request gets the very error that closed the connection, not the general one for
    // a close before the reply.
    EXPECT_EQ(*record.error, *client.closeError);
    EXPECT_TRUE(peer.waitForClose());
}

TEST(PeerConnection, AtMostSixteenRepliesAreAwaited)
{
    RawPeer peer;
    RecordingDelegate client;
    auto connection = PeerConnection::connectToHost(QStringLiteral("127.0.0.1"), peer.listen(), &client);
    ASSERT_TRUE(runUntil([&] { return client.opened; }));
    // The peer never answers, so all sixteen places stay taken.
    for (int i = 0; i < 16; ++i) EXPECT_NE(connection->sendRequest(request(), {}), 0u);
    PeerError error;
    EXPECT_EQ(connection->sendRequest(request(), {}, &error), 0u);
    EXPECT_EQ(error.code, kPeerLimitExceeded);
    PeerMessage noReply = request();
    noReply.noReply = true;
    // The refused request used up no number: after 1 to 16 the next one sent is 17.
    EXPECT_EQ(connection->sendRequest(noReply, {}), 17u); // awaits nothing
}

TEST(PeerConnection, TheCloseHandshakeEndsBothSides)
{
    Pair pair;
    pair.connection->close();
    // close() only starts the handshake. The connection stays in the closing state until the other
    // side has answered.
    EXPECT_EQ(pair.connection->state(), PeerConnection::State::closing);
    ASSERT_TRUE(runUntil([&] { return pair.client.closed && pair.side.server.closed; }));
    // The other side's delegate is asked once and agrees, because allowClose starts as true.
    EXPECT_EQ(pair.side.server.closeAsked, 1);
    EXPECT_TRUE(pair.side.server.requests.empty()); // the close request is the transport's own
    EXPECT_FALSE(pair.client.closeError);
    EXPECT_FALSE(pair.side.server.closeError);
}

TEST(PeerConnection, ARefusedCloseKeepsTheConnectionOpen)
{
    Pair pair;
    pair.side.server.allowClose = false;
    pair.connection->close();
    ASSERT_TRUE(runUntil([&] { return pair.client.closeFailure.has_value(); }));
    EXPECT_EQ(pair.client.closeFailure->code, kPeerCloseDenied);
    EXPECT_EQ(pair.client.closeFailure->text(), QStringLiteral("Close request denied"));
    // A refusal takes the connection back from closing to open, and the exchange below proves that
    // it still carries requests.
    EXPECT_EQ(pair.connection->state(), PeerConnection::State::open);
    pair.side.server.handler = [](const PeerMessage&, PeerReply*) { return true; };
    ReplyRecord record;
    pair.connection->sendRequest(request(), record.handler());
    ASSERT_TRUE(runUntil([&] { return record.called; }));
    EXPECT_TRUE(record.reply);
}

TEST(PeerConnection, APeerThatSaysNothingIsClosedAfterTenSeconds)
{
    // Created before the connection, so that its time limit runs on stepped time.
    testsupport::SteppedClock clock;
    ListeningSide side;
    RawPeer peer;
    peer.connectTo(side.open());
    ASSERT_TRUE(runUntil([&] { return side.connection() != nullptr; }));
    // 9.9 s is inside the limit, and the next 0.2 s makes 10.1 and passes it.
    clock.advance(9.9);
    EXPECT_EQ(side.connection()->state(), PeerConnection::State::open);
    clock.advance(0.2);
    EXPECT_TRUE(side.server.closed);
    ASSERT_TRUE(side.server.closeError);
    EXPECT_EQ(side.server.closeError->code, kPeerTimedOut);
    EXPECT_TRUE(peer.waitForClose());
}

TEST(PeerConnection, AFrameCutInHalfIsGivenUpAfterThirtySeconds)
{
    testsupport::SteppedClock clock;
    ListeningSide side;
    side.server.handler = [](const PeerMessage&, PeerReply*) { return true; };
    RawPeer peer;
    peer.connectTo(side.open());
    // The whole frame is 12 + 2 + 100 = 114 bytes, and only 50 of them are written, so the header
    // is complete but the body is not.
    const QByteArray second = requestFrame(2, kPeerFlagNoReply, QByteArray(100, 'h'));
    peer.write(requestFrame(1, kPeerFlagNoReply) + second.left(50));
    ASSERT_TRUE(runUntil([&] { return side.server.requests.size() == 1; }));
    // Lets the half frame be read before the clock moves, so that the thirty seconds count from
    // its arrival.
    testsupport::runPendingEvents();
    clock.advance(29.9);
    EXPECT_FALSE(side.server.closed); // the first frame ended the ten seconds' wait
    clock.advance(0.2);
    ASSERT_TRUE(side.server.closeError);
    EXPECT_EQ(side.server.closeError->code, kPeerTimedOut);
}

TEST(PeerConnection, AnUnansweredRequestFailsAfter120Seconds)
{
    testsupport::SteppedClock clock;
    RawPeer peer;
    RecordingDelegate client;
    auto connection = PeerConnection::connectToHost(QStringLiteral("127.0.0.1"), peer.listen(), &client);
    ASSERT_TRUE(runUntil([&] { return client.opened; }));
    ReplyRecord record;
    connection->sendRequest(request(), record.handler());
    // The request has to be on its way before time is stepped, or the wait for its reply might not
    // have begun.
    ASSERT_TRUE(peer.waitForBytes(1));
    clock.advance(119.9);
    EXPECT_FALSE(record.called);
    // The limit ends the whole connection, not only the request, as a peer that stops answering is
    // given up altogether.
    clock.advance(0.2);
    ASSERT_TRUE(record.error);
    ASSERT_TRUE(client.closeError);
    EXPECT_EQ(client.closeError->code, kPeerTimedOut);
    EXPECT_EQ(*record.error, *client.closeError); // the error the connection closed with
    EXPECT_TRUE(peer.waitForClose());
}

TEST(PeerConnection, AConnectionThatCannotOpenSaysSo)
{
    RecordingDelegate client;
    QTcpServer probe; // a port that was free a moment ago, now closed
    // Listening first makes the system choose a port. After the close nobody accepts there, so the
    // connection attempt is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const uint16_t port = probe.serverPort();
    probe.close();
    auto connection = PeerConnection::connectToHost(QStringLiteral("127.0.0.1"), port, &client);
    ASSERT_TRUE(runUntil([&] { return client.failedToOpen; }));
    EXPECT_EQ(client.closeError->code, kPeerSocketFailed);
    // After a failed opening the connection counts as closed, without passing through the open
    // state.
    EXPECT_EQ(connection->state(), PeerConnection::State::closed);
}
