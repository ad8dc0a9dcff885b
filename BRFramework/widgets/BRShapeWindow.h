#pragma once

#include "BRFramework/controls/BRShapeWindowGeometry.h"
#include "platform/appkit/OverlayHost.h"
#include "platform/layerhost/LayerHostWidget.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class BRShapeWindow;
class QGraphicsOpacityEffect;
namespace platform {
class FrameAnimation;
class GraphicsContext;
}

// What a shape window asks of the controller that owns it (BRShapeWindowController).
class BRShapeWindowDelegate {
public:
    virtual ~BRShapeWindowDelegate() = default;
    // The anchor area in parent content coordinates (y up).
    virtual platform::Rect anchorScreenFrame() const = 0;
    virtual const BRShapeBubbleStyle& bubbleStyle() const = 0;
    // Drawing hooks of the bubble (window coordinates, y up).
    virtual bool wantsBackgroundViewColorizationWithTopView(QWidget*& topView, platform::Color& color) = 0;
    virtual void drawExtraContentViewBackgroundAtRect(platform::GraphicsContext& context, const platform::Rect& dirty,
                                                      const platform::BezierPath& shapePath) = 0;
    // The hide animation has ended.
    virtual void shapeWindowDidFinishCloseAnimation(BRShapeWindow& window) = 0;
    // From the overlay host: key status lost, Escape, the parent window closing.
    virtual void windowDidResignKey() = 0;
    virtual void cancelOperation() = 0;
    virtual void closeImmediatelyAndDoNotNotify() = 0;
};

// The bubble of a popover: a layer tree whose one drawn layer fills the bubble outline
// (BRShapeBubblePath for the window's size and its controller's anchor area) in the popover
// colour, lets the controller tint a band above a heading view and draw extras (a redrawn
// scope-bar button, an anchor image). The window's zoom is a transform of that layer and its fade
// the layer's opacity. Takes no focus. Main thread only.
class BRShapeWindowContentView : public platform::LayerHostWidget, private platform::LayerDrawingDelegate {
    Q_OBJECT
public:
    explicit BRShapeWindowContentView(BRShapeWindow& window);
    ~BRShapeWindowContentView() override;

    BRShapeWindowDelegate* controller() const;
    // The anchor area in this view's coordinates (y up, the window's bottom-left at 0, 0); the zero
    // rectangle without a controller.
    platform::Rect anchorFrame() const;
    platform::BezierPath shapePathWithBounds(const platform::Rect& bounds) const;
    // The bubble for the window's full size.
    platform::BezierPath shapePath() const;
    // The bubble for (0, 0, size), white on transparent, at one pixel per point.
    QImage shapeMaskImageWithSize(const platform::Size& size) const;
    // Draws the bubble again (its colour band or extras changed).
    void setNeedsDisplay();
    const platform::LayerPtr& bubbleLayer() const { return m_bubble; }

private:
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;
    std::optional<platform::BasicAnimationPtr> actionForLayer(platform::Layer&, const QString&) override;

    BRShapeWindow& m_window;
    platform::LayerPtr m_bubble;
};

// A popover drawn inside its parent window (an OverlayPanel of the window's OverlayHost): a
// transparent child widget at the popover's frame holding the bubble (BRShapeWindowContentView)
// and, above it, the clip container that holds the client view. The mouse reaches the widget only
// inside the bubble once revealed.
//
// Frames are in the parent window's content coordinates, y up (BRShapeWindowGeometry). The
// animations run on the interface clock: the zoom-in of BRShapeRevealSteps (the window grows from a
// start frame and fades in while the clip container uncovers the client view from its bottom-left
// corner), a fade-in, a fade-out and a zoom-out. Hiding sets windowHasBeenHidden, which cancels the
// steps of a reveal still to come; the step running then completes, and its finishing logs
// "Canceling window animation step 3" instead of finishing. When a hide ends, the controller is
// told (shapeWindowDidFinishCloseAnimation).
//
// Lifetimes: the controller owns the window; the window knows it by a plain pointer that the
// controller clears before letting go. The client view belongs to its view controller: the window
// gives it back (unparented) when it dies. The parent window may destroy this widget; the
// controller holds it by a QPointer. Animations hold it weakly. Main thread only.
class BRShapeWindow : public QWidget, public platform::OverlayPanel {
    Q_OBJECT
public:
    BRShapeWindow();
    ~BRShapeWindow() override;

