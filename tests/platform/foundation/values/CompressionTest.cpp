#include "platform/foundation/values/Compression.h"
#include "platform/foundation/values/DeflateStream.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <vector>
#include <zlib.h>
#include <gtest/gtest.h>

using namespace platform;

namespace {

struct Codec {
    const char* name;
    std::optional<QByteArray> (*deflate)(const QByteArray&, int, Error*);
    std::optional<QByteArray> (*inflate)(const QByteArray&, qsizetype, Error*);
};
const Codec kCodecs[] = {{"zlib", zlibDeflate, zlibInflate}, {"gzip", gzipDeflate, gzipInflate}};

QByteArray randomBytes(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (auto& c : b) c = char(gen.bounded(256));
    return b;
}

// The R-R intervals the Python fixture holds: 500 little-endian 16-bit values.
QByteArray fixtureIntervals()
{
    QByteArray b;
    for (int i = 0; i < 500; ++i) {
        const int v = 600 + (i * 37) % 400;
        b.append(char(v & 0xff)).append(char(v >> 8));
    }
    return b;
}

} // namespace

TEST(Compression, RoundTripsAtEveryLevelAndSize)
{
    const QByteArray inputs[] = {QByteArray(), QByteArray("a"), QByteArray("hello hello hello hello"),
                                 QByteArray(3 << 20, 'x'), randomBytes(200000)};
    for (const Codec& codec : kCodecs) {
        for (const QByteArray& input : inputs) {
            for (int level : {-1, 0, 1, 9}) {
                SCOPED_TRACE(testing::Message() << codec.name << " size " << input.size() << " level " << level);
                Error error;
                auto packed = codec.deflate(input, level, &error);
                ASSERT_TRUE(packed) << error.description().toStdString();
                auto unpacked = codec.inflate(*packed, input.size(), &error);
                ASSERT_TRUE(unpacked) << error.description().toStdString();
                EXPECT_EQ(*unpacked, input);
            }
        }
    }
    Error error;
    EXPECT_FALSE(zlibDeflate("x", 10, &error));
    EXPECT_EQ(error.code, kCompressionFailed);
}

TEST(Compression, WritesTheStandardHeaders)
{
    const QByteArray z = *zlibDeflate("some text");
    ASSERT_GE(z.size(), 6);
    EXPECT_EQ(uchar(z[0]), 0x78); // deflate, 32 KiB window
    EXPECT_EQ((uchar(z[0]) * 256 + uchar(z[1])) % 31, 0);

    const QByteArray g = *gzipDeflate("some text");
    ASSERT_GE(g.size(), 18);
    EXPECT_EQ(g.left(4), QByteArray::fromHex("1f8b0800")); // magic, deflate, no optional fields
    EXPECT_EQ(g.mid(4, 4), QByteArray(4, '\0'));           // no time stamp
    // Trailer: CRC-32 and the input size, little-endian.
    EXPECT_EQ(g.right(4), QByteArray::fromHex("09000000"));
}

