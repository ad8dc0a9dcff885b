/*
 * Checks what has to happen between two peers before activities move: comparing passcodes, asking
 * the delegate, remembering a pairing, refusing messages sent too early and ending silent
 * connections. Most tests join two sides over the loopback address, where A connects and B's
 * recording delegate answers; the others use a scripted peer that can stop or misbehave at a
 * chosen message. The delegate answers from within the question, so its answer must be set before
 * the connection is opened. Passcodes are looked up in the documents' preferences, and the waits
 * are crossed by advancing a stepped clock.
 */
#include "src/core/peer/KesaNetworkPasscode.h"
#include "src/core/store/KesaDataPackage.h"
#include "tests/src/core/peer/PeerExchangeHarness.h"
#include "tests/support/SteppedClock.h"

#include <QRegularExpression>
#include "platform/foundation/values/Uuid.h"

#include <gtest/gtest.h>

using namespace peerexchange;
using Answer = RecordingNetworkDelegate::Answer;
using testsupport::runUntil;

class KesaNetworkPairing : public ::testing::Test {
protected:
    // Runs before each test and so before any side creates its document. It also puts a store back
    // after the test that removes it.
    void SetUp() override { useMemorySecrets(); }
    // As a fixture member it exists before the sides and peers of a test body and outlives them.
    // Tests cross the long waits with advance() instead of waiting.
    testsupport::SteppedClock clock;
};

namespace {

// A document without an entry gives an empty string, which the tests take as no passcode stored.
QString passcodeIn(const platform::ValueDictionary& passcodes, const QString& documentId)
{
    return passcodes.value(documentId).toString();
}

} // namespace

TEST(KesaNetworkPasscode, IsTheDigestOfAFreshIdAndComparesWhole)
{
    const QString a = KesaNetworkPasscode::generatePasscode(), b = KesaNetworkPasscode::generatePasscode();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
    QString changed = a;
    // Changes only the last of the 64 characters, to one that surely differs: 0 becomes 1 and
    // anything else becomes 0. A comparison that stopped early would miss it.
    changed[63] = changed[63] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    // The shortened passcode agrees in all its 63 characters and must still fail. Two empty
    // strings are equal but do not match either, so a passcode missing on both sides never counts
    // as a pairing.
    const struct {
        QString issued, received;
        bool match;
    } cases[] = {{a, a, true}, {a, b, false}, {a, changed, false}, {a, a.left(63), false}, {QString(), QString(), false}};
    for (const auto& c : cases) EXPECT_EQ(KesaNetworkPasscode::passcodesMatch(c.issued, c.received), c.match) << c.received.toStdString();
}

TEST_F(KesaNetworkPairing, TheAnswerDecidesWhatIsStoredAndWhetherTheExchangeRuns)
{
    // Accept lets this one exchange run and stores nothing, alwaysAccept also leaves a passcode,
    // and deny does neither.
    const struct {
        Answer answer;
        bool passcodeStored, exchanged, denied;
    } cases[] = {{Answer::accept, false, true, false}, {Answer::alwaysAccept, true, true, false}, {Answer::deny, false, false, true}};
    for (const auto& c : cases) {
        Side a(QStringLiteral("A")), b(QStringLiteral("B"));
        // The activity lies on B, the side being connected to, so finding it in A's document shows
        // that objects reach the side that opened the connection.
        b.data->addActivitiesNotUndoable({activityAt(daysAgo(3))});
        b.delegate.answer = c.answer;
        ASSERT_TRUE(exchange(a, b));

        EXPECT_EQ(b.delegate.questions, 1);
        EXPECT_EQ(b.delegate.address, QHostAddress(QHostAddress::LocalHost)) << "the delegate hears the connection's address";
        EXPECT_EQ(b.delegate.hostText, QStringLiteral("A")) << "the name the peer claims";
        // The two stores mirror each other: B files the passcode it issued under A's document id,
        // and A files the one it received under B's. Without a stored passcode both are empty, so
        // the equality below holds for all three answers.
        const QString issued = passcodeIn(b.data->preferences()->issuedNetworkSyncPasscodes(), a.documentId());
        const QString received = passcodeIn(a.data->preferences()->receivedNetworkSyncPasscodes(), b.documentId());
        EXPECT_EQ(!issued.isEmpty(), c.passcodeStored);
        EXPECT_EQ(received, issued);
        EXPECT_EQ(a.data->countOfActivities(), c.exchanged ? 1 : 0);
        EXPECT_EQ(a.delegate.logged(QStringLiteral("KesaNetwork: Peer denied pairing")), c.denied);
        EXPECT_EQ(a.delegate.closes, 1);
        EXPECT_EQ(b.delegate.closes, 1);
    }
}

