/*
 * Compresses and inflates whole byte arrays in memory with zlib, in zlib or gzip framing. The
 * public functions choose a Container and share two loops, which pass zlib at most UINT_MAX bytes
 * at a time because its counters are 32 bits wide. Both loops grow the output as they go and cut
 * it to the produced length at the end. A failure gives nullopt with the error filled in, after
 * ending a stream that was started.
 */
#include "platform/foundation/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <limits>

namespace platform {

namespace compression_detail {

enum class Container { Zlib, Gzip };

// Adding 16 to the window bits is zlib's way of asking for a gzip header and trailer, so 15
// becomes 31.
int windowBits(Container c) { return c == Container::Gzip ? MAX_WBITS + 16 : MAX_WBITS; }

bool fail(Error* error, long long code, const QString& text)
{
    return setError(error, QString::fromLatin1(kCompressionErrorDomain), code, text);
}

std::optional<QByteArray> deflateData(const QByteArray& data, int level, Container container, Error* error)
{
    // zlib takes -1 as its default level, 0 as storing without compression and 9 as the strongest.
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
    // For larger inputs total / 2 is only a first guess, and the loop doubles the buffer when it
    // fills.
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
        // A full buffer must grow before the call, because deflate cannot progress with no output
        // room.
        if (produced == out.size()) out.resize(out.size() * 2);
        const qsizetype room = std::min<qsizetype>(out.size() - produced, UINT_MAX);
        strm.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        strm.avail_out = uInt(room);
        // Z_FINISH may be passed only once the last piece has been handed over, as it tells zlib
        // that no more input follows. Empty input gets it on the first turn and still yields a
        // valid stream.
        ret = deflate(&strm, consumed == total ? Z_FINISH : Z_NO_FLUSH);
        produced += room - qsizetype(strm.avail_out);
        // Z_BUF_ERROR is not fatal here: it means no progress was possible, and the next turn
        // supplies more room.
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

std::optional<QByteArray> inflateData(const QByteArray& data, qsizetype maxSize, Container container,
                                      Error* error)
{
    // A negative bound acts as 0, which lets only an empty result through.
    if (maxSize < 0) maxSize = 0;
    z_stream strm{};
    if (inflateInit2(&strm, windowBits(container)) != Z_OK) {
        fail(error, kCompressionFailed, QStringLiteral("Could not start inflating"));
        return std::nullopt;
    }
    // The buffer may grow to one byte past the bound: producing that byte proves the data too large.
    const qsizetype cap = maxSize < std::numeric_limits<qsizetype>::max() ? maxSize + 1 : maxSize;
    const qsizetype total = data.size();
    QByteArray out;
    // The first size guesses a fourfold expansion, held between 4096 bytes and 16 MiB and never
    // above cap. An input of 1000 bytes starts at 4096, not 4000.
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
            // Reached only when maxSize is the largest qsizetype, where cap has no extra byte; for
            // smaller bounds the check after inflate returns first.
            if (out.size() >= cap)
                return finish(kCompressionTooLarge,
                              QStringLiteral("Inflated data would exceed %1 bytes").arg(maxSize));
            out.resize(std::min<qsizetype>(cap, std::max<qsizetype>(out.size() * 2, 4096)));
        }
        const qsizetype room = std::min<qsizetype>(out.size() - produced, UINT_MAX);
        strm.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        strm.avail_out = uInt(room);
        const int ret = inflate(&strm, Z_NO_FLUSH);
        produced += room - qsizetype(strm.avail_out);
        // With maxSize 10 the buffer may reach 11 bytes. A result of exactly 10 leaves a spare
        // byte in which inflate can report the end, while an eleventh byte fails here.
        if (produced > maxSize)
            return finish(kCompressionTooLarge, QStringLiteral("Inflated data would exceed %1 bytes").arg(maxSize));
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
        // A stream that asks for a preset dictionary also lands here, often without a zlib
        // message, hence the fallback text.
        return finish(kCompressionCorruptData,
                      QStringLiteral("The compressed data is corrupt: %1")
                          .arg(QString::fromLatin1(strm.msg ? strm.msg : "unknown fault")));
    }
    inflateEnd(&strm);
    out.resize(produced);
    return out;
}

} // namespace compression_detail

std::optional<QByteArray> zlibDeflate(const QByteArray& data, int level, Error* error)
{
    return compression_detail::deflateData(data, level, compression_detail::Container::Zlib, error);
}

std::optional<QByteArray> zlibInflate(const QByteArray& data, qsizetype maxSize, Error* error)
{
    return compression_detail::inflateData(data, maxSize, compression_detail::Container::Zlib, error);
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
