#include "platform/foundation/dispatch/BlockWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// How often each block ran.
std::unique_ptr<std::atomic<int>[]> blockRuns(std::size_t blocks)
{
    auto runs = std::make_unique<std::atomic<int>[]>(blocks);
    for (std::size_t i = 0; i < blocks; ++i) runs[i] = 0;
    return runs;
}

} // namespace

// Every block runs once, whatever the number of blocks and helpers; a call made from inside a
// block, and calls from two threads at once, run theirs too.
TEST(BlockWorkers, EveryBlockRunsOnce)
{
    const struct {
        std::size_t blocks, helpers;
    } cases[] = {{0, 3}, {1, 3}, {2, 0}, {2, 3}, {7, 1}, {1000, 3}, {1000, 50}};
    for (const auto& c : cases) {
        for (int repeat = 0; repeat < 20; ++repeat) {
            const auto runs = blockRuns(c.blocks);
            platform::runBlocksOnHelpers(c.blocks, c.helpers, [&](std::size_t block) { ++runs[block]; });
            for (std::size_t i = 0; i < c.blocks; ++i) ASSERT_EQ(runs[i].load(), 1) << c.blocks << " " << i;
        }
    }

    // The inner work is passed by name (as a reference), the outer one as a temporary.
    const auto inner = blockRuns(64 * 16);
    platform::runBlocksOnHelpers(64, 3, [&](std::size_t outer) {
        const auto count = [&](std::size_t block) { ++inner[outer * 16 + block]; };
        platform::runBlocksOnHelpers(16, 3, count);
    });
    for (std::size_t i = 0; i < 64 * 16; ++i) ASSERT_EQ(inner[i].load(), 1) << i;

    const auto first = blockRuns(5000), second = blockRuns(5000);
    std::thread other([&] { platform::runBlocksOnHelpers(5000, 3, [&](std::size_t block) { ++second[block]; }); });
    platform::runBlocksOnHelpers(5000, 3, [&](std::size_t block) { ++first[block]; });
    other.join();
    for (std::size_t i = 0; i < 5000; ++i) ASSERT_TRUE(first[i] == 1 && second[i] == 1) << i;
}

// Blocks consumed in order see what their work wrote, each once and only after its work, whatever
// the number of blocks and helpers, also from inside a block and from two threads at once.
TEST(BlockWorkers, BlocksAreConsumedInOrderAfterTheirWork)
{
    const auto check = [](std::size_t blocks, std::size_t helpers) {
        std::vector<std::size_t> written(blocks, 0), consumed;
        platform::runBlocksOnHelpersInOrder(
            blocks, helpers, [&](std::size_t block) { written[block] = block + 1; },
            [&](std::size_t block) { consumed.push_back(written[block]); });
        ASSERT_EQ(consumed.size(), blocks) << blocks << " " << helpers;
        for (std::size_t i = 0; i < blocks; ++i) ASSERT_EQ(consumed[i], i + 1) << blocks << " " << helpers;
    };
    const struct {
        std::size_t blocks, helpers;
    } cases[] = {{0, 3}, {1, 3}, {2, 0}, {2, 3}, {7, 1}, {1000, 3}, {1000, 50}};
    for (const auto& c : cases)
        for (int repeat = 0; repeat < 20; ++repeat) check(c.blocks, c.helpers);

    platform::runBlocksOnHelpersInOrder(8, 3, [&](std::size_t) { check(16, 3); }, [](std::size_t) {});
    std::thread other([&] { check(5000, 3); });
    check(5000, 3);
    other.join();
}
