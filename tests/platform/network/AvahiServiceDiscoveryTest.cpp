/*
 * Tests the bridge that lets Avahi run its watches and timeouts on the Qt event loop, and the
 * service discovery built on it. The poll test needs no daemon, as it drives the AvahiPoll
 * function table over a socket pair. The two discovery tests exclude each other: the captured log
 * tells whether the daemon was reached, and the one that does not fit is skipped. A PeerListener
 * is given the discovery, and opening the listener is what leads to a published name.
 */
#include "platform/network/AvahiQtPoll.h"
#include "platform/network/AvahiServiceDiscovery.h"
#include "platform/network/PeerListener.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <avahi-common/timeval.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace platform;
using testsupport::runUntil;

namespace {

// Accepted connections are dropped at once, since the unique_ptr ends with the call. These tests
// need only the listening port.
struct DiscoveryListenerOwner : PeerListenerDelegate {
    void listenerAcceptedConnection(PeerListener&, std::unique_ptr<PeerConnection>) override {}
};

// Carries the poll table and the counters into the plain C callback, which cannot capture and
// receives only a void pointer.
struct WatchRecord {
    const AvahiPoll* poll = nullptr;
    AvahiWatch* watch = nullptr;
    int fired = 0;
    AvahiWatchEvent event = AvahiWatchEvent(0);
};

// True when the discovery's start said the daemon cannot be reached.
bool daemonMissing(const QStringList& log)
{
    return log.join(QLatin1Char('\n')).contains(QStringLiteral("no peer is seen on the network"));
}

} // namespace

TEST(AvahiQtPoll, WatchesAndTimeoutsRunOnTheEventLoop)
{
    AvahiQtPoll qtPoll;
    const AvahiPoll* poll = qtPoll.poll();
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    WatchRecord record;
    record.poll = poll;
    record.watch = poll->watch_new(poll, fds[0], AVAHI_WATCH_IN, [](AvahiWatch* w, int fd, AvahiWatchEvent e, void* data) {
        auto* r = static_cast<WatchRecord*>(data);
        ++r->fired;
        // The events are asked for inside the callback and before watch_free, while the watch
        // still exists.
        r->event = r->poll->watch_get_events(w);
        char byte;
        // The byte has to be consumed, or the socket would stay readable.
        EXPECT_EQ(read(fd, &byte, 1), 1);
        r->poll->watch_free(w); // freed from inside its own callback
        r->watch = nullptr;
    }, &record);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    ASSERT_TRUE(runUntil([&] { return record.fired == 1; }));
    EXPECT_EQ(record.event, AVAHI_WATCH_IN);
    // The socket becomes readable again, so a notifier that outlived watch_free would raise the
    // count to 2.
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    testsupport::runPendingEvents();
    EXPECT_EQ(record.fired, 1); // freed: no more calls

    int timeouts = 0;
    struct timeval now;
    gettimeofday(&now, nullptr);
    // The time is absolute, and the current time is already due, so the timeout fires on a
    // following loop turn.
    AvahiTimeout* timeout = poll->timeout_new(poll, &now, [](AvahiTimeout*, void* data) { ++*static_cast<int*>(data); }, &timeouts);
    ASSERT_TRUE(runUntil([&] { return timeouts == 1; }));
    // A null time disables the timeout but does not free it, so timeout_free is still needed
    // below.
    poll->timeout_update(timeout, nullptr); // disabled
    testsupport::runPendingEvents();
    EXPECT_EQ(timeouts, 1);
    poll->timeout_free(timeout);
    close(fds[0]);
    close(fds[1]);
}

TEST(AvahiServiceDiscovery, WithoutTheDaemonTheListenerStillOpensAndTheLogSaysWhy)
{
    // The capture has to exist before the discovery, whose start writes the line that
    // daemonMissing looks for.
    testsupport::LogCapture log;
    AvahiServiceDiscovery discovery;
    testsupport::runPendingEvents();
    if (!daemonMissing(log.lines)) GTEST_SKIP() << "an Avahi daemon is running here";
    DiscoveryListenerOwner owner;
    PeerListener listener(&owner, &discovery);
    EXPECT_TRUE(listener.open(0, QHostAddress(QHostAddress::LocalHost)));
    discovery.startBrowsing();
    EXPECT_TRUE(discovery.services().empty());
    EXPECT_TRUE(discovery.publishedName().isEmpty());
    // The outer optional tells whether the callback ran, the inner one whether an address was
    // found. The test needs the callback to come with an empty inner value, so a caller is not
    // left waiting.
    std::optional<std::optional<PeerServiceAddress>> resolved;
    discovery.resolve({QStringLiteral("Peer"), QString::fromLatin1(kPeerServiceType), QStringLiteral("local")},
                      [&](std::optional<PeerServiceAddress> a) { resolved = a; });
    ASSERT_TRUE(runUntil([&] { return resolved.has_value(); }));
    EXPECT_FALSE(*resolved);
}

TEST(AvahiServiceDiscovery, WithTheDaemonTheRegistrationIsBrowsable)
{
    testsupport::LogCapture log;
    AvahiServiceDiscovery discovery;
    testsupport::runPendingEvents();
    if (daemonMissing(log.lines)) GTEST_SKIP() << "avahi-daemon is not running: the registration cannot be checked";
    const QString browse = QStandardPaths::findExecutable(QStringLiteral("avahi-browse"));
    if (browse.isEmpty()) GTEST_SKIP() << "avahi-browse is not installed";
    DiscoveryListenerOwner owner;
    PeerListener listener(&owner, &discovery);
    // Port 0 lets the system pick a free port. The number it picked is searched for in the
    // browser's output below.
    ASSERT_TRUE(listener.open(0, QHostAddress(QHostAddress::LocalHost)));
    // The name is set only after the daemon has accepted the registration, so browsing earlier
    // could miss it.
    ASSERT_TRUE(runUntil([&] { return !discovery.publishedName().isEmpty(); }));
    QProcess process;
    // The options resolve each service, stop after the current list and print fields separated by
    // semicolons.
    process.start(browse, {QStringLiteral("-rtp"), QStringLiteral("_kldata._tcp")});
    // Waiting through runUntil keeps this event loop turning, which the Avahi client in this
    // process also depends on.
    ASSERT_TRUE(runUntil([&] { return process.state() == QProcess::NotRunning; }));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    // The semicolons on both sides make the port match a whole field, so 4000 is not found inside
    // 40001.
    EXPECT_TRUE(output.contains(QStringLiteral(";%1;").arg(listener.port()))) << qPrintable(output);
}
