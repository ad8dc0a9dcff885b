#include "platform/foundation/values/ProcessMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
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
#endif
}

} // namespace platform
