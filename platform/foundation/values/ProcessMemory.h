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
// more are still mapped on their own.
//
// Threads share that heap too. By default glibc gives threads heaps of their own, and such a heap
// grows a page at a time, one system call each (its padding setting applies to the main heap only):
// an import on a worker thread of a 42,700-point FIT ride extended its heap ~430 times, and the
// memory the worker freed was not reused by the main thread's save, nor the other way round. With
// one heap for all threads, import_tool on that ride took ~1,500 fewer page faults (8,950 ->
// 7,450) and ~540 fewer system calls; small blocks still come without a lock from each thread's
// own cache, and the threaded import benchmarks (XML files in chunks, a folder of 200 files) showed
// no loss.
//
// And the heap's pages come 2 MiB at a time: the heap grows by 64 MiB past what a block needs (the
// most it keeps free anyway), and that first growth, made here, is marked for transparent huge
// pages (MADV_HUGEPAGE; the system's setting decides), so filling it costs one fault per 2 MiB
// instead of one per 4 KiB, each of which is dear on a virtual machine. import_tool on the ride:
// ~8,700 -> ~1,500 page faults. Later growths past those 64 MiB get ordinary pages. Nothing
// happens with another C library.
void useHeapForLargeBlocks();

// Gives the free pages of the heap back to the system, called after much memory was freed at once
// (a document closed, the tracks a save has written let go). With one heap for all threads and
// the free top of up to 64 MiB kept (above), freed blocks in the middle of the heap stay resident:
// the allocator only gives back the top beyond that, and a few blocks still in use above them keep
// the rest. A 1,000-activity document of imported tracks closed left 1.2 GB resident, 65 MB after
// this. The free blocks stay free: memory used again later is faulted in afresh, so it is not
// called after every small free. Costs a walk of the heap's free blocks (milliseconds for
// gigabytes). Nothing happens with another C library.
void handBackFreeMemory();

} // namespace platform
