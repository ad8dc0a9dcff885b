/*
 * Caches distances in an append-only array of pairs found through an open-addressed index. A miss
 * in find yields the empty slot that remember then fills, and both move m_next so that a repeated
 * walk can skip the index. Memos in scope form a per-thread stack linked by their m_outer
 * pointers.
 */
#include "BRFramework/geo/BRGeodesicDistanceMemo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

thread_local BRGeodesicDistanceMemo* t_currentMemo = nullptr;

// A slot keeps the pair number in 20 bits, so a larger index would need another slot layout.
constexpr size_t kMaximumSlots = size_t(1) << 20;

} // namespace

BRGeodesicDistanceMemo::BRGeodesicDistanceMemo(size_t expectedPairs)
    : BRGeodesicDistanceMemo(expectedPairs, Detached{})
{
    m_detached = false;
    m_outer = t_currentMemo;
    t_currentMemo = this;
}

BRGeodesicDistanceMemo::BRGeodesicDistanceMemo(size_t expectedPairs, Detached)
    : m_detached(true)
{
    // For 1000 expected pairs: 1333 rounds up to 2048 slots, with room for 1536 pairs. Zero still
    // gives 16 slots and room for 12.
    const size_t slotCount = std::min(kMaximumSlots, std::bit_ceil(std::max<size_t>(16, expectedPairs + expectedPairs / 3)));
    // The index zeroed, straight from the system; the pairs' memory is written only as they come.
    m_index.reset(static_cast<uint32_t*>(std::calloc(slotCount, sizeof(uint32_t))));
    const size_t room = slotCount - slotCount / 4; // linear probing stays short below three quarters full
    m_pairs.reset(static_cast<Pair*>(std::malloc(room * sizeof(Pair))));
    if (m_index && m_pairs) {
        m_mask = slotCount - 1;
        m_room = room;
    } else {
        // If either allocation fails, both go and m_room stays 0: find then leaves slot at
        // kNoSlot, and each distance is computed afresh.
        m_index.reset();
        m_pairs.reset();
    }
}

BRGeodesicDistanceMemo::~BRGeodesicDistanceMemo()
{
    // A detached memo never made itself current, so it must leave the pointer alone.
    if (!m_detached) t_currentMemo = m_outer;
}

BRGeodesicDistanceMemo::Scope::Scope(BRGeodesicDistanceMemo& memo)
    : m_outer(t_currentMemo)
{
    t_currentMemo = &memo;
}

BRGeodesicDistanceMemo::Scope::~Scope()
{
    t_currentMemo = m_outer;
}

BRGeodesicDistanceMemo* BRGeodesicDistanceMemo::current()
{
    return t_currentMemo;
}

void BRGeodesicDistanceMemo::Free::operator()(void* memory) const
{
    // The arrays come from calloc and malloc, so delete[] would be wrong here.
    std::free(memory);
}

uint64_t BRGeodesicDistanceMemo::hashOf(const uint64_t (&key)[4])
{
    uint64_t h = key[0] * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 31) ^ key[1]) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 29) ^ key[2]) * 0x94D049BB133111EBull;
    h = (h ^ (h >> 32) ^ key[3]) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

const BRGeodesicDistanceMemo::Pair* BRGeodesicDistanceMemo::find(const uint64_t (&key)[4], size_t& slot)
{
    if (!m_index) return nullptr;
    const uint64_t hash = hashOf(key);
    // These 12 bits take no part in choosing the slot, so they still tell apart keys that collide
    // there.
    const uint32_t bits = uint32_t(hash & 0xFFF) << 20;
    for (size_t i = size_t(hash >> 20) & m_mask;; i = (i + 1) & m_mask) {
        const uint32_t entry = m_index[i];
        if (entry == 0) {
            slot = i;
            return nullptr;
        }
        // A mismatch is rejected without reading the pair's memory.
        if ((entry & 0xFFF00000u) != bits) continue;
        const size_t number = entry & 0xFFFFFu;
        const Pair& pair = m_pairs[number - 1];
        // Bitwise equality makes 0.0 and -0.0 different keys.
        if (std::memcmp(pair.key, key, sizeof key) == 0) {
            // Numbers start at 1, so number 5 is pair 4 and also the index of the pair after it.
            m_next = number;
            return &pair;
        }
    }
}

// The slot must be the one find gave for this key, with nothing remembered since; it is written
// without another probe.
void BRGeodesicDistanceMemo::remember(size_t slot, const uint64_t (&key)[4], std::optional<double> distance)
{
    // The index never fills: the last quarter of its slots stays empty, so every probe ends.
    if (slot == kNoSlot || m_count == m_room) return;
    Pair& pair = m_pairs[m_count];
    std::memcpy(pair.key, key, sizeof key);
    pair.distance = distance.value_or(0);
    // A missing result is remembered too, so the formula is not run again for it.
    pair.settled = distance.has_value();
    ++m_count;
    // The count was raised first, so the entry is nonzero even when its hash bits are all zero.
    m_index[slot] = (uint32_t(hashOf(key) & 0xFFF) << 20) | uint32_t(m_count);
    m_next = m_count;
}
