/*
 * Runs the pairing handshake. The side that opened the connection asks for the peer's document id,
 * looks up the passcode it once received for that id and sends it with its pairing request. The
 * other side compares it with the passcode it issued: a match is accepted at once, otherwise the
 * delegate is asked and answers through acceptPairingRequestAndGeneratePasscode() or
 * denyPairingRequest(). m_pairingQuestionOpen links the request to its answer, so a second answer
 * to the same request does nothing.
 */
#include "src/core/peer/KesaNetwork.h"

#include "platform/foundation/text/Format.h"
#include "src/core/peer/KesaNetworkDelegate.h"
#include "src/core/peer/KesaNetworkKeys.h"
#include "src/core/peer/KesaNetworkPayload.h"
#include "src/core/peer/KesaNetworkPasscode.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"

using kesanetwork::key;
using kesanetwork::stringFor;

void KesaNetwork::requestDocumentIdForPairing()
{
    m_documentIdRequested = true;
    sendRequestWithMessage(kKNPairingDocumentIdRequest);
    waitFor(currentWait());
}

void KesaNetwork::sendDocumentIdForPairingResponse()
{
    // Sets the same flag as the asking side, so on both sides it means that the document id step
    // has begun.
    m_documentIdRequested = true;
    // The key is sent even when documentId() is empty. The receiver then binds no id and goes on
    // to pair without a passcode.
    sendRequestWithMessage(kKNPairingDocumentIdResponse, platform::ValueDictionary{{key(kesanetwork::kPairingDocumentIdKey), documentId()}});
}

void KesaNetwork::handleDocumentIdResponse(const platform::Value& payload)
{
    if (!payload.isDictionary()) {
        sendNetworkDelegateMessage(QStringLiteral("KesaNetwork: Peer sent invalid pairing document id response request"));
        closeConnection();
        return;
    }
    const QString id = stringFor(payload.toDictionary(), kesanetwork::kPairingDocumentIdKey);
    // An empty id leaves m_boundPeerDocumentId unset but does not stop the pairing.
    if (!id.isEmpty()) m_boundPeerDocumentId = id;
    startPairingWithDocumentId(id);
}

void KesaNetwork::startPairingWithDocumentId(const QString& documentId)
{
    if (!isConnected()) return;
    QString passcode;
    // The passcode is filed under the peer's document id, not this side's. Without one the request
    // still goes out, and the peer has to put the question to its delegate.
    if (!documentId.isEmpty() && m_data && m_data->preferences())
        passcode = stringFor(m_data->preferences()->receivedNetworkSyncPasscodes(), documentId);
    m_pairingRequested = true;
    sendRequestWithMessage(kKNPairingRequest, assemblePeerInfoWithPasscode(passcode));
}

// Used in both directions: for the pairing request and for the offer that accepts it. Empty values
// are left out, so a missing passcode key means that there is none to show.
platform::ValueDictionary KesaNetwork::assemblePeerInfoWithPasscode(const QString& passcode) const
{
    platform::ValueDictionary info;
    if (const QString id = documentId(); !id.isEmpty()) info.insert(key(kesanetwork::kPairingDocumentIdKey), id);
    if (const QString name = networkHostName(); !name.isEmpty()) info.insert(key(kesanetwork::kPairingHostNameKey), name);
    if (!passcode.isEmpty()) info.insert(key(kesanetwork::kPairingDocumentPasscodeKey), passcode);
    return info;
}

