// The document's side of a peer exchange against a network that records the document's answers:
// the pairing question, the progress it shows and the saves it makes.
#include "AppTestSupport.h"

#include "platform/keyring/SecretStore.h"
#include "platform/network/PeerConnection.h"
#include "src/app/sheets/NetworkProgressSheetController.h"
#include "src/core/peer/KesaNetwork.h"
#include "src/core/peer/KesaNetworkKeys.h"
#include "support/SteppedClock.h"
#include "support/ClickAt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

using namespace apptest;

namespace {

// Answers as a connected network would, and keeps what the document told it.
struct RecordingNetwork : KesaNetwork {
    // Tests compare the whole list, so a second answer after the expected one, or a stray "close",
    // fails as surely as a wrong one.
    QStringList answers; // "accept", "always", "deny", "close", in order
    bool connected = true;
    // The host name here differs from the claim "Robin" that ask() passes. A text built from the
    // peer's information can therefore be told from one built from the claim: the question shows
    // "Robin", the sheet shows "Robin's Laptop".
    std::optional<platform::ValueDictionary> info = platform::ValueDictionary{
        {QString::fromLatin1(kesanetwork::kPairingHostNameKey), QStringLiteral("Robin's Laptop")},
        {QString::fromLatin1(kesanetwork::kPairingDocumentIdKey), QStringLiteral("PEER-DOCUMENT")}};

    bool isConnected() const override { return connected; }
    void closeConnection() override { answers << QStringLiteral("close"); }
    // Hands out a reference to the member, so the network must outlive whoever keeps the result.
    const std::optional<platform::ValueDictionary>& currentPeerInfo() const override { return info; }
    // Both ways of accepting arrive through this one call. The flag tells them apart: true is
    // recorded as "always", false as "accept".
    void acceptPairingRequestAndGeneratePasscode(bool generatePasscode) override
    {
        answers << (generatePasscode ? QStringLiteral("always") : QStringLiteral("accept"));
    }
    void denyPairingRequest() override { answers << QStringLiteral("deny"); }
};

struct KesaDocumentPairingTest : AppFixture {
    // Each test gets its own empty store in memory, set before any document is opened, so a
    // passcode kept by one test cannot make a peer look known in the next.
    void SetUp() override { platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>()); }

    // The document is opened with its window, because the question and the progress sheet are both
    // attached to that window.
    std::shared_ptr<KesaDocument> shownDocument()
    {
        return open(writePackage(path(QStringLiteral("asked.kesalog4")), documentWithActivities(1)), true);
    }
    // Asks on behalf of a peer. The claim is what the peer says of itself, while the address
    // stands for the connection's own. network.info must hold a value, as it is dereferenced
    // unchecked.
    static void ask(KesaDocument& document, RecordingNetwork& network, const QString& claim = QStringLiteral("Robin"),
                    const QHostAddress& address = QHostAddress(QStringLiteral("192.0.2.7")))
    {
        document.networkPerformPairingWith(network, *network.info, claim, address);
    }
    // Finds a button by its exact text. The result is null when no button has that text or when
    // the match is not a QPushButton, so a renamed button shows up in the tests that click it.
    static QPushButton* button(QMessageBox* alert, const QString& title)
    {
        for (QAbstractButton* candidate : alert->buttons())
            if (candidate->text() == title) return qobject_cast<QPushButton*>(candidate);
        return nullptr;
    }
    // A connection object to hand to the close report (nothing listens there; nothing is sent).
    static std::unique_ptr<platform::PeerConnection> someConnection()
    {
        // The peer connection needs a delegate. This one handles no request: it returns false and
        // leaves the reply untouched.
        struct Quiet : platform::PeerConnectionDelegate {
            bool connectionReceivedRequest(platform::PeerConnection&, const platform::PeerMessage&, platform::PeerReply*) override
            {
                return false;
            }
        };
        // Static because connectToHost gets its address: one delegate outlives every connection
        // made here. The connection itself belongs to the caller, and in a call such as
        // f(*someConnection()) the temporary lives until f has returned.
        static Quiet quiet;
        return platform::PeerConnection::connectToHost(QStringLiteral("127.0.0.1"), 9, &quiet);
    }
};

} // namespace

