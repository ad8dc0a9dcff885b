#include "platform/foundation/values/LargeBufferAllocator.h"

#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <utility>
#include <vector>

namespace platform::largebuffer {

namespace {

size_t mappedSize(size_t bytes)
{
    return (bytes + kThreshold - 1) & ~(kThreshold - 1);
}

// Buffers given back are kept for the next table of the same size, up to kKeptBytes in all (the
// oldest go first): a buffer whose pages the kernel has supplied is filled again without a fault,
// while a fresh one costs a fault and the zeroing of every page. A kept buffer's pages are marked
// freeable (MADV_FREE), so under memory pressure the kernel takes them back and a later use faults
// them in afresh; until then they cost nothing to reuse.
constexpr size_t kKeptBytes = size_t(64) << 20;

struct KeptBuffers {
    std::mutex mutex;
    std::vector<std::pair<void*, size_t>> buffers; // oldest first, with their mapped sizes
    size_t bytes = 0;
};

KeptBuffers& kept()
{
    static KeptBuffers* const instance = new KeptBuffers; // never destroyed: used until exit
    return *instance;
}

void* takeKept(size_t size)
{
    KeptBuffers& k = kept();
    std::lock_guard lock(k.mutex);
    for (auto it = k.buffers.rbegin(); it != k.buffers.rend(); ++it) {
        if (it->second != size) continue;
        void* p = it->first;
        k.bytes -= size;
        k.buffers.erase(std::next(it).base());
        return p;
    }
    return nullptr;
}

void keep(void* p, size_t size)
{
    if (size > kKeptBytes) {
        ::munmap(p, size);
        return;
    }
#ifdef MADV_FREE
    ::madvise(p, size, MADV_FREE);
#endif
    std::vector<std::pair<void*, size_t>> dropped;
    {
        KeptBuffers& k = kept();
        std::lock_guard lock(k.mutex);
        k.buffers.emplace_back(p, size);
        k.bytes += size;
        while (k.bytes > kKeptBytes) {
            dropped.push_back(k.buffers.front());
            k.bytes -= k.buffers.front().second;
            k.buffers.erase(k.buffers.begin());
        }
    }
    for (const auto& [buffer, bytes] : dropped) ::munmap(buffer, bytes);
}

} // namespace

void* allocate(size_t bytes)
{
    if (bytes < kThreshold) return ::operator new(bytes);
    const size_t size = mappedSize(bytes);
    if (void* reused = takeKept(size)) return reused;
    // Over-map by one huge page and trim, so the buffer starts on a 2 MiB boundary.
    void* raw = ::mmap(nullptr, size + kThreshold, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kThreshold - 1) & ~uintptr_t(kThreshold - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const uintptr_t end = start + size + kThreshold;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(p, size, MADV_HUGEPAGE); // advice only: without huge pages the mapping works as it is
#endif
    return p;
}

void deallocate(void* p, size_t bytes)
{
    if (!p) return;
    if (bytes < kThreshold) {
        ::operator delete(p);
        return;
    }
    keep(p, mappedSize(bytes));
}

} // namespace platform::largebuffer
