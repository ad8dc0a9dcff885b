/*
 * Moves and fades widgets by interpolating from values captured at construction to the targets of
 * their steps. The base animation drives setCurrentProgress, which bends the progress through the
 * timing curve and writes geometry and opacity. Reaching the end and stopping a running group both
 * lead to finish(), which gives up the completion on its first call.
 */
#include "src/app/window/KesaWidgetMotion.h"

#include <QGraphicsOpacityEffect>
#include <cmath>

KesaWidgetMotion::KesaWidgetMotion(double duration, platform::TimingFunction timing, std::vector<Step> steps,
                                   std::function<void()> completion)
    : platform::FrameAnimation(duration, Linear), m_timing(timing), m_completion(std::move(completion))
{
    // Steps with a null widget are dropped; start values are frozen here, not at the first frame.
    for (Step& step : steps)
        if (step.widget) m_steps.push_back({step, step.widget->geometry(), opacity(step.widget)});
}

std::shared_ptr<KesaWidgetMotion> KesaWidgetMotion::start(double duration, platform::TimingFunction timing, std::vector<Step> steps,
                                                          std::function<void()> completion)
{
    auto motion = std::make_shared<KesaWidgetMotion>(duration, timing, std::move(steps), std::move(completion));
    // Without a duration the end state and the completion come before start() returns.
    if (duration <= 0.0) motion->setCurrentProgress(1.0f);
    else motion->startAnimation();
    return motion;
}

void KesaWidgetMotion::setCurrentProgress(float progress)
{
    platform::FrameAnimation::setCurrentProgress(progress);
    const double q = m_timing.valueAt(progress);
    for (const Running& running : m_steps) {
        QWidget* widget = running.step.widget;
        if (!widget) continue;
        if (const auto& target = running.step.frame) {
            // Rounds to whole pixels: from 100 to 201 at q = 0.25 gives 125.25, so 125.
            const auto mix = [q](int from, int to) { return int(std::lround(from + q * (to - from))); };
            widget->setGeometry(mix(running.startFrame.x(), target->x()), mix(running.startFrame.y(), target->y()),
                                mix(running.startFrame.width(), target->width()), mix(running.startFrame.height(), target->height()));
        }
        if (const auto& target = running.step.opacity) setOpacity(widget, running.startOpacity + q * (*target - running.startOpacity));
    }
    // The raw progress decides the end, not the curve's q.
    if (progress >= 1.0f) finish();
}

void KesaWidgetMotion::stopAnimation()
{
    // Read first, since stopping the base ends the running state.
    const bool wasRunning = isAnimating();
    platform::FrameAnimation::stopAnimation();
    if (wasRunning) finish();
}

void KesaWidgetMotion::finish()
{
    // Moved out before the call, so a completion that stops this group again finds nothing to run.
    if (auto completion = std::move(m_completion)) {
        m_completion = {};
        completion();
    }
}

double KesaWidgetMotion::opacity(const QWidget* widget)
{
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void KesaWidgetMotion::setOpacity(QWidget* widget, double opacity)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        // The widget owns the new effect; setGraphicsEffect deletes an installed effect of another
        // kind.
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
    // What cannot be seen cannot be clicked: the mouse reaches what lies beneath it.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, opacity <= 0.0);
}
