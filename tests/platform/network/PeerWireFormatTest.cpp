/*
 * Pins the exact bytes that messages, properties blocks and error replies become, and checks that
 * properties and errors can be read back from them. Messages pass through peerMessageFlags and
 * peerEncodedMessage into a PeerSendQueue, which cuts the encoded bytes into frames of at most
 * 16384 bytes. Expected values are written as hexadecimal text, so a change in byte order,
 * abbreviations or flag bits shows up as a failing comparison.
 */
#include "platform/network/PeerSendQueue.h"
#include "platform/network/PeerWireFormat.h"

#include "tests/platform/network/RawPeer.h"

#include <gtest/gtest.h>

using namespace platform;
using peertest::hex;

namespace {

PeerSendQueue::Message queued(const PeerMessage& message, uint32_t number)
{
    // The number given here is the one that goes on the wire; message.number is not consulted.
    // Flags and bytes must come from the same message, because the flags say whether the bytes are
    // compressed. The result is dereferenced unchecked, so the properties have to be encodable.
    return {number, peerMessageFlags(message), *peerEncodedMessage(message)};
}

PeerMessage closeRequest()
{
    PeerMessage bye;
    bye.meta = true;
    bye.properties = {{QStringLiteral("Profile"), QStringLiteral("Bye")}};
    return bye;
}

} // namespace

TEST(PeerWireFormat, AnExchangeMessageOf40000BytesTravelsAsThreeFrames)
{
    PeerMessage message;
    message.noReply = true;
    message.body = QByteArray(40000, 'x');
    message.body[0] = 'b'; // the archive's first bytes follow the empty properties block
    const QByteArray encoded = *peerEncodedMessage(message);
    // 40000 body bytes plus the 2 length bytes of the empty properties block.
    ASSERT_EQ(encoded.size(), 40002);
    EXPECT_EQ(encoded.left(3), hex("00 00 62"));

    PeerSendQueue queue;
    queue.enqueue(queued(message, 5));
    struct Expected { int size; uint16_t flags; };
    // Each frame spends 12 bytes on its header, so 40002 encoded bytes leave 40002 - 2 * 16372 =
    // 7258 for the last one, 7270 with its header. 0x0040 asks for no reply and is repeated on
    // every frame; 0x0080 announces more and is missing on the last.
    const Expected expected[] = {{16384, 0x00C0}, {16384, 0x00C0}, {7270, 0x0040}};
    QByteArray joined;
    for (const Expected& e : expected) {
        const QByteArray frame = queue.takeNextFrame();
        SCOPED_TRACE(e.size);
        ASSERT_EQ(frame.size(), e.size);
        const PeerFrameHeader header = peerFrameHeader(frame.constData());
        EXPECT_EQ(header.magic, kPeerFrameMagic);
        EXPECT_EQ(header.number, 5u);
        EXPECT_EQ(header.flags, e.flags);
        EXPECT_EQ(header.frameSize, e.size);
        joined += frame.mid(kPeerFrameHeaderSize);
    }
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(joined, encoded); // payloads 16372, 16372 and 7258
}

TEST(PeerWireFormat, TheFirstFrameOfAnExchangeMessageStartsWithTheArchive)
{
    PeerMessage message;
    message.noReply = true;
    message.body = QByteArray("bplist00");
    PeerSendQueue queue;
    // Four different bytes in the number show that it is written with the highest byte first. The
    // size 0x0016 is 22: 12 for the header, 2 for the empty block and 8 for the body.
    queue.enqueue(queued(message, 0x01020304));
    EXPECT_EQ(queue.takeNextFrame(), hex("9B34F206 01020304 0040 0016 0000") + "bplist00");
}

TEST(PeerWireFormat, PropertiesBlocksUseTheAbbreviations)
{
    // The first two bytes count the bytes that follow, including each text's closing NUL. Keys and
    // values are abbreviated alike, but only on an exact match: "Profile" becomes the byte 02,
    // while "Profile " with its blank is written out. The last case counts UTF-8 bytes, 8 for the
    // key and 9 for the value, which gives 0x11. An empty value is a lone NUL.
    const struct {
        PeerProperties properties;
        const char* bytes;
    } cases[] = {
        {{}, "00 00"},
        {{{"Profile", "Bye"}}, "00 06 02 00 42 79 65 00"},
        {{{"Profile", "Profile"}}, "00 04 02 00 02 00"},
        {{{"Content-Type", "text/yaml"}, {"Error-Domain", "x"}}, "00 08 01 00 06 00 09 00 78 00"},
        {{{"Channel", ""}}, "00 03 07 00 00"},
        {{{"Größe", "Profile "}}, "00 11 47 72 C3 B6 C3 9F 65 00 50 72 6F 66 69 6C 65 20 00"},
    };
    for (const auto& c : cases) {
        const QByteArray block = *peerPropertiesBlock(c.properties);
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(block, hex(c.bytes));
        // The parser takes the block without its length, so the two leading bytes are cut off
        // first.
        EXPECT_EQ(peerPropertiesFromBlock(QByteArrayView(block).sliced(2)), c.properties);
    }
}

