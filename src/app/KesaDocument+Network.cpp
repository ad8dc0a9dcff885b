/*
 * Shows the user an exchange with a peer and passes the answers back to the network object. A
 * pairing request raises a question; accepting it, or the network's report of an accepted request,
 * leads to one shared progress sheet, which the item callbacks then update. When the connection
 * closes, an open question and the sheet are both taken down. m_pairingAlert and m_progressSheet
 * link these calls, and progress that arrives without a sheet is dropped.
 */
#include "src/app/KesaDocument.h"

#include "platform/appkit/Window.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/peer/KesaNetwork.h"

#include <QMessageBox>
#include <QPushButton>

// The document as the peer exchange's delegate: the pairing question, the progress sheet and saves.

namespace {

QString networkText(const char* key)
{
    return platform::localized(QString::fromLatin1(key));
}

// The name a peer claims is its own word: it is shown beside the address the connection comes from.
QString claimedNameAndAddress(const QString& hostText, const QHostAddress& address)
{
    bool isIPv4 = false;
    // The conversion also succeeds for an IPv4 address mapped into IPv6, so such a peer is shown
    // in dotted form and matches a host text that gives the same address.
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    const QString where = isIPv4 ? QHostAddress(ipv4).toString() : address.toString();
    return hostText.isEmpty() || hostText == where ? where : QStringLiteral("%1 (%2)").arg(hostText, where);
}

QString addressText(const QHostAddress& address)
{
    return claimedNameAndAddress(QString(), address);
}

// Progress as the sheet shows it: index ÷ total, or moving without a measure for no total.
double progressOf(int64_t index, int64_t total)
{
    // Item 3 of 4 gives 0.75. A total of 0 gives -1.0, which also avoids dividing by zero.
    return total < 1 ? -1.0 : double(index) / double(total);
}

} // namespace

void KesaDocument::showNetworkProgressSheetWithPeerInfo(KesaNetwork& network, const platform::ValueDictionary& peerInfo,
                                                        const QString& address)
{
    // Both an accepted question and networkAcceptedPairingRequestWith come here; whichever is
    // first makes the sheet and the other changes nothing.
    if (m_progressSheet) return;
    m_progressSheet = std::make_unique<NetworkProgressSheetController>(this, network, peerInfo, address);
    m_progressSheet->setDelegate(this);
    if (platform::Window* window = windowForSheet()) m_progressSheet->displaySheetForWindow(*window);
}

void KesaDocument::networkProgressSheetDidClose(NetworkProgressSheetController& controller)
{
    // A close reported by a controller that is no longer the current one must not release its
    // successor. The move below empties the member at once, so a new sheet can be made before the
    // queue runs.
    if (m_progressSheet.get() != &controller) return;
    // Released after the sheet's own call has returned.
    platform::MainQueue::post([sheet = std::shared_ptr<NetworkProgressSheetController>(std::move(m_progressSheet))] {});
}

void KesaDocument::networkPerformPairingWith(KesaNetwork& network, const platform::ValueDictionary&, const QString& hostText,
                                             const QHostAddress& address)
{
    // One question at a time: a newer request closes the one still on screen.
    if (m_pairingAlert) m_pairingAlert->close();
    auto* alert = new QMessageBox(windowForSheet());
    // The alert deletes itself when closed, so the member must not be used as a live pointer after
    // that.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::Question);
    alert->setWindowTitle(networkText("KesaNetwork:Pairing"));
    alert->setText(networkText("KesaNetwork:Pairing"));
    alert->setInformativeText(platform::format(networkText("KesaNetwork:Accept synchronization request from %@"),
                                               claimedNameAndAddress(hostText, address)));
    QPushButton* accept = alert->addButton(networkText("KesaNetwork:Accept"), QMessageBox::AcceptRole);
    QPushButton* always = alert->addButton(networkText("KesaNetwork:Always Accept"), QMessageBox::AcceptRole);
    QPushButton* deny = alert->addButton(networkText("KesaNetwork:Deny Pairing"), QMessageBox::RejectRole);
    alert->setDefaultButton(accept);
    alert->setEscapeButton(deny);
    m_pairingAlert = alert;
    m_peerAddress = address;
    KesaNetwork* answering = &network;
    // The alert is the context object, so the connection ends with it. The network is held by
    // plain pointer and must outlive the question.
    QObject::connect(alert, &QMessageBox::buttonClicked, alert, [this, answering, accept, always](QAbstractButton* clicked) {
        m_pairingAlert = nullptr; // answered: a close from now on ends nothing
        // Only the two accept buttons accept; Deny, which the Escape key also triggers, refuses
        // the request.
        if (clicked != accept && clicked != always) {
            answering->denyPairingRequest();
            return;
        }
        answering->acceptPairingRequestAndGeneratePasscode(clicked == always);
        // The connection may be gone by the time the user has answered; no sheet is shown then.
        if (answering->isConnected())
            showNetworkProgressSheetWithPeerInfo(*answering, answering->currentPeerInfo().value_or(platform::ValueDictionary()),
                                                 addressText(m_peerAddress));
    });
    // open() returns at once, so the network's call is not held up while the user decides; the
    // answer arrives through the handler above.
    alert->open();
}

void KesaDocument::networkAcceptedPairingRequestWith(KesaNetwork& network, const platform::ValueDictionary& peerInfo, const QString&,
                                                     const QHostAddress& address)
{
    m_peerAddress = address;
    // The network's current peer info is preferred; the info passed in is used only when the
    // network has none.
    showNetworkProgressSheetWithPeerInfo(network, network.currentPeerInfo().value_or(peerInfo), addressText(address));
}

void KesaDocument::networkWillDownloadNextItem(KesaNetwork&, const QString& description, int64_t index, int64_t total)
{
    if (m_progressSheet) m_progressSheet->updateProgressWithMessage(description, progressOf(index, total));
}

void KesaDocument::networkDidDownloadItemWithIndex(KesaNetwork&, int64_t index, int64_t total)
{
    // index counts from 0 and this item is done, hence the added 1: with a total of 4, item 0
    // moves the progress from 0 to 0.25, and the last item, 3, brings it to 1.0. No new message is
    // passed.
    if (m_progressSheet) m_progressSheet->updateProgressWithMessage(std::nullopt, progressOf(index + 1, total));
}

void KesaDocument::networkPeerRequestedItem(KesaNetwork&, const QString& description, int64_t index, int64_t total)
{
    if (m_progressSheet) m_progressSheet->updateProgressWithMessage(description, progressOf(index, total));
}

void KesaDocument::networkDidCloseConnection(KesaNetwork&, platform::PeerConnection&)
{
    // A question still up ends unanswered (its answer would find no connection).
    if (QMessageBox* alert = m_pairingAlert) {
        // The member is cleared and the handler disconnected before the close, so closing the
        // alert cannot send a denial to the network.
        m_pairingAlert = nullptr;
        QObject::disconnect(alert, &QMessageBox::buttonClicked, nullptr, nullptr);
        alert->close();
    }
    if (m_progressSheet) m_progressSheet->dismissProgress();
}

void KesaDocument::networkSaveDataWithCompletionHandler(KesaNetwork&, std::function<void(bool)> handler)
{
    // The exchange goes on only once what it stored is on disk.
    saveDocument([handler = std::move(handler)](const platform::Error& error) { handler(!error.isSet()); });
}
