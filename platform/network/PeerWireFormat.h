#pragma once

#include "platform/network/PeerMessage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

namespace platform {

// The byte forms of the peer exchange's transport, as pure functions: the 12-byte frame header,
// the properties block with its nine one-byte abbreviations, and a message's encoded form (the
// properties block, then the body, zlib-compressed when flagged). Integers are big-endian.
//
// Frame:  magic 9B 34 F2 06 | message number (4) | flags (2) | frame size (2, header included) | payload
// Block:  length L (2) | L bytes of NUL-terminated UTF-8 texts: key, value, key, value...
//
// Every function may be called from any thread.

inline constexpr uint32_t kPeerFrameMagic = 0x9B34F206;
inline constexpr int kPeerFrameHeaderSize = 12;
// The largest frame written, and the largest a peer may send (a larger one fails the connection).
inline constexpr int kPeerMaxFrameSize = 16384;
// A normal message's frames while an urgent one waits right behind it.
inline constexpr int kPeerUrgentNeighbourFrameSize = 4096;
inline constexpr int kPeerMaxPropertiesLength = 65535;

// The flag bits of a frame header.
enum PeerFrameFlag : uint16_t {
    kPeerFrameTypeMask = 0x000F, // PeerMessageType; 3 to 15 are unknown types
    kPeerFlagCompressed = 0x0010,
    kPeerFlagUrgent = 0x0020,
    kPeerFlagNoReply = 0x0040,
    kPeerFlagMoreComing = 0x0080,
    kPeerFlagMeta = 0x0100,
};

struct PeerFrameHeader {
    uint32_t magic = kPeerFrameMagic;
    uint32_t number = 0;
    uint16_t flags = 0;
    uint16_t frameSize = kPeerFrameHeaderSize;

    int type() const { return flags & kPeerFrameTypeMask; }
    bool moreComing() const { return flags & kPeerFlagMoreComing; }
};

// One frame: the header for `number` and `flags` with the payload's size, then the payload. The
// payload is at most kPeerMaxFrameSize - kPeerFrameHeaderSize bytes.
QByteArray peerFrame(uint32_t number, uint16_t flags, QByteArrayView payload);
// The header in the first kPeerFrameHeaderSize bytes (the caller has that many); no checks.
PeerFrameHeader peerFrameHeader(const char* bytes);

// The flags a message's frames carry (more-coming left out).
uint16_t peerMessageFlags(const PeerMessage& message);

// The properties block, length included; nullopt when it would be longer than 65535 bytes or a
// key is empty (neither can be sent).
std::optional<QByteArray> peerPropertiesBlock(const PeerProperties& properties);
// The texts of a block's L bytes (the length field left out). Invalid: L not 0 and its last byte
// not NUL, an odd number of texts, or a text that is a single byte from 10 to 31 (no abbreviation
// has such a code); nullopt and *why then.
std::optional<PeerProperties> peerPropertiesFromBlock(QByteArrayView texts, QString* why = nullptr);

// A message's encoded form: its properties block, then its body (compressed when the message says
// so and the body is not empty). nullopt when the properties cannot be sent or compressing failed.
std::optional<QByteArray> peerEncodedMessage(const PeerMessage& message);

} // namespace platform
