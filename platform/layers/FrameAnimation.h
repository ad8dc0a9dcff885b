#pragma once

#include "platform/foundation/dispatch/Clock.h"

#include <cstdint>
#include <memory>

namespace platform {

// A frame-based animation of plain values: over its duration, at its frame rate, the main queue
// hands it the linear progress (0 to 1) through setCurrentProgress, which subclasses override to
// move whatever they animate. Frames fall on platform::Clock at the start plus whole frame
// intervals, and the last one at exactly the start plus the duration with progress 1, after which
// it ends by itself; it also ends when stopped. While it runs, the animation keeps itself alive
// (like a scheduled timer).
//
// Create with std::make_shared. Threads: main thread only; frames run on the main queue.
class FrameAnimation : public std::enable_shared_from_this<FrameAnimation> {
public:
    // The animation-curve numbers of the platform.
    enum AnimationCurve : int { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

    FrameAnimation(double duration, AnimationCurve curve);
    virtual ~FrameAnimation();
    FrameAnimation(const FrameAnimation&) = delete;
    FrameAnimation& operator=(const FrameAnimation&) = delete;

    double duration() const { return m_duration; }
    AnimationCurve animationCurve() const { return m_curve; }
    // Frames per second; 60 unless set.
    double frameRate() const { return m_frameRate; }
    void setFrameRate(double framesPerSecond);

    // Starts from progress 0 (a running animation starts over); the first frame comes one frame
    // interval later.
    virtual void startAnimation();
    // Ends the animation where it is: no frame follows.
    virtual void stopAnimation();
    bool isAnimating() const { return bool(m_selfRetain); }

    // The linear progress of the last frame.
    float currentProgress() const { return m_progress; }
    // Called at each frame with the linear progress; the base class stores it.
    virtual void setCurrentProgress(float progress) { m_progress = progress; }

private:
    void scheduleFrame();
    void frame(uint64_t run);

    double m_duration;
    AnimationCurve m_curve;
    double m_frameRate = 60.0;
    float m_progress = 0.0f;
    double m_startTime = 0.0;
    uint64_t m_framesScheduled = 0;
    uint64_t m_run = 0; // counts starts and stops: a frame of an earlier run does nothing
    Clock::CallId m_frameCall = 0;
    std::shared_ptr<FrameAnimation> m_selfRetain; // while it runs
};

} // namespace platform
