// The peer transport's frame reader fed what a peer sends. The first byte chooses the size of the
// pieces the bytes arrive in and how many requests this side has sent (each awaiting its reply),
// so that piecewise reading, the reply checks and the request numbering are all reached. Reading in
// pieces must end as reading at once does, with the same messages; each message read, written
// again as this side writes messages, reads back the same.
#include "fuzz/support/FuzzSupport.h"

#include "platform/network/PeerFrameReader.h"
#include "platform/network/PeerSendQueue.h"
#include "platform/network/PeerWireFormat.h"

#include <vector>

using namespace platform;

namespace {

struct Outcome {
    bool ok = true;
    std::vector<PeerMessage> messages;
};

const PeerFrameReader::Limits kLimits{qsizetype(1) << 20, 16};

Outcome readInPieces(const QByteArray& bytes, qsizetype piece, uint32_t sent)
{
    PeerFrameReader reader(kLimits);
    for (uint32_t n = 1; n <= sent; ++n) reader.noteRequestSent(n, true);
    Outcome outcome;
    for (qsizetype at = 0; at < bytes.size() && outcome.ok; at += piece)
        outcome.ok = reader.read(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)), &outcome.messages);
    return outcome;
}

bool same(const PeerMessage& a, const PeerMessage& b)
{
    return a.type == b.type && a.number == b.number && a.urgent == b.urgent && a.noReply == b.noReply &&
           a.meta == b.meta && a.properties == b.properties && a.body == b.body;
}

// The message as this side would write it (uncompressed, numbered 1), read by a fresh reader.
void requireReadsBack(PeerMessage message)
{
    message.compressed = false;
    message.number = 1;
    const auto encoded = peerEncodedMessage(message);
    if (!encoded) return; // properties this side cannot send (an empty key, a block past 65535 bytes)
    PeerSendQueue queue;
    queue.enqueue({1, peerMessageFlags(message), *encoded});
    QByteArray frames;
    while (!queue.isEmpty()) frames += queue.takeNextFrame();
    PeerFrameReader reader(kLimits);
    reader.noteRequestSent(1, true);
    std::vector<PeerMessage> read;
    fuzzsupport::require(reader.read(frames, &read) && read.size() == 1, "a message written again reads");
    fuzzsupport::require(same(read[0], message), "a message written again reads back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const qsizetype piece = 1 + (data[0] & 0x1F) * 37;
    const uint32_t sent = data[0] >> 5;
    const QByteArray bytes = fuzzsupport::bytes(data + 1, size - 1);
    const Outcome whole = readInPieces(bytes, std::max<qsizetype>(bytes.size(), 1), sent);
    const Outcome pieces = readInPieces(bytes, piece, sent);
    fuzzsupport::require(whole.ok == pieces.ok, "reading in pieces fails where reading at once fails");
    fuzzsupport::require(whole.messages.size() == pieces.messages.size(), "reading in pieces gives as many messages");
    for (size_t i = 0; i < whole.messages.size(); ++i) {
        fuzzsupport::require(same(whole.messages[i], pieces.messages[i]), "reading in pieces gives the same messages");
        requireReadsBack(whole.messages[i]);
    }
    return 0;
}
