#include "platform/foundation/values/Compression.h"

#include "platform/foundation/values/LargeBufferAllocator.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

namespace compression_detail {

enum class Container { Zlib, Gzip };

int windowBits(Container c) { return c == Container::Gzip ? MAX_WBITS + 16 : MAX_WBITS; }

bool fail(Error* error, long long code, const QString& text)
{
    return setError(error, QString::fromLatin1(kCompressionErrorDomain), code, text);
}

std::optional<QByteArray> deflateData(const QByteArray& data, int level, Container container, Error* error)
{
    if (level < -1 || level > 9) {
        fail(error, kCompressionFailed, QStringLiteral("Compression level %1 is out of range").arg(level));
        return std::nullopt;
    }
    z_stream strm{};
    if (deflateInit2(&strm, level, Z_DEFLATED, windowBits(container), 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        fail(error, kCompressionFailed, QStringLiteral("Could not start compressing"));
        return std::nullopt;
    }
    // deflateBound covers the whole result for inputs that fit zlib's 32-bit counters; larger
    // inputs are fed in pieces and the output grows as needed.
    QByteArray out;
    const qsizetype total = data.size();
    qsizetype bound = total <= qsizetype(UINT_MAX / 2) ? qsizetype(deflateBound(&strm, uLong(total))) : total / 2;
    out.resize(std::max<qsizetype>(bound, 64));
    qsizetype consumed = 0, produced = 0;
    const auto* input = reinterpret_cast<const Bytef*>(data.constData());
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        if (strm.avail_in == 0 && consumed < total) {
            const qsizetype piece = std::min<qsizetype>(total - consumed, UINT_MAX);
            strm.next_in = const_cast<Bytef*>(input + consumed);
            strm.avail_in = uInt(piece);
            consumed += piece;
        }
        if (produced == out.size()) out.resize(out.size() * 2);
        const qsizetype room = std::min<qsizetype>(out.size() - produced, UINT_MAX);
        strm.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        strm.avail_out = uInt(room);
        ret = deflate(&strm, consumed == total ? Z_FINISH : Z_NO_FLUSH);
        produced += room - qsizetype(strm.avail_out);
        if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) {
            deflateEnd(&strm);
            fail(error, kCompressionFailed, QStringLiteral("Compressing failed (zlib %1)").arg(ret));
            return std::nullopt;
        }
    }
    deflateEnd(&strm);
    out.resize(produced);
    return out;
}

QString tooLargeText(qsizetype maxSize)
{
    return QStringLiteral("Inflated data would exceed %1 bytes").arg(maxSize);
}

// The buffer may grow to one byte past the bound: producing that byte proves the data too large.
qsizetype inflateCap(qsizetype maxSize)
{
    return maxSize < std::numeric_limits<qsizetype>::max() ? maxSize + 1 : maxSize;
}

// What one thread keeps for whole-buffer inflating: its decompressor, and an output buffer that stays
// mapped between calls. Fresh pages cost a fault each on first touch, which on some machines takes
// longer than inflating into them; a buffer of 2 MiB or more comes in huge pages.
class WholeBufferInflater {
public:
    WholeBufferInflater() = default;
    ~WholeBufferInflater() { release(); }
    WholeBufferInflater(const WholeBufferInflater&) = delete;
    WholeBufferInflater& operator=(const WholeBufferInflater&) = delete;

    libdeflate_decompressor* decompressor() const { return m_decompressor.get(); }
    // Set while the buffer's contents are lent to a caller (zlibInflateThen): an inflate meanwhile on
    // the same thread uses an inflater of its own.
    bool lent = false;
    size_t size() const { return m_size; }
    // Room for at least `bytes`; earlier contents are not kept.
    char* room(size_t bytes)
    {
        if (bytes > m_size) {
            release();
            m_buffer = static_cast<char*>(largebuffer::allocate(bytes));
            m_size = bytes;
        }
        return m_buffer;
    }
    // A buffer grown for an unusually large stream (or a refused bomb) is not kept.
    void trim()
    {
        if (m_size > kKeptBytes) release();
    }

private:
    static constexpr size_t kKeptBytes = size_t(32) << 20;
    void release()
    {
        if (m_buffer) largebuffer::deallocate(m_buffer, m_size);
        m_buffer = nullptr;
        m_size = 0;
    }
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> m_decompressor{
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor};
    char* m_buffer = nullptr;
    size_t m_size = 0;
};