// One document is asked five times, with a fresh network each time. Each question must be ended
// before the next, since a request that comes while a question is showing is denied and puts up no
// alert.
TEST_F(KesaDocumentPairingTest, TheQuestionShowsTheClaimBesideTheConnectionsOwnAddress)
{
    const auto document = shownDocument();
    ASSERT_TRUE(document);
    const struct {
        QString claim;
        QHostAddress address;
        QString shown;
    } cases[] = {
        {QStringLiteral("Robin"), QHostAddress(QStringLiteral("192.0.2.7")), QStringLiteral("Robin (192.0.2.7)")},
        {QStringLiteral("Robin"), QHostAddress(QStringLiteral("::ffff:192.0.2.7")), QStringLiteral("Robin (192.0.2.7)")},
        {QString(), QHostAddress(QStringLiteral("192.0.2.7")), QStringLiteral("192.0.2.7")},
        {QStringLiteral("192.0.2.7"), QHostAddress(QStringLiteral("192.0.2.7")), QStringLiteral("192.0.2.7")},
        {QStringLiteral("<b>Robin</b>"), QHostAddress(QStringLiteral("2001:db8::7")), QStringLiteral("<b>Robin</b> (2001:db8::7)")},
    };
    for (const auto& c : cases) {
        RecordingNetwork network;
        ask(*document, network, c.claim, c.address);
        QMessageBox* alert = document->pairingAlert();
        ASSERT_TRUE(alert);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        EXPECT_EQ(alert->parentWidget(), document->windowForSheet()) << "on the document's window";
        EXPECT_EQ(alert->textFormat(), Qt::PlainText) << "a claim is never markup";
        EXPECT_EQ(alert->informativeText(), QStringLiteral("Accept the request to synchronize with %1?").arg(c.shown));
        QStringList titles;
        for (QAbstractButton* b : alert->buttons()) titles << b->text();
        // Three titles in all, with three different ones found among them, leaves no room for
        // another button. Their order is left open because the platform's style decides it.
        EXPECT_EQ(titles.size(), 3);
        EXPECT_TRUE(titles.contains(QStringLiteral("Accept")) && titles.contains(QStringLiteral("Always Accept"))
                    && titles.contains(QStringLiteral("Deny Pairing")));
        // Ends the question by its response code, with no click. The alert object is released
        // later, so the pending events run before the next round puts up its own.
        alert->done(KesaDocument::kPairingDenyResponse);
        testsupport::runPendingEvents();
    }
    document->close();
}

// Five ways to end the question must lead to three possible answers. Escape and closing the window
// count as Deny, so the waiting peer gets an answer however the user leaves the question.
TEST_F(KesaDocumentPairingTest, EachWayOfEndingTheQuestionGivesItsOneAnswer)
{
    const auto document = shownDocument();
    ASSERT_TRUE(document);
    // The key press goes straight to the alert, so the result doesn't depend on which widget has
    // the focus. sendEvent delivers it before returning and does not take ownership, which is why
    // the event can live on the stack.
    const auto escape = [](QMessageBox* alert) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(alert, &press);
    };
    // The field sheet says whether the progress sheet must follow: it does after the two ways of
    // accepting and not after the three ways of denying. Qt ignores Escape and close on a message
    // box without an escape button, so the last two cases also show that the alert has one.
    const struct {
        const char* name;
        std::function<void(QMessageBox*)> end;
        QStringList answers;
        bool sheet;
    } cases[] = {
        {"Accept",
         [](QMessageBox* a) { testsupport::clickAt(button(a, QStringLiteral("Accept"))); },
         {QStringLiteral("accept")},
         true},
        {"Always Accept",
         [](QMessageBox* a) { testsupport::clickAt(button(a, QStringLiteral("Always Accept"))); },
         {QStringLiteral("always")},
         true},
        {"Deny Pairing",
         [](QMessageBox* a) { testsupport::clickAt(button(a, QStringLiteral("Deny Pairing"))); },
         {QStringLiteral("deny")},
         false},
        {"Escape", escape, {QStringLiteral("deny")}, false},
        {"the window closed", [](QMessageBox* a) { a->close(); }, {QStringLiteral("deny")}, false},
    };
    for (const auto& c : cases) {
        RecordingNetwork network;
        ask(*document, network);
        // A QPointer turns null when the alert is deleted. That makes it possible to check two
        // moments: the document forgets the alert at once, and the object itself goes later, with
        // the pending events.
        QPointer<QMessageBox> alert = document->pairingAlert();
        ASSERT_TRUE(alert) << c.name;
        EXPECT_TRUE(document->shouldHandleNetwork());
        c.end(alert);
        // Checked directly after the ending action, before any events run, so the answer must go
        // out within the action itself. Comparing whole lists also rules out a "deny" sent as the
        // accepted alert closes.
        EXPECT_EQ(network.answers, c.answers) << c.name;
        EXPECT_EQ(document->pairingAlert(), nullptr) << c.name;
        // The document handles the network while it is asking and stops as soon as the question is
        // answered, even when the answer was to accept.
        EXPECT_FALSE(document->shouldHandleNetwork());
        testsupport::runPendingEvents();
        EXPECT_TRUE(alert.isNull()) << c.name << ": released after the event";
        NetworkProgressSheetController* sheet = document->networkProgressSheet();
        EXPECT_EQ(sheet != nullptr, c.sheet) << c.name;
        if (sheet) {
            EXPECT_EQ(sheet->peerInfo(), *network.info) << "the sheet is for the network's current peer";
            EXPECT_EQ(sheet->mainMessage()->text(), QStringLiteral("Syncing with Robin's Laptop"));
            // The network lives for just this round, so its sheet has to be taken down before the
            // round ends. A sheet left behind would also spoil the next round, where a denied
            // request expects none.
            document->networkDidCloseConnection(network, *someConnection());
            testsupport::runPendingEvents();
            EXPECT_EQ(document->networkProgressSheet(), nullptr) << c.name;
        }
    }
    document->close();
}

