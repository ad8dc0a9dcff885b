#include "platform/layers/LayerAnimationClock.h"

#include "platform/foundation/Timer.h"
#include "platform/layers/Layer.h"

#include <algorithm>

namespace platform {

LayerAnimationClock& LayerAnimationClock::shared()
{
    static LayerAnimationClock clock;
    return clock;
}

LayerAnimationClock::LayerAnimationClock() { m_clock.start(); }

double LayerAnimationClock::now() const { return m_clock.nsecsElapsed() * 1e-9; }

void LayerAnimationClock::addLayer(Layer* layer)
{
    if (std::find(m_layers.begin(), m_layers.end(), layer) == m_layers.end()) m_layers.push_back(layer);
    if (!m_timer) {
        m_frameTime = now();
        m_timer = Timer::scheduledTimer(1.0 / kFramesPerSecond, true, [this] { tick(); });
    }
}

void LayerAnimationClock::removeLayer(Layer* layer)
{
    // Nulled rather than erased, so that a frame walking the list is not disturbed.
    std::replace(m_layers.begin(), m_layers.end(), layer, static_cast<Layer*>(nullptr));
}

void LayerAnimationClock::tick()
{
    m_frameTime = now();
    ++m_frameNumber;
    std::vector<std::function<void()>> finished;
    // Layers added by this frame's callbacks start on the next frame.
    size_t count = m_layers.size();
    for (size_t i = 0; i < count; ++i) {
        Layer* layer = m_layers[i];
        if (layer && !layer->advanceAnimations(m_frameTime, finished)) m_layers[i] = nullptr;
    }
    m_layers.erase(std::remove(m_layers.begin(), m_layers.end(), nullptr), m_layers.end());
    if (m_layers.empty() && m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    for (auto& callback : finished) callback();
}

} // namespace platform
