#include "platform/foundation/values/LargeBufferAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <thread>
#include <vector>

using namespace platform;

// Large buffers given back are handed out again: never to two owners at once, and whatever a
// buffer held before, its new owner reads what it wrote. Threads fill tables of sizes that recur
// (so buffers change hands between them) with their own pattern and check it is still whole.
TEST(LargeBufferAllocator, AReusedBufferHasOneOwnerAndHoldsWhatItWrote)
{
    constexpr size_t kSizes[] = {size_t(3) << 20, size_t(4) << 20, size_t(9) << 20, size_t(1) << 20};
    constexpr int kThreads = 4;
    constexpr int kRounds = 24;
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &faults, &kSizes] {
            for (int round = 0; round < kRounds; ++round) {
                const size_t count = kSizes[size_t(round + t) % std::size(kSizes)] / sizeof(uint64_t);
                const uint64_t mark = (uint64_t(t) << 32) | uint64_t(round);
                LargeVector<uint64_t> table(count, mark);
                LargeVector<uint64_t> other(count / 2);
                for (size_t i = 0; i < other.size(); ++i) other[i] = mark ^ i;
                std::this_thread::yield();
                for (size_t i = 0; i < table.size(); ++i) faults[size_t(t)] += table[i] != mark;
                for (size_t i = 0; i < other.size(); ++i) faults[size_t(t)] += other[i] != (mark ^ i);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[size_t(t)], 0) << "thread " << t;
}
