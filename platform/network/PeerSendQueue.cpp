/*
 * Interleaves outgoing messages by cutting one frame at a time from the head of a deque.
 * takeNextFrame() removes the head, and place() puts it back while bytes remain; new messages
 * enter through place() too. The written count links the two, as it tells a started message from
 * one still waiting for its first frame.
 */
#include "platform/network/PeerSendQueue.h"

#include "platform/network/PeerWireFormat.h"

#include <algorithm>

namespace platform {

bool PeerSendQueue::Message::urgent() const
{
    return flags & kPeerFlagUrgent;
}

std::deque<uint32_t> PeerSendQueue::numbers() const
{
    std::deque<uint32_t> numbers;
    for (const Message& m : m_queue) numbers.push_back(m.number);
    return numbers;
}

void PeerSendQueue::place(Message message, bool isNew)
{
    const size_t count = m_queue.size();
    size_t index = count;
    // Re-placing an urgent message into normal, urgent, normal, normal finds the urgent one at
    // index 1 and inserts at 3, leaving one normal message between them. With at most one message
    // queued, the end is already the right place.
    if (message.urgent() && count > 1) {
        // From the back: right behind a message not yet started (when new), or two places behind
        // the last urgent message (one normal message between them); never before place 1.
        for (index = count - 1; index > 0; --index) {
            const Message& other = m_queue[index];
            if (other.urgent()) {
                index = std::min(index + 2, count);
                break;
            }
            if (isNew && other.written == 0) {
                index += 1;
                break;
            }
        }
        if (index == 0) index = 1;
    }
    m_queue.insert(m_queue.begin() + qsizetype(index), std::move(message));
}

QByteArray PeerSendQueue::takeNextFrame()
{
    if (m_queue.empty()) return QByteArray();
    Message message = std::move(m_queue.front());
    m_queue.pop_front();
    // Read after the pop, so the front is now the message behind the one being written.
    const bool urgentBehind = !m_queue.empty() && m_queue.front().urgent();
    const int frameSize = !message.urgent() && urgentBehind ? kPeerUrgentNeighbourFrameSize : kPeerMaxFrameSize;
    // A full frame carries 16384 - 12 = 16372 bytes, so 20000 encoded bytes go out as 16372 and
    // then 3628.
    const qsizetype payload = std::min<qsizetype>(frameSize - kPeerFrameHeaderSize, message.encoded.size() - message.written);
    const bool more = message.written + payload < message.encoded.size();
    const uint16_t flags = message.flags | (more ? kPeerFlagMoreComing : 0);
    QByteArray frame = peerFrame(message.number, flags, QByteArrayView(message.encoded).sliced(message.written, payload));
    message.written += payload;
    if (more) place(std::move(message), false);
    return frame;
}

} // namespace platform
