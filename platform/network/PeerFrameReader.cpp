/*
 * Cuts a received byte stream into frames and joins the frames into whole messages, whose parts
 * may arrive interleaved. Bytes enter through read, which checks each header and passes whole
 * frames to readFrame; this finds or starts the partial message for the frame's number, appends
 * the payload and, on the last frame, completes it. Replies are accepted only for numbers
 * announced beforehand through noteRequestSent. A broken rule or limit goes through fail, after
 * which the reader takes no more input.
 */
#include "platform/network/PeerFrameReader.h"

#include "platform/foundation/values/Compression.h"
#include "platform/network/PeerWireFormat.h"

#include <QtEndian>
#include <utility>

namespace platform {

// Keeps the first error and returns false so that callers can return its result directly. It
// clears the partial messages, so a Partial pointer or reference held by a caller is invalid
// afterwards.
bool PeerFrameReader::fail(long long code, const QString& text)
{
    if (!m_failed) {
        m_failed = true;
        m_error = PeerError::transport(code, text);
        m_buffer.clear();
        m_requests.clear();
        m_replies.clear();
    }
    return false;
}

// Keeps two facts apart: the highest number sent, above which a reply is a protocol error, and the
// numbers still awaiting a reply, outside which a reply is just skipped.
void PeerFrameReader::noteRequestSent(uint32_t number, bool awaitsReply)
{
    m_requestsSent = std::max(m_requestsSent, number);
    if (awaitsReply) m_awaited.insert(number);
}

// Runs before any payload is kept, so a header cannot make the buffer grow past kPeerMaxFrameSize.
// The lower bound keeps the payload length, frame size less header size, from going negative.
bool PeerFrameReader::checkHeader(const char* header, qsizetype* frameSize)
{
    const PeerFrameHeader h = peerFrameHeader(header);
    if (h.magic != kPeerFrameMagic) return fail(kPeerProtocolError, QStringLiteral("A frame with a bad magic number"));
    if (h.frameSize < kPeerFrameHeaderSize)
        return fail(kPeerProtocolError, QStringLiteral("A frame of %1 bytes, shorter than its header").arg(h.frameSize));
    if (h.frameSize > kPeerMaxFrameSize)
        return fail(kPeerLimitExceeded, QStringLiteral("A frame of %1 bytes, above %2").arg(h.frameSize).arg(kPeerMaxFrameSize));
    *frameSize = h.frameSize;
    return true;
}

// Accepts pieces of any length, from part of a header to many frames. True means no error so far,
// not that a message was completed.
bool PeerFrameReader::read(QByteArrayView bytes, std::vector<PeerMessage>* completed)
{
    if (m_failed) return false;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype left = bytes.size() - at;
        qsizetype frameSize = 0;
        // A whole frame among the received bytes is read where it lies; only an unfinished one is kept.
        if (m_buffer.isEmpty() && left >= kPeerFrameHeaderSize) {
            const char* header = bytes.data() + at;
            if (!checkHeader(header, &frameSize)) return false;
            if (left >= frameSize) {
                if (!readFrame(header, bytes.sliced(at + kPeerFrameHeaderSize, frameSize - kPeerFrameHeaderSize), completed))
                    return false;
                at += frameSize;
                continue;
            }
        }
        // Collects the header alone first, because the frame's size is unknown until the header is
        // whole.
        if (m_buffer.size() < kPeerFrameHeaderSize) {
            const qsizetype take = std::min(left, kPeerFrameHeaderSize - m_buffer.size());
            m_buffer.append(bytes.sliced(at, take));
            at += take;
            if (m_buffer.size() < kPeerFrameHeaderSize) return true;
        }
        if (!checkHeader(m_buffer.constData(), &frameSize)) return false;
        // Takes no more than this frame needs. With 40 bytes of a 100-byte frame kept and 70 left
        // to read, 60 are taken and the other 10 begin the next frame.
        const qsizetype take = std::min(bytes.size() - at, frameSize - m_buffer.size());
        m_buffer.append(bytes.sliced(at, take));
        at += take;
        if (m_buffer.size() < frameSize) return true;
        // Empties the buffer so that the next frame can be read in place, while the local copy
        // keeps the header and payload alive during readFrame.
        const QByteArray frame = std::exchange(m_buffer, QByteArray());
        if (!readFrame(frame.constData(), QByteArrayView(frame).sliced(kPeerFrameHeaderSize), completed)) return false;
    }
    return true;
}

bool PeerFrameReader::readFrame(const char* header, QByteArrayView payload, std::vector<PeerMessage>* completed)
{
    // Counts skipped frames too; PeerConnection's frame timers rely on this count to see progress.
    ++m_framesRead;
    const PeerFrameHeader h = peerFrameHeader(header);
    Partial* partial = nullptr;
    QHash<uint32_t, Partial>* owner = nullptr;
    if (h.type() == int(PeerMessageType::request)) {
        partial = requestFrame(h.number, h.flags);
        owner = &m_requests;
    } else if (h.type() == int(PeerMessageType::reply) || h.type() == int(PeerMessageType::error)) {
        bool skip = false;
        partial = replyFrame(h.number, h.flags, &skip);
        // A null result with skip set is no failure, so this must be tested before the null check
        // below.
        if (skip) return true;
        owner = &m_replies;
    } else {
        return true; // an unknown type: skipped
    }
    if (!partial || !append(*partial, payload)) return false;
    if (h.moreComing()) return true;
    PeerMessage message;
    if (!complete(*partial, &message)) return false;
    owner->remove(h.number);
    // Once the number is forgotten, further frames of a reply to it are skipped instead of
    // starting a second message.
    if (message.type != PeerMessageType::request) m_awaited.remove(message.number);
    completed->push_back(std::move(message));
    return true;
}

