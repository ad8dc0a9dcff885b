#include "src/core/model/ImportHashDigest.h"

#include "platform/foundation/dispatch/BlockWorkers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The points are written as text a block of this many at a time, which stays in the processor's
// cache until it is digested; the blocks of a run of kParallelPoints or more are written on up to
// kMostHelpers block helpers too.
constexpr size_t kBlockPoints = 512;
constexpr size_t kParallelPoints = 4096;
constexpr size_t kMostHelpers = 3;
// Room made for a block's text at first: a point's text is some 60 to 120 bytes.
constexpr size_t kBlockTextRoom = kBlockPoints * 128;

} // namespace

bool ImportHashDigest::BlockText::append(std::span<const TrackPoint> points)
{
    // The loop keeps its place in locals: the texts of neighbouring blocks are written on
    // different threads, and stores into this object for every point would bounce its cache
    // line between them.
    bool any = false;
    char* bytes = m_bytes.get();
    size_t size = m_size, capacity = m_capacity;
    TrackPoint::HashableTextMemo memo;
    for (const TrackPoint& point : points) {
        if (capacity - size < TrackPoint::kHashableTextRoom) {
            m_size = size;
            grow();
            bytes = m_bytes.get();
            capacity = m_capacity;
            memo.forget(); // the texts moved
        }
        char* const at = bytes + size;
        char* const end = point.writeHashableText(at, memo);
        any |= end != at;
        size = size_t(end - bytes);
    }
    m_size = size;
    return any;
}

void ImportHashDigest::BlockText::grow()
{
    const size_t capacity = std::max({kBlockTextRoom, 2 * m_capacity, m_size + TrackPoint::kHashableTextRoom});
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_size) std::memcpy(bytes.get(), m_bytes.get(), m_size);
    m_bytes = std::move(bytes);
    m_capacity = capacity;
}

void ImportHashDigest::feed(std::span<const TrackPoint> points)
{
    for (size_t first = 0; first < points.size(); first += kBlockPoints) {
        m_text.clear();
        if (m_text.append(points.subspan(first, std::min(kBlockPoints, points.size() - first)))) m_any = true;
        m_sha.hashBytes(m_text.data(), m_text.size());
    }
}

void ImportHashDigest::feedInParallel(std::span<const TrackPoint> points)
{
    const size_t count = points.size();
    if (count < kParallelPoints) {
        feed(points);
        return;
    }
    // Each block is written into a text of its own and digested in its order as soon as it and
    // those before it are written: the calling thread digests while the helpers write the blocks
    // after.
    const size_t blocks = (count + kBlockPoints - 1) / kBlockPoints;
    std::vector<BlockText> texts(blocks);
    std::atomic<bool> any{false};
    platform::runBlocksOnHelpersInOrder(
        blocks, kMostHelpers,
        [&](size_t block) {
            const size_t first = block * kBlockPoints;
            if (texts[block].append(points.subspan(first, std::min(kBlockPoints, count - first))))
                any.store(true, std::memory_order_relaxed);
        },
        [&](size_t block) {
            m_sha.hashBytes(texts[block].data(), texts[block].size());
            texts[block].release(); // its memory serves the blocks still to be written
        });
    if (any.load()) m_any = true;
}

QString ImportHashDigest::finish()
{
    if (!m_any) return {};
    m_sha.finish();
    return m_sha.hash();
}
