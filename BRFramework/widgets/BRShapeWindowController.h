#pragma once

#include "BRFramework/controls/BRShapeWindowGeometry.h"
#include "BRFramework/widgets/BRShapeWindow.h"
#include "platform/appkit/Responder.h"
#include "platform/graphics/Color.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <memory>
#include <optional>

class BRScopeBarButton;
class BRShapeWindowController;
namespace platform {
class GraphicsContext;
}

// Told when a popover closes. Not owned by the controller.
class BRShapeWindowControllerDelegate {
public:
    virtual ~BRShapeWindowControllerDelegate() = default;
    // willCloseAndRemoveDelegate: a host closing the popover itself forgets it now.
    virtual void shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController& controller) = 0;
    // The close animation has ended and the window is gone.
    virtual void shapeWindowControllerWindowDidClose(BRShapeWindowController& controller) = 0;
};

// The content of a popover: owns its view (the popover's client view). Detail editors subclass it
// to unbind from their model object (disconnectObject) and to drop pending edits (cancelEdits).
// Main thread only.
class BRShapeWindowViewController {
public:
    explicit BRShapeWindowViewController(QWidget* view);
    virtual ~BRShapeWindowViewController();
    BRShapeWindowViewController(const BRShapeWindowViewController&) = delete;
    BRShapeWindowViewController& operator=(const BRShapeWindowViewController&) = delete;

    QWidget* view() const { return m_view; }
    BRShapeWindowController* windowController() const { return m_windowController; }

    // Called when closing begins.
    virtual void disconnectObject() {}
    virtual void cancelEdits() {}
    // Closes the popover and gives the focus back to the parent window.
    void disconnectAndClose();
    // Commits the field being edited (it loses the focus), then closes.
    void finishEditing();
    // Discards the edits, then closes.
    void cancelEditing();

private:
    friend class BRShapeWindowController;
    BRShapeWindowController* m_windowController = nullptr;
    QPointer<QWidget> m_view;
};