namespace {

// The side's document saved and opened again, and bound in place of the one it was.
void saveAndReopen(Side& side)
{
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/Paired.kesa");
    platform::Error error;
    // A failed ASSERT leaves only this helper, not the test that called it; the side then keeps
    // its former document.
    ASSERT_TRUE(side.data->package().writeToPackage(path, false, &error)) << qPrintable(error.text);
    auto reopened = KesaDataPackage::kesaDataWithContentsOfPackage(path, false, &error);
    ASSERT_TRUE(reopened) << qPrintable(error.text);
    side.data = reopened;
    // Must run while the network is not connected, since a binding asked for during a connection
    // waits for its close. Both callers come after exchange() has returned true. The delegate
    // stays the same, so its counters run on across the reopening.
    side.network.bind(reopened, &side.delegate);
}

} // namespace

// Always Accept pairs the two documents for good: the passcodes are stored with the documents, so
// a machine without a working keyring pairs as well, and the pairing outlives a reopening.
TEST_F(KesaNetworkPairing, AlwaysAcceptLetsTheSameDocumentInUnasked)
{
    // The order matters: the second round removes the secret store and nothing in this test puts
    // it back.
    for (const bool keyring : {true, false}) {
        SCOPED_TRACE(keyring ? "keyring" : "no keyring");
        // No keyring installed: every call of the secret store fails, as on a desktop without one.
        if (!keyring) platform::SecretStore::setShared(nullptr);
        Side a(QStringLiteral("A")), b(QStringLiteral("B"));
        b.delegate.answer = Answer::alwaysAccept;
        ASSERT_TRUE(exchange(a, b));
        saveAndReopen(a);
        saveAndReopen(b);
        // With hold nobody would answer a second question, so the next exchange can only deliver
        // the activity if B lets A in by its stored passcode.
        b.delegate.answer = Answer::hold;
        // Added after the first exchange, so the count of 1 in A's document comes from the second.
        b.data->addActivitiesNotUndoable({activityAt(daysAgo(1))});
        ASSERT_TRUE(exchange(a, b));
        // The one question is from the first exchange; the second adds only a silent accept.
        EXPECT_EQ(b.delegate.questions, 1);
        EXPECT_EQ(b.delegate.silentAccepts, 1);
        EXPECT_EQ(a.data->countOfActivities(), 1);
    }
}

TEST_F(KesaNetworkPairing, APasscodeThatDoesNotMatchItsDocumentIsAskedAgain)
{
    const QString passcode = KesaNetworkPasscode::generatePasscode();
    QString oneByteChanged = passcode;
    // Both replacements are hex digits, so the passcode sent keeps its length and form and differs
    // in value alone.
    oneByteChanged[0] = oneByteChanged[0] == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
    const struct {
        const char* name;
        bool issuedUnderOtherDocument;
        QString sent;
    } cases[] = {{"the same passcode under another document id", true, passcode}, {"one byte changed", false, oneByteChanged}};
    for (const auto& c : cases) {
        Side a(QStringLiteral("A")), b(QStringLiteral("B"));
        b.delegate.answer = Answer::deny;
        // The passcodes are planted by hand, with no pairing before. In the first case B holds the
        // right passcode under OTHER while A connects with its own id; in the second the id fits
        // but A sends the changed passcode.
        b.data->preferences()->addIssuedNetworkSyncPasscode(passcode, c.issuedUnderOtherDocument ? QStringLiteral("OTHER") : a.documentId());
        a.data->preferences()->addReceivedNetworkSyncPasscode(c.sent, b.documentId());
        ASSERT_TRUE(exchange(a, b));
        EXPECT_EQ(b.delegate.questions, 1) << c.name;
        EXPECT_EQ(b.delegate.silentAccepts, 0) << c.name;
    }
}

TEST_F(KesaNetworkPairing, WhileConnectedASecondPeerIsRefusedAndTheBindingStays)
{
    Side a(QStringLiteral("A")), b(QStringLiteral("B"));
    b.delegate.answer = Answer::hold;
    // Not exchange(), which would wait for the close: with hold the connection stays open at the
    // question while the rest of the test runs.
    a.network.openConnectionToHost(QStringLiteral("127.0.0.1"), b.network.listeningPort());
    ASSERT_TRUE(runUntil([&] { return b.delegate.questions == 1; }));

    ScriptedPeer second;
    second.connectTo(b.network.listeningPort());
    EXPECT_TRUE(second.waitForClose());
    EXPECT_TRUE(b.network.isPairingQuestionOpen()) << "the running exchange is not disturbed";

    const auto bound = b.data;
    auto other = std::make_shared<KesaData>();
    RecordingNetworkDelegate otherDelegate;
    // During a connection neither call changes the data or the delegate at once. The checks after
    // the close show that the new binding was kept and then applied, and that the old delegate
    // still heard the close.
    b.network.setData(other);
    EXPECT_EQ(b.network.data(), bound);
    b.network.bind(other, &otherDelegate);
    EXPECT_EQ(b.network.data(), bound);
    EXPECT_EQ(b.network.delegate(), &b.delegate);

    b.network.denyPairingRequest();
    ASSERT_TRUE(runUntil([&] { return !a.network.isConnected() && !b.network.isConnected(); }));
    EXPECT_EQ(b.delegate.closes, 1) << "the bound document hears the close";
    EXPECT_EQ(b.network.data(), other) << "the binding asked meanwhile follows the close";
    EXPECT_EQ(b.network.delegate(), &otherDelegate);
    // otherDelegate is declared after b, so it is destroyed first; without this call the network
    // would still point to it while being destroyed.
    b.network.forgetDelegate(&otherDelegate); // it goes before the network
}

