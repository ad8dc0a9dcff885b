#pragma once

#include "BRFramework/controls/BRUIProgressDrawing.h"

#include <QWidget>
#include <memory>

class BRValueAnimation;

// The small round progress indicator (drawing: BRUIProgressDrawing). In discrete mode the
// progress (0 to 1) fills a sector of the ring; in indeterminate mode the progress is the phase of
// two arcs chasing round it, stepped by an eighth of a turn a second while animating (a full turn
// takes 8 s) until stopAnimation or a change of mode.
//
// setProgress(value, true) eases from the current progress to value over 0.25 s (1.0 s in
// indeterminate mode), ease-out, on BRValueAnimation (so on the interface clock); a new call stops
// a running animation first and starts from wherever it had got to. Transparent; redraws only on a
// change. Main thread only; the animation ends with the view.
class BRUIProgressView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDiscreteAnimationDuration = 0.25;
    static constexpr double kIndeterminateStepDuration = 1.0;
    static constexpr double kIndeterminateStep = 0.125;

    explicit BRUIProgressView(QWidget* parent = nullptr);
    ~BRUIProgressView() override;

    double progress() const { return m_state.progress; }
    // Stores a changed value and redraws.
    void setProgress(double progress);
    // Stops a running animation; animated, eases to progress (see above), else setProgress.
    void setProgress(double progress, bool animated);

    bool isInactive() const { return m_state.inactive; }
    void setInactive(bool inactive);
    bool isIndeterminate() const { return m_state.indeterminate; }
    // Nothing when unchanged. Turning indeterminate with startAnimation starts the steps; every
    // other change stops the animation and sets progress 0.
    void setIndeterminate(bool indeterminate, bool startAnimation);
    void setIndeterminate(bool indeterminate) { setIndeterminate(indeterminate, true); }
    bool hasDarkBackground() const { return m_state.darkBackground; }
    // Only stored: the next drawing uses it.
    void setDarkBackground(bool dark) { m_state.darkBackground = dark; }

    // Nothing while an animation runs; else progress 0 and the first indeterminate step.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return bool(m_animation); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class AnimationTarget;
    void animationProgress(BRValueAnimation& animation, double eased);
    void startNextIndeterminateStep();

    BRUIProgressState m_state;
    std::shared_ptr<BRValueAnimation> m_animation;
    double m_animationFrom = 0.0;
    double m_animationTo = 0.0;
};
