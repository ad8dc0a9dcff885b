#include "platform/foundation/LargeBufferAllocator.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform::largebuffer {

namespace {

size_t mappedSize(size_t bytes)
{
    return (bytes + kThreshold - 1) & ~(kThreshold - 1);
}

} // namespace

void* allocate(size_t bytes)
{
    if (bytes < kThreshold) return ::operator new(bytes);
    const size_t size = mappedSize(bytes);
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
    ::munmap(p, mappedSize(bytes));
}

} // namespace platform::largebuffer