TEST_F(KesaNetworkPairing, BeforeAcceptanceOnlyThePairingIsTaken)
{
    // These six types are not part of the pairing itself. Each one gets a new B, because the
    // refusal closes the connection.
    for (int32_t type : {kKNExchangableObjectsRequest, kKNExchangableObjectsDelivery, kKNPeerDownloadInformation, kPNObjectRequest,
                         kPNObjectDelivery, kKNControlHandover}) {
        Side b(QStringLiteral("B"));
        const ActivityPtr held = activityAt(daysAgo(2));
        b.data->addActivitiesNotUndoable({held});
        platform::Value payload;
        // A complete activity, so B's count staying at 1 shows that it was not taken in, not that
        // it could not be read.
        if (type == kPNObjectDelivery) payload = platform::Value(activityAt(daysAgo(5)));
        // Asks for an activity B really holds, so the empty list of received messages shows that B
        // kept it back rather than failing to find it.
        if (type == kPNObjectRequest)
            payload = platform::ValueDictionary{{key(kesanetwork::kExchangableObjectTypeKey), key(kesanetwork::kObjectTypeActivityName)},
                                                {key(kesanetwork::kUniqueIdExchangableObjectsKey), held->uniqueId()}};
        ScriptedPeer peer;
        peer.connectTo(b.network.listeningPort());
        peer.send(type, payload);
        EXPECT_TRUE(peer.waitForClose()) << type;
        EXPECT_TRUE(peer.received.empty()) << type;
        EXPECT_EQ(b.data->countOfActivities(), 1) << type;
        EXPECT_EQ(b.delegate.questions, 0) << type;
    }
}

TEST_F(KesaNetworkPairing, AnUnknownTypeAfterAcceptanceEndsTheExchange)
{
    Side b(QStringLiteral("B"));
    ScriptedPeer peer;
    // The peer sends no passcode, so B asks its delegate, which accepts unless told otherwise.
    peer.pairWith(b.network.listeningPort());
    ASSERT_TRUE(peer.waitForType(kKNPairingAccepted));
    // The first number past the named types, the last of which is 10.
    peer.send(11);
    EXPECT_TRUE(peer.waitForClose());
    EXPECT_TRUE(b.delegate.logged(QStringLiteral("KesaNetwork: Error: unknown protocol message type used: 11")));
}

TEST_F(KesaNetworkPairing, AnUnansweredQuestionEndsWithTheConnection)
{
    Side a(QStringLiteral("A")), b(QStringLiteral("B"));
    b.delegate.answer = Answer::hold;
    a.network.openConnectionToHost(QStringLiteral("127.0.0.1"), b.network.listeningPort());
    ASSERT_TRUE(runUntil([&] { return b.delegate.questions == 1; }));
    // Stops one short of the limit, and the pending events are run so that a timer firing too
    // early would show. The advance by 2 then puts the clock one past the limit.
    clock.advance(KesaNetwork::kPairingQuestionTimeout - 1);
    testsupport::runPendingEvents();
    EXPECT_TRUE(b.network.isPairingQuestionOpen());
    clock.advance(2);
    ASSERT_TRUE(runUntil([&] { return !a.network.isConnected() && !b.network.isConnected(); }));
    EXPECT_EQ(b.delegate.closes, 1);
    EXPECT_FALSE(b.network.isPairingQuestionOpen());
}

