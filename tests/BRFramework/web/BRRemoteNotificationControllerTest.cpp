/*
 * Drives a notification checker against a loopback HTTP server and checks which answers lead to a
 * shown notice, a waiting retry or a return to idle. A test sets the server's status and body
 * first; check() then starts an attempt and runs the event loop until the state leaves
 * Downloading. Retries hang on the stepped clock, so advance() lets twelve hours pass at once and
 * then lets a request that fell due finish. Results are read from the checker's state and records
 * and from the server's request count.
 */
#include "BRFramework/web/BRRemoteNotificationController.h"

#include "platform/foundation/files/UserDefaults.h"
#include "support/LocalHttpServer.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using testsupport::LocalHttpServer;
using testsupport::SteppedClock;
using State = BRRemoteNotificationController::State;

namespace {

// In seconds: 12 * 3600.
constexpr double kTwelveHours = 43200.0;

// Accepts bodies that begin with "ok"; writes down what it showed and how often it was brought
// to the front.
class RecordingChecker : public BRRemoteNotificationController {
public:
    using BRRemoteNotificationController::BRRemoteNotificationController;
    QList<QByteArray> shown;
    int orderedFront = 0;

protected:
    bool checkDownloadedData(const QByteArray& data) override { return data.startsWith("ok"); }
    void showNotificationWithData(const QByteArray& data) override
    {
        BRRemoteNotificationController::showNotificationWithData(data);
        shown << data;
    }
    // Does not call the base method, so bringing the notice forward leaves nothing but a higher
    // count.
    void orderFrontNotification() override { ++orderedFront; }
};

class RemoteNotificationTest : public ::testing::Test {
protected:
    RecordingChecker& checker()
    {
        // Built on first use, so a test can prepare the server and the defaults beforehand. After
        // m_checker.reset() the next call builds a fresh checker on the same defaults.
        if (!m_checker) m_checker = std::make_unique<RecordingChecker>(QStringLiteral("skipCheck"), QStringLiteral("showMenu"), &defaults);
        return *m_checker;
    }
    // Checks the server's notice path and waits until the attempt has ended.
    void check(bool force = true, double interval = kTwelveHours)
    {
        checker().checkForRemoteNotification(server.url(QStringLiteral("/notice.txt")).toString(), {}, force, interval);
        // A fatal failure leaves only this helper, not the test that called it, so the test's own
        // expectations still run after a time-out.
        ASSERT_TRUE(testsupport::runUntil([&] { return checker().state() != State::Downloading; }));
    }
    // Moves the stepped clock and lets a retry's request end.
    void advance(double seconds)
    {
        clock.advance(seconds);
        ASSERT_TRUE(testsupport::runUntil([&] { return checker().state() != State::Downloading; }));
    }

    SteppedClock clock;
    platform::UserDefaults defaults{testsupport::temporaryFolder() + QStringLiteral("/notice-defaults.json"), 0};
    LocalHttpServer server;
    // Declared last and so destroyed first, while the defaults whose address it was given still
    // exist.
    std::unique_ptr<RecordingChecker> m_checker;
};

// An address that refuses connections: a port that was free a moment ago.
QString refusingAddress()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Must be read before close(): a QTcpServer that is not listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/notice.txt").arg(port);
}

} // namespace

TEST_F(RemoteNotificationTest, StatusAndBodyDecideBetweenShowingAndRetrying)
{
    struct Case {
        int status;
        QByteArray body;
        double interval;
        State after;
    };
    // The two bytes of "ok" put this body 2 bytes over the limit. They also make
    // checkDownloadedData() accept it, so the length alone is the reason for the refusal.
    const QByteArray tooLong = "ok" + QByteArray(BRRemoteNotificationController::kMaximumAnswerBytes, 'x');
    // 399 and 400 stand on either side of the limit between usable and unusable statuses. The
    // empty and the "refused" bodies come with status 200, so there the body alone decides.
    const Case cases[] = {
        {200, "ok page", kTwelveHours, State::Shown},
        {399, "ok page", kTwelveHours, State::Shown},
        {400, "ok page", kTwelveHours, State::Waiting},
        {404, "ok page", kTwelveHours, State::Waiting},
        {500, "ok page", kTwelveHours, State::Waiting},
        {200, "", kTwelveHours, State::Waiting},
        {200, "refused", kTwelveHours, State::Waiting},
        {200, tooLong, kTwelveHours, State::Waiting},
        {404, "ok page", 0, State::Idle}, // no interval: no retry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " " << c.body.left(20).constData() << " " << c.interval);
        // A checker that has shown its notice downloads nothing more, so without a fresh one the
        // second case would send no request.
        m_checker.reset();
        server.status = c.status;
        server.body = c.body;
        check(true, c.interval);
        EXPECT_EQ(checker().state(), c.after);
        EXPECT_EQ(checker().httpStatus(), c.status);
        EXPECT_EQ(checker().shown, c.after == State::Shown ? QList<QByteArray>{c.body} : QList<QByteArray>{});
    }
}

