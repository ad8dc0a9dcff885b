/*
 * Holds an action back until requests have been quiet for the delay. The state is shared with the
 * clock's calls through weak pointers and guarded by its mutex, which is released before the
 * action runs so that the action may itself call schedule().
 */
#include "platform/foundation/dispatch/Coalescer.h"

#include "platform/foundation/dispatch/Clock.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform {

// One timer serves a whole burst: a new request only moves the deadline, and a timer that fires
// before the deadline arms itself again for the rest.
struct Coalescer::State : std::enable_shared_from_this<State> {
    std::mutex mutex;
    std::function<void()> action;
    Clock::CallId pending = 0;
    double deadline = 0.0; // on Clock
    uint64_t generation = 0; // the armed timer that is current
    bool scheduled = false;

    // With the lock held.
    void arm(double time)
    {
        // Clock::cancel() cannot recall a call the clock has already taken out to run; its older
        // number makes timerFired() ignore it.
        const uint64_t armed = ++generation;
        std::weak_ptr<State> weak = shared_from_this();
        pending = Clock::callAt(time, [weak, armed] {
            if (auto state = weak.lock()) state->timerFired(armed);
        });
    }

    void timerFired(uint64_t armed)
    {
        std::function<void()> run;
        {
            std::lock_guard lock(mutex);
            if (!scheduled || armed != generation) return;
            const double now = Clock::now();
            // With a delay of 0.2 s and requests at 0 and 0.15, the timer fires at 0.2, finds the
            // deadline at 0.35 and arms again for that.
            if (now < deadline) {
                arm(deadline);
                return;
            }
            scheduled = false;
            run = action;
        }
        run();
    }
};

Coalescer::Coalescer(double delaySeconds, std::function<void()> action)
    : m_delay(std::isfinite(delaySeconds) ? std::max(0.0, delaySeconds) : 0.0), m_state(std::make_shared<State>())
{
    m_state->action = std::move(action);
}

Coalescer::~Coalescer()
{
    cancel();
}

void Coalescer::schedule()
{
    std::lock_guard lock(m_state->mutex);
    m_state->deadline = Clock::now() + m_delay;
    if (m_state->scheduled) return;
    m_state->scheduled = true;
    m_state->arm(m_state->deadline);
}

void Coalescer::cancel()
{
    std::lock_guard lock(m_state->mutex);
    Clock::cancel(m_state->pending);
    m_state->scheduled = false;
    ++m_state->generation;
}

bool Coalescer::flush()
{
    std::function<void()> action;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->scheduled) return false;
        Clock::cancel(m_state->pending);
        // Cleared before the action runs, so that a timer call already under way returns without
        // running it a second time.
        m_state->scheduled = false;
        ++m_state->generation;
        action = m_state->action;
    }
    action();
    return true;
}

bool Coalescer::isScheduled() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->scheduled;
}

} // namespace platform
