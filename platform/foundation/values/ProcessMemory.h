#pragma once

namespace platform {

// How the C library's allocator serves this process: called first thing in main by the application
// and by the tools that build documents, before anything is allocated.
//
// By default glibc maps a block of 128 KiB or more on its own and unmaps it when it is freed, so the
// next block of that size is fresh memory again, and the first write to each 4 KiB page of fresh
// memory is a page fault; it raises that threshold only after such blocks have been freed, and
// gives the heap's free top back to the system above twice the threshold. An import or a save of a
// long track allocates and frees tens of megabytes in such blocks (point arrays, texts, archive
// buffers). Set at glibc's own ceilings from the start (blocks below 32 MiB from the heap, up to
// 64 MiB of free heap top kept), that memory is reused instead of faulted in again: a 42,700-point
// FIT import and save by tools/import_tool took 19,000 -> 12,600 page faults. Blocks of 32 MiB and
// more are still mapped on their own. Nothing happens with another C library.
void useHeapForLargeBlocks();

} // namespace platform