// Runs one popover inside a parent window: chooses the side of the anchor it opens on
// (BRShapeWindowPlacement), places the content view in the bubble, plays the reveal and the hide
// (BRShapeWindow) and tells its delegate when the popover has closed. Shown once; a new popover
// takes a new controller. Subclasses tint the band above a heading view and draw extras in the
// bubble.
//
// The anchor rectangle is given in the parent window's widget coordinates (y down, as
// QWidget::mapTo gives it); the popover keeps to the window's content rectangle.
//
// Closing: Escape (with shouldCloseWithCancelOperation, the default) runs the content's
// cancelEdits and closes; losing key status closes only once revealed and only with
// closesWhenLoosingKey (default false); finishEditing and cancelEditing close and give the focus
// back to where it was before the popover opened, Escape and loss of key do not. Closing is entered
// once; later requests are ignored. Closing the parent window closes the popover at once without
// telling anyone.
//
// Lifetimes: create with std::make_shared. The controller owns its window (which the parent window
// may destroy first) and its content controller; the delegate is not owned. With
// autoreleasesWhenClosed the controller keeps itself alive from orderFrontWindow until it closed.
// Main thread only.
class BRShapeWindowController : public std::enable_shared_from_this<BRShapeWindowController>,
                                public platform::Responder,
                                public BRShapeWindowDelegate {
public:
    BRShapeWindowController();
    BRShapeWindowController(QWidget* parentWindow, const QRectF& anchorFrame);
    ~BRShapeWindowController() override;

    BRShapeWindow* shapeWindow() const { return m_window; }
    QWidget* parentWindow() const { return m_parentWindow; }
    void setParentWindow(QWidget* window);
    QRectF anchorFrame() const { return m_anchorFrame; }
    void setAnchorFrame(const QRectF& frame) { m_anchorFrame = frame; }

    const std::shared_ptr<BRShapeWindowViewController>& viewController() const { return m_viewController; }
    void setViewController(std::shared_ptr<BRShapeWindowViewController> controller);
    BRShapeWindowControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(BRShapeWindowControllerDelegate* delegate) { m_delegate = delegate; }

    BRRectEdge preferredAnchorEdge() const { return m_preferredAnchorEdge; }
    void setPreferredAnchorEdge(BRRectEdge edge) { m_preferredAnchorEdge = edge; }
    BRRectEdge anchorEdge() const { return m_anchorEdge; }
    BRShapeAnchorMode anchorMode() const { return m_style.anchorMode; }
    void setAnchorMode(BRShapeAnchorMode mode) { m_style.anchorMode = mode; }
    void setRoundAnchorRadius(double radius) { m_style.roundAnchorRadius = radius; }
    void setDrawsRoundAnchorBorder(bool draws) { m_style.drawsRoundAnchorBorder = draws; }
    const BRShapeBubbleStyle& bubbleStyle() const override { return m_style; }
    bool centerTip() const { return m_centerTip; }
    void setCenterTip(bool centre) { m_centerTip = centre; }
    QImage anchorImage() const { return m_anchorImage; }
    void setAnchorImage(const QImage& image) { m_anchorImage = image; }
    platform::Size anchorImageOffset() const { return m_anchorImageOffset; }
    void setAnchorImageOffset(platform::Size offset) { m_anchorImageOffset = offset; }

    bool closesWhenLoosingKey() const { return m_closesWhenLoosingKey; }
    void setClosesWhenLoosingKey(bool closes) { m_closesWhenLoosingKey = closes; }
    bool shouldCloseWithCancelOperation() const { return m_shouldCloseWithCancelOperation; }
    void setShouldCloseWithCancelOperation(bool closes) { m_shouldCloseWithCancelOperation = closes; }
    bool autoreleasesWhenClosed() const { return m_autoreleasesWhenClosed; }
    void setAutoreleasesWhenClosed(bool releases) { m_autoreleasesWhenClosed = releases; }
    bool makeParentKeyWhenClosed() const { return m_makeParentKeyWhenClosed; }
    bool controllerIsClosing() const { return m_controllerIsClosing; }

    // Geometry in the parent window's content coordinates (y up); fixed once shown.
    platform::Size contentViewSize() const;
    BRShapeWindowPlacement placement() const;
    platform::Size windowAnchorSize() const { return placement().windowAnchorSize(m_anchorEdge); }
    platform::Rect anchorScreenFrameOnEdge(BRRectEdge edge) const { return placement().anchorFrameOnEdge(edge); }
    platform::Rect anchorScreenFrame() const override { return anchorScreenFrameOnEdge(m_anchorEdge); }

    // Shows the popover; false (logged) without a parent window or once shown.
    bool orderFrontWindow();

    void closeWindowAndMakeParentKey(bool makeParentKey);
    void closeImmediatelyAndDoNotNotify() override;
    void willCloseAndRemoveDelegate();
    void shapeWindowDidFinishCloseAnimation(BRShapeWindow& window) override;
    void windowDidResignKey() override;
    void cancelOperation() override;

    // Hooks of the bubble's drawing (y up, window coordinates). The base tints nothing.
    bool wantsBackgroundViewColorizationWithTopView(QWidget*& topView, platform::Color& color) override;
    // The base draws the anchor image at the anchor area's origin (1 pt up) plus its offset.
    void drawExtraContentViewBackgroundAtRect(platform::GraphicsContext& context, const platform::Rect& dirty,
                                              const platform::BezierPath& shapePath) override;

private:
    // Makes the window a hidden child of the parent window, with this controller on its responder chain.
    void setupWindow();
    double parentContentHeight() const;

    QPointer<BRShapeWindow> m_window;
    QPointer<QWidget> m_parentWindow;
    QRectF m_anchorFrame;
    std::shared_ptr<BRShapeWindowViewController> m_viewController;
    BRShapeWindowControllerDelegate* m_delegate = nullptr;
    BRRectEdge m_preferredAnchorEdge = BRRectEdge::MinY;
    BRRectEdge m_anchorEdge = BRRectEdge::MinY;
    BRShapeBubbleStyle m_style;
    bool m_centerTip = false;
    QImage m_anchorImage;
    platform::Size m_anchorImageOffset;
    bool m_closesWhenLoosingKey = false;
    bool m_shouldCloseWithCancelOperation = true;
    bool m_autoreleasesWhenClosed = false;
    bool m_makeParentKeyWhenClosed = false;
    bool m_controllerIsClosing = false;
    bool m_shown = false;
    QPointer<QWidget> m_focusBeforeShowing;
    std::optional<BRShapeWindowPlacement> m_placementAtShow;
    std::shared_ptr<BRShapeWindowController> m_selfRetain; // while open, with autoreleasesWhenClosed
};

// A popover opened from a scope-bar button: it opens above the button and redraws the button in
// its tab, so that the button reads as part of the popover.
class BRScopeBarAccessoryWindowController : public BRShapeWindowController {
public:
    // `anchorFrame`: the button's frame in the parent window's widget coordinates.
    BRScopeBarAccessoryWindowController(std::shared_ptr<BRScopeBarButton> button,
                                        std::shared_ptr<BRShapeWindowViewController> viewController,
                                        QWidget* parentWindow, const QRectF& anchorFrame);

    const std::shared_ptr<BRScopeBarButton>& button() const { return m_button; }
    void drawExtraContentViewBackgroundAtRect(platform::GraphicsContext& context, const platform::Rect& dirty,
                                              const platform::BezierPath& shapePath) override;

private:
    std::shared_ptr<BRScopeBarButton> m_button;
};
