/*
 * Takes a popover from placement through reveal to teardown. orderFrontWindow parents the bubble
 * window, freezes the geometry in m_placementAtShow and starts the zoom, so the parent window,
 * anchor, style and content have to be set before it. closeWindowAndMakeParentKey only starts the
 * fade; the window then calls shapeWindowDidFinishCloseAnimation, which hands back the focus and
 * tells the delegate. m_shown and m_controllerIsClosing are set once and not cleared again. The
 * content controller is held by shared pointer and points back with a raw one, which is cleared on
 * replacement and on destruction.
 */
#include "BRFramework/widgets/BRShapeWindowController.h"

#include "BRFramework/controls/BRScopeBarButton.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/values/Log.h"
#include "platform/graphics/GraphicsContext.h"

#include <QApplication>
#include <cmath>

using platform::Rect;
using platform::Size;

// ---------------------------------------------------------------------------------------------
// Content controller

BRShapeWindowViewController::BRShapeWindowViewController(QWidget* view) : m_view(view) {}

BRShapeWindowViewController::~BRShapeWindowViewController()
{
    // The QPointer reads null when a Qt parent has already destroyed the view, which makes this
    // delete a no-op instead of a second one.
    delete m_view.data();
}

void BRShapeWindowViewController::disconnectAndClose()
{
    if (m_windowController) m_windowController->closeWindowAndMakeParentKey(true);
}

void BRShapeWindowViewController::finishEditing()
{
    // The field being edited loses the focus to the popover itself, which commits its value.
    if (m_windowController && m_windowController->shapeWindow()) m_windowController->shapeWindow()->setFocus();
    // Closing calls disconnectObject, so the focus change has to come first: a value committed
    // after the content has unbound would have no model object to go to.
    disconnectAndClose();
}

void BRShapeWindowViewController::cancelEditing()
{
    // Edits are dropped while the content is still bound, because the close below unbinds it.
    cancelEdits();
    disconnectAndClose();
}

// ---------------------------------------------------------------------------------------------
// Controller

BRShapeWindowController::BRShapeWindowController() : m_window(new BRShapeWindow)
{
    m_window->setController(this);
    // The lambda calls the virtual method when the command arrives, so a subclass's
    // cancelOperation is honoured.
    addCommand(platform::Commands::cancelOperation, [this](const platform::Command&) { cancelOperation(); });
}

BRShapeWindowController::BRShapeWindowController(QWidget* parentWindow, const QRectF& anchorFrame)
    : BRShapeWindowController()
{
    setParentWindow(parentWindow);
    m_anchorFrame = anchorFrame;
}

BRShapeWindowController::~BRShapeWindowController()
{
    // The content controller is shared and may outlive this object, so its raw back pointer must
    // not be left dangling.
    if (m_viewController) m_viewController->m_windowController = nullptr;
    // Null when the parent window was destroyed first and took the bubble, its child, with it.
    // Otherwise both links to this controller are cut before the delete, so the dying window has
    // no half-destroyed controller to call.
    if (BRShapeWindow* window = m_window.data()) {
        platform::ResponderChain::detachController(window, this);
        window->setController(nullptr);
        delete window;
    }
}

void BRShapeWindowController::setParentWindow(QWidget* window)
{
    // A widget inside the window will do, but m_anchorFrame is read in the coordinates of the
    // top-level window found here, not in those of the widget passed in.
    m_parentWindow = window ? window->window() : nullptr;
}

void BRShapeWindowController::setViewController(std::shared_ptr<BRShapeWindowViewController> controller)
{
    // Unlinking before linking also keeps a repeated call with the same controller correct: its
    // back pointer is cleared, then set again.
    if (m_viewController) m_viewController->m_windowController = nullptr;
    m_viewController = std::move(controller);
    if (m_viewController) m_viewController->m_windowController = this;
}

Size BRShapeWindowController::contentViewSize() const
{
    QWidget* view = m_viewController ? m_viewController->view() : nullptr;
    if (!view) return {};
    // WA_Resized is set once a widget was given a size explicitly; until then its current size
    // means nothing and the hint is used.
    const QSize size = view->testAttribute(Qt::WA_Resized) ? view->size() : view->sizeHint();
    return {double(size.width()), double(size.height())};
}

