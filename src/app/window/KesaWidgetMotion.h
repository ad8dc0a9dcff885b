#pragma once

#include "platform/layers/FrameAnimation.h"
#include "platform/layers/TimingFunction.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One group of widget moves and fades that run together over a duration on the interface clock
// (platform::Clock, which tests step), paced by a timing curve; the completion runs once when the
// group has arrived or was stopped. A widget's frames are in its parent's coordinates; fading uses
// an opacity effect on the widget (opacity() reads 1 without one); a widget faded out entirely
// lets the mouse through to what lies beneath it. A widget deleted meanwhile is
// skipped.
//
// Create with start(); a running group keeps itself alive. Main thread only.
class KesaWidgetMotion : public platform::FrameAnimation {
public:
    struct Step {
        QPointer<QWidget> widget;
        std::optional<QRect> frame;     // none: stays where it is
        std::optional<double> opacity;  // none: keeps its opacity
    };

    static std::shared_ptr<KesaWidgetMotion> start(double duration, platform::TimingFunction timing, std::vector<Step> steps,
                                                   std::function<void()> completion = {});
    void setCurrentProgress(float progress) override;
    void stopAnimation() override;

    static double opacity(const QWidget* widget);
    static void setOpacity(QWidget* widget, double opacity);

    KesaWidgetMotion(double duration, platform::TimingFunction timing, std::vector<Step> steps, std::function<void()> completion);

private:
    struct Running {
        Step step;
        QRect startFrame;
        double startOpacity = 1.0;
    };
    void finish();

    platform::TimingFunction m_timing;
    std::vector<Running> m_steps;
    std::function<void()> m_completion;
};
