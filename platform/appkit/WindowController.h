#pragma once

#include "platform/appkit/Responder.h"
#include "platform/appkit/Window.h"

#include <QPointer>

namespace platform {

// Owns one window and stands behind it in the responder chain (attached to it, so that commands
// reach the controller after the window's widgets and before its nextResponder, the document).
//
// The window is made on first use: window() calls loadWindow, where subclasses make it
// (setWindow), then windowDidLoad. windowWillClose runs when the window accepted a close.
//
// Lifetimes: the controller owns its window and deletes it when it goes, later (deleteLater, after
// hiding it), so that a controller may be released from a handler of its own window's widgets.
// A window deleted by others first (the parent of an attached sheet) is simply gone. Main thread
// only.
class WindowController : public Responder {
public:
    WindowController() = default;
    ~WindowController() override;

    // The window, loaded first when there is none yet (null when loadWindow made none).
    Window* window();
    bool isWindowLoaded() const { return bool(m_window); }
    // Takes ownership of window (a window without parent) and attaches this controller to it.
    void setWindow(Window* window);

    // Shows the window in front and makes it key.
    void showWindow();
    // Closes the window as a click on its close button would.
    void close();

protected:
    virtual void loadWindow() {}
    virtual void windowDidLoad() {}
    virtual void windowWillClose() {}

private:
    QPointer<Window> m_window;
    QMetaObject::Connection m_closeConnection;
};

} // namespace platform
