#pragma once

#include "platform/foundation/dispatch/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// What the clock advances at each frame: an object with running animations (a Layer).
class AnimationClockClient {
public:
    // Advances the running animations to `time`, removes those ended by it (their completions go to
    // `finished`, which the clock runs after the frame) and returns the end time of the first
    // remaining one to end, none once no animation remains.
    virtual std::optional<double> advanceAnimations(double time, std::vector<std::function<void()>>& finished) = 0;

protected:
    ~AnimationClockClient() = default;
};

// Drives the running layer animations on platform::Clock: while any client has animations it
// advances them sixty times a second, and once more at the moment each animation ends, so that
// presentation values move, hosts redraw and an animation ends (completion included) at exactly
// its begin time plus its duration. Finished animations are removed and their completions run
// after the frame. Main thread only.
class LayerAnimationClock {
public:
    static constexpr double kFramesPerSecond = 60.0;

    static LayerAnimationClock& shared();

    // Seconds on platform::Clock.
    double now() const { return Clock::now(); }
    // The time of the current frame: animations are evaluated at it.
    double frameTime() const { return m_frameTime; }
    // Counts frames; presentation copies are valid for one frame.
    uint64_t frameNumber() const { return m_frameNumber; }

    // Registers the client for an animation of `duration` seconds that begins now, and returns its
    // begin time (never earlier than the frame shown now). A frame follows at its end. The client
    // is advanced from the next frame until it has no animation left or is removed.
    double addAnimation(AnimationClockClient* client, double duration);
    // A client removes itself before it is destroyed, whether or not animations remain.
    void removeClient(AnimationClockClient* client);
    bool isRunning() const { return m_call != 0; }

private:
    LayerAnimationClock() = default;
    void tick();
    // Makes the next frame come no later than `time`.
    void scheduleTick(double time);
    double nextRegularFrame();

    double m_frameTime = 0.0;
    uint64_t m_frameNumber = 1;
    std::vector<AnimationClockClient*> m_clients;
    // The regular frames fall at m_frameOrigin + n / kFramesPerSecond; m_nextFrame is the next n.
    double m_frameOrigin = 0.0;
    uint64_t m_nextFrame = 1;
    Clock::CallId m_call = 0;
    double m_callTime = 0.0;
};

} // namespace platform