TEST(PeerWireFormat, PropertiesThatCannotBeSentAreRefused)
{
    // An empty key is refused, whereas an empty value is allowed, as the "Channel" case above
    // shows.
    EXPECT_FALSE(peerPropertiesBlock({{QString(), QStringLiteral("v")}}));
    EXPECT_TRUE(peerPropertiesBlock({{QStringLiteral("k"), QString(65532, QLatin1Char('v'))}})); // 65535 bytes
    // The key takes 2 bytes with its NUL and the value 65534, together 65536, one more than the
    // 16-bit length can hold.
    EXPECT_FALSE(peerPropertiesBlock({{QStringLiteral("k"), QString(65533, QLatin1Char('v'))}}));
}

TEST(PeerWireFormat, InvalidPropertiesBlocksAreNamed)
{
    // These blocks have no length bytes in front, unlike the ones written by peerPropertiesBlock.
    const char* invalid[] = {
        "41 00",             // an odd number of texts
        "41 00 42",          // the last byte is not NUL
        "0A 00 41 00",       // a single byte 10 as a text
        "41 00 1F 00",       // a single byte 31 as a text
    };
    for (const char* bytes : invalid) {
        QString why;
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(peerPropertiesFromBlock(hex(bytes), &why));
        EXPECT_FALSE(why.isEmpty());
    }
    // The blank is byte 32, just above the single bytes that are read as abbreviations, so it
    // stands for itself.
    EXPECT_TRUE(peerPropertiesFromBlock(hex("20 00 41 00"))); // a blank is a text of its own
}

TEST(PeerWireFormat, ACloseRequestAndItsReplyAreTheFramesPeersExpect)
{
    PeerSendQueue queue;
    queue.enqueue(queued(closeRequest(), 7));
    // The size 0x0014 is 20: a 12-byte header, 2 length bytes and 6 bytes of properties, with
    // "Profile" shortened to 02 and "Bye" written out. The flag 0x0100 comes from meta.
    EXPECT_EQ(queue.takeNextFrame(), hex("9B34F206 00000007 0100 0014 0006 0200 42796500"));

    PeerMessage reply;
    reply.type = PeerMessageType::reply;
    reply.number = 7;
    queue.enqueue(queued(reply, 7));
    // The reply repeats the number of the request it answers, and its type 1 sits in the low bits
    // of the flags.
    EXPECT_EQ(queue.takeNextFrame(), hex("9B34F206 00000007 0001 000E 0000"));
}

TEST(PeerWireFormat, OnlyANonEmptyBodyIsCompressed)
{
    PeerMessage message;
    message.compressed = true;
    // The flag follows what is really done to the body, not the wish in the message. If it were
    // set on an empty body, the receiver would try to inflate nothing.
    EXPECT_EQ(peerMessageFlags(message), 0);
    EXPECT_EQ(*peerEncodedMessage(message), hex("0000"));
    message.body = QByteArray(1000, 'a');
    EXPECT_EQ(peerMessageFlags(message), kPeerFlagCompressed);
    const QByteArray encoded = *peerEncodedMessage(message);
    EXPECT_LT(encoded.size(), 100);
    // Compression starts after the properties block, which stays readable at offset 0, so the zlib
    // stream begins at offset 2.
    EXPECT_EQ(encoded.mid(2, 1), hex("78")); // a zlib stream's header
}

TEST(PeerWireFormat, ErrorRepliesCarryDomainCodeAndTexts)
{
    PeerError error{QStringLiteral("MyDomain"), 42,
                    {{QStringLiteral("NSLocalizedDescription"), QStringLiteral("Broken")},
                     {QStringLiteral("Detail"), QString(2000, QChar(0x00E9))}}};
    const PeerProperties properties = peerErrorReplyProperties(error);
    ASSERT_EQ(properties.size(), 4);
    EXPECT_EQ(properties[0], qMakePair(QStringLiteral("Error-Domain"), QStringLiteral("MyDomain")));
    EXPECT_EQ(properties[1], qMakePair(QStringLiteral("Error-Code"), QStringLiteral("42")));
    // The letter takes two bytes in UTF-8, so the 4000 bytes of text are cut to 512 letters.
    EXPECT_EQ(properties[3].second.toUtf8().size(), 1024); // cut at a whole character
    const PeerError read = peerErrorFromReplyProperties(properties);
    EXPECT_EQ(read.domain, QStringLiteral("MyDomain"));
    EXPECT_EQ(read.code, 42);
    EXPECT_EQ(read.text(), QStringLiteral("Broken"));
    // The domain and code are taken out into their own fields, which leaves the two texts of the
    // original info.
    EXPECT_EQ(read.info.size(), 2);
}

TEST(PeerWireFormat, AnErrorReplyWithoutDomainOrCodeIsTheTransports599)
{
    // A code of 0 counts as missing even when a domain is given, and a code without a domain is
    // not kept either.
    const PeerProperties cases[] = {
        {{"Error-Code", "7"}},
        {{"Error-Domain", "D"}, {"Error-Code", "0"}},
        {{"Error-Domain", "D"}},
        {},
    };
    for (const PeerProperties& properties : cases) {
        const PeerError error = peerErrorFromReplyProperties(properties);
        EXPECT_EQ(error.domain, QString::fromLatin1(kPeerTransportErrorDomain));
        EXPECT_EQ(error.code, kPeerUnknownRemoteError);
    }
}