enum class WholeBuffer { Inflated, TooLarge, NotInflated };

// Inflates a whole zlib stream at once with libdeflate, about twice as fast as zlib's streaming
// inflate. The output size is not stored in the stream: a guess that proves too small is quadrupled
// and the stream inflated again, up to `cap` bytes. Anything but a complete stream that fits (corrupt,
// truncated, trailing bytes) is NotInflated, so that the streaming path tells exactly what is wrong.
// The inflated bytes go to deliver(bytes, size) in the thread's buffer, valid during the call.
WholeBuffer inflateWholeZlibThen(const QByteArray& data, qsizetype cap,
                                 const std::function<void(const char* bytes, qsizetype size)>& deliver)
{
    thread_local WholeBufferInflater threadInflater;
    std::optional<WholeBufferInflater> spare;
    if (threadInflater.lent) spare.emplace();
    WholeBufferInflater& inflater = spare ? *spare : threadInflater;
    if (!inflater.decompressor() || data.isEmpty() || cap <= 0) return WholeBuffer::NotInflated;
    const qsizetype total = data.size();
    qsizetype room = std::min(cap, std::max({total * 8, qsizetype(inflater.size()), qsizetype(4096)}));
    WholeBuffer outcome = WholeBuffer::NotInflated;
    for (;;) {
        char* buffer = inflater.room(size_t(room));
        size_t read = 0, written = 0;
        const libdeflate_result r = libdeflate_zlib_decompress_ex(inflater.decompressor(), data.constData(),
                                                                  size_t(total), buffer, size_t(room), &read, &written);
        if (r == LIBDEFLATE_SUCCESS && read == size_t(total)) {
            inflater.lent = true;
            deliver(buffer, qsizetype(written));
            inflater.lent = false;
            outcome = WholeBuffer::Inflated;
            break;
        }
        if (r != LIBDEFLATE_INSUFFICIENT_SPACE) break;
        if (room >= cap) {
            outcome = WholeBuffer::TooLarge;
            break;
        }
        room = cap / 4 < room ? cap : room * 4;
    }
    inflater.trim();
    return outcome;
}

WholeBuffer inflateWholeZlib(const QByteArray& data, qsizetype cap, QByteArray* out)
{
    return inflateWholeZlibThen(data, cap,
                                [out](const char* bytes, qsizetype size) { *out = QByteArray(bytes, size); });
}

