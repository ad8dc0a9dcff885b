#include "src/app/document/KesaDocument.h"

#include "platform/appkit/Window.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/peer/KesaNetwork.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>

// The document as the peer exchange's delegate: the pairing question, the progress sheet and saves.

namespace {

// The pairing question's buttons carry their response code under this property.
constexpr const char* kResponseProperty = "kesaPairingResponse";

QString networkText(const char* key)
{
    return platform::localized(QString::fromLatin1(key));
}

// The name a peer claims is its own word: it is shown beside the address the connection comes from.
QString claimedNameAndAddress(const QString& hostText, const QHostAddress& address)
{
    bool isIPv4 = false;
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
    return total < 1 ? -1.0 : double(index) / double(total);
}

} // namespace

void KesaDocument::showNetworkProgressSheetWithPeerInfo(KesaNetwork& network, const platform::ValueDictionary& peerInfo,
                                                        const QString& address)
{
    if (m_progressSheet) return;
    m_progressSheet = std::make_unique<NetworkProgressSheetController>(this, network, peerInfo, address);
    m_progressSheet->setDelegate(static_cast<NetworkProgressSheetControllerDelegate*>(this));
    if (platform::Window* window = windowForSheet()) m_progressSheet->displaySheetForWindow(*window);
}

void KesaDocument::networkProgressSheetDidClose(NetworkProgressSheetController& controller)
{
    if (m_progressSheet.get() != &controller) return;
    // Released after the sheet's own call has returned.
    platform::MainQueue::post([sheet = std::shared_ptr<NetworkProgressSheetController>(std::move(m_progressSheet))] {});
}

void KesaDocument::networkPerformPairingWith(KesaNetwork& network, const platform::ValueDictionary&, const QString& hostText,
                                             const QHostAddress& address)
{
    // The network holds one connection, so no second question can come while one is asked; should
    // one come all the same, it is denied and the open question stays.
    if (m_pairingAlert) {
        network.denyPairingRequest();
        return;
    }
    auto* alert = new QMessageBox(windowForSheet());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::Question);
    alert->setWindowTitle(networkText("KesaNetwork:Pairing"));
    alert->setText(networkText("KesaNetwork:Pairing"));
    alert->setInformativeText(platform::format(networkText("KesaNetwork:Accept synchronization request from %@"),
                                               claimedNameAndAddress(hostText, address)));
    const std::pair<const char*, int> buttons[] = {{"KesaNetwork:Accept", kPairingAcceptResponse},
                                                   {"KesaNetwork:Always Accept", kPairingAlwaysAcceptResponse},
                                                   {"KesaNetwork:Deny Pairing", kPairingDenyResponse}};
    for (const auto& [key, response] : buttons) {
        QPushButton* button = alert->addButton(networkText(key), response == kPairingDenyResponse ? QMessageBox::RejectRole
                                                                                                  : QMessageBox::AcceptRole);
        button->setProperty(kResponseProperty, response);
        if (response == kPairingAcceptResponse) alert->setDefaultButton(button);
        if (response == kPairingDenyResponse) alert->setEscapeButton(button); // Escape denies
    }
    m_pairingAlert = alert;
    m_pairingNetwork = &network;
    m_shouldHandleNetwork = true;
    m_peerAddress = address;
    // Ended by a button, by Escape, by the window's close (no button: denied) or by the connection's
    // close (then nothing is answered).
    QObject::connect(alert, &QDialog::finished, alert, [this, alert] {
        const QAbstractButton* clicked = alert->clickedButton();
        pairingAlertDidEnd(clicked ? clicked->property(kResponseProperty).toInt() : kPairingDenyResponse);
    });
    alert->open();
}

void KesaDocument::pairingAlertDidEnd(int response)
{
    KesaNetwork* network = std::exchange(m_pairingNetwork, nullptr);
    const bool answer = std::exchange(m_shouldHandleNetwork, false);
    m_pairingAlert = nullptr; // the alert deletes itself once closed
    if (!answer || !network) return;
    if (response != kPairingAcceptResponse && response != kPairingAlwaysAcceptResponse) {
        network->denyPairingRequest();
        return;
    }
    network->acceptPairingRequestAndGeneratePasscode(response == kPairingAlwaysAcceptResponse);
    if (network->isConnected())
        showNetworkProgressSheetWithPeerInfo(*network, network->currentPeerInfo().value_or(platform::ValueDictionary()),
                                             addressText(m_peerAddress));
}

void KesaDocument::networkAcceptedPairingRequestWith(KesaNetwork& network, const platform::ValueDictionary& peerInfo, const QString&,
                                                     const QHostAddress& address)
{
    m_peerAddress = address;
    showNetworkProgressSheetWithPeerInfo(network, network.currentPeerInfo().value_or(peerInfo), addressText(address));
}

void KesaDocument::networkWillDownloadNextItem(KesaNetwork&, const QString& description, int64_t index, int64_t total)
{
    if (m_progressSheet) m_progressSheet->updateProgressWithMessage(description, progressOf(index, total));
}

void KesaDocument::networkDidDownloadItemWithIndex(KesaNetwork&, int64_t index, int64_t total)
{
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
        m_shouldHandleNetwork = false;
        alert->done(kPairingDenyResponse);
    }
    if (m_progressSheet) m_progressSheet->dismissProgress();
}

void KesaDocument::networkSaveDataWithCompletionHandler(KesaNetwork&, std::function<void(bool)> handler)
{
    // Only a save in place: an untitled or read-only document, or one of an older type, would need
    // the user to choose a place, which an exchange cannot wait for. It answers false (the exchange
    // ends, what came stays in the document unsaved).
    if (filePath().isEmpty() || isReadOnly() || !isCurrentFileType()) {
        handler(false);
        return;
    }
    // The exchange goes on only once what it stored is on disk.
    saveDocument([handler = std::move(handler)](const platform::Error& error) { handler(!error.isSet()); });
}