// The peer goes away before the user has decided. The question must then disappear without an
// accept or a deny, because nobody is left to receive either, and no progress sheet may follow.
TEST_F(KesaDocumentPairingTest, AConnectionClosingWhileAskingEndsTheQuestionWithNothingSent)
{
    const auto document = shownDocument();
    ASSERT_TRUE(document);
    RecordingNetwork network;
    ask(*document, network);
    QPointer<QMessageBox> alert = document->pairingAlert();
    ASSERT_TRUE(alert);

    // A second request meanwhile (the network holds one connection, so it cannot come) is denied
    // and the first question stays.
    RecordingNetwork second;
    ask(*document, second, QStringLiteral("Other"));
    EXPECT_EQ(second.answers, QStringList{QStringLiteral("deny")});
    EXPECT_EQ(document->pairingAlert(), alert.data());

    // The network already counts as disconnected when the report arrives. The question is ended
    // inside the report call, which the two checks after it show by coming before the pending
    // events.
    network.connected = false;
    document->networkDidCloseConnection(network, *someConnection());
    EXPECT_FALSE(document->shouldHandleNetwork());
    EXPECT_EQ(document->pairingAlert(), nullptr);
    testsupport::runPendingEvents();
    EXPECT_TRUE(alert.isNull());
    EXPECT_TRUE(network.answers.isEmpty()) << "neither accepted nor denied";
    EXPECT_EQ(document->networkProgressSheet(), nullptr);
    document->close();
}

// Follows one exchange on the sheet from its start to the closing of the connection. Items that
// are downloaded and items the peer asks for share the same bar and the same line of text.
TEST_F(KesaDocumentPairingTest, TheSheetShowsEachItemAndItsArrival)
{
    const auto document = shownDocument();
    ASSERT_TRUE(document);
    RecordingNetwork network;
    document->networkAcceptedPairingRequestWith(network, *network.info, QStringLiteral("Robin"), QHostAddress(QStringLiteral("192.0.2.7")));
    NetworkProgressSheetController* sheet = document->networkProgressSheet();
    ASSERT_TRUE(sheet) << "a paired peer goes straight to the sheet";
    EXPECT_EQ(document->pairingAlert(), nullptr);
    EXPECT_TRUE(sheet->addressMessage()->text().contains(QStringLiteral("192.0.2.7")));
    // Empty information and another address would be visible if they were taken over, but the
    // sheet must remain the same object.
    document->showNetworkProgressSheetWithPeerInfo(network, {}, QStringLiteral("other"));
    EXPECT_EQ(document->networkProgressSheet(), sheet) << "a second request is ignored";

    // A QProgressBar with a maximum of 0 shows movement without a measure. That state is returned
    // as -1, which no real fraction can be, and it also avoids dividing by zero. The conversion to
    // double comes before the division, or 3 of 10 would give 0.
    const auto fraction = [&] {
        const QProgressBar* bar = sheet->progressIndicator();
        return bar->maximum() == 0 ? -1.0 : double(bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum());
    };
    // The index counts from 0, so an item about to be downloaded is not yet counted: index 3 of 10
    // gives 3/10 = 0.3. Once it has arrived the same index gives (3 + 1)/10 = 0.4.
    document->networkWillDownloadNextItem(network, QStringLiteral("Activity: Morning Run"), 3, 10);
    EXPECT_DOUBLE_EQ(fraction(), 0.3);
    EXPECT_EQ(sheet->subMessage()->text(), QStringLiteral("Activity: Morning Run"));
    document->networkDidDownloadItemWithIndex(network, 3, 10);
    EXPECT_DOUBLE_EQ(fraction(), 0.4);
    EXPECT_EQ(sheet->subMessage()->text(), QStringLiteral("Activity: Morning Run")) << "the text stays";
    // With a total of 0 the index 5 means nothing and the bar loses its measure. The next request
    // has a total again, and the bar must return to a fraction: 1 of 2 is 0.5.
    document->networkPeerRequestedItem(network, QStringLiteral("Equipment: Bike"), 5, 0);
    EXPECT_EQ(fraction(), -1.0) << "no total: moving without a measure";
    EXPECT_EQ(sheet->subMessage()->text(), QStringLiteral("Equipment: Bike"));
    document->networkPeerRequestedItem(network, QStringLiteral("Equipment: Bike"), 1, 2);
    EXPECT_DOUBLE_EQ(fraction(), 0.5);

    document->networkDidCloseConnection(network, *someConnection());
    // A peer that is already paired was never asked about, so the document has sent no accept, no
    // deny and no close during the whole exchange.
    EXPECT_TRUE(network.answers.isEmpty());
    testsupport::runPendingEvents();
    EXPECT_EQ(document->networkProgressSheet(), nullptr);
    document->close();
}

