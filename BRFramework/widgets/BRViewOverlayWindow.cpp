/*
 * Slides a panel about inside its parent window by animating its geometry. slide() starts a
 * BRValueAnimation whose delegate, a Slide, sets the frame at each step and, at the end, clears
 * m_slide and tells the overlay's delegate. m_slide is thus both the running animation and the
 * sign that one is running. showWindowAtTargetFrame does without the animation.
 */
#include "BRFramework/widgets/BRViewOverlayWindow.h"

#include "BRFramework/controls/BRValueAnimation.h"
#include "platform/appkit/Window.h"

#include <cmath>

using namespace platform;

// One slide: eases the frame from its start to its end, then ends it, while the overlay lives.
class BRViewOverlayWindow::Slide : public BRValueAnimationDelegate {
public:
    Slide(BRViewOverlayWindow& overlay, QRect from, QRect to, bool in) : m_overlay(&overlay), m_from(from), m_to(to), m_in(in) {}
    void valueAnimation(BRValueAnimation& animation, float progress, const Value&) override
    {
        // Progress from an animation that a newer slide has replaced is dropped, or two slides
        // would both move the panel.
        if (!m_overlay || m_overlay->m_slide.get() != &animation) return;
        // From 100 to 200 at progress 0.25 this gives 125.
        auto mix = [progress](int a, int b) { return int(std::lround(a + progress * double(b - a))); };
        m_overlay->setGeometry(QRect(mix(m_from.x(), m_to.x()), mix(m_from.y(), m_to.y()), mix(m_from.width(), m_to.width()),
                                     mix(m_from.height(), m_to.height())));
        if (animation.currentProgress() < 1.0f) return;
        BRViewOverlayWindow& overlay = *m_overlay;
        // Cleared before the delegate is told, so isSliding() is already false in the notice and a
        // slide started there is not wiped out afterwards.
        overlay.m_slide.reset();
        if (m_in) overlay.selectFirstKeyView();
        if (BRViewOverlayWindowDelegate* delegate = overlay.m_delegate) {
            if (m_in)
                delegate->viewOverlayWindowDidFinishOrderInAnimation(overlay);
            else
                delegate->viewOverlayWindowDidFinishOrderOutAnimation(overlay);
        }
    }

private:
    QPointer<BRViewOverlayWindow> m_overlay;
    QRect m_from, m_to;
    bool m_in;
};

// Any widget of the window will do as the argument: its top-level window becomes the parent.
BRViewOverlayWindow::BRViewOverlayWindow(QWidget* parentWindow)
    : QWidget(parentWindow ? parentWindow->window() : nullptr), m_parentWindow(parentWindow ? parentWindow->window() : nullptr)
{
    hide();
    m_host = OverlayHost::forWindow(m_parentWindow);
    if (m_host) m_host->addPanel(*this);
}

BRViewOverlayWindow::~BRViewOverlayWindow()
{
    if (m_slide) m_slide->stopAnimation();
    if (m_host) m_host->removePanel(*this);
}

void BRViewOverlayWindow::showWindowAtTargetFrame(const QRect& frame)
{
    setGeometry(frame);
    show();
    raise();
    selectFirstKeyView();
}

void BRViewOverlayWindow::slideInFromFrame(const QRect& start, const QRect& target)
{
    setGeometry(start);
    show();
    raise();
    // The panel itself holds the focus while it moves; the first key view gets it when the slide
    // ends.
    setFocus(Qt::OtherFocusReason);
    slide(start, target, FrameAnimation::EaseInOut, true);
}

// Starting from the present geometry lets a slide out begin wherever an unfinished slide in has
// got to.
void BRViewOverlayWindow::slideOutToFrame(const QRect& frame) { slide(geometry(), frame, FrameAnimation::EaseIn, false); }

void BRViewOverlayWindow::slide(const QRect& from, const QRect& to, int curve, bool in)
{
    if (m_slide) m_slide->stopAnimation();
    // m_slide has to hold the new animation before it starts, since Slide ignores progress from
    // any other.
    m_slide = std::make_shared<BRValueAnimation>(kSlideDuration, curve, std::make_shared<Slide>(*this, from, to, in), Value());
    m_slide->startAnimation();
}

void BRViewOverlayWindow::selectFirstKeyView()
{
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // panel and passes over widgets outside it. When nothing qualifies, the focus stays where it
    // is.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void BRViewOverlayWindow::toggleFullScreen()
{
    if (m_parentWindow) platform::toggleFullScreen(*m_parentWindow);
}

bool BRViewOverlayWindow::overlayCancelOperation()
{
    if (!m_parentWindow || !m_parentWindow->isFullScreen()) return false;
    toggleFullScreen();
    return true;
}
