#pragma once

// An interactive step's goal in the output of its benchmark. A goal holds on one core: it is set
// in the process's CPU time (every thread's, helpers included), so a step that meets its goal in
// wall time only by spreading its work over helper threads still shows as over it. Run the
// benchmark pinned (`taskset -c 7`) for the one-core figure and free for all cores.
//
// Counters: "goal_ms" the goal per iteration, "cpu_ms" the process's CPU time per iteration,
// "cpu_over_goal" their ratio (the goal is met at 1 or below).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace benchgoal {

inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Measures the process's CPU time from its making to its end, less the spans between
// pauseTiming() and resumeTiming() (which pause the benchmark's own timing too): make it just
// before the benchmark's loop, in the function's scope.
class StepGoal {
public:
    // onCpu false: the goal holds for another measure (its ratio reported by the caller), and
    // "cpu_over_goal" is left out.
    StepGoal(benchmark::State& state, double goalMilliseconds, bool onCpu = true)
        : m_state(state), m_goal(goalMilliseconds), m_onCpu(onCpu), m_start(processCpuSeconds())
    {
    }
    StepGoal(const StepGoal&) = delete;
    StepGoal& operator=(const StepGoal&) = delete;
    ~StepGoal()
    {
        const double iterations = double(std::max<benchmark::IterationCount>(m_state.iterations(), 1));
        const double cpuMs = (processCpuSeconds() - m_start - m_paused) * 1e3 / iterations;
        m_state.counters["goal_ms"] = m_goal;
        m_state.counters["cpu_ms"] = cpuMs;
        if (m_onCpu) m_state.counters["cpu_over_goal"] = cpuMs / m_goal;
    }

    void pauseTiming()
    {
        m_state.PauseTiming();
        m_pausedAt = processCpuSeconds();
    }
    void resumeTiming()
    {
        m_paused += processCpuSeconds() - m_pausedAt;
        m_state.ResumeTiming();
    }

private:
    benchmark::State& m_state;
    double m_goal;
    bool m_onCpu;
    double m_start;
    double m_paused = 0.0, m_pausedAt = 0.0;
};

} // namespace benchgoal
