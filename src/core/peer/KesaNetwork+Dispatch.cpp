/*
 * Runs the protocol's control side: a message is checked for a known type, then for its turn, and
 * only then reaches its handler. The turn depends on which side opened the connection and on flags
 * the handlers set as the exchange advances, so a handler can rely on the state that refusalOf has
 * tested. After the handler, the silence timer is armed again for whatever the exchange now waits
 * for. Unknown types, refusals and timeouts all end the connection.
 */
#include "src/core/peer/KesaNetwork.h"

#include "platform/foundation/text/Format.h"
#include "src/core/peer/KesaNetworkKeys.h"
#include "src/core/peer/KesaNetworkPayload.h"
#include "src/core/peer/KesaNetworkMessage.h"

#include <cmath>

void KesaNetwork::handleNetworkMessage(const KesaNetworkMessage& message)
{
    const int32_t type = message.type();
    if (KesaNetworkMessage::typeName(type).isNull()) {
        sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Error: unknown protocol message type used: %ld"), long(type)));
        closeConnection();
        return;
    }
    // Stands before the switch because handlers use m_data and m_requestedObject without testing
    // them again.
    if (const QString reason = refusalOf(message); !reason.isNull()) {
        refuse(reason);
        return;
    }
    const platform::Value& payload = message.payload();
    switch (type) {
    case kKNPairingRequest: handlePairingRequest(payload); break;
    case kKNPairingDenied:
        sendNetworkDelegateMessage(QStringLiteral("KesaNetwork: Peer denied pairing"));
        closeConnection();
        break;
    case kKNPairingAccepted:
    case kKNExchangableObjectsDelivery: handleObjectAndPeerInformation(type, payload); break;
    case kKNExchangableObjectsRequest: sendObjectAndPeerInformationWithMessage(kKNExchangableObjectsDelivery); break;
    case kKNPeerDownloadInformation: setPeerDownloadInformation(payload); break;
    case kPNObjectRequest: sendExchangeableObject(payload); break;
    case kPNObjectDelivery: handleObjectDelivery(payload); break;
    case kKNControlHandover:
        // The handover arrives on both sides. A side that has already handed over is done; the
        // other now takes its own turn at fetching, and m_objectsRequested lets the coming
        // delivery pass refusalOf.
        if (m_didHandoverControlToPeer) {
            finalizeDownload();
        } else {
            m_objectsRequested = true;
            sendRequestWithMessage(kKNExchangableObjectsRequest);
        }
        break;
    case kKNPairingDocumentIdRequest: sendDocumentIdForPairingResponse(); break;
    case kKNPairingDocumentIdResponse: handleDocumentIdResponse(payload); break;
    default: break;
    }
    // The handler may have closed the connection or begun a save, so the wait is worked out afresh
    // from the state it left.
    if (m_connection && !m_closing) waitFor(currentWait());
}

// A null string means the message may be handled; a text is the reason for refusing it.
QString KesaNetwork::refusalOf(const KesaNetworkMessage& message) const
{
    const int32_t type = message.type();
    const QString name = KesaNetworkMessage::typeName(type);
    if (!m_data) return platform::format(QStringLiteral("KesaNetwork: Refusing %@: no document is bound"), name);
    if (!m_pairingAccepted) {
        bool inTurn = false;
        // The opening side first accepts the document id response, then, once it has asked for
        // pairing, the denial or acceptance. The other side accepts the two matching requests,
        // while their flags are still unset.
        if (m_didInitiateConnection) {
            inTurn = (type == kKNPairingDocumentIdResponse && m_documentIdRequested && !m_pairingRequested) ||
                     ((type == kKNPairingDenied || type == kKNPairingAccepted) && m_pairingRequested);
        } else {
            inTurn = (type == kKNPairingDocumentIdRequest && !m_documentIdRequested) ||
                     (type == kKNPairingRequest && !m_pairingRequested);
        }
        return inTurn ? QString() : platform::format(QStringLiteral("KesaNetwork: Refusing %@ before pairing was accepted"), name);
    }
    bool inTurn = false;
    switch (type) {
    case kKNExchangableObjectsRequest:
    case kKNControlHandover: inTurn = true; break;
    case kKNExchangableObjectsDelivery: inTurn = m_objectsRequested; break;
    case kKNPeerDownloadInformation:
    case kPNObjectRequest: inTurn = m_offerSent; break;
    // A delivery is in turn only while a request is outstanding; handleObjectDelivery dereferences
    // that request.
    case kPNObjectDelivery: inTurn = m_requestedObject.has_value(); break;
    default: break; // the pairing's messages have had their turn
    }
    return inTurn ? QString() : platform::format(QStringLiteral("KesaNetwork: Refusing %@ out of turn"), name);
}