TEST_F(KesaNetworkPairing, ASilentPeerIsClosedAfterTheWait)
{
    // B waits for the pairing request after answering 9.
    {
        Side b(QStringLiteral("B"));
        ScriptedPeer peer;
        peer.connectTo(b.network.listeningPort());
        // The peer has no onMessage here, so after B's answer it sends nothing more and B is left
        // waiting.
        peer.send(kKNPairingDocumentIdRequest);
        ASSERT_TRUE(peer.waitForType(kKNPairingDocumentIdResponse));
        clock.advance(KesaNetwork::kSilenceTimeout - 1);
        testsupport::runPendingEvents();
        EXPECT_TRUE(b.network.isConnected());
        clock.advance(2);
        EXPECT_TRUE(peer.waitForClose());
        EXPECT_FALSE(b.network.isConnected());
    }
    // A waits 150 s for the answer to its pairing request.
    {
        Side a(QStringLiteral("A"));
        ScriptedPeer peer;
        // Answers the request for the document id but not the pairing request that follows, which
        // leaves A waiting for the answer. It is set before A connects, so no message can arrive
        // without it.
        peer.onMessage = [](ScriptedPeer& p, const KesaNetworkMessage& message) {
            if (message.type() == kKNPairingDocumentIdRequest)
                p.send(kKNPairingDocumentIdResponse, platform::ValueDictionary{{key(kesanetwork::kPairingDocumentIdKey), QStringLiteral("B")}});
        };
        // The argument is evaluated first: listen() opens the peer's listener on a free port and
        // returns that port for A to connect to.
        a.network.openConnectionToHost(QStringLiteral("127.0.0.1"), peer.listen());
        ASSERT_TRUE(peer.waitForType(kKNPairingRequest));
        clock.advance(KesaNetwork::kPairingAnswerTimeout - 1);
        testsupport::runPendingEvents();
        EXPECT_TRUE(a.network.isConnected());
        clock.advance(2);
        EXPECT_TRUE(runUntil([&] { return !a.network.isConnected(); }));
    }
    // A waits for the object it asked for with 6.
    {
        Side a(QStringLiteral("A"));
        ScriptedPeer peer;
        // A new id that A's empty document cannot hold, so A has to ask for the object once it is
        // offered.
        const QString offeredId = platform::uuidString();
        peer.onMessage = [offeredId](ScriptedPeer& p, const KesaNetworkMessage& message) {
            const platform::ValueDictionary info{{key(kesanetwork::kPairingDocumentIdKey), QStringLiteral("B-DOCUMENT")}};
            if (message.type() == kKNPairingDocumentIdRequest) p.send(kKNPairingDocumentIdResponse, info);
            // Accepts at once and offers one activity, but there is no branch for
            // kPNObjectRequest, so the object A asks for never comes.
            if (message.type() == kKNPairingRequest) {
                platform::ValueArray objects{platform::ValueDictionary{
                    {key(kesanetwork::kExchangableObjectTypeKey), key(kesanetwork::kObjectTypeActivityName)},
                    {key(kesanetwork::kUniqueIdExchangableObjectsKey), offeredId}}};
                p.send(kKNPairingAccepted, platform::ValueDictionary{{key(kesanetwork::kPairingObjectsKey), objects},
                                                                     {key(kesanetwork::kPairingPeerInfoKey), info}});
            }
        };
        a.network.openConnectionToHost(QStringLiteral("127.0.0.1"), peer.listen());
        ASSERT_TRUE(peer.waitForType(kPNObjectRequest));
        // Goes straight past the limit, without the check just before it that the two blocks above
        // make.
        clock.advance(KesaNetwork::kSilenceTimeout + 1);
        EXPECT_TRUE(runUntil([&] { return !a.network.isConnected(); }));
        EXPECT_EQ(a.data->countOfActivities(), 0);
    }
}

TEST_F(KesaNetworkPairing, ForgettingThePairingsAsksAgainAlsoWithTheDocumentsPasscodesKept)
{
    Side a(QStringLiteral("A")), b(QStringLiteral("B"));
    b.delegate.answer = Answer::alwaysAccept;
    ASSERT_TRUE(exchange(a, b));
    ASSERT_FALSE(b.data->preferences()->issuedNetworkSyncPasscodes().isEmpty());

    // Forgotten while B's document was closed: its passcodes are still in it, from before.
    b.preferences.forgetPairings();
    b.delegate.answer = Answer::alwaysAccept;
    ASSERT_TRUE(exchange(a, b));
    // One question from the first pairing and one from this exchange; a silent accept here would
    // mean the old passcode still counted.
    EXPECT_EQ(b.delegate.questions, 2) << "a passcode of an older generation is asked about";
    EXPECT_EQ(b.delegate.silentAccepts, 0);
    EXPECT_EQ(b.data->preferences()->issuedNetworkSyncPasscodesGeneration(), b.preferences.peerPairingGeneration());
    // The one left is the passcode issued to A in this exchange.
    EXPECT_EQ(b.data->preferences()->issuedNetworkSyncPasscodes().size(), 1) << "the old generation's passcodes went";

    // Paired again under the new generation: in unasked.
    b.delegate.answer = Answer::hold;
    ASSERT_TRUE(exchange(a, b));
    // Still 2, while the silent accepts go from 0 to 1: the passcode of the new generation is
    // taken without a question.
    EXPECT_EQ(b.delegate.questions, 2);
    EXPECT_EQ(b.delegate.silentAccepts, 1);
}
