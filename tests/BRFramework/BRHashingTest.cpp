#include "BRFramework/BRBase64.h"
#include "BRFramework/BRHMAC_SHA1SignatureProvider.h"
#include "BRFramework/BRSHA256HashValue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string encode(const QByteArray& bytes)
{
    std::string out(BRBase64EncodedLength(size_t(bytes.size())), '?');
    size_t length = out.size();
    EXPECT_TRUE(BRBase64Encode(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), out.data(),
                               length));
    EXPECT_EQ(length, out.size());
    return out;
}

QByteArray decode(const std::string& text)
{
    QByteArray out(qsizetype(BRBase64DecodedLength(text.size())), '?');
    size_t length = size_t(out.size());
    EXPECT_TRUE(BRBase64Decode(text.data(), text.size(), reinterpret_cast<uint8_t*>(out.data()), length));
    out.truncate(qsizetype(length));
    return out;
}

QByteArray bytesOf(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i) b.append(char(i * 37 + 11));
    return b;
}

QString base64OfHex(const char* hex) { return QString::fromLatin1(QByteArray::fromHex(hex).toBase64()); }

} // namespace

TEST(BRBase64, BreaksLinesWithCRLFAfterEvery72Characters)
{
    EXPECT_EQ(BRBase64EncodedLength(0), 0u);
    EXPECT_EQ(BRBase64EncodedLength(20), 28u);
    EXPECT_EQ(BRBase64EncodedLength(54), 74u);
    EXPECT_EQ(BRBase64DecodedLength(5), 6u);
    EXPECT_EQ(encode(QByteArray()), "");
    EXPECT_EQ(encode("ABC"), "QUJD");
    EXPECT_EQ(encode("AB"), "QUI=");
    EXPECT_EQ(encode("A"), "QQ==");

    const std::string full = encode(bytesOf(54));
    ASSERT_EQ(full.size(), 74u);
    EXPECT_EQ(full.substr(72), "\r\n");
    const std::string more = encode(bytesOf(55));
    ASSERT_EQ(more.size(), 78u);
    EXPECT_EQ(more.substr(72, 2), "\r\n");
    EXPECT_EQ(more.find('\r', 74), std::string::npos);

    // Every length: the text is the standard Base64 with breaks after each 72 characters, and it
    // decodes to the input.
    for (int n = 0; n < 200; ++n) {
        const QByteArray input = bytesOf(n);
        const std::string text = encode(input);
        std::string expected;
        const std::string plain = input.toBase64().toStdString();
        for (size_t i = 0; i < plain.size(); i += 72) {
            expected += plain.substr(i, 72);
            if (i + 72 <= plain.size()) expected += "\r\n";
        }
        ASSERT_EQ(text, expected) << n;
        ASSERT_EQ(decode(text), input) << n;
    }
}

TEST(BRBase64, DecodingIsTolerant)
{
    struct Case { std::string text; QByteArray bytes; };
    const Case cases[] = {
        {"", ""},
        {" Q\r\nU\tJ\vD\f ", "ABC"},         // white space anywhere
        {"Q*U\x80J\xff" "D", "ABC"},         // characters outside the alphabet, bytes above 127
        {"QUJD=QUJD", "ABC"},                // stops at the first "="
        {"QQ", "A"},                         // two leftover values give one byte
        {"QUI", "AB"},                       // three give two
        {"QUJDR", "ABC"},                    // a single one gives nothing
        {"=QUJD", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.text), c.bytes) << c.text;
}

TEST(BRBase64, TooSmallBufferIsRefusedAndLeftUntouched)
{
    char text[8] = "xxxxxxx";
    size_t length = 3; // "ABC" needs 4
    EXPECT_FALSE(BRBase64Encode(reinterpret_cast<const uint8_t*>("ABC"), 3, text, length));
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(text, "xxxxxxx");

    uint8_t bytes[8] = {0};
    length = 2; // 4 characters may need 3 bytes
    EXPECT_FALSE(BRBase64Decode("QUJD", 4, bytes, length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(bytes[0], 0);
}

TEST(BRSHA256HashValue, PublishedDigestsInLowercaseHex)
{
    struct Case { QByteArray data; const char* digest; };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BRSHA256HashValue::hashFromData(c.data), QLatin1String(c.digest));
        BRSHA256HashValue h;
        EXPECT_TRUE(h.hash().isNull());
        h.hashBytes(c.data.constData(), size_t(c.data.size()));
        h.finish();
        EXPECT_EQ(h.hash(), QLatin1String(c.digest));
    }

    // One million "a" fed in uneven pieces.
    BRSHA256HashValue h;
    const QByteArray chunk(999, 'a');
    size_t fed = 0;
    while (fed + 999 <= 1000000) {
        h.hashBytes(chunk.constData(), 999);
        fed += 999;
    }
    h.hashBytes(chunk.constData(), 1000000 - fed);
    h.finish();
    EXPECT_EQ(h.hash(), QLatin1String("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"));
}

TEST(BRSHA256HashValue, FinishIsFinal)
{
    BRSHA256HashValue h;
    h.hashBytes("abc", 3);
    h.finish();
    const QString first = h.hash();
    h.hashBytes("more", 4);
    h.finish();
    EXPECT_EQ(h.hash(), first);
    EXPECT_EQ(first, QLatin1String("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(BRSHA256HashValue, HmacMatchesRfc4231)
{
    const QString key1 = QString::fromLatin1(QByteArray(20, '\x0b'));
    const QString tc1 = BRSHA256HashValue::hmacBase64WithKey(key1, QStringLiteral("Hi There"));
    EXPECT_EQ(tc1, base64OfHex("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"));
    EXPECT_EQ(tc1.size(), 44);
    EXPECT_EQ(BRSHA256HashValue::hmacBase64WithKey(QStringLiteral("Jefe"), QStringLiteral("what do ya want for nothing?")),
              base64OfHex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
    // Key and data count up to their first zero byte.
    ASSERT_EQ(QStringLiteral("Jefe\0ignored").size(), 12);
    EXPECT_EQ(BRSHA256HashValue::hmacBase64WithKey(QStringLiteral("Jefe\0ignored"),
                                                   QString::fromLatin1("what do ya want for nothing?\0x", 30)),
              base64OfHex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
}

TEST(BRHMAC_SHA1SignatureProvider, MatchesRfc2202)
{
    BRHMAC_SHA1SignatureProvider provider;
    EXPECT_EQ(provider.name(), QLatin1String("HMAC-SHA1"));
    const QString key1 = QString::fromLatin1(QByteArray(20, '\x0b'));
    const QString tc1 = provider.signClearText(QStringLiteral("Hi There"), key1);
    EXPECT_EQ(tc1, base64OfHex("b617318655057264e28bc0b6fb378c8ef146be00"));
    EXPECT_EQ(tc1.size(), 28);
    EXPECT_EQ(provider.signClearText(QStringLiteral("what do ya want for nothing?"), QStringLiteral("Jefe")),
              base64OfHex("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"));
}
