#include "platform/layers/FrameAnimation.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/MainQueue.h"

#include <algorithm>

namespace platform {

FrameAnimation::FrameAnimation(double duration, AnimationCurve curve) : m_duration(std::max(0.0, duration)), m_curve(curve) {}

FrameAnimation::~FrameAnimation()
{
    Clock::cancel(m_frameCall);
}

void FrameAnimation::setFrameRate(double framesPerSecond)
{
    if (framesPerSecond > 0.0) m_frameRate = framesPerSecond;
}

void FrameAnimation::startAnimation()
{
    BR_ASSERT(MainQueue::isMainThread());
    Clock::cancel(m_frameCall);
    ++m_run;
    m_progress = 0.0f;
    m_startTime = Clock::now();
    m_framesScheduled = 0;
    m_selfRetain = shared_from_this();
    scheduleFrame();
}

void FrameAnimation::stopAnimation()
{
    if (!m_selfRetain) return;
    Clock::cancel(m_frameCall);
    m_frameCall = 0;
    ++m_run;
    auto self = std::move(m_selfRetain);
    m_selfRetain.reset();
    // `self` may hold the last reference to this animation: nothing after it.
}

void FrameAnimation::scheduleFrame()
{
    // Frames a busy main thread missed are skipped; the last one is never skipped.
    const double now = Clock::now();
    const double end = m_startTime + m_duration;
    double due;
    do {
        ++m_framesScheduled;
        due = std::min(m_startTime + double(m_framesScheduled) / m_frameRate, end);
    } while (due < now && due < end);
    std::weak_ptr<FrameAnimation> weak = weak_from_this();
    m_frameCall = Clock::callAt(due, [weak, run = m_run] {
        if (auto self = weak.lock()) self->frame(run);
    });
}

void FrameAnimation::frame(uint64_t run)
{
    if (run != m_run) return;
    // Kept alive through the frame, whatever the subclass does.
    std::shared_ptr<FrameAnimation> self = shared_from_this();
    m_frameCall = 0;
    const double now = Clock::now();
    const double end = m_startTime + m_duration;
    const float progress = now >= end ? 1.0f : float(std::clamp((now - m_startTime) / m_duration, 0.0, 1.0));
    setCurrentProgress(progress);
    // The subclass may have stopped or restarted the animation.
    if (run != m_run) return;
    if (progress >= 1.0f)
        stopAnimation();
    else
        scheduleFrame();
}

} // namespace platform
