#include "platform/foundation/values/ProcessMemory.h"

#if defined(__GLIBC__)
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

void useHeapForLargeBlocks()
{
#if defined(__GLIBC__)
    // The largest values glibc's own adjustment reaches on a 64-bit system.
    constexpr int kMapThreshold = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, 2 * kMapThreshold);
    // Every thread allocates from the one heap (see the header).
    mallopt(M_ARENA_MAX, 1);
    // The heap grows by the most it keeps free anyway, and its first such growth, made now by a
    // block that does not fit its free top, takes huge pages where the system gives them.
    mallopt(M_TOP_PAD, 2 * kMapThreshold);
    const auto heapEnd = [] { return reinterpret_cast<uintptr_t>(sbrk(0)); };
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t before = (heapEnd() + page - 1) & ~(page - 1);
    void* volatile block = std::malloc(kMapThreshold - page); // volatile: not optimised away
    std::free(block);
    const uintptr_t after = heapEnd();
    if (after > before) madvise(reinterpret_cast<void*>(before), after - before, MADV_HUGEPAGE);
#endif
}

void handBackFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace platform
