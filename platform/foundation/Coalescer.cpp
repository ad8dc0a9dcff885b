/*
 * Puts an action off until requests have stopped for the given delay, so a burst of schedule()
 * calls leads to one run. The shared State keeps the action, the timer token and a counter under
 * one mutex. The delayed closure holds that State weakly and returns if it is gone. Both ways of
 * running the action, timer and flush(), clear scheduled first and call it after unlocking.
 */
#include "platform/foundation/Coalescer.h"

#include "platform/foundation/MainQueue.h"

#include <mutex>

namespace platform {

struct Coalescer::State {
    std::mutex mutex;
    std::function<void()> action;
    CancellationToken pending;
    uint64_t generation = 0; // the request a delayed run belongs to
    bool scheduled = false;
};

Coalescer::Coalescer(double delaySeconds, std::function<void()> action)
    : m_delay(delaySeconds), m_state(std::make_shared<State>())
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
    m_state->pending.cancel();
    // If run 1 has fired and waits for the lock while this makes the counter 2, run 1 sees the
    // mismatch and returns.
    const uint64_t generation = ++m_state->generation;
    m_state->scheduled = true;
    std::weak_ptr<State> weak = m_state;
    m_state->pending = MainQueue::after(m_delay, [weak, generation] {
        auto state = weak.lock();
        if (!state) return;
        std::function<void()> action;
        {
            std::lock_guard lock(state->mutex);
            // A request from another thread may have replaced this one after its timer fired.
            if (!state->scheduled || state->generation != generation) return;
            state->scheduled = false;
            action = state->action;
        }
        action();
    });
}

void Coalescer::cancel()
{
    std::lock_guard lock(m_state->mutex);
    m_state->pending.cancel();
    m_state->scheduled = false;
}

bool Coalescer::flush()
{
    std::function<void()> action;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->scheduled) return false;
        m_state->pending.cancel();
        m_state->scheduled = false;
        action = m_state->action;
    }
    // The lock is released by now, since an action that calls schedule() would otherwise deadlock
    // on the mutex.
    action();
    return true;
}

bool Coalescer::isScheduled() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->scheduled;
}

} // namespace platform
