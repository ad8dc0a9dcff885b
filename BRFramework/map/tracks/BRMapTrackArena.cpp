/*
 * Carves objects out of blocks drawn from a process-wide reserve, or from the heap when that is
 * empty. Whichever of release and arenaEnded brings the live count to zero deletes Blocks, whose
 * destructor refills the reserve.
 */
#include "BRFramework/map/tracks/BRMapTrackArena.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace {

// Warm blocks of the standard size, shared by every arena.
struct Reserve {
    std::mutex lock;
    std::vector<std::unique_ptr<std::byte[]>> blocks;
};

Reserve& reserve()
{
    static Reserve* shared = new Reserve; // never destroyed: blocks may come back during exit
    return *shared;
}

} // namespace

BRMapTrackArena::BRMapTrackArena() : m_blocks(new Blocks) {}

BRMapTrackArena::~BRMapTrackArena() { m_blocks->arenaEnded(); }

BRMapTrackArena::Blocks::~Blocks()
{
    Reserve& kept = reserve();
    const std::lock_guard<std::mutex> guard(kept.lock);
    // Oversized and surplus blocks stay in m_blocks and are freed after the lock is dropped.
    for (Block& block : m_blocks)
        if (block.size == kBlockSize && kept.blocks.size() < kReserveBlocks) kept.blocks.push_back(std::move(block.memory));
}

void BRMapTrackArena::Blocks::release()
{
    if (m_live.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void BRMapTrackArena::Blocks::arenaEnded()
{
    // fetch_add returns the count before the trade: with 3 made and all 3 released it is
    // kArenaHold - 3, so nothing is left to release later.
    if (m_live.fetch_add(m_made - kArenaHold, std::memory_order_acq_rel) == kArenaHold - m_made) delete this;
}

void* BRMapTrackArena::Blocks::allocate(size_t bytes, size_t alignment)
{
    if (alignment > alignof(std::max_align_t)) throw std::bad_alloc();
    // Rounds up to the alignment: 20 used at alignment 8 gives 24.
    size_t offset = (m_used + alignment - 1) / alignment * alignment;
    if (m_blocks.empty() || offset + bytes > m_blocks.back().size) {
        Block block;
        block.size = std::max(bytes, kBlockSize);
        if (block.size == kBlockSize) {
            Reserve& kept = reserve();
            const std::lock_guard<std::mutex> guard(kept.lock);
            if (!kept.blocks.empty()) {
                block.memory = std::move(kept.blocks.back());
                kept.blocks.pop_back();
            }
        }
        if (!block.memory) block.memory.reset(new std::byte[block.size]); // left uninitialised
        m_blocks.push_back(std::move(block));
        offset = 0;
    }
    m_used = offset + bytes;
    // Counted only once nothing more can throw, so m_made matches the releases to come.
    ++m_made;
    return m_blocks.back().memory.get() + offset;
}
