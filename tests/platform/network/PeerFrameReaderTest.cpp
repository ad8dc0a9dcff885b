/*
 * Feeds hand-built byte sequences to PeerFrameReader and checks which messages come out, which
 * error code ends the reading, and what the reader still remembers afterwards. The helpers at the
 * top build frames and collect one read into an Outcome. One form of readAll makes a fresh reader
 * with small limits, the other continues on a reader the test keeps, so that state carries over
 * between reads. Continuation frames are built with frame(), since the properties block stands
 * just once, at the start of a message's first frame.
 */
#include "platform/foundation/values/Compression.h"
#include "platform/network/PeerFrameReader.h"
#include "platform/network/PeerWireFormat.h"

#include "tests/platform/network/RawPeer.h"

#include <gtest/gtest.h>

using namespace platform;
using peertest::hex;

namespace {

constexpr uint16_t kRequest = 0, kReply = 1, kError = 2, kMore = kPeerFlagMoreComing;

// A frame whose payload starts with an empty properties block (when asked) and the text.
QByteArray frame(uint32_t number, uint16_t flags, const QByteArray& payload)
{
    return peerFrame(number, flags, payload);
}
QByteArray whole(uint32_t number, uint16_t flags, const QByteArray& body = {})
{
    // The two zero bytes are the length of an empty properties block, so a body given here starts
    // at payload offset 2.
    return frame(number, flags, hex("0000") + body);
}

struct Outcome {
    bool ok = true;
    long long code = 0;
    std::vector<PeerMessage> messages;
};

// Messages finished before a fault stay in the outcome, so a test can expect a failed read and one
// message together. The code stays 0 unless the read fails.
Outcome readAll(PeerFrameReader& reader, const QByteArray& bytes)
{
    Outcome outcome;
    outcome.ok = reader.read(bytes, &outcome.messages);
    if (!outcome.ok) outcome.code = reader.error().code;
    return outcome;
}

Outcome readAll(const QByteArray& bytes, uint32_t requestsSent = 0)
{
    // The limits are 64 KiB for a message and 16 requests being received at once. The small size
    // lets a short compressed body exceed it.
    PeerFrameReader reader(PeerFrameReader::Limits{qsizetype(64) * 1024, 16});
    // A reply is accepted against the requests noted here, so cases that feed replies must first
    // pretend to have sent requests 1 to requestsSent, each awaiting a reply.
    for (uint32_t n = 1; n <= requestsSent; ++n) reader.noteRequestSent(n, true);
    return readAll(reader, bytes);
}

} // namespace

TEST(PeerFrameReader, ReadsMessagesWhateverTheBytesArriveIn)
{
    PeerMessage sent;
    sent.urgent = true;
    sent.compressed = true;
    sent.properties = {{QStringLiteral("Content-Type"), QStringLiteral("text/yaml")}};
    sent.body = QByteArray(30000, 'z') + "end";
    const QByteArray encoded = *peerEncodedMessage(sent);
    const uint16_t flags = peerMessageFlags(sent);
    // The cut after 3 bytes falls inside the properties block: its two length bytes and one byte
    // of its texts are in the first frame. The reader must therefore join payloads before it
    // parses properties.
    const QByteArray bytes = frame(1, flags | kMore, encoded.left(3)) + frame(1, flags, encoded.mid(3));

    for (int chunk : {1, 7, 13, 4096, int(bytes.size())}) {
        SCOPED_TRACE(chunk);
        PeerFrameReader reader;
        std::vector<PeerMessage> messages;
        for (qsizetype at = 0; at < bytes.size(); at += chunk) {
            ASSERT_TRUE(reader.read(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(chunk, bytes.size() - at)), &messages));
            // The first frame is 12 header bytes plus 3 payload bytes, so after 15 bytes the
            // reader stands between two frames, as it does at the very end. At every other cut it
            // is inside a frame. Of the chunk sizes up to 13, just 1 stops at 15; 7 passes from 14
            // to 21.
            EXPECT_EQ(reader.isWithinFrame(), at + chunk < bytes.size() && at + chunk != 15);
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].number, 1u);
        EXPECT_EQ(messages[0].type, PeerMessageType::request);
        EXPECT_TRUE(messages[0].urgent);
        EXPECT_EQ(messages[0].properties, sent.properties);
        EXPECT_EQ(messages[0].body, sent.body);
        EXPECT_EQ(reader.framesRead(), 2u);
    }
}

