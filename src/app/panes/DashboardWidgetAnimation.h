#pragma once

#include "platform/layers/FrameAnimation.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

// Moves widgets to new frames over a duration on the interface clock (platform::Clock, so tests
// step it), with a timing curve, then calls its completion once. Stopping it leaves the widgets
// where they are and never calls the completion. A widget deleted meanwhile is skipped. Create
// with std::make_shared; it keeps itself alive while it runs. Main thread only.
class DashboardWidgetAnimation final : public platform::FrameAnimation {
public:
    struct Move {
        QPointer<QWidget> widget;
        QRect to;
        QRect from = {}; // taken from the widget at start
    };

    DashboardWidgetAnimation(double duration, AnimationCurve curve, std::vector<Move> moves,
                             std::function<void()> completion = {});

    void startAnimation() override;
    void setCurrentProgress(float progress) override;

    // The curve applied to a linear progress (ease-in p², ease-out 1 − (1 − p)², ease-in-out smooth step).
    static double curved(AnimationCurve curve, double progress);

private:
    std::vector<Move> m_moves;
    std::function<void()> m_completion;
};