void KesaNetwork::handlePairingRequest(const platform::Value& payload)
{
    m_pairingRequested = true;
    if (!payload.isDictionary()) {
        sendNetworkDelegateMessage(QStringLiteral("KesaNetwork: Peer sent invalid pairing request"));
        closeConnection();
        return;
    }
    const platform::ValueDictionary& info = payload.toDictionary();
    // Stored before the passcode check, because currentPeerInfoPasscodeIsValid() and the accepting
    // method both read the peer from m_currentPeerInfo.
    m_currentPeerInfo = info;
    m_boundPeerDocumentId = stringFor(info, kesanetwork::kPairingDocumentIdKey);
    const QString hostText = hostTextForPeerInfo(info);
    const QHostAddress address = m_connection->peerAddress();
    // Has to be set before either branch: acceptPairingRequestAndGeneratePasscode() returns
    // without sending anything while no question is open.
    m_pairingQuestionOpen = true;
    if (currentPeerInfoPasscodeIsValid()) {
        if (m_delegate) m_delegate->networkAcceptedPairingRequestWith(*this, info, hostText, address);
        // No new passcode here, as the peer has just shown one that works.
        acceptPairingRequestAndGeneratePasscode(false);
        return;
    }
    // Set before the delegate is asked. An answer given inside that call sets its own wait, which
    // a later waitFor() here would overwrite.
    waitFor(currentWait());
    // The delegate may answer from inside this call.
    if (m_delegate) m_delegate->networkPerformPairingWith(*this, info, hostText, address);
}

bool KesaNetwork::currentPeerInfoPasscodeIsValid() const
{
    if (!m_currentPeerInfo || !m_data || !m_data->preferences()) return false;
    const QString id = stringFor(*m_currentPeerInfo, kesanetwork::kPairingDocumentIdKey);
    const QString passcode = stringFor(*m_currentPeerInfo, kesanetwork::kPairingDocumentPasscodeKey);
    // Both must be present. Otherwise a peer without a passcode could be compared with an id that
    // has none issued, empty against empty.
    if (id.isEmpty() || passcode.isEmpty()) return false;
    // The dictionary is a copy read from the keyring: held while its value is compared.
    const platform::ValueDictionary issued = m_data->preferences()->issuedNetworkSyncPasscodes(preferences().peerPairingGeneration());
    return KesaNetworkPasscode::passcodesMatch(stringFor(issued, id), passcode);
}

// Prefers the name the peer gave, then its address. An IPv4 address mapped into IPv6 converts as
// well, so it is shown in the familiar dotted form. Without a name or a connection the text is
// empty.
QString KesaNetwork::hostTextForPeerInfo(const platform::ValueDictionary& peerInfo) const
{
    const QString name = stringFor(peerInfo, kesanetwork::kPairingHostNameKey);
    if (!name.isEmpty()) return name;
    bool isIPv4 = false;
    const quint32 ipv4 = m_connection ? m_connection->peerAddress().toIPv4Address(&isIPv4) : 0;
    return isIPv4 ? QHostAddress(ipv4).toString() : (m_connection ? m_connection->peerAddress().toString() : QString());
}

void KesaNetwork::acceptPairingRequestAndGeneratePasscode(bool generatePasscode)
{
    // An answer that comes late, after the connection has gone or begun to close, or after another
    // answer, is dropped.
    if (!m_pairingQuestionOpen || !m_connection || m_closing) return;
    m_pairingQuestionOpen = false;
    QString passcode;
    const QString peerId = m_currentPeerInfo ? stringFor(*m_currentPeerInfo, kesanetwork::kPairingDocumentIdKey) : QString();
    // A peer without a document id is accepted but gets no passcode, since there would be no id to
    // file it under.
    if (generatePasscode && !peerId.isEmpty() && m_data->preferences()) {
        passcode = KesaNetworkPasscode::generatePasscode();
        // Filed with the same generation value that currentPeerInfoPasscodeIsValid() looks up, so
        // the passcode is found at the next pairing as long as that preference stays the same.
        m_data->preferences()->addIssuedNetworkSyncPasscode(passcode, peerId, preferences().peerPairingGeneration());
    }
    m_pairingAccepted = true;
    sendObjectAndPeerInformationWithMessage(kKNPairingAccepted, passcode);
    waitFor(currentWait());
}

void KesaNetwork::denyPairingRequest()
{
    if (!m_pairingQuestionOpen || !m_connection || m_closing) return;
    // Closes the question, so a later accept for the same request returns at its first check.
    m_pairingQuestionOpen = false;
    sendRequestWithMessage(kKNPairingDenied);
    // A closes; a peer that does not is closed by the wait.
    waitFor(currentWait());
}
