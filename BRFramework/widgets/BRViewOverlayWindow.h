#pragma once

#include "platform/appkit/OverlayHost.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>

class BRValueAnimation;
class BRViewOverlayWindow;

// Told when a slide of an overlay ends; each notice does nothing unless overridden. Not owned.
class BRViewOverlayWindowDelegate {
public:
    virtual ~BRViewOverlayWindowDelegate() = default;
    virtual void viewOverlayWindowDidFinishOrderInAnimation(BRViewOverlayWindow&) {}
    // Hiding the overlay after it slid out is the delegate's task.
    virtual void viewOverlayWindowDidFinishOrderOutAnimation(BRViewOverlayWindow&) {}
};

// A borderless panel that slides in over a part of its parent window and out again, drawn inside
// the window as an overlay panel (platform::OverlayHost) rather than as a window of its own. Frames
// are in the parent window's widget coordinates (y down).
//
// slideInFromFrame places it at the start frame, raises it, makes it key and moves it to the target
// frame over 0.5 s (ease in-out); at the end the first widget inside that takes the focus by Tab
// gets it and the delegate is told. slideOutToFrame moves it over 0.5 s (ease in) and tells the
// delegate. Slides run on BRValueAnimation (the interface clock); a new slide replaces a running one.
//
// Escape inside it while the parent window is full screen leaves full screen and is taken; over a
// windowed parent it goes on to the focused widget as usual. The panel hides when its window
// closes. Main thread only; the parent window owns the panel (a child widget).
class BRViewOverlayWindow : public QWidget, public platform::OverlayPanel {
    Q_OBJECT
public:
    static constexpr double kSlideDuration = 0.5;

    explicit BRViewOverlayWindow(QWidget* parentWindow);
    ~BRViewOverlayWindow() override;

    BRViewOverlayWindowDelegate* delegate() const { return m_delegate; }
    void setDelegate(BRViewOverlayWindowDelegate* delegate) { m_delegate = delegate; }

    // Shows it at frame at once, raised and key, the focus on its first key view.
    void showWindowAtTargetFrame(const QRect& frame);
    void slideInFromFrame(const QRect& start, const QRect& target);
    void slideOutToFrame(const QRect& frame);
    bool isSliding() const { return bool(m_slide); }
    // Forwarded to the parent window.
    void toggleFullScreen();

    QWidget* overlayWidget() override { return this; }
    void overlayDidResignKey() override {}
    bool overlayCancelOperation() override;
    void overlayWindowWillClose() override { hide(); }

private:
    class Slide;
    void slide(const QRect& from, const QRect& to, int curve, bool in);
    void selectFirstKeyView();

    QPointer<QWidget> m_parentWindow;
    // The parent window's host, which may go first when the window is destroyed.
    QPointer<platform::OverlayHost> m_host;
    BRViewOverlayWindowDelegate* m_delegate = nullptr;
    std::shared_ptr<BRValueAnimation> m_slide;
};
