/*
 * Holds the state of a progress indicator, paints it and eases its changes. An animated
 * setProgress creates an animation whose target feeds animationProgress, which interpolates and
 * stores each value. In indeterminate mode the end of one step starts the next, so the steps form
 * a chain that lasts until m_animation is dropped. m_animation is the one current animation, and
 * reports from others are ignored.
 */
#include "BRFramework/widgets/BRUIProgressView.h"

#include "BRFramework/controls/BRValueAnimation.h"
#include "platform/graphics/GraphicsContext.h"

#include <QPainter>
#include <QPointer>

using namespace platform;

// Hands the eased progress of the view's animation to the view while it lives.
class BRUIProgressView::AnimationTarget : public BRValueAnimationDelegate {
public:
    explicit AnimationTarget(BRUIProgressView& view) : m_view(&view) {}
    void valueAnimation(BRValueAnimation& animation, float progress, const Value&) override
    {
        if (m_view) m_view->animationProgress(animation, progress);
    }

private:
    QPointer<BRUIProgressView> m_view;
};

BRUIProgressView::BRUIProgressView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
}

BRUIProgressView::~BRUIProgressView() { stopAnimation(); }

void BRUIProgressView::setProgress(double progress)
{
    if (progress == m_state.progress) return;
    m_state.progress = progress;
    update();
}

void BRUIProgressView::setProgress(double progress, bool animated)
{
    stopAnimation();
    if (!animated) {
        setProgress(progress);
        return;
    }
    m_animationFrom = m_state.progress;
    m_animationTo = progress;
    m_animation = std::make_shared<BRValueAnimation>(
        m_state.indeterminate ? kIndeterminateStepDuration : kDiscreteAnimationDuration, FrameAnimation::EaseOut,
        std::make_shared<AnimationTarget>(*this), Value());
    m_animation->startAnimation();
}

void BRUIProgressView::animationProgress(BRValueAnimation& animation, double eased)
{
    // A replaced or stopped animation may still report; its value would overwrite the newer one.
    if (m_animation.get() != &animation) return;
    // Going from 0.2 to 0.6, an eased value of 0.5 stores 0.2 + 0.5 * 0.4 = 0.4.
    setProgress(m_animationFrom + eased * (m_animationTo - m_animationFrom));
    if (animation.currentProgress() < 1.0f) return;
    // Dropped before the next step so that a finished discrete change leaves isAnimating false and
    // startAnimation usable again.
    m_animation.reset();
    if (m_state.indeterminate) startNextIndeterminateStep();
}

void BRUIProgressView::setInactive(bool inactive)
{
    if (inactive == m_state.inactive) return;
    m_state.inactive = inactive;
    update();
}

void BRUIProgressView::setIndeterminate(bool indeterminate, bool start)
{
    if (indeterminate == m_state.indeterminate) return;
    m_state.indeterminate = indeterminate;
    if (indeterminate && start) {
        // If a discrete change is still easing, this returns at once, and animationProgress begins
        // the steps when that change ends.
        startAnimation();
    } else {
        stopAnimation();
        setProgress(0.0);
    }
    update();
}

void BRUIProgressView::startAnimation()
{
    if (m_animation) return;
    setProgress(0.0);
    startNextIndeterminateStep();
}

void BRUIProgressView::stopAnimation()
{
    if (!m_animation) return;
    // Moving the pointer out first makes m_animation null, so a report sent during the stop fails
    // the check in animationProgress. The local pointer keeps the animation alive until the call
    // returns.
    std::shared_ptr<BRValueAnimation> animation = std::move(m_animation);
    animation->stopAnimation();
}

void BRUIProgressView::startNextIndeterminateStep()
{
    // The phase wraps after a full turn: 0.875 eases to 1.0, then the next step runs from 0 to
    // 0.125. Without the wrap the progress would grow past 1.
    if (m_state.progress >= 1.0) setProgress(0.0);
    setProgress(m_state.progress + kIndeterminateStep, true);
}

void BRUIProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The flip by the widget's height gives the drawing y-up coordinates.
    GraphicsContext context(painter, FlipY{double(height())});
    BRUIProgressDraw(context, Rect(0, 0, width(), height()), m_state);
}