void KesaNetwork::refuse(const QString& reason)
{
    sendNetworkDelegateMessage(reason);
    closeConnection();
}

bool KesaNetwork::isBoundPeer(const platform::ValueDictionary& peerInfo) const
{
    const platform::Value& id = peerInfo.value(kesanetwork::key(kesanetwork::kPairingDocumentIdKey));
    return (id.isString() ? id.toString() : QString()) == m_boundPeerDocumentId.value_or(QString());
}

KesaNetwork::Waiting KesaNetwork::currentWait() const
{
    // A pending save comes first, so local saving time is not counted as the peer's silence.
    if (!m_connection || m_closing || m_savePending) return Waiting::nothing;
    if (m_pairingQuestionOpen) return Waiting::pairingQuestion;
    if (m_didInitiateConnection && m_pairingRequested && !m_pairingAccepted) return Waiting::pairingAnswer;
    return Waiting::peer;
}

void KesaNetwork::waitFor(Waiting waiting)
{
    // Cancelling first keeps at most one wait running; for Waiting::nothing the timer id stays 0.
    platform::Clock::cancel(m_waitTimer);
    m_waitTimer = 0;
    m_waiting = waiting;
    double seconds = 0;
    switch (waiting) {
    case Waiting::peer: seconds = kSilenceTimeout; break;
    case Waiting::pairingAnswer: seconds = kPairingAnswerTimeout; break;
    case Waiting::pairingQuestion: seconds = kPairingQuestionTimeout; break;
    case Waiting::nothing: return;
    }
    const double armedAt = platform::Clock::now();
    m_waitTimer = platform::Clock::callAfter(seconds, [this, armedAt] { waitTimedOut(armedAt); });
}

void KesaNetwork::waitTimedOut(double armedAt)
{
    m_waitTimer = 0;
    if (!m_connection) return;
    // This deadline is fixed: frames that arrive meanwhile do not extend it, unlike the waits
    // below.
    if (m_waiting == Waiting::pairingQuestion) {
        sendNetworkDelegateMessage(QStringLiteral("KesaNetwork: The pairing request was not answered in time"));
        closeConnection();
        return;
    }
    // A message still arriving frame by frame is no silence: the wait counts from its last frame.
    const double seconds = m_waiting == Waiting::pairingAnswer ? kPairingAnswerTimeout : kSilenceTimeout;
    // With a 60 second wait armed at 100 and a last frame at 130, the timer firing at 160 is set
    // again for 190 and now counts from 130.
    const double lastFrame = m_connection->lastFrameTime();
    if (lastFrame > armedAt) {
        m_waitTimer = platform::Clock::callAt(lastFrame + seconds, [this, lastFrame] { waitTimedOut(lastFrame); });
        return;
    }
    sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Peer did not answer within %ld seconds: %@"),
                                                long(std::lround(seconds)), m_connection->description()));
    // Set before the failure is reported, so currentWait answers nothing from here on and no new
    // wait is armed.
    m_closing = true;
    m_connection->fail(platform::PeerError::transport(platform::kPeerTimedOut, QStringLiteral("The peer did not answer in time")));
}
