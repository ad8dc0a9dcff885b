#include "platform/foundation/dispatch/BlockWorkers.h"

#include "platform/foundation/dispatch/Processors.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {

// The blocks of one call, on the calling thread's stack while the call lasts.
struct BlockJob {
    std::size_t blocks = 0;
    void (*work)(void*, std::size_t) = nullptr;
    void* context = nullptr;
    std::atomic<std::size_t> nextBlock{0};
    // For a call that consumes its blocks in order: a flag per block, set once its work is done.
    std::unique_ptr<std::atomic<bool>[]> done;
    void (*consume)(void*, std::size_t) = nullptr;
    void* consumeContext = nullptr;

    // Works on blocks until none is left to begin (helpers, and calls without a consumer).
    void run()
    {
        for (std::size_t block; (block = nextBlock.fetch_add(1, std::memory_order_relaxed)) < blocks;) {
            work(context, block);
            if (done) {
                done[block].store(true, std::memory_order_release);
                done[block].notify_one();
            }
        }
    }

    // The calling thread of a call with a consumer: consumes the blocks in order, each as soon as
    // it is done; while the next one is not, begins a block itself, and waits only when every
    // block has been begun.
    void runAndConsume()
    {
        for (std::size_t next = 0; next < blocks;) {
            if (done[next].load(std::memory_order_acquire)) {
                consume(consumeContext, next++);
                continue;
            }
            if (const std::size_t block = nextBlock.fetch_add(1, std::memory_order_relaxed); block < blocks) {
                work(context, block);
                done[block].store(true, std::memory_order_release);
                continue;
            }
            done[next].wait(false, std::memory_order_acquire);
        }
    }
};

// True on a helper, and on a calling thread while its call lasts: blocks run there run alone.
thread_local bool t_runningBlocks = false;

// Every block on the calling thread, each consumed (when there is a consumer) right after its work.
void runAlone(BlockJob& job)
{
    for (std::size_t block = 0; block < job.blocks; ++block) {
        job.work(job.context, block);
        if (job.consume) job.consume(job.consumeContext, block);
    }
}

// The process's helpers. A call owns them while it holds `calling_`; `mutex_` guards the rest. A
// woken helper joins the open job (while fewer than `wanted_` have), runs blocks and leaves; the
// call closes the job once its own thread finds no block left, then waits for the helpers that
// joined. A helper without a job sleeps on `wake_` and the call on `left_`: nothing spins, so an
// idle process uses no processor time. The helpers are never stopped: they sleep until the
// process ends.
class BlockHelpers {
public:
    static constexpr std::size_t kMaximumHelpers = 5;

    static BlockHelpers& shared()
    {
        static BlockHelpers* const helpers = new BlockHelpers; // never destroyed, see above
        return *helpers;
    }

    void run(BlockJob& job, std::size_t maxHelpers)
    {
        std::unique_lock calling(calling_, std::try_to_lock);
        const std::size_t helpers = calling ? startHelpers(std::min(maxHelpers, job.blocks - 1)) : 0;
        if (helpers == 0) {
            runAlone(job);
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            job_ = &job;
            wanted_ = helpers;
            joined_ = 0;
            ++generation_;
        }
        wake_.notify_all();
        t_runningBlocks = true;
        if (job.consume)
            job.runAndConsume();
        else
            job.run();
        t_runningBlocks = false;
        std::unique_lock lock(mutex_);
        job_ = nullptr; // helpers that wake from now on find nothing to join
        left_.wait(lock, [this] { return working_ == 0; });
    }

private:
    // The number of helpers there are, up to `wanted`, starting the missing ones.
    std::size_t startHelpers(std::size_t wanted)
    {
        wanted = std::min(wanted, blockHelpersAtMost());
        const std::lock_guard lock(mutex_);
        while (threads_.size() < wanted) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break; // no thread to be had: the others take its blocks
            }
        }
        return std::min(wanted, threads_.size());
    }

    void serve()
    {
        t_runningBlocks = true;
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            if (!job_ || joined_ == wanted_) continue;
            BlockJob& job = *job_;
            ++joined_;
            ++working_;
            lock.unlock();
            job.run();
            lock.lock();
            if (--working_ == 0) left_.notify_all();
        }
    }

    std::mutex calling_;
    std::mutex mutex_;
    std::condition_variable wake_, left_;
    std::vector<std::thread> threads_;
    BlockJob* job_ = nullptr;
    std::size_t wanted_ = 0, joined_ = 0, working_ = 0;
    std::uint64_t generation_ = 0;
};

} // namespace

void runBlocksOnHelpers(std::size_t blocks, std::size_t maxHelpers, void (*work)(void*, std::size_t), void* context)
{
    runBlocksOnHelpersInOrder(blocks, maxHelpers, work, context, nullptr, nullptr);
}

void runBlocksOnHelpersInOrder(std::size_t blocks, std::size_t maxHelpers, void (*work)(void*, std::size_t),
                               void* workContext, void (*consume)(void*, std::size_t), void* consumeContext)
{
    BlockJob job;
    job.blocks = blocks;
    job.work = work;
    job.context = workContext;
    job.consume = consume;
    job.consumeContext = consumeContext;
    if (blocks < 2 || maxHelpers == 0 || t_runningBlocks) {
        runAlone(job);
        return;
    }
    if (consume) job.done = std::make_unique<std::atomic<bool>[]>(blocks); // value-initialised: false
    BlockHelpers::shared().run(job, maxHelpers);
}

std::size_t blockHelpersAtMost()
{
    static const std::size_t helpers = std::min(BlockHelpers::kMaximumHelpers, usableProcessors() - 1); // a system call
    return helpers;
}

} // namespace platform
