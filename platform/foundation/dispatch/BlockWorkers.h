#pragma once

#include <cstddef>
#include <type_traits>

namespace platform {

// Runs work(block) once for every block number in [0, blocks), on the calling thread and on up to
// maxHelpers of the process's block helpers, and returns when every block is done. Blocks are
// handed out one at a time in increasing order: on a busy machine the calling thread does the
// blocks of helpers that get no processor, and it waits only for blocks a helper has begun.
//
// The helpers are a few threads (at most five, and one fewer than the processors) started on first
// use and kept for the life of the process (on a virtual machine, starting and joining three
// threads costs 4-5 ms; waking kept ones 0.05 ms).
// Back from a call, a helper sleeps until the next one, and the calling thread sleeps while it
// waits for helpers still at work: nothing spins, so helpers cost no processor time between
// calls (waking one costs some 0.05 ms of wall time). Their number follows usableProcessors().
// They serve one call at a time: a call made while they are busy, or from inside work, runs all
// of its blocks on its own thread. work must be safe to call from several threads at once for
// different blocks, and must not throw.
void runBlocksOnHelpers(std::size_t blocks, std::size_t maxHelpers, void (*work)(void* context, std::size_t block),
                        void* context);

template <class Work> void runBlocksOnHelpers(std::size_t blocks, std::size_t maxHelpers, Work&& work)
{
    using Callable = std::remove_reference_t<Work>; // a named callable is passed as a reference
    runBlocksOnHelpers(
        blocks, maxHelpers, [](void* context, std::size_t block) { (*static_cast<Callable*>(context))(block); },
        const_cast<void*>(static_cast<const void*>(&work)));
}

// How many helpers a call may have at most (0 for a process held to one processor): a caller that
// cuts a job into blocks only so that helpers can share it cuts it into one block when this is 0.
// Read from usableProcessors() once, when first asked.
std::size_t blockHelpersAtMost();

// The same, and consume(block) on the calling thread for every block in increasing order, each as
// soon as its work and the work of every block before it are done: the calling thread consumes
// while the helpers work on later blocks (it begins a block itself when the next one to consume is
// not done and a block is left to begin). What work writes for a block is seen by consume. Without
// helpers each block is consumed right after its work. consume must not throw.
void runBlocksOnHelpersInOrder(std::size_t blocks, std::size_t maxHelpers, void (*work)(void* context, std::size_t block),
                               void* workContext, void (*consume)(void* context, std::size_t block),
                               void* consumeContext);

template <class Work, class Consume>
void runBlocksOnHelpersInOrder(std::size_t blocks, std::size_t maxHelpers, Work&& work, Consume&& consume)
{
    using W = std::remove_reference_t<Work>;
    using C = std::remove_reference_t<Consume>;
    runBlocksOnHelpersInOrder(
        blocks, maxHelpers, [](void* context, std::size_t block) { (*static_cast<W*>(context))(block); },
        const_cast<void*>(static_cast<const void*>(&work)),
        [](void* context, std::size_t block) { (*static_cast<C*>(context))(block); },
        const_cast<void*>(static_cast<const void*>(&consume)));
}

} // namespace platform
