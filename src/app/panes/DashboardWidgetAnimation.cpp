/*
 * Blends each widget's geometry from the frame recorded at start to its target frame, so
 * startAnimation must run before any progress call: the recorded frames are the starting point of
 * each step.
 */
#include "src/app/panes/DashboardWidgetAnimation.h"

#include <cmath>

DashboardWidgetAnimation::DashboardWidgetAnimation(double duration, AnimationCurve curve, std::vector<Move> moves,
                                                   std::function<void()> completion)
    : FrameAnimation(duration, curve), m_moves(std::move(moves)), m_completion(std::move(completion))
{
}

double DashboardWidgetAnimation::curved(AnimationCurve curve, double p)
{
    switch (curve) {
    case EaseIn: return p * p;
    case EaseOut: return 1 - (1 - p) * (1 - p);
    case EaseInOut: return p * p * (3 - 2 * p);
    case Linear: break;
    }
    return p;
}

void DashboardWidgetAnimation::startAnimation()
{
    for (Move& move : m_moves)
        if (move.widget) move.from = move.widget->geometry();
    FrameAnimation::startAnimation();
}

void DashboardWidgetAnimation::setCurrentProgress(float progress)
{
    FrameAnimation::setCurrentProgress(progress);
    const double t = curved(animationCurve(), progress);
    // Rounds to whole pixels: from 10 to 21 at t = 0.5 gives 15.5, hence 16. Each curve ends at 1,
    // so the last step lands exactly on the target.
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    for (const Move& move : m_moves) {
        if (!move.widget) continue;
        move.widget->setGeometry(QRect(QPoint(mix(move.from.x(), move.to.x()), mix(move.from.y(), move.to.y())),
                                       QSize(mix(move.from.width(), move.to.width()), mix(move.from.height(), move.to.height()))));
    }
    if (progress >= 1.0f && m_completion) {
        // Moved out and cleared before the call, so another step at full progress, even one from
        // inside the completion, can't run it twice.
        std::function<void()> completion = std::move(m_completion);
        m_completion = nullptr;
        completion();
    }
}