    BRShapeWindowDelegate* controller() const { return m_controller; }
    void setController(BRShapeWindowDelegate* controller) { m_controller = controller; }
    BRRectEdge anchorEdge() const { return m_anchorEdge; }
    void setAnchorEdge(BRRectEdge edge) { m_anchorEdge = edge; }
    bool closeWhenResigningKey() const { return m_closeWhenResigningKey; }
    void setCloseWhenResigningKey(bool close) { m_closeWhenResigningKey = close; }
    bool orderFrontAnimationComplete() const { return m_orderFrontAnimationComplete; }
    bool windowHasBeenHidden() const { return m_windowHasBeenHidden; }

    BRShapeWindowContentView* backgroundView() const { return m_contentView; }
    QWidget* clipView() const { return m_clip; }
    QWidget* clientView() const { return m_client; }
    // Puts the client view into the clip container at `frame` (window coordinates, y up).
    void setClientView(QWidget* view, const platform::Rect& frame);

    // Where the window stands now and where it is going, in parent content coordinates (y up).
    platform::Rect frame() const { return m_frame; }
    platform::Rect targetFrame() const { return m_target; }
    // The clip container's frame in window coordinates (y up).
    platform::Rect clipFrame() const { return m_clipFrame; }
    // The window's opacity: the reveal's times the hide's.
    double alphaValue() const { return m_revealAlpha * m_hideAlpha; }

    // Hides the window and takes it out of its window's overlay host.
    void orderOut();
    // Shows one frame of an animation: the window at `frame` (parent content coordinates) with the
    // clip container at `clipFrame` (window coordinates), within the target frame.
    void displayFrame(const platform::Rect& frame, const platform::Rect& clipFrame);

    void showWindowUsingZoominFromFrame(const platform::Rect& from, const platform::Rect& target);
    void showWindowUsingFadeInWithTargetFrame(const platform::Rect& target);
    void hideWindowUsingFadeOut();
    void hideWindowUsingZoomoutToFrame(const platform::Rect& to);

    // OverlayPanel
    QWidget* overlayWidget() override { return this; }
    void overlayDidResignKey() override;
    bool overlayCancelOperation() override;
    void overlayWindowWillClose() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Step;
    class StepAnimation;
    void runStep(const Step& step, std::function<void()> completion);
    void finalizeWindowRevealAnimation();
    void becomeKeyAndOrderFront();
    void focusFirstKeyView();
    void didFinishHiding();
    // Places the widget, the bubble's transform and opacity, and the clip container from the
    // current values.
    void apply();
    double parentHeight() const;

    BRShapeWindowDelegate* m_controller = nullptr;
    BRRectEdge m_anchorEdge = BRRectEdge::MinY;
    bool m_closeWhenResigningKey = false;
    bool m_orderFrontAnimationComplete = false;
    bool m_windowHasBeenHidden = false;

    BRShapeWindowContentView* m_contentView;
    QWidget* m_clip;
    QPointer<QWidget> m_client;
    QGraphicsOpacityEffect* m_clipOpacity = nullptr;
    // The parent's height when shown: the window keeps its place from the parent's top-left corner
    // as Qt children do, however the parent is resized afterwards.
    double m_parentHeight = 0.0;
    platform::Rect m_frame;
    platform::Rect m_target;
    platform::Rect m_clipFrame;
    platform::Rect m_clientFrame;
    double m_revealAlpha = 1.0;
    double m_hideAlpha = 1.0;
    bool m_clientHidden = false;
    bool m_frameTakenByHide = false; // a zoom-out moves the frame; a reveal step still running does not
    QPointer<platform::OverlayHost> m_host;
    std::shared_ptr<platform::FrameAnimation> m_revealAnimation;
    std::shared_ptr<platform::FrameAnimation> m_hideAnimation;
};
