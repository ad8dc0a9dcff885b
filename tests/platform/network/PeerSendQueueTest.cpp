#include "platform/network/PeerSendQueue.h"
#include "platform/network/PeerWireFormat.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace platform;

namespace {

PeerSendQueue::Message message(uint32_t number, qsizetype size, bool urgent)
{
    PeerMessage m;
    m.urgent = urgent;
    m.body = QByteArray(size - 2, 'm');
    return {number, peerMessageFlags(m), *peerEncodedMessage(m)};
}

// (number, frame size) of the next n frames.
std::vector<std::pair<uint32_t, int>> frames(PeerSendQueue& queue, int n)
{
    std::vector<std::pair<uint32_t, int>> out;
    for (int i = 0; i < n && !queue.isEmpty(); ++i) {
        const QByteArray frame = queue.takeNextFrame();
        out.emplace_back(peerFrameHeader(frame.constData()).number, int(frame.size()));
    }
    return out;
}

} // namespace

TEST(PeerSendQueue, AnUrgentMessageBehindTwoLongOnesGoesOutBetweenShortFrames)
{
    PeerSendQueue queue;
    queue.enqueue(message(1, 100000, false));
    queue.enqueue(message(2, 100000, false));
    queue.enqueue(message(3, 40002, true));
    // The urgent message starts after 2 (whose bytes had not been written); from then on the normal
    // messages in front of it write frames of 4096 bytes, and it writes its own at full size.
    const std::vector<std::pair<uint32_t, int>> expected = {
        {1, 16384}, {2, 4096}, {3, 16384}, {1, 4096}, {3, 16384}, {2, 4096}, {3, 7270}, {1, 16384}, {2, 16384},
    };
    EXPECT_EQ(frames(queue, 9), expected);
}

TEST(PeerSendQueue, NormalMessagesShareTheConnectionFrameByFrame)
{
    PeerSendQueue queue;
    queue.enqueue(message(1, 40002, false));
    queue.enqueue(message(2, 20000, false));
    const std::vector<std::pair<uint32_t, int>> expected = {{1, 16384}, {2, 16384}, {1, 16384}, {2, 3640}, {1, 7270}};
    EXPECT_EQ(frames(queue, 10), expected);
}

TEST(PeerSendQueue, UrgentMessagesKeepOneNormalMessageBetweenThem)
{
    PeerSendQueue queue;
    queue.enqueue(message(1, 100000, false));
    queue.takeNextFrame(); // 1 has started
    queue.enqueue(message(2, 100000, false));
    queue.takeNextFrame(); // 1 wrote again and went behind 2
    queue.takeNextFrame(); // 2 has started: [1, 2]
    queue.enqueue(message(3, 100, true));
    EXPECT_EQ(queue.numbers(), (std::deque<uint32_t>{1, 3, 2})); // never at the head
    queue.enqueue(message(4, 100, true));
    EXPECT_EQ(queue.numbers(), (std::deque<uint32_t>{1, 3, 2, 4}));
    queue.enqueue(message(5, 100, false));
    queue.enqueue(message(6, 100, true)); // does not overtake 5, which has not started
    EXPECT_EQ(queue.numbers(), (std::deque<uint32_t>{1, 3, 2, 4, 5, 6}));
}
