#include "platform/layers/LayerAnimationClock.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

LayerAnimationClock& LayerAnimationClock::shared()
{
    // Never destroyed: layers that outlive static destruction still take themselves off it.
    static auto* clock = new LayerAnimationClock;
    return *clock;
}

double LayerAnimationClock::addAnimation(AnimationClockClient* client, double duration)
{
    if (std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end()) m_clients.push_back(client);
    if (!isRunning()) {
        m_frameTime = now();
        m_frameOrigin = m_frameTime;
        m_nextFrame = 1;
        scheduleTick(nextRegularFrame());
    }
    // Taken after the clock started, so that the frame shown now is not later than it.
    const double begin = now();
    // The same sum as the layer's test for an ended animation, so that the frame finds it ended.
    scheduleTick(begin + duration);
    return begin;
}

void LayerAnimationClock::removeClient(AnimationClockClient* client)
{
    // Nulled rather than erased, so that a frame walking the list is not disturbed.
    std::replace(m_clients.begin(), m_clients.end(), client, static_cast<AnimationClockClient*>(nullptr));
}

double LayerAnimationClock::nextRegularFrame()
{
    return m_frameOrigin + double(m_nextFrame) / kFramesPerSecond;
}

void LayerAnimationClock::scheduleTick(double time)
{
    if (m_call != 0 && m_callTime <= time) return;
    Clock::cancel(m_call);
    m_callTime = time;
    m_call = Clock::callAt(time, [this] { tick(); });
}

void LayerAnimationClock::tick()
{
    m_call = 0;
    m_frameTime = now();
    ++m_frameNumber;
    std::vector<std::function<void()>> finished;
    std::optional<double> nextEnd;
    // Clients added by this frame's callbacks start on the next frame.
    size_t count = m_clients.size();
    for (size_t i = 0; i < count; ++i) {
        AnimationClockClient* client = m_clients[i];
        if (!client) continue;
        std::optional<double> end = client->advanceAnimations(m_frameTime, finished);
        if (!end)
            m_clients[i] = nullptr;
        else
            nextEnd = std::min(nextEnd.value_or(*end), *end);
    }
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), nullptr), m_clients.end());
    if (!m_clients.empty()) {
        // Frames a busy main thread missed are skipped.
        const double sinceOrigin = (m_frameTime - m_frameOrigin) * kFramesPerSecond;
        m_nextFrame = std::max(m_nextFrame, uint64_t(std::max(0.0, std::floor(sinceOrigin))));
        while (nextRegularFrame() <= m_frameTime) ++m_nextFrame;
        scheduleTick(std::min(nextRegularFrame(), nextEnd.value_or(nextRegularFrame())));
    }
    for (auto& callback : finished) callback();
}

} // namespace platform