TEST_F(RemoteNotificationTest, AnUnusableAnswerIsRetriedAfterTheIntervalAndTheRetryCanSucceed)
{
    server.status = 404;
    check();
    EXPECT_EQ(checker().state(), State::Waiting);
    // One second short of the interval, at 43,199 s: the retry must not have gone out yet.
    advance(kTwelveHours - 1);
    EXPECT_EQ(server.requests.size(), 1);
    // Changed while the retry waits, so the first attempt saw the 404 and the second one sees the
    // 200.
    server.status = 200;
    server.body = "ok page";
    advance(1);
    EXPECT_EQ(server.requests.size(), 2);
    EXPECT_EQ(checker().state(), State::Shown);
    EXPECT_EQ(checker().shown, QList<QByteArray>{"ok page"});
    // Shown: nothing more is asked, however long the program runs.
    advance(10 * kTwelveHours);
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(RemoteNotificationTest, AnAttemptWithoutAnAnswerEndsWithoutARetry)
{
    // A refused connection.
    checker().checkForRemoteNotification(refusingAddress(), {}, true, kTwelveHours);
    ASSERT_TRUE(testsupport::runUntil([&] { return checker().state() != State::Downloading; }));
    EXPECT_EQ(checker().state(), State::Idle);
    // No HTTP answer arrived, so there is no status to report and the value is -1.
    EXPECT_EQ(checker().httpStatus(), -1);

    // A server that never answers, with the transfer time-out shortened.
    server.status = 0;
    // check() does not move the stepped clock, so this time-out has to run out in real time; the
    // normal 60 seconds would hold up the test.
    checker().setTransferTimeoutForTesting(150);
    check();
    // The refused connection went to another port and is not counted here; this is the request
    // that was left unanswered.
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(checker().state(), State::Idle);
    // Two whole intervals pass, so a retry set by mistake would have fallen due and raised the
    // count.
    advance(2 * kTwelveHours);
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(checker().shown.isEmpty());
}

TEST_F(RemoteNotificationTest, TheRequestBypassesCachesAndGivesUpAfterSixtySeconds)
{
    const QNetworkRequest request = checker().requestForURL(server.url(QStringLiteral("/notice.txt")));
    EXPECT_EQ(request.transferTimeout(), 60000);
    EXPECT_EQ(request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), int(QNetworkRequest::AlwaysNetwork));
    EXPECT_FALSE(request.attribute(QNetworkRequest::CacheSaveControlAttribute).toBool());

    server.body = "ok";
    check();
    ASSERT_EQ(server.received.size(), 1u);
    EXPECT_EQ(server.received[0].line, QStringLiteral("GET /notice.txt HTTP/1.1"));
    EXPECT_EQ(server.received[0].header("cache-control"), "no-cache");
    EXPECT_EQ(server.received[0].header("pragma"), "no-cache");
}

TEST_F(RemoteNotificationTest, SkipDefaultForceAndAShownNoticeDecideWhetherToDownload)
{
    server.body = "ok page";
    defaults.setBool(true, QStringLiteral("skipCheck"));
    checker().checkForRemoteNotification(server.url(QStringLiteral("/notice.txt")).toString(), {}, false, kTwelveHours);
    // Read before the event loop runs: the skip is decided within the call itself. The events run
    // afterwards give a stray request the chance to reach the server.
    EXPECT_EQ(checker().state(), State::Idle);
    testsupport::runPendingEvents();
    EXPECT_TRUE(server.requests.isEmpty());

    check(true); // forced: downloads whatever the skip default says
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(checker().state(), State::Shown);

    // Shown: a check (forced or not) brings the notice forward and downloads nothing.
    check(true);
    // The skip default set above is not cleared by this test, yet the unforced check still brings
    // the notice forward.
    check(false);
    testsupport::runPendingEvents();
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(checker().orderedFront, 2);
    EXPECT_EQ(checker().shown.size(), 1);
}

TEST_F(RemoteNotificationTest, ANewCheckOrTheCheckersEndCancelsAWaitingRetry)
{
    server.status = 404;
    check();
    advance(100);
    check(); // at 100 s: the first retry (due at 43,200 s) goes, a new one is due at 43,300 s
    EXPECT_EQ(server.requests.size(), 2);
    // The clock now stands at 43,200 s, when the first retry would have been due. A count still at
    // 2 shows that the second check cancelled it.
    advance(kTwelveHours - 100);
    EXPECT_EQ(server.requests.size(), 2);
    // At 43,300 s the second check's own retry goes out, the third request in all.
    advance(100);
    EXPECT_EQ(server.requests.size(), 3);

    EXPECT_EQ(checker().state(), State::Waiting);
    m_checker.reset();
    // Moves the clock directly, because advance() calls checker(), which would build a new checker
    // in place of the one just destroyed.
    clock.advance(2 * kTwelveHours);
    testsupport::runPendingEvents();
    EXPECT_EQ(server.requests.size(), 3);
}

TEST_F(RemoteNotificationTest, OnlyHttpsAddressesOrLoopbackHttpAreFetched)
{
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://notices.example.org/autoupdate/a.txt", true},
        {"http://127.0.0.1:8080/a.txt", true},
        {"http://notices.example.org/a.txt", false},
        {"ftp://notices.example.org/a.txt", false},
        {"https://user:pw@notices.example.org/a.txt", false},
        {"https:///a.txt", false},
        {"/autoupdate/a.txt", false},
        {"", false},
    };
    // Strict mode keeps QUrl from repairing a malformed address, so the check judges the text as
    // it is written in the table.
    for (const auto& c : cases)
        EXPECT_EQ(BRRemoteNotificationController::isAllowedAddress(QUrl(QString::fromLatin1(c.address), QUrl::StrictMode)), c.allowed)
            << c.address;

    // A refused address is not requested and not retried (nothing leaves the machine).
    checker().checkForRemoteNotification(QStringLiteral("http://notices.example.org/a.txt"), {}, true, kTwelveHours);
    // Idle straight after the call, with no event loop run in between: the address is refused
    // before an attempt begins.
    EXPECT_EQ(checker().state(), State::Idle);
}
