/*
 * Checks that the usable processor count and the default width of a new operation queue follow the
 * calling thread's affinity mask at the time of the call. The test narrows the mask through a
 * scoped holder and compares both counts, and the holder's destructor puts the old mask back
 * before the next round.
 */
#include "platform/foundation/dispatch/OperationQueue.h"
#include "platform/foundation/dispatch/Processors.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <vector>

using namespace platform;

namespace {

// Holds the calling thread to the first n processors of its mask while it lives, as taskset holds
// a process; puts the old mask back after.
class HeldToProcessors {
public:
    explicit HeldToProcessors(int n)
    {
        sched_getaffinity(0, sizeof m_old, &m_old);
        cpu_set_t set;
        CPU_ZERO(&set);
        // With an old mask of {2, 3, 5} and n = 2 this picks 2 and 3, so the new mask is a subset
        // of the old one.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < n; ++cpu) {
            if (!CPU_ISSET(cpu, &m_old)) continue;
            CPU_SET(cpu, &set);
            ++taken;
        }
        m_held = sched_setaffinity(0, sizeof set, &set) == 0;
    }
    ~HeldToProcessors() { sched_setaffinity(0, sizeof m_old, &m_old); }
    bool held() const { return m_held; }

private:
    cpu_set_t m_old;
    bool m_held = false;
};

int processorsOfMask()
{
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

} // namespace

TEST(Processors, WorkerCountsFollowTheAffinityMask)
{
    const int all = processorsOfMask();
    EXPECT_EQ(usableProcessors(), size_t(all));
    EXPECT_EQ(OperationQueue().maxConcurrentOperationCount(), all);
    for (const int n : std::vector<int>{1, 2}) {
        if (n > all) continue;
        HeldToProcessors hold(n);
        ASSERT_TRUE(hold.held());
        EXPECT_EQ(usableProcessors(), size_t(n)) << n;
        EXPECT_EQ(OperationQueue().maxConcurrentOperationCount(), n) << n;
    }
    // The last holder is destroyed by here, so the full count must be back.
    EXPECT_EQ(usableProcessors(), size_t(all));
}