std::optional<QByteArray> streamInflate(const QByteArray& data, qsizetype maxSize, Container container,
                                        Error* error)
{
    if (maxSize < 0) maxSize = 0;
    const qsizetype cap = inflateCap(maxSize);
    z_stream strm{};
    if (inflateInit2(&strm, windowBits(container)) != Z_OK) {
        fail(error, kCompressionFailed, QStringLiteral("Could not start inflating"));
        return std::nullopt;
    }
    const qsizetype total = data.size();
    QByteArray out;
    out.resize(std::min<qsizetype>(cap, std::clamp<qsizetype>(total * 4, 4096, qsizetype(16) << 20)));
    qsizetype consumed = 0, produced = 0;
    const auto* input = reinterpret_cast<const Bytef*>(data.constData());

    auto finish = [&](long long code, const QString& text) -> std::optional<QByteArray> {
        inflateEnd(&strm);
        fail(error, code, text);
        return std::nullopt;
    };
    auto inputLeft = [&] { return strm.avail_in > 0 || consumed < total; };

    for (;;) {
        if (strm.avail_in == 0 && consumed < total) {
            const qsizetype piece = std::min<qsizetype>(total - consumed, UINT_MAX);
            strm.next_in = const_cast<Bytef*>(input + consumed);
            strm.avail_in = uInt(piece);
            consumed += piece;
        }
        if (produced == out.size()) {
            if (out.size() >= cap)
                return finish(kCompressionTooLarge, tooLargeText(maxSize));
            out.resize(std::min<qsizetype>(cap, std::max<qsizetype>(out.size() * 2, 4096)));
        }
        const qsizetype room = std::min<qsizetype>(out.size() - produced, UINT_MAX);
        strm.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        strm.avail_out = uInt(room);
        const int ret = inflate(&strm, Z_NO_FLUSH);
        produced += room - qsizetype(strm.avail_out);
        if (produced > maxSize)
            return finish(kCompressionTooLarge, tooLargeText(maxSize));
        if (ret == Z_STREAM_END) {
            if (!inputLeft()) break;
            // gzip allows members one after another; anything after a zlib stream is garbage.
            if (container == Container::Gzip && inflateReset(&strm) == Z_OK) continue;
            return finish(kCompressionCorruptData, QStringLiteral("Unexpected bytes after the compressed data"));
        }
        if (ret == Z_OK) continue;
        if (ret == Z_BUF_ERROR) {
            // No progress with room to write: the input ended before the stream did.
            if (strm.avail_out > 0)
                return finish(kCompressionCorruptData, QStringLiteral("The compressed data is truncated"));
            continue;
        }
        if (ret == Z_MEM_ERROR) return finish(kCompressionFailed, QStringLiteral("Out of memory while inflating"));
        return finish(kCompressionCorruptData,
                      QStringLiteral("The compressed data is corrupt: %1")
                          .arg(QString::fromLatin1(strm.msg ? strm.msg : "unknown fault")));
    }
    inflateEnd(&strm);
    out.resize(produced);
    return out;
}

std::optional<QByteArray> inflateData(const QByteArray& data, qsizetype maxSize, Container container,
                                      Error* error)
{
    if (maxSize < 0) maxSize = 0;
    const qsizetype cap = inflateCap(maxSize);
    if (container == Container::Zlib) {
        QByteArray out;
        switch (inflateWholeZlib(data, cap, &out)) {
        case WholeBuffer::Inflated:
            if (out.size() <= maxSize) return out;
            [[fallthrough]];
        case WholeBuffer::TooLarge:
            fail(error, kCompressionTooLarge, tooLargeText(maxSize));
            return std::nullopt;
        case WholeBuffer::NotInflated:
            break;
        }
    }
    return streamInflate(data, maxSize, container, error);
}

std::optional<QByteArray> zlibInflateStreaming(const QByteArray& data, qsizetype maxSize, Error* error)
{
    return streamInflate(data, maxSize, Container::Zlib, error);
}

} // namespace compression_detail

std::optional<QByteArray> zlibDeflate(const QByteArray& data, int level, Error* error)
{
    return compression_detail::deflateData(data, level, compression_detail::Container::Zlib, error);
}