double BRShapeWindowController::parentContentHeight() const
{
    return m_parentWindow ? m_parentWindow->height() : 0.0;
}

BRShapeWindowPlacement BRShapeWindowController::placement() const
{
    // After showing, the frozen copy answers, so later changes to the anchor, style or parent size
    // do not move the geometry.
    if (m_placementAtShow) return *m_placementAtShow;
    BRShapeWindowPlacement p;
    if (m_parentWindow) {
        // Widget coordinates (y down) to content coordinates (y up).
        const double h = parentContentHeight();
        // QRectF::bottom() is y + height. In a parent 600 high, an anchor at y 100 with height 20
        // has its bottom at 120 and gets y = 480, spanning 480 to 500 measured upwards.
        p.anchorFrame = {m_anchorFrame.x(), h - m_anchorFrame.bottom(), m_anchorFrame.width(), m_anchorFrame.height()};
        p.boundary = {0, 0, double(m_parentWindow->width()), h};
    }
    p.contentSize = contentViewSize();
    p.anchorMode = m_style.anchorMode;
    p.centerTip = m_centerTip;
    p.preferredEdge = m_preferredAnchorEdge;
    return p;
}

void BRShapeWindowController::setupWindow()
{
    m_window->setParent(m_parentWindow);
    // A child hidden explicitly is not shown along with its parent, so the bubble stays invisible
    // until the zoom starts.
    m_window->hide();
    platform::ResponderChain::attachController(m_window, this);
}

bool BRShapeWindowController::orderFrontWindow()
{
    if (!m_parentWindow) {
        BR_LOG("A popover without a parent window is not shown");
        return false;
    }
    // m_shown survives the close, so a second call returns false even then. m_window is null if
    // its Qt parent destroyed it.
    if (m_shown || !m_window) return false;
    m_shown = true;
    QWidget* view = m_viewController ? m_viewController->view() : nullptr;
    setupWindow();

    // Kept: the bubble is drawn around this anchor however the window is resized afterwards.
    m_placementAtShow = placement();
    const BRShapeWindowPlacement& p = *m_placementAtShow;
    const BRShapeWindowPlacement::Target target = p.target();
    // The side actually used, which need not be the preferred one; anchorScreenFrame and
    // windowAnchorSize depend on it.
    m_anchorEdge = target.edge;
    m_window->setAnchorEdge(target.edge);
    const Size content = p.contentSize;
    const platform::Point origin = p.clientViewOrigin(target.edge);
    m_window->setClientView(view, {origin.x, origin.y, content.width, content.height});

    // Read before the reveal can move the focus. A widget in another window is not remembered, and
    // the parent window itself then takes the focus on closing.
    QWidget* focus = QApplication::focusWidget();
    m_focusBeforeShowing = (focus && focus->window() == m_parentWindow) ? focus : nullptr;
    // shared_from_this throws unless a shared_ptr already owns the controller. The self-reference
    // is a cycle that the end of the close has to break.
    if (m_autoreleasesWhenClosed) m_selfRetain = shared_from_this();
    m_window->showWindowUsingZoominFromFrame(p.zoomStartFrame(target.edge), target.frame);
    return true;
}

void BRShapeWindowController::closeWindowAndMakeParentKey(bool makeParentKey)
{
    // The first request decides, its makeParentKey included: a loss of key during the fade, which
    // asks for false, cannot overrule an earlier true.
    if (m_controllerIsClosing) return;
    m_controllerIsClosing = true;
    m_closesWhenLoosingKey = false;
    m_makeParentKeyWhenClosed = makeParentKey;
    if (m_viewController) m_viewController->disconnectObject();
    if (m_window) m_window->hideWindowUsingFadeOut();
}

