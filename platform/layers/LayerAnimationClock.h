#pragma once

#include <QElapsedTimer>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class Layer;
class Timer;

// Drives the running layer animations at the display rate: while any layer has animations, a
// repeating main-queue timer advances them sixty times a second, so that their presentation
// values move and their hosts redraw; finished animations are removed and their completions run
// after the frame. Main thread only.
class LayerAnimationClock {
public:
    static constexpr double kFramesPerSecond = 60.0;

    static LayerAnimationClock& shared();

    // Seconds on a monotonic clock.
    double now() const;
    // The time of the current frame: animations are evaluated at it.
    double frameTime() const { return m_frameTime; }
    // Counts frames; presentation copies are valid for one frame.
    uint64_t frameNumber() const { return m_frameNumber; }

    void addLayer(Layer* layer);
    void removeLayer(Layer* layer);
    bool isRunning() const { return bool(m_timer); }

private:
    LayerAnimationClock();
    void tick();

    QElapsedTimer m_clock;
    double m_frameTime = 0.0;
    uint64_t m_frameNumber = 1;
    std::vector<Layer*> m_layers;
    std::shared_ptr<Timer> m_timer;
};

} // namespace platform