namespace {

constexpr int kMostWholeLevel = 12;

// This thread's compressor at `level` (its tables are hundreds of KiB): made again only for another
// level; nullptr when it cannot be made.
libdeflate_compressor* threadCompressor(int level)
{
    using Compressor = std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;
    thread_local Compressor compressor{nullptr, &libdeflate_free_compressor};
    thread_local int compressorLevel = -1;
    if (!compressor || compressorLevel != level) {
        compressor.reset(libdeflate_alloc_compressor(level));
        compressorLevel = compressor ? level : -1;
    }
    return compressor.get();
}

bool checkWholeLevel(int level, Error* error)
{
    if (level >= 0 && level <= kMostWholeLevel) return true;
    return compression_detail::fail(error, kCompressionFailed, QStringLiteral("Compression level %1 is out of range").arg(level));
}

// Makes a raw deflate stream one that another may follow: its last block (found block by block by
// zlib's inflate) is no longer marked last, the bits after its end are cleared, and an empty stored
// block follows, whose header takes the rest of the last byte (or a byte more), so that what comes
// next starts on a byte boundary. False, with the piece unchanged, when the blocks are not found as
// expected (the stream does not end in its last byte, for one).
bool makeJoinable(LargeByteString& piece)
{
    const size_t size = piece.size();
    if (size == 0 || size > UINT_MAX) return false;
    const auto bitAt = [&piece](uint64_t bit) { return (uint8_t(piece[size_t(bit / 8)]) >> (bit % 8)) & 1; };
    z_stream strm{};
    if (inflateInit2(&strm, -MAX_WBITS) != Z_OK) return false;
    strm.next_in = reinterpret_cast<Bytef*>(piece.data());
    strm.avail_in = uInt(size);
    std::array<Bytef, 32768> scratch;
    // The first block's header is the stream's first bit; every later one follows a block's end.
    std::optional<uint64_t> lastBlockBit;
    if (bitAt(0)) lastBlockBit = 0;
    std::optional<uint64_t> endBit;
    for (;;) {
        strm.next_out = scratch.data();
        strm.avail_out = uInt(scratch.size());
        const int ret = inflate(&strm, Z_BLOCK);
        if (ret != Z_OK) break; // the end comes as a block's end before Z_STREAM_END
        if (!(strm.data_type & 128)) {
            if (strm.avail_in == 0 && strm.avail_out != 0) break; // the input ended inside a block
            continue;
        }
        // At a block's end zlib holds fewer than eight bits of the input it took.
        const int heldBits = strm.data_type & 63;
        if (heldBits >= 8) break;
        const uint64_t bit = uint64_t(size - strm.avail_in) * 8 - uint64_t(heldBits);
        if (strm.data_type & 64) { // the end of the last block
            endBit = bit;
            break;
        }
        if (bit < uint64_t(size) * 8 && bitAt(bit)) lastBlockBit = bit;
    }
    inflateEnd(&strm);
    if (!lastBlockBit || !endBit || *endBit <= *lastBlockBit || *endBit <= uint64_t(size - 1) * 8) return false;
    piece[size_t(*lastBlockBit / 8)] = char(uint8_t(piece[size_t(*lastBlockBit / 8)]) & ~(1u << (*lastBlockBit % 8)));
    const unsigned padding = unsigned(uint64_t(size) * 8 - *endBit);
    if (padding > 0) piece[size - 1] = char(uint8_t(piece[size - 1]) & (0xFFu >> padding));
    // An empty stored block: final flag 0 and type 00 (three bits), the rest of its byte, then
    // its length 0 and the length's complement.
    if (padding < 3) piece.push_back('\0');
    piece.append("\x00\x00\xFF\xFF", 4);
    return true;
}

// The two bytes of a zlib header for a stream made at a libdeflate level (the level field as
// libdeflate sets it).
std::array<char, 2> zlibHeader(int level)
{
    const unsigned hint = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    constexpr unsigned method = 0x78; // deflate, 32 KiB window
    unsigned flags = hint << 6;
    flags += (31 - (method * 256 + flags) % 31) % 31;
    return {char(method), char(flags)};
}

} // namespace

bool zlibDeflateWholeThen(const char* data, size_t size, int level,
                          const std::function<void(const char* stream, size_t streamSize)>& use, Error* error)
{
    if (!checkWholeLevel(level, error)) return false;
    libdeflate_compressor* compressor = threadCompressor(level);
    if (!compressor) return compression_detail::fail(error, kCompressionFailed, QStringLiteral("Could not start compressing"));
    // The bound is about the input's size: written into fresh memory that only the stream's own
    // pages are touched of.
    const size_t bound = libdeflate_zlib_compress_bound(compressor, size);
    char* room = static_cast<char*>(largebuffer::allocate(bound));
    const size_t written = libdeflate_zlib_compress(compressor, data, size, room, bound);
    if (written > 0) use(room, written);
    largebuffer::deallocate(room, bound);
    if (written == 0) return compression_detail::fail(error, kCompressionFailed, QStringLiteral("Compressing failed"));
    return true;
}

