/*
 * Converts messages between PeerMessage values and the bytes of the wire. For sending,
 * peerMessageFlags() and peerEncodedMessage() give the flags and bytes that peerFrame() wraps, one
 * slice at a time. For receiving, peerFrameHeader() decodes the header and
 * peerPropertiesFromBlock() the texts. The functions share no mutable state, and the abbreviation
 * table serves both directions.
 */
#include "platform/network/PeerWireFormat.h"

#include "platform/foundation/values/Compression.h"

#include <QtEndian>
#include <array>

namespace platform {

namespace {

// The nine texts written as one byte (their code) followed by NUL; code = index + 1.
constexpr std::array<const char*, 9> kAbbreviations = {
    "Content-Type", "Profile", "application/octet-stream", "text/plain; charset=UTF-8", "text/xml",
    "text/yaml", "Channel", "Error-Code", "Error-Domain",
};

// Writes "Profile", the second table entry, as the bytes 02 00; a text outside the table goes out
// as its UTF-8 bytes and a NUL. An empty text is just the NUL.
void appendText(QByteArray& block, const QString& text)
{
    for (size_t i = 0; i < kAbbreviations.size(); ++i) {
        if (text == QLatin1StringView(kAbbreviations[i])) {
            block.append(char(i + 1));
            block.append('\0');
            return;
        }
    }
    block.append(text.toUtf8());
    block.append('\0');
}

QString textOf(QByteArrayView bytes)
{
    // The lower bound keeps a zero byte, or a negative one where char is signed, from becoming a
    // table index.
    if (bytes.size() == 1 && bytes[0] >= 1 && size_t(bytes[0]) <= kAbbreviations.size())
        return QString::fromLatin1(kAbbreviations[size_t(bytes[0]) - 1]);
    return QString::fromUtf8(bytes);
}

std::optional<PeerProperties> invalidBlock(QString* why, const char* text)
{
    if (why) *why = QString::fromLatin1(text);
    return std::nullopt;
}

} // namespace

QByteArray peerFrame(uint32_t number, uint16_t flags, QByteArrayView payload)
{
    QByteArray frame(kPeerFrameHeaderSize + payload.size(), Qt::Uninitialized);
    char* out = frame.data();
    qToBigEndian<uint32_t>(kPeerFrameMagic, out);
    qToBigEndian<uint32_t>(number, out + 4);
    qToBigEndian<uint16_t>(flags, out + 8);
    // The size fits 16 bits as long as the caller keeps to the payload limit, which makes the
    // largest frame 16384 bytes.
    qToBigEndian<uint16_t>(uint16_t(frame.size()), out + 10);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!payload.isEmpty()) memcpy(out + kPeerFrameHeaderSize, payload.data(), size_t(payload.size()));
    return frame;
}

PeerFrameHeader peerFrameHeader(const char* bytes)
{
    PeerFrameHeader header;
    header.magic = qFromBigEndian<uint32_t>(bytes);
    header.number = qFromBigEndian<uint32_t>(bytes + 4);
    header.flags = qFromBigEndian<uint16_t>(bytes + 8);
    header.frameSize = qFromBigEndian<uint16_t>(bytes + 10);
    return header;
}

uint16_t peerMessageFlags(const PeerMessage& message)
{
    // The type values 0 to 2 lie within the low four bits, so the flags can be added by OR: a
    // compressed reply with a body gives 0x11.
    uint16_t flags = uint16_t(message.type);
    if (message.compressed && !message.body.isEmpty()) flags |= kPeerFlagCompressed;
    if (message.urgent) flags |= kPeerFlagUrgent;
    if (message.noReply) flags |= kPeerFlagNoReply;
    if (message.meta) flags |= kPeerFlagMeta;
    return flags;
}

std::optional<QByteArray> peerPropertiesBlock(const PeerProperties& properties)
{
    // Two bytes are reserved for the length, which is known once all texts are in. The property
    // "Profile" with value "a" gives 00 04 02 00 61 00; no properties give 00 00.
    QByteArray block(2, '\0');
    for (const auto& [key, value] : properties) {
        if (key.isEmpty()) return std::nullopt;
        appendText(block, key);
        appendText(block, value);
        // Checked after every pair, so the 16-bit cast below cannot lose bits; a length of exactly
        // 65535 still passes.
        if (block.size() - 2 > kPeerMaxPropertiesLength) return std::nullopt;
    }
    qToBigEndian<uint16_t>(uint16_t(block.size() - 2), block.data());
    return block;
}

std::optional<PeerProperties> peerPropertiesFromBlock(QByteArrayView texts, QString* why)
{
    PeerProperties properties;
    if (texts.isEmpty()) return properties;
    // This check also guarantees that indexOf() in the loop finds a NUL, so end is never -1.
    if (texts.back() != '\0') return invalidBlock(why, "The properties block does not end with NUL");
    QString key;
    bool haveKey = false;
    qsizetype start = 0;
    while (start < texts.size()) {
        const qsizetype end = texts.indexOf('\0', start);
        const QByteArrayView text = texts.sliced(start, end - start);
        if (text.size() == 1 && text[0] >= 10 && text[0] <= 31)
            return invalidBlock(why, "The properties block holds a single control byte as a text");
        if (haveKey) properties.append({key, textOf(text)});
        else key = textOf(text);
        // Texts alternate between key and value; a key still waiting after the loop means an odd
        // count.
        haveKey = !haveKey;
        start = end + 1;
    }
    if (haveKey) return invalidBlock(why, "The properties block holds an odd number of texts");
    return properties;
}

std::optional<QByteArray> peerEncodedMessage(const PeerMessage& message)
{
    auto block = peerPropertiesBlock(message.properties);
    if (!block) return std::nullopt;
    // The same condition as in peerMessageFlags(), and the two must stay alike: the flag tells the
    // receiver whether to inflate the body.
    if (!message.compressed || message.body.isEmpty()) return *block + message.body;
    auto body = zlibDeflate(message.body);
    if (!body) return std::nullopt;
    return *block + *body;
}

} // namespace platform
