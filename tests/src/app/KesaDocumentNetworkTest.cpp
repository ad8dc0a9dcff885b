/*
 * Checks how the controller's one shared network is tied to the open documents, and what a
 * document shows and does during an exchange. Opening a document starts the network and binds it
 * to that document, closing moves the binding to another open one, and closing the last one stops
 * it, except during a quit. While a peer is connected the binding stays put and is settled once
 * the connection has closed. The tests with a peer use a scripted one that connects to the
 * network's real listening port, so they wait on the event loop for each effect.
 */
#include "AppTestSupport.h"

#include "src/app/sheets/NetworkProgressSheetController.h"
#include "src/core/peer/KesaNetwork.h"
#include "src/core/peer/PeerExchangeHarness.h"
#include "support/SteppedClock.h"
#include "support/ClickAt.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

using namespace apptest;

namespace {

using KesaDocumentNetworkTest = AppFixture;

// Whether the network is bound to the document (its data and the document as delegate), or to
// nothing when document is null.
bool boundTo(const KesaNetwork& network, const KesaDocument* document)
{
    // Data and delegate must both match, so a network holding one document's data and another's
    // delegate counts as bound to neither.
    if (!document) return !network.data() && !network.delegate();
    return network.data() == document->kesaData() && network.delegate() == static_cast<const KesaNetworkDelegate*>(document);
}

// A peer that pairs with the shared network and then waits (the exchange stays open).
struct WaitingPeer : peerexchange::ScriptedPeer {
    explicit WaitingPeer(uint16_t port) { pairWith(port); }
};

// Compares the whole button text and returns null when no button has it, so callers must check the
// result before clicking.
QPushButton* alertButton(QMessageBox* alert, const QString& title)
{
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == title) return qobject_cast<QPushButton*>(button);
    return nullptr;
}

} // namespace

TEST_F(KesaDocumentNetworkTest, OpeningSwitchingAndClosingDocumentsBindTheNetwork)
{
    KesaNetwork& network = controller->network();
    EXPECT_FALSE(network.isStarted()) << "made without starting";
    const auto first = open(writePackage(path(QStringLiteral("first.kesalog4")), documentWithActivities(1)), false);
    ASSERT_TRUE(first);
    EXPECT_TRUE(network.isStarted());
    EXPECT_TRUE(boundTo(network, first.get()));
    const auto second = open(writePackage(path(QStringLiteral("second.kesalog4")), documentWithActivities(1)), false);
    EXPECT_TRUE(boundTo(network, second.get()));

    second->close();
    EXPECT_TRUE(boundTo(network, first.get())) << "the most recently listed other document";
    first->close();
    EXPECT_FALSE(network.isStarted());
    EXPECT_TRUE(boundTo(network, nullptr));

    // A close during a quit leaves the network running.
    const auto third = open(writePackage(path(QStringLiteral("third.kesalog4")), documentWithActivities(1)), false);
    controller->setApplicationIsTerminating(true);
    third->close();
    EXPECT_TRUE(network.isStarted());
    // The close above left the network running, so the test clears the flag and shuts the network
    // down itself.
    controller->setApplicationIsTerminating(false);
    network.shutdown();
}

TEST_F(KesaDocumentNetworkTest, ADocumentOpenedOrClosedWhileConnectedRebindsAfterTheClose)
{
    KesaNetwork& network = controller->network();
    const auto first = open(writePackage(path(QStringLiteral("first.kesalog4")), documentWithActivities(1)), true);
    ASSERT_TRUE(first && network.isStarted());
    // The port is read only after the network is known to have started, since the peer connects to
    // it at once.
    WaitingPeer peer(network.listeningPort());
    ASSERT_TRUE(testsupport::runUntil([&] { return first->pairingAlert() != nullptr; }));

    const auto second = open(writePackage(path(QStringLiteral("second.kesalog4")), documentWithActivities(1)), false);
    EXPECT_TRUE(boundTo(network, first.get())) << "the exchange keeps its document";
    second->close();
    EXPECT_TRUE(boundTo(network, first.get()));
    // Opened while the peer is still connected, so it cannot take over the network yet. It becomes
    // the expected owner after the close, ahead of first, which is also still open.
    const auto third = open(writePackage(path(QStringLiteral("third.kesalog4")), documentWithActivities(1)), false);

    peer.connection->close();
    ASSERT_TRUE(testsupport::runUntil([&] { return !network.isConnected(); }));
    EXPECT_TRUE(testsupport::runUntil([&] { return first->pairingAlert() == nullptr; })) << "the question ends with the connection";
    EXPECT_TRUE(boundTo(network, third.get()));
    third->close();
    first->close();
}