std::optional<LargeByteString> zlibDeflateWhole(const char* data, size_t size, int level, Error* error)
{
    std::optional<LargeByteString> out;
    zlibDeflateWholeThen(data, size, level, [&out](const char* stream, size_t streamSize) { out.emplace(stream, streamSize); }, error);
    return out;
}

std::optional<LargeByteString> zlibDeflateInPieces(const char* data, size_t size, int level, size_t pieceBytes,
                                                   const DeflatePieceRunner& run, Error* error)
{
    if (!checkWholeLevel(level, error)) return std::nullopt;
    const size_t pieces = pieceBytes == 0 ? 1 : std::max<size_t>(1, (size + pieceBytes - 1) / pieceBytes);
    if (pieces == 1) return zlibDeflateWhole(data, size, level, error);
    std::vector<LargeByteString> deflated(pieces);
    std::vector<uint32_t> adlers(pieces);
    std::atomic<bool> failed{false};
    run(pieces, [&](size_t i) {
        const size_t begin = i * pieceBytes, n = std::min(pieceBytes, size - begin);
        libdeflate_compressor* compressor = threadCompressor(level);
        if (!compressor) {
            failed = true;
            return;
        }
        LargeByteString piece(libdeflate_deflate_compress_bound(compressor, n), '\0');
        const size_t written = libdeflate_deflate_compress(compressor, data + begin, n, piece.data(), piece.size());
        piece.resize(written);
        if (written == 0 || (i + 1 < pieces && !makeJoinable(piece))) {
            failed = true;
            return;
        }
        adlers[i] = libdeflate_adler32(1, data + begin, n);
        deflated[i] = std::move(piece);
    });
    if (failed) return zlibDeflateWhole(data, size, level, error);
    size_t total = 2 + 4;
    for (const LargeByteString& piece : deflated) total += piece.size();
    LargeByteString stream;
    stream.reserve(total);
    const std::array<char, 2> header = zlibHeader(level);
    stream.append(header.data(), header.size());
    uLong adler = adlers[0];
    for (size_t i = 0; i < pieces; ++i) {
        stream.append(deflated[i]);
        if (i > 0) adler = adler32_combine(adler, adlers[i], z_off_t(std::min(pieceBytes, size - i * pieceBytes)));
    }
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(char((adler >> shift) & 0xFF));
    return stream;
}

std::optional<QByteArray> zlibInflate(const QByteArray& data, qsizetype maxSize, Error* error)
{
    return compression_detail::inflateData(data, maxSize, compression_detail::Container::Zlib, error);
}

bool zlibInflateThen(const QByteArray& data, qsizetype maxSize,
                     const std::function<void(const QByteArray& inflated)>& use, Error* error)
{
    using namespace compression_detail;
    if (maxSize < 0) maxSize = 0;
    bool used = false;
    const auto lend = [&](const char* bytes, qsizetype size) {
        if (size > maxSize) return;
        use(QByteArray::fromRawData(bytes, size));
        used = true;
    };
    switch (inflateWholeZlibThen(data, inflateCap(maxSize), lend)) {
    case WholeBuffer::Inflated:
        if (used) return true;
        [[fallthrough]];
    case WholeBuffer::TooLarge: return fail(error, kCompressionTooLarge, tooLargeText(maxSize));
    case WholeBuffer::NotInflated: break;
    }
    const std::optional<QByteArray> inflated = streamInflate(data, maxSize, Container::Zlib, error);
    if (!inflated) return false;
    use(*inflated);
    return true;
}

uint32_t crc32(const QByteArray& data)
{
    return uint32_t(libdeflate_crc32(0, data.constData(), size_t(data.size())));
}

std::optional<QByteArray> gzipDeflate(const QByteArray& data, int level, Error* error)
{
    return compression_detail::deflateData(data, level, compression_detail::Container::Gzip, error);
}

std::optional<QByteArray> gzipInflate(const QByteArray& data, qsizetype maxSize, Error* error)
{
    return compression_detail::inflateData(data, maxSize, compression_detail::Container::Gzip, error);
}

} // namespace platform
