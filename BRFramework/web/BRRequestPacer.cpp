/*
 * Delays the calling thread until the interval since the previous call's start has passed, using a
 * clock and a sleep that can be swapped. Both are used under the mutex, so a waiting caller holds
 * up the next one.
 */
#include "BRFramework/web/BRRequestPacer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void sleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

} // namespace

BRRequestPacer::BRRequestPacer(double interval) : m_interval(interval), m_clock(steadySeconds), m_sleep(sleepSeconds) {}

BRRequestPacer& BRRequestPacer::garminConnect()
{
    static BRRequestPacer pacer(1.0);
    return pacer;
}

void BRRequestPacer::pace()
{
    std::lock_guard lock(m_mutex);
    const double now = m_clock();
    // With an interval of 1.0, a call 0.3 s after the previous start waits 0.7 s; the first call,
    // or one 1.5 s later, gets 0.
    const double wait = m_previous ? std::max(0.0, m_interval - (now - *m_previous)) : 0.0;
    m_previous = now;
    if (wait > 0) m_sleep(wait);
}

void BRRequestPacer::setClockAndSleep(Clock clock, Sleep sleep)
{
    std::lock_guard lock(m_mutex);
    m_clock = clock ? std::move(clock) : Clock(steadySeconds);
    m_sleep = sleep ? std::move(sleep) : Sleep(sleepSeconds);
    m_previous.reset();
}
