#pragma once

#include <QByteArray>
#include <cstdint>
#include <deque>

namespace platform {

// The outgoing messages of one connection and the order in which their frames go out. Messages
// share the connection frame by frame: the head message writes one frame and, when bytes remain,
// goes back into the queue, a normal message at the end. An urgent message goes behind the last
// urgent message in the queue with one normal message between them where there is one, never at
// the head, and a newly queued urgent message never overtakes a message none of whose bytes have
// been written (messages start in the order they were sent, so their numbers stay in order).
//
// A frame is at most kPeerMaxFrameSize bytes, or kPeerUrgentNeighbourFrameSize while the message
// being written is not urgent and the one behind it is, so that the urgent one waits less.
// A plain value; the connection owns one on the main thread.
class PeerSendQueue {
public:
    struct Message {
        uint32_t number = 0;
        uint16_t flags = 0;  // of every frame, more-coming left out (peerMessageFlags)
        QByteArray encoded;  // peerEncodedMessage
        qsizetype written = 0;
        bool urgent() const;
    };

    void enqueue(Message message) { place(std::move(message), true); }
    bool isEmpty() const { return m_queue.empty(); }
    size_t size() const { return m_queue.size(); }
    // The numbers of the queued messages, head first (for tests and logs).
    std::deque<uint32_t> numbers() const;
    // The next frame to write (its header and payload); empty when the queue is empty.
    QByteArray takeNextFrame();

private:
    void place(Message message, bool isNew);
    std::deque<Message> m_queue;
};

} // namespace platform
