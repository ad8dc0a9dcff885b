#include "platform/foundation/values/DeflateStream.h"

#include "platform/foundation/values/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Input bytes gathered for one deflate call: a buffer of kBatchBytes from the large-buffer
// allocator, filled by plain copies (a vector's range insert copied byte by byte).
class Batch {
public:
    Batch() = default;
    Batch(Batch&& other) noexcept : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
    Batch& operator=(Batch&& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        return *this;
    }
    ~Batch() { largebuffer::deallocate(m_data, ZlibDeflateStream::kBatchBytes); }

    const char* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool full() const { return m_size == ZlibDeflateStream::kBatchBytes; }
    // Copies what fits of size bytes; returns how many.
    size_t append(const char* data, size_t size)
    {
        if (!m_data) m_data = static_cast<char*>(largebuffer::allocate(ZlibDeflateStream::kBatchBytes));
        const size_t take = std::min(size, ZlibDeflateStream::kBatchBytes - m_size);
        std::memcpy(m_data + m_size, data, take);
        m_size += take;
        return take;
    }
    void clear() { m_size = 0; }

private:
    char* m_data = nullptr;
    size_t m_size = 0;
};

} // namespace

struct ZlibDeflateStream::State {
    // Owned by whichever thread compresses (the compressing thread once started, else the producer).
    z_stream strm{};
    bool started = false; // deflateInit2 succeeded
    int zlibError = Z_OK;
    LargeByteString out;
    size_t produced = 0;

    // The producer's batch being filled.
    Batch filling;
    bool finished = false;

    // Shared between the producer and the compressing thread, under mutex.
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Batch> queue;
    std::vector<Batch> spare; // compressed batches, their buffers used again
    bool last = false;        // the queue holds the end of the input
    bool stop = false;        // the stream is dropped
    std::thread worker;

    explicit State(int level)
    {
        started = deflateInit2(&strm, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        if (!started) zlibError = Z_STREAM_ERROR;
    }
    ~State()
    {
        if (worker.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                stop = true;
            }
            ready.notify_one();
            worker.join();
        }
        if (started) deflateEnd(&strm);
    }

    // Deflates bytes with flush (Z_NO_FLUSH, or Z_FINISH for the end), growing the output as needed.
    void deflateBytes(const char* data, size_t size, int flush)
    {
        if (!started || zlibError != Z_OK) return;
        strm.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        strm.avail_in = uInt(size);
        for (;;) {
            if (produced == out.size()) out.resize(std::max(out.size() * 2, kBatchBytes - 1));
            const size_t room = std::min<size_t>(out.size() - produced, UINT_MAX);
            strm.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
            strm.avail_out = uInt(room);
            const int ret = deflate(&strm, flush);
            produced += room - size_t(strm.avail_out);
            if (ret == Z_STREAM_END) return;
            if (ret != Z_OK && ret != Z_BUF_ERROR) {
                zlibError = ret;
                return;
            }
            // All input taken and room left over: zlib holds nothing more back for this call.
            if (flush == Z_NO_FLUSH && strm.avail_in == 0 && strm.avail_out > 0) return;
        }
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            ready.wait(lock, [this] { return stop || !queue.empty(); });
            if (stop) return;
            Batch batch = std::move(queue.front());
            queue.pop_front();
            const bool end = last && queue.empty();
            lock.unlock();
            deflateBytes(batch.data(), batch.size(), end ? Z_FINISH : Z_NO_FLUSH);
            batch.clear();
            lock.lock();
            spare.push_back(std::move(batch));
            if (end) return;
        }
    }

    // Whether the compressing thread has nothing queued (or has not started).
    bool nothingQueued()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return queue.empty();
    }

    // Hands the batch being filled to the compressing thread (starting it) and takes an empty one.
    void handOver(bool end)
    {
        Batch next;
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(std::move(filling));
            last = end;
            if (!spare.empty()) {
                next = std::move(spare.back());
                spare.pop_back();
            }
        }
        if (!worker.joinable()) worker = std::thread([this] { run(); });
        else ready.notify_one();
        if (!end) filling = std::move(next);
    }
};

ZlibDeflateStream::ZlibDeflateStream(int level) : m_state(std::make_unique<State>(level)) {}

ZlibDeflateStream::~ZlibDeflateStream() = default;

void ZlibDeflateStream::append(const char* data, size_t size)
{
    State& s = *m_state;
    if (s.finished || !s.started) return;
    while (size > 0) {
        const size_t take = s.filling.append(data, size);
        data += take;
        size -= take;
        if (s.filling.full()) s.handOver(false);
    }
    if (s.filling.size() >= kEarlyBatchBytes && s.nothingQueued()) s.handOver(false);
}

std::optional<LargeByteString> ZlibDeflateStream::finish(Error* error)
{
    State& s = *m_state;
    const auto refuse = [error](const QString& text) -> std::optional<LargeByteString> {
        setError(error, QString::fromLatin1(kCompressionErrorDomain), kCompressionFailed, text);
        return std::nullopt;
    };
    if (s.finished) return refuse(QStringLiteral("The compressed stream was already finished"));
    s.finished = true;
    if (!s.started) return refuse(QStringLiteral("Could not start compressing"));
    if (s.worker.joinable()) {
        s.handOver(true);
        s.worker.join();
    } else {
        s.deflateBytes(s.filling.data(), s.filling.size(), Z_FINISH);
    }
    if (s.zlibError != Z_OK) return refuse(QStringLiteral("Compressing failed (zlib %1)").arg(s.zlibError));
    LargeByteString out = std::move(s.out);
    out.resize(s.produced);
    return out;
}

} // namespace platform
