#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// Remembers the distances BRVincentyDistance works out on this thread while the memo is in scope,
// so that work walking one track several times (summaries, stop detection, elevation smoothing,
// peaks) measures each step between two points once: a distance costs about 1,400 instructions,
// a look-up a few dozen. A remembered distance is the very result of the formula for the same
// four coordinates (compared bit for bit), so nothing a caller sees changes.
//
//     BRGeodesicDistanceMemo memo(track.size());   // this thread's distances are remembered
//     ... every BRVincentyDistance on this thread consults it ...
//                                                  // forgotten when memo goes out of scope
//
// It holds room for about `expectedPairs` distinct pairs (4/3 of that in slots of 48 bytes, at
// most 2^20 slots); once full it keeps what it has and works out the others each time.
//
// Threads and lifetime: a scoped object of one thread. It serves only the thread that made it,
// which must also end it, innermost first when scopes nest (the innermost one is consulted).
class BRGeodesicDistanceMemo {
public:
    explicit BRGeodesicDistanceMemo(size_t expectedPairs);
    ~BRGeodesicDistanceMemo();
    BRGeodesicDistanceMemo(const BRGeodesicDistanceMemo&) = delete;
    BRGeodesicDistanceMemo& operator=(const BRGeodesicDistanceMemo&) = delete;

    // The innermost memo in scope on this thread, or nullptr.
    static BRGeodesicDistanceMemo* current();

    // The remembered result for these coordinates, or `compute()`'s, which is then remembered.
    template <class Compute>
    std::optional<double> distance(double latitude1, double longitude1, double latitude2, double longitude2,
                                   Compute&& compute);

private:
    struct Slot {
        uint64_t tag = 0; // 0: empty; else the key's tag (tagOf), with bit 0 set when the result is settled
        uint64_t key[4] = {};
        double distance = 0;
    };
    struct FreeSlots {
        void operator()(Slot* table) const;
    };

    // The slot holding the key, or the empty slot where it would go (nullptr when neither is found).
    Slot* find(const uint64_t (&key)[4], uint64_t tag);
    void remember(Slot* slot, const uint64_t (&key)[4], uint64_t tag, std::optional<double> distance);
    // A hash of the key with bit 1 set and bit 0 clear (never 0).
    static uint64_t tagOf(const uint64_t (&key)[4]);

    std::unique_ptr<Slot, FreeSlots> m_slots;
    size_t m_mask = 0;      // slot count - 1
    size_t m_room = 0;      // slots that may still be filled
    BRGeodesicDistanceMemo* m_outer = nullptr;
};

template <class Compute>
std::optional<double> BRGeodesicDistanceMemo::distance(double latitude1, double longitude1, double latitude2,
                                                       double longitude2, Compute&& compute)
{
    const uint64_t key[4] = {std::bit_cast<uint64_t>(latitude1), std::bit_cast<uint64_t>(longitude1),
                             std::bit_cast<uint64_t>(latitude2), std::bit_cast<uint64_t>(longitude2)};
    const uint64_t tag = tagOf(key);
    Slot* slot = find(key, tag);
    if (slot && slot->tag != 0) {
        if (slot->tag & 1) return slot->distance;
        return std::nullopt;
    }
    const std::optional<double> result = compute();
    remember(slot, key, tag, result);
    return result;
}
