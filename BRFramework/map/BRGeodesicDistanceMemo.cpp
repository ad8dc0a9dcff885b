/*
 * Keeps distances in a hash table with linear probing and chains the memos of a thread through a
 * thread-local pointer. A look-up yields either the filled slot or the empty one where the result
 * then goes. Entries are never removed, which is why a probe may stop at the first empty slot.
 */
#include "BRFramework/map/BRGeodesicDistanceMemo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

thread_local BRGeodesicDistanceMemo* t_currentMemo = nullptr;

constexpr size_t kMaximumSlots = size_t(1) << 20;

} // namespace

BRGeodesicDistanceMemo::BRGeodesicDistanceMemo(size_t expectedPairs)
    : m_outer(t_currentMemo)
{
    // A power of two, so that the mask can wrap indexes. 1000 pairs ask for 1333 slots and get
    // 2048, of which 1536 may be filled.
    const size_t wanted = std::min(kMaximumSlots, std::bit_ceil(std::max<size_t>(16, expectedPairs + expectedPairs / 3)));
    // Zeroed memory straight from the system: pages that no pair reaches are never touched.
    m_slots.reset(static_cast<Slot*>(std::calloc(wanted, sizeof(Slot))));
    // If the allocation fails, the room stays 0 and find returns nullptr, so distances are
    // computed every time.
    if (m_slots) {
        m_mask = wanted - 1;
        m_room = wanted - wanted / 4; // linear probing stays short below three quarters full
    }
    t_currentMemo = this;
}

BRGeodesicDistanceMemo::~BRGeodesicDistanceMemo()
{
    t_currentMemo = m_outer;
}

BRGeodesicDistanceMemo* BRGeodesicDistanceMemo::current()
{
    return t_currentMemo;
}

void BRGeodesicDistanceMemo::FreeSlots::operator()(Slot* table) const
{
    std::free(table);
}

uint64_t BRGeodesicDistanceMemo::tagOf(const uint64_t (&key)[4])
{
    uint64_t h = key[0] * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 31) ^ key[1]) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 29) ^ key[2]) * 0x94D049BB133111EBull;
    h = (h ^ (h >> 32) ^ key[3]) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    return (h | 2) & ~uint64_t(1);
}

BRGeodesicDistanceMemo::Slot* BRGeodesicDistanceMemo::find(const uint64_t (&key)[4], uint64_t tag)
{
    if (!m_slots) return nullptr;
    Slot* const table = m_slots.get();
    // The start comes from bits 20 and up, clear of the two low bits that tagOf fixes.
    for (size_t i = size_t(tag >> 20) & m_mask;; i = (i + 1) & m_mask) {
        Slot& slot = table[i];
        if (slot.tag == 0) return &slot;
        if ((slot.tag & ~uint64_t(1)) == tag && std::memcmp(slot.key, key, sizeof key) == 0) return &slot;
    }
}

void BRGeodesicDistanceMemo::remember(Slot* slot, const uint64_t (&key)[4], uint64_t tag,
                                      std::optional<double> distance)
{
    // The table never fills: the last quarter of its slots stays empty, so every probe ends.
    if (!slot || m_room == 0) return;
    --m_room;
    std::memcpy(slot->key, key, sizeof key);
    slot->distance = distance.value_or(0);
    // A missing result is stored with bit 0 clear, so it is remembered too and not computed again.
    slot->tag = tag | (distance ? 1 : 0);
}
