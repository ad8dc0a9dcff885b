/*
 * Shows, animates and hides a popover bubble inside a widget that stays at its target frame
 * throughout. A show or hide call sets the start values and hands a Step to runStep(); on each
 * frame StepAnimation writes the interpolated values into the window's members, and apply() turns
 * them into the bubble layer's transform and the clip container's geometry and opacity. Reveal and
 * hide have separate animation slots and alphas, so a hide can start while a reveal still runs.
 * Controller, parent and client view belong in place before a show call, which reads the outline,
 * coordinates and clip from them.
 */
#include "BRFramework/widgets/BRShapeWindow.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/values/Log.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/FrameAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QRegion>
#include <cmath>

using platform::BezierPath;
using platform::Rect;
using platform::Size;

namespace {

// Mixes origin and size, not the corners: halfway from (0, 0, 0, 0) to (10, 20, 100, 50) is (5,
// 10, 50, 25).
Rect lerp(const Rect& a, const Rect& b, double q)
{
    const auto mix = [q](double x, double y) { return x + (y - x) * q; };
    return {mix(a.minX(), b.minX()), mix(a.minY(), b.minY()), mix(a.width(), b.width()), mix(a.height(), b.height())};
}

// Rounds the size apart from the origin, so a rectangle keeps its pixel size while it moves by
// fractions: a width of 10.4 gives 10 at x 0.4 and at x 0.6 alike.
QRect toQRect(const Rect& r)
{
    return QRect(int(std::lround(r.minX())), int(std::lround(r.minY())), int(std::lround(r.width())),
                 int(std::lround(r.height())));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Content view

BRShapeWindowContentView::BRShapeWindowContentView(BRShapeWindow& window)
    : LayerHostWidget(&window), m_window(window), m_bubble(platform::Layer::layer())
{
    setFocusPolicy(Qt::NoFocus);
    m_bubble->setDelegate(this);
    // Position and scale then refer to the layer's origin corner, which the arithmetic in apply()
    // relies on.
    m_bubble->setAnchorPoint({0, 0});
    auto root = platform::Layer::layer();
    root->setDelegate(this);
    root->addSublayer(m_bubble);
    setRootLayer(root);
}

BRShapeWindowContentView::~BRShapeWindowContentView()
{
    // Both layers were given this view as their delegate; clearing it keeps a layer that something
    // else still holds from calling a destroyed view.
    m_bubble->setDelegate(nullptr);
    if (rootLayer()) rootLayer()->setDelegate(nullptr);
}

BRShapeWindowDelegate* BRShapeWindowContentView::controller() const
{
    return m_window.controller();
}

Rect BRShapeWindowContentView::anchorFrame() const
{
    const BRShapeWindowDelegate* c = controller();
    if (!c) return {};
    const Rect anchor = c->anchorScreenFrame();
    // The target frame, not the animated one, so the outline keeps its shape during a zoom. An
    // anchor at x 250 with a target at x 200 lies at 50 here.
    const Rect frame = m_window.targetFrame();
    return anchor.offsetBy(-frame.minX(), -frame.minY());
}

BezierPath BRShapeWindowContentView::shapePathWithBounds(const Rect& bounds) const
{
    const BRShapeWindowDelegate* c = controller();
    // The empty path tells drawLayer() that there is nothing to draw.
    if (!c) return {};
    return BRShapeBubblePath(bounds, anchorFrame(), m_window.anchorEdge(), c->bubbleStyle());
}

BezierPath BRShapeWindowContentView::shapePath() const
{
    return shapePathWithBounds({0, 0, m_window.targetFrame().width(), m_window.targetFrame().height()});
}

QImage BRShapeWindowContentView::shapeMaskImageWithSize(const Size& size) const
{
    platform::BitmapContext bitmap(size);
    bitmap.context().setFillColor(platform::Color::deviceWhite(1));
    bitmap.context().fill(shapePathWithBounds({0, 0, size.width, size.height}));
    return bitmap.takeImage();
}

void BRShapeWindowContentView::setNeedsDisplay()
{
    m_bubble->setNeedsDisplay();
}

// Draws at full target size whatever the zoom, in a fixed order: fill, hairline, heading band,
// then the controller's extras on top.
void BRShapeWindowContentView::drawLayer(platform::Layer&, platform::GraphicsContext& context)
{
    BRShapeWindowDelegate* c = controller();
    const BezierPath path = shapePath();
    if (!c || path.isEmpty()) return;
    context.setFillColor(BRColors::shapeWindowBackgroundColor());
    context.fill(path);
    // A hairline stands for the shadow a window of its own would cast.
    context.setStrokeColor(platform::Color::deviceWhite(0, 0.25));
    context.setLineWidth(1.0);
    context.stroke(path);

    QWidget* topView = nullptr;
    platform::Color color;
    if (c->wantsBackgroundViewColorizationWithTopView(topView, color) && topView) {
        // From the heading view's bottom edge up to the top of the bubble (y up).
        const QPoint bottomLeft = topView->mapTo(&m_window, QPoint(0, topView->height()));
        const Rect bounds{0, 0, m_window.targetFrame().width(), m_window.targetFrame().height()};
        // With a window 300 high and a heading that ends 40 below the top, the band starts at 260
        // and is 40 high.
        const double bandBottom = bounds.height() - bottomLeft.y();
        context.saveGState();
        // Keeps the band inside the bubble's outline. The restore below lifts the clip again, so
        // the controller's extras are drawn without it.
        context.clipToPath(path);
        context.setFillColor(color);
        context.fillRect({bounds.minX(), bandBottom, bounds.width(), bounds.height() - bandBottom - bounds.minY()});
        context.restoreGState();
    }
    const Rect dirty{0, 0, m_window.targetFrame().width(), m_window.targetFrame().height()};
    c->drawExtraContentViewBackgroundAtRect(context, dirty, path);
}

// Returns an engaged optional around an empty animation pointer, which is a different answer from
// nullopt.
std::optional<platform::BasicAnimationPtr> BRShapeWindowContentView::actionForLayer(platform::Layer&, const QString&)
{
    // The window's animations set every value frame by frame.
    return platform::BasicAnimationPtr();
}

// ---------------------------------------------------------------------------------------------
// Animation steps

struct BRShapeWindow::Step {
    Rect fromFrame, toFrame;
    // Set both or neither: StepAnimation tests only fromClip before it reads the two. Without them
    // the clip container's own frame stays as it is.
    std::optional<Rect> fromClip, toClip;
    bool hide = false; // animates the hide's alpha, else the reveal's
    double fromAlpha = 0.0, toAlpha = 1.0;
    double duration = 0.0;
    platform::TimingFunction timing;
};

// Runs the clock linearly and applies the step's own timing curve to the progress, so one class
// serves each kind of step.
class BRShapeWindow::StepAnimation : public platform::FrameAnimation {
public:
    StepAnimation(BRShapeWindow& window, Step step, std::function<void()> completion)
        : FrameAnimation(step.duration, Linear), m_window(&window), m_step(std::move(step)),
          m_completion(std::move(completion))
    {
    }

    void setCurrentProgress(float progress) override
    {
        FrameAnimation::setCurrentProgress(progress);
        BRShapeWindow* w = m_window.data();
        if (!w) return; // the window is gone: nothing to move, no completion
        // The end is exactly 1 rather than the curve's value there, so the last frame lands on the
        // step's target.
        const double q = progress >= 1.0f ? 1.0 : m_step.timing.valueAt(progress);
        // A reveal step running on under a zoom-out leaves the frame to it.
        if (m_step.hide || !w->m_frameTakenByHide) {
            w->m_frame = lerp(m_step.fromFrame, m_step.toFrame, q);
            if (m_step.fromClip) w->m_clipFrame = lerp(*m_step.fromClip, *m_step.toClip, q);
        }
        (m_step.hide ? w->m_hideAlpha : w->m_revealAlpha) = m_step.fromAlpha + (m_step.toAlpha - m_step.fromAlpha) * q;
        w->apply();
        // The completion is moved out before it runs, so it cannot run twice. It also lives on as
        // a temporary if it starts the next step and thereby replaces the pointer holding this
        // animation.
        if (progress >= 1.0f && m_completion) std::exchange(m_completion, nullptr)();
    }

private:
    QPointer<BRShapeWindow> m_window;
    Step m_step;
    std::function<void()> m_completion;
};

// Keeps the animation in the slot for its kind, where the destructor finds it to stop it. The
// second reveal step takes the slot of the first.
void BRShapeWindow::runStep(const Step& step, std::function<void()> completion)
{
    auto animation = std::make_shared<StepAnimation>(*this, step, std::move(completion));
    (step.hide ? m_hideAnimation : m_revealAnimation) = animation;
    animation->startAnimation();
}

// ---------------------------------------------------------------------------------------------
// Window

BRShapeWindow::BRShapeWindow() : m_contentView(new BRShapeWindowContentView(*this)), m_clip(new QWidget(m_contentView))
{
    setAttribute(Qt::WA_NoSystemBackground);
    // Lets a click focus the window but leaves the window itself out of the Tab order.
    setFocusPolicy(Qt::ClickFocus);
    m_clip->setObjectName(QStringLiteral("BRShapeWindowClipView"));
    hide();
}

BRShapeWindow::~BRShapeWindow()
{
    for (const auto& animation : {m_revealAnimation, m_hideAnimation}) {
        if (animation) animation->stopAnimation();
    }
    if (m_host) m_host->removePanel(*this);
    // The client view belongs to its view controller.
    if (m_client) {
        // The view is a child of m_clip, so without unparenting it the QWidget destructor would
        // delete it along with the container.
        m_client->hide();
        m_client->setParent(nullptr);
    }
}

void BRShapeWindow::setClientView(QWidget* view, const Rect& frame)
{
    if (m_client && m_client != view) m_client->setParent(nullptr);
    m_client = view;
    m_clientFrame = frame;
    m_clipFrame = frame;
    if (view) {
        view->setParent(m_clip);
        // The view gets its full size once; apply() only moves it afterwards, so a growing clip
        // container uncovers it instead of laying it out again on each frame.
        view->resize(toQRect(frame).size());
        view->show();
        // Settles the children's geometry at once rather than at the next event, for code that
        // reads their positions before then.
        if (QLayout* layout = view->layout()) layout->activate();
    }
}

double BRShapeWindow::parentHeight() const
{
    return parentWidget() ? parentWidget()->height() : m_target.maxY();
}

// Needs m_target and m_parentHeight, which the show calls set. For a parent 600 high and a target
// (100, 200, 300, 150), the widget's top is 600 - 350 = 250.
void BRShapeWindow::apply()
{
    const Rect t = m_target;
    // Parent content coordinates (y up) to the parent's widget coordinates (y down).
    setGeometry(toQRect({t.minX(), m_parentHeight - t.maxY(), t.width(), t.height()}));
    const Rect& f = m_frame;
    platform::Layer& bubble = *m_contentView->bubbleLayer();
    bubble.setBounds({0, 0, t.width(), t.height()});
    bubble.setPosition({f.minX() - t.minX(), f.minY() - t.minY()});
    // A frame 75 wide on its way to 300 gives a scale of 0.25. A target without width or height
    // keeps scale 1 instead of dividing by zero.
    const double sx = t.width() > 0 ? f.width() / t.width() : 1.0;
    const double sy = t.height() > 0 ? f.height() / t.height() : 1.0;
    bubble.setTransform(platform::Transform3D::makeScale(sx, sy));
    bubble.setOpacity(alphaValue());

    // The clip container follows the window's bottom-left corner; the client view keeps its own
    // bottom-left corner at the container's.
    const Rect clip = m_clipFrame.offsetBy(f.minX() - t.minX(), f.minY() - t.minY());
    m_clip->setGeometry(toQRect({clip.minX(), t.height() - clip.maxY(), clip.width(), clip.height()}));
    // Negative while the container is shorter than the view: a container 40 high and a view 200
    // high give y = -160, which shows the view's lowest 40 rows.
    if (m_client) m_client->move(0, m_clip->height() - m_client->height());
    // Runs on every frame, so a reveal step still running under a zoom-out does not bring the
    // container back.
    m_clip->setVisible(!m_clientHidden);

    const double alpha = alphaValue();
    // The effect exists only while the window is translucent, since Qt paints a widget with an
    // effect through an extra offscreen step.
    if (alpha < 1.0) {
        if (!m_clipOpacity) {
            m_clipOpacity = new QGraphicsOpacityEffect(m_clip);
            m_clip->setGraphicsEffect(m_clipOpacity);
        }
        m_clipOpacity->setOpacity(alpha);
    } else if (m_clipOpacity) {
        m_clip->setGraphicsEffect(nullptr); // deletes the effect
        m_clipOpacity = nullptr;
    }
}

void BRShapeWindow::orderOut()
{
    hide();
    if (m_host) m_host->removePanel(*this);
}

// Changes neither target nor parent height, so it builds on those of an earlier show call.
void BRShapeWindow::displayFrame(const Rect& frame, const Rect& clipFrame)
{
    m_frame = frame;
    m_clipFrame = clipFrame;
    apply();
}

void BRShapeWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_contentView->setGeometry(rect());
}

// The parent must be set by now, as it decides the overlay host. The window itself takes the focus
// first; a view inside it gets it only when the reveal ends.
void BRShapeWindow::becomeKeyAndOrderFront()
{
    m_host = platform::OverlayHost::forWindow(parentWidget());
    if (m_host) m_host->addPanel(*this);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

// The focus chain is a ring through the whole top-level window, so widgets outside this one are
// skipped and the loop ends on coming back to it. If no view qualifies, the focus stays where it
// is.
void BRShapeWindow::focusFirstKeyView()
{
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void BRShapeWindow::showWindowUsingZoominFromFrame(const Rect& from, const Rect& target)
{
    m_parentHeight = parentHeight();
    m_target = target;
    m_frame = from;
    m_revealAlpha = 0.0;
    const Rect c = m_clientFrame;
    // The clip starts empty at the client view's bottom-left corner and grows from there.
    m_clipFrame = {c.minX(), c.minY(), 0, 0};
    // Puts the start state, with alpha 0, in place before the window is shown; otherwise its first
    // paint could show an older state.
    apply();
    becomeKeyAndOrderFront();

    const BRShapeAnchorMode mode = m_controller ? m_controller->bubbleStyle().anchorMode : BRShapeAnchorMode::Tab;
    // At least one step is needed, as steps[0] is read unchecked, and steps past the second are
    // not run. The first fades from 0 to 1; the second starts from the first one's end frames at
    // full alpha.
    const std::vector<BRShapeRevealStep> steps = BRShapeRevealSteps(target, c, m_anchorEdge, mode);
    QPointer<BRShapeWindow> self(this);
    const auto stepOf = [&](size_t i, const Rect& fromFrame, const Rect& fromClip, double fromAlpha) {
        return Step{fromFrame, steps[i].frame, fromClip, steps[i].clipFrame, false, fromAlpha, 1.0,
                    steps[i].duration, steps[i].timing};
    };
    const Step first = stepOf(0, from, m_clipFrame, 0.0);
    if (steps.size() == 1) {
        runStep(first, [self] {
            if (self) self->finalizeWindowRevealAnimation();
        });
        return;
    }
    const Step second = stepOf(1, steps[0].frame, steps[0].clipFrame, 1.0);
    // The second step is captured by value because `steps` is gone when the first one ends. A hide
    // begun in the meantime ends the chain here.
    runStep(first, [self, second] {
        if (!self || self->m_windowHasBeenHidden) return;
        self->runStep(second, [self] {
            if (self) self->finalizeWindowRevealAnimation();
        });
    });
}

void BRShapeWindow::finalizeWindowRevealAnimation()
{
    if (m_windowHasBeenHidden) {
        BR_LOG("Canceling window animation step 3");
        return;
    }
    focusFirstKeyView();
    m_orderFrontAnimationComplete = true;
    // Only the bubble takes the mouse from here on (with a pixel of its antialiased edge); the
    // outline is y up, the widget y down.
    const QPolygonF outline = m_contentView->shapePath().toQPainterPath().toFillPolygon();
    // The matrix maps y to height - y: in a window 150 high, an outline point at y 30 lands at
    // 120.
    const QRegion region(QTransform(1, 0, 0, -1, 0, m_target.height()).map(outline).toPolygon());
    // The union with four copies, each shifted by one pixel, widens the region by a pixel to each
    // side. A Qt mask cuts off painting as well as the mouse, so without this the edge would lose
    // its soft pixels.
    setMask(region.united(region.translated(1, 0)).united(region.translated(-1, 0)).united(region.translated(0, 1))
                .united(region.translated(0, -1)));
    // The client view is laid out now: the band above a heading follows it.
    m_contentView->setNeedsDisplay();
    if (m_client) m_client->update();
}

void BRShapeWindow::showWindowUsingFadeInWithTargetFrame(const Rect& target)
{
    m_parentHeight = parentHeight();
    m_target = target;
    // Frame and clip have their final values from the start, so only the alpha changes.
    m_frame = target;
    m_clipFrame = m_clientFrame;
    m_revealAlpha = 0.0;
    apply();
    becomeKeyAndOrderFront();
    QPointer<BRShapeWindow> self(this);
    runStep(Step{target, target, std::nullopt, std::nullopt, false, 0.0, 1.0, kBRShapeFadeInDuration,
                 platform::TimingFunction::named(platform::TimingFunction::Name::EaseOut)},
            [self] {
                if (!self) return;
                if (self->m_windowHasBeenHidden) {
                    BR_LOG("Canceling window animation step 3");
                    return;
                }
                self->focusFirstKeyView();
                self->m_orderFrontAnimationComplete = true;
            });
}

void BRShapeWindow::hideWindowUsingFadeOut()
{
    // Set before the step starts, so that a reveal completing from now on finds it and does not
    // move the focus into a closing window.
    m_windowHasBeenHidden = true;
    QPointer<BRShapeWindow> self(this);
    // Starts from the current hide alpha. As the opacity is a product, a window half revealed at
    // 0.5 fades down from 0.5 without a jump.
    runStep(Step{m_frame, m_frame, std::nullopt, std::nullopt, true, m_hideAlpha, 0.0, kBRShapeFadeOutDuration,
                 platform::TimingFunction::named(platform::TimingFunction::Name::EaseIn)},
            [self] {
                if (self) self->didFinishHiding();
            });
}

void BRShapeWindow::hideWindowUsingZoomoutToFrame(const Rect& to)
{
    m_windowHasBeenHidden = true;
    // Stops a running reveal step from writing the frame; it still raises its own alpha, which the
    // falling hide alpha multiplies.
    m_frameTakenByHide = true;
    m_clientHidden = true;
    m_clip->hide();
    QPointer<BRShapeWindow> self(this);
    runStep(Step{m_frame, to, std::nullopt, std::nullopt, true, m_hideAlpha, 0.0, kBRShapeZoomOutDuration,
                 platform::TimingFunction::named(platform::TimingFunction::Name::EaseIn)},
            [self] {
                if (self) self->didFinishHiding();
            });
}

void BRShapeWindow::didFinishHiding()
{
    // Comes last because the controller owns the window and may let it go during this call.
    if (m_controller) m_controller->shapeWindowDidFinishCloseAnimation(*this);
}

void BRShapeWindow::overlayDidResignKey()
{
    if (m_controller) m_controller->windowDidResignKey();
}

bool BRShapeWindow::overlayCancelOperation()
{
    // With no controller nobody handles the cancel, and the host gets false.
    if (!m_controller) return false;
    m_controller->cancelOperation();
    return true;
}

void BRShapeWindow::overlayWindowWillClose()
{
    if (m_controller) m_controller->closeImmediatelyAndDoNotNotify();
}