// A save asked for by the exchange must always be answered, because the peer waits for it. With a
// file of its own the document saves there and answers yes; otherwise it answers no at once
// instead of asking the user for a place.
TEST_F(KesaDocumentPairingTest, ASaveRequestSavesInPlaceOrAnswersNo)
{
    RecordingNetwork network;
    // Saved: the received activity is in the package on disk and the document is not edited.
    const QString file = writePackage(path(QStringLiteral("saved.kesalog4")), documentWithActivities(1));
    const auto document = open(file, false);
    ASSERT_TRUE(document);
    document->kesaData()->addActivitiesUndoable({storetest::makeActivity(20, 710000000.0)});
    testsupport::runPendingEvents();
    ASSERT_TRUE(document->isDocumentEdited());
    // An optional keeps "not answered yet" apart from "answered no". The save finishes some time
    // after the call, hence the waiting.
    std::optional<bool> saved;
    document->networkSaveDataWithCompletionHandler(network, [&](bool ok) { saved = ok; });
    ASSERT_TRUE(testsupport::runUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    EXPECT_FALSE(document->isDocumentEdited());
    // Read back from the disk, not from the document in memory: one activity written at first and
    // one received make 2. Read-only access is used because the document still has the package
    // open.
    const auto reread = KesaDataPackage::kesaDataWithContentsOfPackage(file, false, nullptr, KesaDataPackage::Access::ReadOnly);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->countOfActivities(), 2);
    document->close();

    // No place to save to without asking the user: an untitled document, one opened read-only.
    const QString readOnlyFile = writePackage(path(QStringLiteral("readonly.kesalog4")), documentWithActivities(1));
    controller->openReadOnly = true;
    std::shared_ptr<KesaDocument> readOnly;
    {
        // The read-only wish is set before the file is read. The document also gets its path by
        // hand, so unlike the untitled one it does know a place, and must answer no all the same.
        readOnly = std::make_shared<KesaDocument>();
        readOnly->setOpensReadOnly(true);
        platform::Error error;
        ASSERT_TRUE(readOnly->readFromPath(readOnlyFile, KesaDocumentTypes::current, &error)) << qPrintable(error.text);
        readOnly->setFilePath(readOnlyFile);
        ASSERT_TRUE(readOnly->isReadOnly());
    }
    auto untitled = std::make_shared<KesaDocument>();
    ASSERT_TRUE(untitled->initializeUntitledDocument(nullptr));
    for (const auto& unsavable : {untitled, readOnly}) {
        unsavable->kesaData()->addActivitiesNotUndoable({storetest::makeActivity(20, 720000000.0)});
        std::optional<bool> answer;
        unsavable->networkSaveDataWithCompletionHandler(network, [&](bool ok) { answer = ok; });
        // One pass over the pending events, with no waiting for a condition: a refusal has nothing
        // to wait for.
        testsupport::runPendingEvents();
        ASSERT_TRUE(answer.has_value()) << "answered at once";
        EXPECT_FALSE(*answer);
        EXPECT_EQ(controller->savePanels, 0) << "no panel an exchange would wait for";
    }
    // The activity added in memory must not have reached the file, which still has its 1.
    const auto unchanged = KesaDataPackage::kesaDataWithContentsOfPackage(readOnlyFile, false, nullptr, KesaDataPackage::Access::ReadOnly);
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->countOfActivities(), 1);
}