PeerFrameReader::Partial* PeerFrameReader::requestFrame(uint32_t number, uint16_t flags)
{
    if (auto it = m_requests.find(number); it != m_requests.end()) {
        if (((flags & kPeerFrameTypeMask) != int(it->message.type))) {
            fail(kPeerProtocolError, QStringLiteral("The frame type changed within request %1").arg(number));
            return nullptr;
        }
        return &*it;
    }
    // Requests must begin in sequence, though they may finish in another order. After request 3
    // has begun, only 4 may begin; a 5, or a frame for a request already completed, is a protocol
    // error.
    if (number != m_highestRequest + 1) {
        fail(kPeerProtocolError, QStringLiteral("Request %1 arrived after request %2").arg(number).arg(m_highestRequest));
        return nullptr;
    }
    if (m_requests.size() >= m_limits.maxPendingRequests) {
        fail(kPeerLimitExceeded, QStringLiteral("More than %1 requests being received at once").arg(m_limits.maxPendingRequests));
        return nullptr;
    }
    m_highestRequest = number;
    Partial& partial = m_requests[number];
    partial.message.type = PeerMessageType::request;
    partial.message.number = number;
    // The first frame's flags hold for the whole message; of later frames only the type and the
    // more-coming flag are looked at.
    partial.message.compressed = flags & kPeerFlagCompressed;
    partial.message.urgent = flags & kPeerFlagUrgent;
    partial.message.noReply = flags & kPeerFlagNoReply;
    partial.message.meta = flags & kPeerFlagMeta;
    return &partial;
}

PeerFrameReader::Partial* PeerFrameReader::replyFrame(uint32_t number, uint16_t flags, bool* skip)
{
    const auto type = PeerMessageType(flags & kPeerFrameTypeMask);
    if (auto it = m_replies.find(number); it != m_replies.end()) {
        if (type != it->message.type) {
            // An error frame may continue a reply, which then becomes an error reply.
            if (type != PeerMessageType::error || it->message.type != PeerMessageType::reply) {
                fail(kPeerProtocolError, QStringLiteral("The frame type changed within reply %1").arg(number));
                return nullptr;
            }
            // What the reply has collected so far is kept, and the error frame's payload is added
            // to it.
            it->message.type = PeerMessageType::error;
        }
        return &*it;
    }
    if (number > m_requestsSent) {
        fail(kPeerProtocolError, QStringLiteral("A reply to request %1, which was never sent").arg(number));
        return nullptr;
    }
    if (!m_awaited.contains(number)) {
        *skip = true; // answered already, or never to be answered
        return nullptr;
    }
    Partial& partial = m_replies[number];
    partial.message.type = type;
    partial.message.number = number;
    partial.message.compressed = flags & kPeerFlagCompressed;
    partial.message.urgent = flags & kPeerFlagUrgent;
    return &partial;
}

bool PeerFrameReader::append(Partial& partial, QByteArrayView payload)
{
    partial.size += payload.size();
    // The 2 extra bytes are the length prefix of the properties block, which does not count
    // towards the limit. The check precedes the append, so an oversized payload is never stored.
    if (partial.size > m_limits.maxMessageSize + 2)
        return fail(kPeerLimitExceeded, QStringLiteral("A message above %1 bytes").arg(m_limits.maxMessageSize));
    partial.collected.append(payload);
    if (partial.haveProperties || partial.collected.size() < 2) return true;
    // The message starts with a 2-byte big-endian length, then the properties block. With a length
    // of 5, parsing waits for 7 bytes, however they are split over frames; those 7 are then
    // removed and what remains is the start of the body.
    const qsizetype length = qFromBigEndian<uint16_t>(partial.collected.constData());
    if (partial.collected.size() < 2 + length) return true;
    QString why;
    auto properties = peerPropertiesFromBlock(QByteArrayView(partial.collected).sliced(2, length), &why);
    if (!properties) return fail(kPeerProtocolError, why);
    partial.message.properties = std::move(*properties);
    partial.collected.remove(0, 2 + length);
    partial.haveProperties = true;
    return true;
}

bool PeerFrameReader::complete(Partial& partial, PeerMessage* out)
{
    if (!partial.haveProperties) return fail(kPeerProtocolError, QStringLiteral("A message ended inside its properties block"));
    PeerMessage& message = partial.message;
    // An empty body is passed on as it is, even with the compressed flag, since there is nothing
    // to inflate.
    if (message.compressed && !partial.collected.isEmpty()) {
        Error error;
        // The size check in append saw only the compressed bytes, so the limit is applied again to
        // the inflated body.
        auto body = zlibInflate(partial.collected, m_limits.maxMessageSize, &error);
        if (!body) {
            const bool tooLarge = error.code == kCompressionTooLarge;
            return fail(tooLarge ? kPeerLimitExceeded : kPeerProtocolError,
                        QStringLiteral("A message body that does not inflate: %1").arg(error.text));
        }
        message.body = std::move(*body);
    } else {
        message.body = std::move(partial.collected);
    }
    *out = std::move(message);
    return true;
}

} // namespace platform