TEST(PeerFrameReader, FaultsOfTheWireFormatFailTheConnection)
{
    // One MiB of zeros deflates to a small payload that fits in one frame, yet inflates to 16
    // times the 64 KiB limit. The fault has to come from the inflated size, not from the bytes
    // received.
    const QByteArray bomb = *zlibDeflate(QByteArray(1 << 20, '\0'));
    const struct {
        const char* what;
        QByteArray bytes;
        uint32_t requestsSent;
        long long code; // 0: read without fault
        size_t messages;
    } cases[] = {
        {"bad magic", hex("9B34F207 00000001 0000 000E 0000"), 0, kPeerProtocolError, 0},
        {"frame size of 11", hex("9B34F206 00000001 0000 000B"), 0, kPeerProtocolError, 0},
        {"a frame of 16385 bytes", hex("9B34F206 00000001 0000 4001"), 0, kPeerLimitExceeded, 0},
        {"request 3 after 1", whole(1, kRequest) + whole(3, kRequest), 0, kPeerProtocolError, 1},
        {"request 1 twice", whole(1, kRequest) + whole(1, kRequest), 0, kPeerProtocolError, 1},
        {"a repeated number still being received continues",
         whole(1, kRequest | kMore, "a") + frame(1, kRequest, "b"), 0, 0, 1},
        {"a reply above the requests sent", whole(3, kReply), 2, kPeerProtocolError, 0},
        {"a reply already answered is ignored", whole(2, kReply) + whole(2, kReply) + whole(2, kError), 2, 0, 1},
        {"a type 5 frame is skipped", whole(1, 5) + whole(9, 15) + whole(1, kRequest), 0, 0, 1},
        {"an odd count of texts", frame(1, kRequest, hex("0002 4100")), 0, kPeerProtocolError, 0},
        {"a last byte not NUL", frame(1, kRequest, hex("0002 4142")), 0, kPeerProtocolError, 0},
        {"a single byte 10", frame(1, kRequest, hex("0004 0A00 4100")), 0, kPeerProtocolError, 0},
        {"a single byte 31", frame(1, kRequest, hex("0004 4100 1F00")), 0, kPeerProtocolError, 0},
        {"a block longer than the message", frame(1, kRequest, hex("0004 4100")), 0, kPeerProtocolError, 0},
        {"a reply continued as an error reply", whole(1, kReply | kMore) + frame(1, kError, ""), 1, 0, 1},
        {"an error reply continued as a reply", whole(1, kError | kMore) + frame(1, kReply, ""), 1, kPeerProtocolError, 0},
        {"a broken deflate stream", whole(1, kRequest | kPeerFlagCompressed, hex("789C FFFF")), 0, kPeerProtocolError, 0},
        {"a zlib bomb", whole(1, kRequest | kPeerFlagCompressed, bomb), 0, kPeerLimitExceeded, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The message count is checked for failing cases too: with request 3 after 1, the first
        // request is delivered before the fault. Skipped types do not use up numbers, so request 1
        // is still accepted after a type 5 frame numbered 1.
        const Outcome outcome = readAll(c.bytes, c.requestsSent);
        EXPECT_EQ(outcome.ok, c.code == 0);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.messages.size(), c.messages);
    }
}

TEST(PeerFrameReader, AReplyContinuedAsAnErrorIsAnErrorReply)
{
    // The type of the last frame wins here: the first says reply, the second error. The opposite
    // order is a protocol error in the table above.
    const Outcome outcome = readAll(whole(1, kReply | kMore) + frame(1, kError, ""), 1);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].type, PeerMessageType::error);
}

TEST(PeerFrameReader, RepliesOnlyToAwaitedRequestsAreRead)
{
    PeerFrameReader reader;
    reader.noteRequestSent(1, false); // no reply
    reader.noteRequestSent(2, true);
    // The reply to request 1 is dropped without a fault, because that request was noted as wanting
    // none. Reading goes on to reply 2, which also removes 2 from the awaited replies.
    Outcome outcome = readAll(reader, whole(1, kReply) + whole(2, kReply, "ok"));
    ASSERT_TRUE(outcome.ok);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].number, 2u);
    EXPECT_EQ(outcome.messages[0].body, QByteArray("ok"));
    EXPECT_TRUE(reader.awaitedReplies().isEmpty());
}

TEST(PeerFrameReader, CapsHold)
{
    // A message above the cap, written plainly over frames.
    PeerFrameReader small(PeerFrameReader::Limits{20000, 16});
    // The bodies add up to exactly 20000 bytes, which the limit still permits even though the
    // properties block brings the payloads to 20002. The next 100 bytes go over it. The
    // more-coming flag on both frames keeps the message unfinished between the reads.
    QByteArray bytes = whole(1, kRequest | kMore, QByteArray(16000, 'a')) + frame(1, kRequest | kMore, QByteArray(4000, 'b'));
    EXPECT_TRUE(readAll(small, bytes).ok);
    EXPECT_EQ(readAll(small, frame(1, kRequest, QByteArray(100, 'c'))).code, kPeerLimitExceeded);

    // The 17th request being received at once.
    PeerFrameReader reader;
    QByteArray sixteen;
    // Each of these frames announces more to come, so all sixteen requests stay open and fill the
    // default limit before number 17 arrives.
    for (uint32_t n = 1; n <= 16; ++n) sixteen += whole(n, kRequest | kMore);
    EXPECT_TRUE(readAll(reader, sixteen).ok);
    EXPECT_EQ(readAll(reader, whole(17, kRequest | kMore)).code, kPeerLimitExceeded);

    // Finished requests no longer count.
    PeerFrameReader finishing;
    QByteArray bytesDone;
    // Each request is complete in one frame and leaves the count before the next begins, so 40 in
    // a row never reach the limit of 16.
    for (uint32_t n = 1; n <= 40; ++n) bytesDone += whole(n, kRequest);
    EXPECT_EQ(readAll(finishing, bytesDone).messages.size(), 40u);
}

TEST(PeerFrameReader, NothingIsReadAfterAFault)
{
    PeerFrameReader reader;
    EXPECT_FALSE(readAll(reader, hex("00000000 00000001 0000 000E 0000")).ok);
    // The request is valid by itself and would be delivered by a fresh reader. It is refused
    // because the fault is kept in the reader: once the framing is lost, later bytes cannot be
    // matched to frame boundaries.
    const Outcome after = readAll(reader, whole(1, kRequest));
    EXPECT_FALSE(after.ok);
    EXPECT_TRUE(after.messages.empty());
}
