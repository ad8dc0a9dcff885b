/*
 * Counts the processors in the calling thread's affinity mask on Linux, falling back to the
 * hardware count.
 */
#include "platform/foundation/dispatch/Processors.h"

#include <algorithm>
#if defined(__linux__)
#include <sched.h>
#endif
#include <thread>

namespace platform {

std::size_t usableProcessors()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::size_t(std::max(CPU_COUNT(&set), 1));
#endif
    // hardware_concurrency() may return 0 when the count is unknown.
    return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

} // namespace platform