TEST(Compression, ReadsGzipWrittenByPython)
{
    // Two members: the first with a file name and time stamp in its header, the second plain.
    QFile file(testsupport::fixturePath(QStringLiteral("foundation/rr-two-members.gz")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    Error error;
    auto data = gzipInflate(bytes, 1 << 20, &error);
    ASSERT_TRUE(data) << error.description().toStdString();
    EXPECT_EQ(*data, fixtureIntervals());
    EXPECT_FALSE(zlibInflate(bytes, 1 << 20, &error)); // the containers are not interchangeable
}

TEST(Compression, CorruptInputIsAnError)
{
    for (const Codec& codec : kCodecs) {
        const QByteArray good = *codec.deflate(QByteArray(1000, 'q') + "tail", -1, nullptr);
        QByteArray badChecksum = good;
        badChecksum[badChecksum.size() - (codec.deflate == gzipDeflate ? 8 : 1)] ^= 0x55;
        const QByteArray cases[] = {QByteArray(), good.left(2), good.left(good.size() - 3), badChecksum,
                                    QByteArray("not compressed at all"), good + "x"};
        for (const QByteArray& input : cases) {
            SCOPED_TRACE(testing::Message() << codec.name << " " << input.toHex().left(40).constData());
            Error error;
            EXPECT_FALSE(codec.inflate(input, 1 << 20, &error));
            EXPECT_EQ(error.domain, QString::fromLatin1(kCompressionErrorDomain));
            EXPECT_EQ(error.code, kCompressionCorruptData);
        }
    }
}

TEST(Compression, InflatingStopsAtTheBound)
{
    // 16 MiB of zeros pack into a few dozen KiB: the bound, not the input size, limits the work.
    const QByteArray zeros(16 << 20, '\0');
    for (const Codec& codec : kCodecs) {
        SCOPED_TRACE(codec.name);
        const QByteArray bomb = *codec.deflate(zeros, 1, nullptr);
        ASSERT_LT(bomb.size(), 100 << 10);
        for (qsizetype bound : {qsizetype(0), qsizetype(1) << 20, zeros.size() - 1}) {
            Error error;
            EXPECT_FALSE(codec.inflate(bomb, bound, &error));
            EXPECT_EQ(error.code, kCompressionTooLarge);
        }
        auto exact = codec.inflate(bomb, zeros.size(), nullptr);
        ASSERT_TRUE(exact);
        EXPECT_EQ(exact->size(), zeros.size());
    }
}

// zlib streams inflate whole through a second library; its answer must be zlib's byte for byte,
// whatever window, level or strategy wrote the stream, and whether the first output guess fits.
TEST(Compression, WholeBufferInflateEqualsZlibsStreaming)
{
    QByteArray text;
    for (int i = 0; i < 40000; ++i) text += QByteArray::number(i * 7919 % 10007) + (i % 13 ? ',' : '\n');
    // Matches 32 KiB back: the farthest distance a stream may use.
    const QByteArray far = randomBytes(32 << 10) + randomBytes(32 << 10);
    const QByteArray inputs[] = {QByteArray("x"), text, randomBytes(100000), far, QByteArray(5 << 20, 'z')};
    struct Writer {
        int level, windowBits, strategy;
    };
    const Writer writers[] = {{0, 15, Z_DEFAULT_STRATEGY}, {1, 15, Z_DEFAULT_STRATEGY}, {6, 15, Z_DEFAULT_STRATEGY},
                              {9, 15, Z_DEFAULT_STRATEGY}, {6, 9, Z_DEFAULT_STRATEGY},  {6, 15, Z_FIXED},
                              {6, 15, Z_HUFFMAN_ONLY},     {6, 15, Z_RLE},              {6, 15, Z_FILTERED}};
    for (const QByteArray& input : inputs) {
        for (const Writer& w : writers) {
            SCOPED_TRACE(testing::Message() << "size " << input.size() << " level " << w.level << " window "
                                            << w.windowBits << " strategy " << w.strategy);
            z_stream strm{};
            ASSERT_EQ(deflateInit2(&strm, w.level, Z_DEFLATED, w.windowBits, 8, w.strategy), Z_OK);
            QByteArray packed(qsizetype(deflateBound(&strm, uLong(input.size()))), Qt::Uninitialized);
            strm.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
            strm.avail_in = uInt(input.size());
            strm.next_out = reinterpret_cast<Bytef*>(packed.data());
            strm.avail_out = uInt(packed.size());
            ASSERT_EQ(deflate(&strm, Z_FINISH), Z_STREAM_END);
            packed.resize(qsizetype(strm.total_out));
            deflateEnd(&strm);

            const auto streamed = compression_detail::zlibInflateStreaming(packed, input.size());
            ASSERT_TRUE(streamed);
            ASSERT_EQ(*streamed, input);
            const auto whole = zlibInflate(packed, input.size());
            ASSERT_TRUE(whole);
            EXPECT_EQ(*whole, input);
            Error error;
            EXPECT_FALSE(zlibInflate(packed, input.size() - 1, &error));
            EXPECT_EQ(error.code, kCompressionTooLarge);
        }
    }
}

// A stream compressed while its input arrives in pieces is zlibDeflate's stream of the whole input,
// byte for byte, however the input is cut (below, across and exactly at the batch sizes, full and
// early).
TEST(Compression, StreamedDeflateEqualsTheWholeInputsDeflate)
{
    QByteArray text;
    for (int i = 0; text.size() < qsizetype(ZlibDeflateStream::kBatchBytes) + 777; ++i)
        text += QByteArray::number(qint64(i) * 7919 % 10007) + (i % 13 ? ',' : '\n');
    const qsizetype batch = qsizetype(ZlibDeflateStream::kBatchBytes);
    struct Cut {
        const char* name;
        std::vector<qsizetype> pieces; // repeated until the input ends
    };
    const qsizetype early = qsizetype(ZlibDeflateStream::kEarlyBatchBytes);
    const Cut cuts[] = {{"whole", {}},           {"bytes then large", {1, 1, 1, 100000}}, {"odd", {4093}},
                        {"batch", {batch}},      {"batch and one", {batch + 1}},          {"64 KiB", {65536}},
                        {"early batch", {early}}, {"early batch less one", {early - 1}}};
    const QByteArray inputs[] = {QByteArray(), QByteArray("a"), text, randomBytes(batch + 5), QByteArray(batch * 2, 'x')};
    for (const QByteArray& input : inputs) {
        for (int level : {1, 6}) {
            const auto whole = zlibDeflate(input, level);
            ASSERT_TRUE(whole);
            for (const Cut& cut : cuts) {
                SCOPED_TRACE(testing::Message() << "size " << input.size() << " level " << level << " cut " << cut.name);
                ZlibDeflateStream stream(level);
                for (qsizetype at = 0, i = 0; at < input.size(); ++i) {
                    const qsizetype piece = cut.pieces.empty() ? input.size() : cut.pieces[size_t(i) % cut.pieces.size()];
                    const qsizetype n = std::min(piece, input.size() - at);
                    stream.append(input.constData() + at, size_t(n));
                    at += n;
                }
                Error error;
                const auto streamed = stream.finish(&error);
                ASSERT_TRUE(streamed) << error.description().toStdString();
                EXPECT_EQ(QByteArray(streamed->data(), qsizetype(streamed->size())), *whole);
            }
        }
    }
}

TEST(Compression, StreamedDeflateRefusesABadLevelAndASecondFinish)
{
    Error error;
    ZlibDeflateStream bad(10);
    bad.append("x", 1);
    EXPECT_FALSE(bad.finish(&error));
    EXPECT_EQ(error.code, kCompressionFailed);

    ZlibDeflateStream once(1);
    once.append("x", 1);
    ASSERT_TRUE(once.finish());
    EXPECT_FALSE(once.finish(&error));
    EXPECT_EQ(error.code, kCompressionFailed);

    // Dropped with batches still queued for its thread: it stops without finishing.
    ZlibDeflateStream dropped(1);
    const QByteArray many = randomBytes(qsizetype(3 * ZlibDeflateStream::kBatchBytes));
    dropped.append(many.constData(), size_t(many.size()));
}
