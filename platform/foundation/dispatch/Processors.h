#pragma once

#include <cstddef>

namespace platform {

// The processors this process may run on: those of the calling thread's affinity mask where there
// is one (taskset, a container's set of processors), else the machine's; at least 1. Every pool of
// worker threads is sized from this: a process held to two of eight processors that started
// workers for all eight would have them take turns on two. Asks the system on every call; callers
// that size a pool read it when they make the pool. Any thread.
std::size_t usableProcessors();

} // namespace platform