TEST_F(KesaDocumentNetworkTest, TheProgressSheetFollowsTheExchangeAndGoesWhenTheCloseIsReported)
{
    KesaNetwork& network = controller->network();
    const auto document = open(writePackage(path(QStringLiteral("shown.kesalog4")), documentWithActivities(1)), true);
    ASSERT_TRUE(document && network.isStarted());
    WaitingPeer peer(network.listeningPort());
    ASSERT_TRUE(testsupport::runUntil([&] { return document->pairingAlert() != nullptr; }));
    QPushButton* accept = alertButton(document->pairingAlert(), QStringLiteral("Accept"));
    ASSERT_TRUE(accept);
    testsupport::clickAt(accept);
    // The peer receiving this message shows that the click was handled, so the sheet can be looked
    // up right after.
    ASSERT_TRUE(peer.waitForType(kKNPairingAccepted));

    NetworkProgressSheetController* sheet = document->networkProgressSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->window()->isVisible());
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
    // share done.
    EXPECT_EQ(sheet->progressIndicator()->maximum(), 0) << "moving without a measure at first";
    // A negative progress keeps the bar in its busy state. The message contains markup on purpose:
    // as plain text, its tags must appear literally.
    sheet->updateProgressWithMessage(QStringLiteral("<b>Activity</b>"), -1);
    EXPECT_EQ(sheet->progressIndicator()->maximum(), 0);
    EXPECT_EQ(sheet->subMessage()->textFormat(), Qt::PlainText);
    // Without a message the earlier text stays, while 0.5 switches the bar to a measured range.
    sheet->updateProgressWithMessage(std::nullopt, 0.5);
    // Compares the ratio so that the test does not depend on the bar's scale; the cast avoids
    // integer division, which would give 0.
    EXPECT_DOUBLE_EQ(double(sheet->progressIndicator()->value()) / sheet->progressIndicator()->maximum(), 0.5);
    EXPECT_EQ(sheet->subMessage()->text(), QStringLiteral("<b>Activity</b>"));

    // Stopping only asks for the close. The sheet is still there right after the click and goes
    // once the event loop has brought the report.
    testsupport::clickAt(sheet->stopButton());
    EXPECT_TRUE(document->networkProgressSheet()) << "the sheet stays until the close is reported";
    ASSERT_TRUE(testsupport::runUntil([&] { return !network.isConnected(); }));
    EXPECT_TRUE(testsupport::runUntil([&] { return document->networkProgressSheet() == nullptr; }));
    EXPECT_TRUE(peer.waitForClose());
    document->close();
}

TEST_F(KesaDocumentNetworkTest, ASaveAskedByTheExchangeReportsWhetherTheDocumentWasSaved)
{
    const QString file = writePackage(path(QStringLiteral("saved.kesalog4")), documentWithActivities(1));
    const auto document = open(file, false);
    ASSERT_TRUE(document);
    // Adds a second activity in memory only; the file still holds one until the save below.
    document->kesaData()->addActivitiesUndoable({storetest::makeActivity(20, 710000000.0)});
    testsupport::runPendingEvents();
    // Empty until the handler runs, which tells "not answered yet" apart from an answer of false.
    std::optional<bool> saved;
    document->networkSaveDataWithCompletionHandler(controller->network(), [&](bool ok) { saved = ok; });
    ASSERT_TRUE(testsupport::runUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    document->close();
    // Reads the package afresh after the document has closed, so the count of 2, one written at
    // the start and one added, comes from the file and not from the document's memory.
    const auto reread = KesaDataPackage::kesaDataWithContentsOfPackage(file, false, nullptr, KesaDataPackage::Access::ReadOnly);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->countOfActivities(), 2) << "what the exchange stored is on disk";
}
