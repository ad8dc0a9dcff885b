#pragma once

#include "platform/network/PeerMessage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <cstdint>
#include <vector>

namespace platform {

// Reads the frames a peer sends on one connection and checks them: the frame header, the request
// numbering, the replies against the requests this side sent, the properties block and the
// message's type across its frames. Completed messages come out in the order their last frames
// arrived; a compressed body is inflated. A plain value: the connection owns one (main thread),
// and the fuzz target feeds one directly.
//
// Fatal faults (the connection must fail): bad magic; a frame size below 12 or above
// kPeerMaxFrameSize; a request that neither continues one being received nor is numbered one
// above the highest so far; a reply numbered above the requests sent; an invalid properties block;
// a type that changes within a message (except an error frame continuing a reply); a body that
// does not inflate; a message above Limits::maxMessageSize (inflating stops at that bound); a
// request beyond Limits::maxPendingRequests being received at once. Frames of types 3 to 15 and
// replies to requests no longer awaited are skipped.
class PeerFrameReader {
public:
    struct Limits {
        qsizetype maxMessageSize = qsizetype(64) << 20; // bytes of properties and inflated body
        int maxPendingRequests = 16;                     // requests being received at once
    };

    PeerFrameReader() = default;
    explicit PeerFrameReader(Limits limits) : m_limits(limits) {}

    // Takes received bytes and reads every frame they complete; completed messages are appended to
    // *completed. False from the first fatal fault on (error() says which); nothing more is read.
    bool read(QByteArrayView bytes, std::vector<PeerMessage>* completed);
    bool hasFailed() const { return m_failed; }
    const PeerError& error() const { return m_error; }

    // What this side sent: a request's number, and whether its reply is awaited.
    void noteRequestSent(uint32_t number, bool awaitsReply);
    // A reply no longer awaited (its request was given up); its frames are skipped from now on.
    void forgetAwaitedReply(uint32_t number) { m_awaited.remove(number); m_replies.remove(number); }
    const QSet<uint32_t>& awaitedReplies() const { return m_awaited; }

    // Frames read completely so far, and whether bytes of an unfinished frame are held.
    uint64_t framesRead() const { return m_framesRead; }
    bool isWithinFrame() const { return !m_buffer.isEmpty(); }

private:
    // A message whose frames are still arriving.
    struct Partial {
        PeerMessage message;
        QByteArray collected;     // bytes after the properties block (or before it was whole)
        bool haveProperties = false;
        qsizetype size = 0;       // every payload byte so far
    };

    // Checks a header; *frameSize its frame's size.
    bool checkHeader(const char* header, qsizetype* frameSize);
    bool readFrame(const char* header, QByteArrayView payload, std::vector<PeerMessage>* completed);
    Partial* requestFrame(uint32_t number, uint16_t flags);
    Partial* replyFrame(uint32_t number, uint16_t flags, bool* skip);
    bool append(Partial& partial, QByteArrayView payload);
    bool complete(Partial& partial, PeerMessage* out);
    bool fail(long long code, const QString& text);

    Limits m_limits;
    QByteArray m_buffer; // bytes of the frame being received
    uint64_t m_framesRead = 0;
    uint32_t m_highestRequest = 0;
    uint32_t m_requestsSent = 0;
    QSet<uint32_t> m_awaited;
    QHash<uint32_t, Partial> m_requests; // being received
    QHash<uint32_t, Partial> m_replies;  // being received
    bool m_failed = false;
    PeerError m_error;
};

} // namespace platform
