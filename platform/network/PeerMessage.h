#pragma once

#include "platform/foundation/values/Error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

namespace platform {

// A message's properties in their order on the wire: key, value pairs of texts.
using PeerProperties = QList<QPair<QString, QString>>;
// The value of the first property with the key, or a null text.
QString peerProperty(const PeerProperties& properties, const QString& key);

// The frame types a message may have.
enum class PeerMessageType : uint8_t { request = 0, reply = 1, error = 2 };

// One message of the peer exchange's transport as the application sends and receives it: a
// request, a reply or an error reply, with its number, its flags, its properties and its body
// (as the application sees it: inflated when it travelled compressed).
struct PeerMessage {
    PeerMessageType type = PeerMessageType::request;
    uint32_t number = 0; // of the request; a reply carries its request's
    bool compressed = false;
    bool urgent = false;
    bool noReply = false;
    bool meta = false; // a control request of the transport itself (the close request)
    PeerProperties properties;
    QByteArray body;

    QString property(const QString& key) const { return peerProperty(properties, key); }
};

// The transport's own error domain and codes. 404, 403 and 501 travel in error replies; 599 is
// given to an error reply that names no domain or code 0.
inline constexpr const char* kPeerTransportErrorDomain = "BRPeerTransportErrorDomain";
enum PeerTransportErrorCode : long long {
    kPeerProtocolError = 1,         // a frame or message broke the wire format
    kPeerTimedOut = 2,              // a wait of the connection ran out
    kPeerClosedBeforeReply = 3,     // the connection closed while the reply was awaited
    kPeerLimitExceeded = 4,         // a frame, message or number of pending requests beyond its cap
    kPeerSocketFailed = 5,          // the socket reported an error
    kPeerNotOpen = 6,               // a request sent on a connection that is not open
    kPeerCloseDenied = 403,
    kPeerNoHandler = 404,
    kPeerHandlerFailed = 501,
    kPeerUnknownRemoteError = 599,
};

// The key of an error's text among its additional information.
inline constexpr const char* kPeerLocalizedDescriptionKey = "NSLocalizedDescription";
// The properties that carry an error reply's domain and code.
inline constexpr const char* kPeerErrorDomainKey = "Error-Domain";
inline constexpr const char* kPeerErrorCodeKey = "Error-Code";
// Each text of an error reply is cut to this many UTF-8 bytes, sent or received.
inline constexpr int kPeerMaxErrorTextBytes = 1024;

// An error of the transport or one a peer sent: domain, code and the additional information as
// texts (the error's text under kPeerLocalizedDescriptionKey).
struct PeerError {
    QString domain;
    long long code = 0;
    PeerProperties info;

    static PeerError transport(long long code, const QString& text);
    QString text() const { return peerProperty(info, QString::fromLatin1(kPeerLocalizedDescriptionKey)); }
    Error toError() const { return Error(domain, code, text()); }
    bool operator==(const PeerError&) const = default;
};

// An error reply's properties: "Error-Domain", "Error-Code" as decimal text, then each text of the
// additional information under its own key (cut to kPeerMaxErrorTextBytes).
PeerProperties peerErrorReplyProperties(const PeerError& error);
// The error an error reply's properties carry; a missing domain or a code of 0 gives the
// transport's domain with kPeerUnknownRemoteError. Texts are cut as above.
PeerError peerErrorFromReplyProperties(const PeerProperties& properties);

} // namespace platform
