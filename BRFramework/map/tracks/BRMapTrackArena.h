#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Makes the many small shared objects of one converted track (its coordinates and what each stands
// for) out of blocks of 32 KB instead of one heap allocation per object. Blocks given back are kept
// in a reserve (at most 64 MB) and used again, so the memory of a track shown before is reused
// warm rather than handed back to the system and faulted in afresh.
//
// Each object is made with std::allocate_shared and keeps its own reference count: identity, weak
// pointers and shared_from_this behave as with std::make_shared. The blocks go back when the arena
// and the last object made from it are gone (one coordinate kept elsewhere keeps its whole track's
// blocks); releasing an object gives no memory back on its own. Making an object costs no atomic
// operation; releasing one costs one.
//
// Threads: objects are made on the arena's thread, one at a time; they may be released on any
// thread (the count of live objects is atomic, the shared reserve is locked).
class BRMapTrackArena {
public:
    static constexpr size_t kBlockSize = 32 * 1024;
    static constexpr size_t kReserveBlocks = 2048; // 64 MB

    BRMapTrackArena();
    ~BRMapTrackArena();
    BRMapTrackArena(const BRMapTrackArena&) = delete;
    BRMapTrackArena& operator=(const BRMapTrackArena&) = delete;

    template <class T, class... Args> std::shared_ptr<T> make(Args&&... args)
    {
        return std::allocate_shared<T>(Allocator<T>(m_blocks), std::forward<Args>(args)...);
    }

private:
    // Bump allocation in blocks; a request larger than a block gets a block of its own. Deleted by
    // the last release: the arena holds a large bias on the live count while it makes objects (so no
    // release can reach zero meanwhile) and trades it for the number it made when it ends.
    class Blocks {
    public:
        static constexpr int64_t kArenaHold = int64_t(1) << 62;
        Blocks() = default;
        ~Blocks();
        Blocks(const Blocks&) = delete;
        Blocks& operator=(const Blocks&) = delete;
        void* allocate(size_t bytes, size_t alignment);
        // One object gone; deletes the blocks when it was the last and the arena has ended.
        void release();
        // The arena's end: its hold becomes the count of the objects made.
        void arenaEnded();

    private:
        struct Block {
            std::unique_ptr<std::byte[]> memory;
            size_t size = 0;
        };
        std::vector<Block> m_blocks;
        size_t m_used = 0;
        int64_t m_made = 0; // on the arena's thread only
        std::atomic<int64_t> m_live{kArenaHold};
    };

    template <class T> struct Allocator {
        using value_type = T;
        explicit Allocator(Blocks* b) : blocks(b) {}
        template <class U> Allocator(const Allocator<U>& other) : blocks(other.blocks) {}
        T* allocate(size_t n) { return static_cast<T*>(blocks->allocate(n * sizeof(T), alignof(T))); }
        void deallocate(T*, size_t) noexcept { blocks->release(); }
        template <class U> bool operator==(const Allocator<U>& other) const { return blocks == other.blocks; }
        Blocks* blocks;
    };

    Blocks* m_blocks;
};
