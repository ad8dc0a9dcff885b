/*
 * Opens PeerListener on loopback ports that plain QTcpServer objects occupy, to see it move on to
 * the next port or report failure, and connects a client through an address resolved by discovery.
 * A held port stays taken for as long as its server lives in the vector, so the tests control
 * availability by adding and removing servers. ListenerOwner records the delegate calls and
 * RecordingServiceDiscovery the published ports, and the two are compared with the listener's own
 * state.
 */
#include "platform/network/PeerListener.h"
#include "tests/support/RecordingServiceDiscovery.h"
#include "tests/support/TestSupport.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

struct ListenerOwner : PeerListenerDelegate {
    std::vector<uint16_t> opened;
    std::optional<PeerError> failure;
    void listenerDidOpen(PeerListener&, uint16_t port) override { opened.push_back(port); }
    void listenerDidFailToOpen(PeerListener&, const PeerError& e) override { failure = e; }
    // The connection is owned by the parameter and is destroyed on return. A test that needs the
    // accepted end must override this and keep it.
    void listenerAcceptedConnection(PeerListener&, std::unique_ptr<PeerConnection>) override {}
};

// Holds ports of 127.0.0.1 as another program would; false when one is taken already.
bool hold(std::vector<std::unique_ptr<QTcpServer>>& held, uint16_t first, int count)
{
    for (int i = 0; i < count; ++i) {
        held.push_back(std::make_unique<QTcpServer>());
        // On failure the servers opened so far, and the one that could not listen, stay in the
        // vector. The caller has to clear it to release their ports.
        if (!held.back()->listen(QHostAddress::LocalHost, quint16(first + i))) return false;
    }
    return true;
}

// Holds count consecutive free ports of 127.0.0.1: a port the system gives as free and the ones after
// it, tried again from another port while one of them is taken (by another program: the test never
// counts on a fixed port being free). The first port, or 0 when no such range was found.
uint16_t holdFreeRange(std::vector<std::unique_ptr<QTcpServer>>& held, int count)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        // Releases what a failed attempt still holds before another starting port is requested.
        held.clear();
        held.push_back(std::make_unique<QTcpServer>());
        if (!held.back()->listen(QHostAddress::LocalHost, 0)) return 0;
        const uint16_t first = held.back()->serverPort();
        // The range check comes first so that first + 1 and the ports after it cannot run past
        // 65535 and wrap in 16 bits. With a count of 3, the highest accepted start is 65532, which
        // uses ports up to 65534.
        if (first <= 65535 - count && hold(held, first + 1, count - 1)) return first;
    }
    held.clear();
    return 0;
}

} // namespace

TEST(PeerListener, TakesTheNextPortWhenOneIsHeldAndAnnouncesIt)
{
    for (int heldPorts : {1, 2}) {
        SCOPED_TRACE(heldPorts);
        std::vector<std::unique_ptr<QTcpServer>> held;
        // The held ports and the free one after them, which is let go for the listener to take.
        const uint16_t first = holdFreeRange(held, heldPorts + 1);
        ASSERT_NE(first, 0) << "no free range of ports found";
        // Destroying the last server frees its port. With heldPorts 2 the range has three ports:
        // the first two stay taken and the third is where the listener should end up.
        held.pop_back();
        ListenerOwner owner;
        testsupport::RecordingServiceDiscovery discovery;
        {
            PeerListener listener(&owner, &discovery);
            ASSERT_TRUE(listener.open(first, QHostAddress(QHostAddress::LocalHost)));
            const uint16_t expected = first + heldPorts;
            EXPECT_EQ(listener.port(), expected);
            EXPECT_EQ(owner.opened, std::vector<uint16_t>{expected});
            EXPECT_EQ(discovery.publishedPorts, std::vector<uint16_t>{expected});
            listener.close();
            // Checked while the listener still exists, so the single withdrawal comes from close()
            // and not from its destructor.
            EXPECT_EQ(discovery.unpublishCount, 1);
        }
    }
}

TEST(PeerListener, FailsWhenEveryPortUpTo65535IsHeld)
{
    std::vector<std::unique_ptr<QTcpServer>> held;
    if (!hold(held, 65534, 2)) GTEST_SKIP() << "port 65534 or 65535 is taken by another program";
    ListenerOwner owner;
    testsupport::RecordingServiceDiscovery discovery;
    PeerListener listener(&owner, &discovery);
    // Starting at 65534 leaves two ports to try, and both are held. The search must end at 65535
    // instead of wrapping round to low port numbers.
    EXPECT_FALSE(listener.open(65534, QHostAddress(QHostAddress::LocalHost)));
    ASSERT_TRUE(owner.failure);
    EXPECT_EQ(owner.failure->text(), QStringLiteral("Every port from 65534 to 65535 is in use"));
    EXPECT_TRUE(discovery.publishedPorts.empty());
    EXPECT_FALSE(listener.isOpen());
}

TEST(PeerListener, APeerFoundByDiscoveryIsReachedAtItsResolvedAddress)
{
    struct Accepting : ListenerOwner {
        std::vector<std::unique_ptr<PeerConnection>> accepted;
        void listenerAcceptedConnection(PeerListener&, std::unique_ptr<PeerConnection> c) override
        {
            accepted.push_back(std::move(c));
        }
    } owner;
    struct Opening : PeerConnectionDelegate {
        bool opened = false;
        void connectionDidOpen(PeerConnection&) override { opened = true; }
        bool connectionReceivedRequest(PeerConnection&, const PeerMessage&, PeerReply*) override { return false; }
    } client;
    testsupport::RecordingServiceDiscovery discovery;
    PeerListener listener(&owner, &discovery);
    ASSERT_TRUE(listener.open(0, QHostAddress(QHostAddress::LocalHost)));
    // Port 0 lets the system choose, so the address can be entered only after open(), when port()
    // gives the real number. It must be in place before the service is resolved.
    discovery.addresses.insert(QStringLiteral("Other Computer"), {QStringLiteral("127.0.0.1"), listener.port()});
    discovery.appear(QStringLiteral("Other Computer"));
    ASSERT_EQ(discovery.services().size(), 1u);

    // Declared outside the callback so that the connection outlives it, and after client so that
    // it is destroyed before the delegate it was given.
    std::unique_ptr<PeerConnection> connection;
    discovery.resolve(discovery.services()[0], [&](std::optional<PeerServiceAddress> address) {
        // A failed assertion here leaves just the lambda. The connection then stays null and the
        // wait below fails the test.
        ASSERT_TRUE(address);
        connection = PeerConnection::connectToHost(address->host, address->port, &client);
    });
    // The two ends open through separate events, in no fixed order. Waiting for both also makes
    // accepted[0] valid in the next check.
    ASSERT_TRUE(testsupport::runUntil([&] { return client.opened && !owner.accepted.empty(); }));
    EXPECT_EQ(owner.accepted[0]->state(), PeerConnection::State::open);
}
