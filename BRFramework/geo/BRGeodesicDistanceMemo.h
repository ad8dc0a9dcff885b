#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// The pairs are kept in the order they came (48 bytes each, memory touched only as they come),
// found through an index of 4-byte slots (4/3 of `expectedPairs`, at most 2^20). A walk asks for
// the steps of an earlier walk in the same order: the pair after the one found last is tried
// first, so such a walk reads the pairs one after the other instead of all over the index. Room
// is made for about `expectedPairs` pairs; once full it keeps what it has and works out the others
// each time.
//
// A memo made `Detached` is kept between operations that measure the same track again and again
// (a selection dragged along it): it is in scope only while a `Scope` of it lives.
//
//     BRGeodesicDistanceMemo kept(track.size(), BRGeodesicDistanceMemo::Detached{});
//     { BRGeodesicDistanceMemo::Scope use(kept); ... }   // each operation
//
// Threads and lifetime: a scoped object of one thread. It serves only the thread that made it,
// which must also end it, innermost first when scopes nest (the innermost one is consulted). A
// detached memo belongs to one thread too; its scopes follow the same rule, and it outlives them.
class BRGeodesicDistanceMemo {
public:
    explicit BRGeodesicDistanceMemo(size_t expectedPairs);
    struct Detached {};
    BRGeodesicDistanceMemo(size_t expectedPairs, Detached);
    ~BRGeodesicDistanceMemo();

    // Puts a detached memo in scope on this thread for the Scope's lifetime.
    class Scope {
    public:
        explicit Scope(BRGeodesicDistanceMemo& memo);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        BRGeodesicDistanceMemo* m_outer;
    };
    BRGeodesicDistanceMemo(const BRGeodesicDistanceMemo&) = delete;
    BRGeodesicDistanceMemo& operator=(const BRGeodesicDistanceMemo&) = delete;

    // The innermost memo in scope on this thread, or nullptr.
    static BRGeodesicDistanceMemo* current();

    // The remembered result for these coordinates, or `compute()`'s, which is then remembered.
    template <class Compute>
    std::optional<double> distance(double latitude1, double longitude1, double latitude2, double longitude2,
                                   Compute&& compute);

private:
    struct Pair {
        uint64_t key[4];
        double distance;
        bool settled; // false: the formula gave no distance
    };
    struct Free {
        void operator()(void* memory) const;
    };

    static std::optional<double> resultOf(const Pair& pair)
    {
        return pair.settled ? std::optional<double>(pair.distance) : std::nullopt;
    }
    // The pair with the key, or nullptr with `slot` set to the index slot where it would go
    // (kNoSlot when the memo has no index).
    const Pair* find(const uint64_t (&key)[4], size_t& slot);
    void remember(size_t slot, const uint64_t (&key)[4], std::optional<double> distance);
    // A hash of the key: its high bits choose the first slot, its low 12 bits are kept in the slot.
    static uint64_t hashOf(const uint64_t (&key)[4]);

    static constexpr size_t kNoSlot = ~size_t(0);
    std::unique_ptr<Pair[], Free> m_pairs;      // m_count of them in the order they came
    std::unique_ptr<uint32_t[], Free> m_index; // per slot 0 (empty), else hash bits << 20 | pair number + 1
    size_t m_mask = 0;  // slot count - 1
    size_t m_room = 0;  // pairs there is room for
    size_t m_count = 0; // pairs remembered
    size_t m_next = 0;  // the pair after the one found or remembered last
    BRGeodesicDistanceMemo* m_outer = nullptr;
    bool m_detached = false;
};

template <class Compute>
std::optional<double> BRGeodesicDistanceMemo::distance(double latitude1, double longitude1, double latitude2,
                                                       double longitude2, Compute&& compute)
{
    const uint64_t key[4] = {std::bit_cast<uint64_t>(latitude1), std::bit_cast<uint64_t>(longitude1),
                             std::bit_cast<uint64_t>(latitude2), std::bit_cast<uint64_t>(longitude2)};
    if (m_next < m_count) {
        const Pair& next = m_pairs[m_next];
        if (std::memcmp(next.key, key, sizeof key) == 0) {
            ++m_next;
            return resultOf(next);
        }
    }
    size_t slot = kNoSlot;
    if (const Pair* pair = find(key, slot)) return resultOf(*pair);
    const std::optional<double> result = compute();
    remember(slot, key, result);
    return result;
}
