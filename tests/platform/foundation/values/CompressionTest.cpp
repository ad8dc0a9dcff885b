#include "platform/foundation/values/Compression.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <functional>
#include <thread>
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

// libdeflate's whole-buffer zlib stream is the container zlibDeflate writes: zlib's own inflate
// (the reader of every other program) reads it back at every level, on one thread at changing
// levels, and a level out of range is refused.
TEST(Compression, WholeBufferDeflateIsReadByZlibItself)
{
    const QByteArray inputs[] = {QByteArray(), QByteArray("a"), QByteArray("hello hello hello hello"),
                                 QByteArray(3 << 20, 'x'), randomBytes(200000)};
    for (const QByteArray& input : inputs) {
        for (int level : {0, 1, 6, 12, 1}) {
            SCOPED_TRACE(testing::Message() << "size " << input.size() << " level " << level);
            Error error;
            const auto packed = zlibDeflateWhole(input.constData(), size_t(input.size()), level, &error);
            ASSERT_TRUE(packed) << error.description().toStdString();
            const QByteArray bytes(packed->data(), qsizetype(packed->size()));
            ASSERT_GE(bytes.size(), 6);
            EXPECT_EQ(uchar(bytes[0]), 0x78);
            EXPECT_EQ(compression_detail::zlibInflateStreaming(bytes, input.size(), &error), input)
                << error.description().toStdString();
            EXPECT_EQ(zlibInflate(bytes, input.size()), input);
        }
    }
    Error error;
    EXPECT_FALSE(zlibDeflateWhole("x", 1, 13, &error));
    EXPECT_EQ(error.code, kCompressionFailed);
    EXPECT_FALSE(zlibDeflateWhole("x", 1, -1, &error));
}

// Pieces compressed apart (here in reverse order, on several threads) join into one zlib stream
// that zlib's own inflate reads back whole: for inputs libdeflate stores (random bytes), codes with
// fixed or its own tables, pieces of any size (a last piece of one byte too) and every level; the
// seams cost little size.
TEST(Compression, PiecesCompressedApartJoinIntoOneStream)
{
    QByteArray text;
    for (int i = 0; text.size() < (3 << 20); ++i)
        text += "<dict><key>time</key><real>" + QByteArray::number(700000000.0 + i * 1.5, 'f', 1) + "</real><key>hr</key><integer>" +
                QByteArray::number(120 + (i * 7) % 53) + "</integer></dict>\n";
    const QByteArray inputs[] = {text, randomBytes(300000), QByteArray(200000, 'x'), text.left(65537)};
    const auto reversedOnThreads = [](size_t pieces, const std::function<void(size_t)>& work) {
        constexpr size_t kThreads = 3;
        std::vector<std::thread> threads;
        for (size_t t = 0; t < kThreads; ++t)
            threads.emplace_back([&work, pieces, t] {
                for (size_t i = pieces; i-- > 0;)
                    if (i % kThreads == t) work(i);
            });
        for (std::thread& t : threads) t.join();
    };
    for (const QByteArray& input : inputs) {
        for (const size_t pieceBytes : {size_t(1) << 20, size_t(65536), size_t(4093), size_t(input.size() - 1)}) {
            for (const int level : {0, 1, 5, 9}) {
                SCOPED_TRACE(testing::Message() << "size " << input.size() << " pieces of " << pieceBytes << " level " << level);
                Error error;
                const auto joined = zlibDeflateInPieces(input.constData(), size_t(input.size()), level, pieceBytes,
                                                        reversedOnThreads, &error);
                ASSERT_TRUE(joined) << error.description().toStdString();
                const QByteArray bytes(joined->data(), qsizetype(joined->size()));
                EXPECT_EQ(compression_detail::zlibInflateStreaming(bytes, input.size(), &error), input)
                    << error.description().toStdString();
                EXPECT_EQ(zlibInflate(bytes, input.size()), input);
                // Joined from pieces (not made whole because a piece's blocks were not found).
                const auto whole = zlibDeflateWhole(input.constData(), size_t(input.size()), level);
                if (pieceBytes < size_t(input.size())) {
                    EXPECT_NE(bytes, QByteArray(whole->data(), qsizetype(whole->size())));
                }
                if (level == 5 && pieceBytes == (size_t(1) << 20)) {
                    EXPECT_LE(double(bytes.size()), double(whole->size()) * 1.01 + 64);
                }
            }
        }
    }
    Error error;
    EXPECT_FALSE(zlibDeflateInPieces("xy", 2, 13, 1, reversedOnThreads, &error));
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

