#include "platform/layers/FrameAnimation.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Timer.h"

#include <algorithm>

namespace platform {

FrameAnimation::FrameAnimation(double duration, AnimationCurve curve) : m_duration(std::max(0.0, duration)), m_curve(curve) {}

FrameAnimation::~FrameAnimation()
{
    if (m_timer) m_timer->invalidate();
}

void FrameAnimation::setFrameRate(double framesPerSecond)
{
    if (framesPerSecond > 0.0) m_frameRate = framesPerSecond;
}

void FrameAnimation::startAnimation()
{
    BR_ASSERT(MainQueue::isMainThread());
    if (m_timer) m_timer->invalidate();
    m_progress = 0.0f;
    m_clock.start();
    // The timer holds the animation until it ends.
    std::shared_ptr<FrameAnimation> self = shared_from_this();
    m_timer = Timer::scheduledTimer(1.0 / m_frameRate, true, [self] { self->frame(); });
}

void FrameAnimation::stopAnimation()
{
    if (!m_timer) return;
    auto timer = std::move(m_timer);
    m_timer.reset();
    timer->invalidate(); // may release the last reference to this animation: nothing after it
}

void FrameAnimation::frame()
{
    // Kept alive through the frame, whatever the subclass does.
    std::shared_ptr<FrameAnimation> self = shared_from_this();
    double elapsed = m_clock.nsecsElapsed() * 1e-9;
    float progress = m_duration > 0.0 ? float(std::min(1.0, elapsed / m_duration)) : 1.0f;
    setCurrentProgress(progress);
    if (progress >= 1.0f) stopAnimation();
}

} // namespace platform
