#include "src/core/model/ImportHashDigest.h"

#include "platform/foundation/dispatch/BlockWorkers.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// The points are written as text a block of this many at a time, which stays in the processor's
// cache until it is digested; the blocks of a run of kParallelPoints or more are written on up to
// kMostHelpers block helpers too.
constexpr size_t kBlockPoints = 512;
constexpr size_t kParallelPoints = 4096;
constexpr size_t kMostHelpers = 3;
// Room for a block's text: a point's text is some 60 to 120 bytes.
constexpr size_t kBlockTextRoom = kBlockPoints * 128;

// Appends the texts of the points; true when any had one.
bool appendTexts(std::span<const TrackPoint> points, std::string& text)
{
    bool any = false;
    for (const TrackPoint& point : points)
        if (point.appendHashableText(text)) any = true;
    return any;
}

} // namespace

void ImportHashDigest::feed(std::span<const TrackPoint> points)
{
    if (m_text.capacity() < kBlockTextRoom) m_text.reserve(kBlockTextRoom);
    for (size_t first = 0; first < points.size(); first += kBlockPoints) {
        m_text.clear();
        if (appendTexts(points.subspan(first, std::min(kBlockPoints, points.size() - first)), m_text)) m_any = true;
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
    std::vector<std::string> texts(blocks);
    std::atomic<bool> any{false};
    platform::runBlocksOnHelpersInOrder(
        blocks, kMostHelpers,
        [&](size_t block) {
            std::string& text = texts[block];
            text.reserve(kBlockTextRoom);
            const size_t first = block * kBlockPoints;
            if (appendTexts(points.subspan(first, std::min(kBlockPoints, count - first)), text))
                any.store(true, std::memory_order_relaxed);
        },
        [&](size_t block) {
            m_sha.hashBytes(texts[block].data(), texts[block].size());
            std::string().swap(texts[block]); // its memory serves the blocks still to be written
        });
    if (any.load()) m_any = true;
}

QString ImportHashDigest::finish()
{
    if (!m_any) return {};
    m_sha.finish();
    return m_sha.hash();
}