void BRShapeWindowController::shapeWindowDidFinishCloseAnimation(BRShapeWindow& window)
{
    // Stays alive through this call even when the delegate drops its reference.
    const std::shared_ptr<BRShapeWindowController> keep = std::exchange(m_selfRetain, nullptr);
    // Sampled before orderOut, since hiding a widget takes the focus away from it and its
    // children.
    const bool focusInside = window.isAncestorOf(QApplication::focusWidget()) || window.hasFocus();
    window.orderOut();
    // The window is still running the callback that led here, so it is destroyed later from the
    // event loop.
    window.deleteLater();
    if (m_parentWindow) {
        if (m_makeParentKeyWhenClosed) {
            m_parentWindow->activateWindow();
            if (m_focusBeforeShowing) m_focusBeforeShowing->setFocus(Qt::OtherFocusReason);
            else m_parentWindow->setFocus(Qt::OtherFocusReason);
        } else if (focusInside) {
            // Nothing of the window's content takes the focus back.
            m_parentWindow->setFocus(Qt::OtherFocusReason);
        }
    }
    // Nothing here touches the controller after this call. Without autoreleasesWhenClosed, keep is
    // empty and the delegate may destroy the controller inside it.
    if (m_delegate) m_delegate->shapeWindowControllerWindowDidClose(*this);
}

void BRShapeWindowController::closeImmediatelyAndDoNotNotify()
{
    // Cleared first so that nothing set off by the teardown reaches the delegate. The
    // self-reference goes last, because dropping it can destroy this controller.
    m_delegate = nullptr;
    m_controllerIsClosing = true;
    if (BRShapeWindow* window = m_window.data()) {
        window->orderOut();
        window->deleteLater();
    }
    // A self-reference kept for the close would never be dropped otherwise.
    m_selfRetain.reset();
}

void BRShapeWindowController::willCloseAndRemoveDelegate()
{
    // The member is emptied before the call, so the later close notification finds no delegate and
    // a second call here does nothing.
    BRShapeWindowControllerDelegate* delegate = std::exchange(m_delegate, nullptr);
    if (delegate) delegate->shapeWindowControllerWindowWillCloseOutOfOrder(*this);
}

void BRShapeWindowController::windowDidResignKey()
{
    if (m_window && m_window->orderFrontAnimationComplete() && m_closesWhenLoosingKey) closeWindowAndMakeParentKey(false);
}

void BRShapeWindowController::cancelOperation()
{
    if (!m_shouldCloseWithCancelOperation) return;
    if (m_viewController) m_viewController->cancelEdits();
    closeWindowAndMakeParentKey(false);
}

bool BRShapeWindowController::wantsBackgroundViewColorizationWithTopView(QWidget*&, platform::Color&)
{
    return false;
}

void BRShapeWindowController::drawExtraContentViewBackgroundAtRect(platform::GraphicsContext& context, const Rect&,
                                                                   const platform::BezierPath&)
{
    if (m_anchorImage.isNull() || !m_window) return;
    const Rect a = m_window->backgroundView()->anchorFrame();
    const double dpr = m_anchorImage.devicePixelRatio();
    // Pixels are divided by the device pixel ratio to get points: an image 40 pixels wide at ratio
    // 2 covers 20. The anchor's origin is cut to whole points before the offset is added, so 12.7
    // with offset 3 gives 15.
    context.drawImage(m_anchorImage,
                      {std::trunc(a.minX()) + m_anchorImageOffset.width, std::trunc(a.minY()) + 1 + m_anchorImageOffset.height,
                       m_anchorImage.width() / dpr, m_anchorImage.height() / dpr},
                      1.0);
}

// ---------------------------------------------------------------------------------------------
// Scope-bar accessory

BRScopeBarAccessoryWindowController::BRScopeBarAccessoryWindowController(
    std::shared_ptr<BRScopeBarButton> button, std::shared_ptr<BRShapeWindowViewController> viewController,
    QWidget* parentWindow, const QRectF& anchorFrame)
    : BRShapeWindowController(parentWindow, anchorFrame), m_button(std::move(button))
{
    setViewController(std::move(viewController));
    setPreferredAnchorEdge(BRRectEdge::MaxY);
}

void BRScopeBarAccessoryWindowController::drawExtraContentViewBackgroundAtRect(platform::GraphicsContext& context,
                                                                               const Rect&, const platform::BezierPath&)
{
    // The base is not called, so an anchor image set on this controller is not drawn.
    if (!m_button || !shapeWindow()) return;
    const Rect a = shapeWindow()->backgroundView()->anchorFrame();
    m_button->drawInRect(context, a.insetBy(1, 1).offsetBy(-0.5, 0.5 + 1.0), 1.0, true);
}
