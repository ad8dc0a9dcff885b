#include "platform/foundation/values/Compression.h"

#include "platform/foundation/values/LargeBufferAllocator.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <memory>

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
WholeBuffer inflateWholeZlib(const QByteArray& data, qsizetype cap, QByteArray* out)
{
    thread_local WholeBufferInflater inflater;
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
            *out = QByteArray(buffer, qsizetype(written));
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
