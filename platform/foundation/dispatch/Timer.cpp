/*
 * Runs a callback on the main thread at times taken from Clock. A scheduled call holds only a weak
 * reference, so m_selfRetain, set by start and dropped by stopOnMainThread, keeps a running timer
 * alive. A repeating timer books its next call before it fires, and invalidate clears m_valid
 * first so that a call already queued does nothing.
 */
#include "platform/foundation/dispatch/Timer.h"

#include "platform/foundation/dispatch/MainQueue.h"

#include <algorithm>
#include <cmath>

namespace platform {

Timer::Timer(Private, double interval, bool repeats, Callback callback)
    : m_interval(std::isfinite(interval) ? std::max(0.0, interval) : 0.0),
      m_repeats(repeats),
      m_callback(std::move(callback))
{
}

Timer::~Timer()
{
    Clock::cancel(m_call);
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Callback callback)
{
    auto timer = std::make_shared<Timer>(Private{}, interval, repeats, std::move(callback));
    if (MainQueue::isMainThread())
        timer->start();
    else
        MainQueue::post([timer] { timer->start(); });
    return timer;
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, std::function<void()> callback)
{
    return scheduledTimer(interval, repeats, Callback([callback = std::move(callback)](Timer&) { callback(); }));
}

void Timer::start()
{
    // The timer may be invalidated while a start posted from another thread still waits.
    if (!isValid()) return;
    m_selfRetain = shared_from_this();
    m_startTime = Clock::now();
    m_periods = 0;
    scheduleNext();
}

void Timer::scheduleNext()
{
    double due = m_startTime + m_interval;
    if (m_repeats) {
        // A repeating timer needs a period; zero would fire on every turn of the loop.
        const double period = std::max(m_interval, 0.001);
        ++m_periods;
        const double now = Clock::now();
        // Skips missed periods: started at 10 with a period of 0.5 and now 11.7, period 2 (due
        // 11.0) has passed, so floor(1.7 / 0.5) + 1 = 4 and the next firing is due at 12.0.
        if (m_startTime + double(m_periods) * period < now)
            m_periods = uint64_t(std::floor((now - m_startTime) / period)) + 1;
        due = m_startTime + double(m_periods) * period;
    }
    std::weak_ptr<Timer> weak = weak_from_this();
    m_call = Clock::callAt(due, [weak] {
        auto self = weak.lock(); // the callback may invalidate and let go of the last owner
        if (!self || !self->isValid()) return;
        self->m_call = 0;
        if (self->m_repeats) self->scheduleNext();
        self->fire();
    });
}

void Timer::fire()
{
    if (!isValid() || !m_callback) return;
    auto self = shared_from_this();
    // Keeps an invalidate called inside the callback from destroying the function that is running;
    // the invalidate below clears it afterwards.
    m_firing = true;
    m_callback(*this);
    m_firing = false;
    if (!m_repeats || !isValid()) invalidate();
}

void Timer::invalidate()
{
    m_valid.store(false, std::memory_order_release);
    if (MainQueue::isMainThread()) {
        stopOnMainThread();
    } else {
        auto self = shared_from_this();
        MainQueue::post([self] { self->stopOnMainThread(); });
    }
}

void Timer::stopOnMainThread()
{
    Clock::cancel(m_call);
    m_call = 0;
    if (!m_firing) m_callback = nullptr; // let go of what the callback holds
    // Moved to a local so that, if this was the last owner, the timer is destroyed only after its
    // last member access.
    auto release = std::move(m_selfRetain);
}

} // namespace platform
