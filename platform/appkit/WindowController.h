#pragma once

#include "platform/appkit/Responder.h"
#include "platform/appkit/Window.h"

#include <QPointer>

namespace platform {

class WindowController;

// What a window controller asks of the document it belongs to (Document implements it); the
// document follows its window controllers in the responder chain.
class WindowControllerOwner : public Responder {
public:
    // Whether the controller's window may close now (a window that closes the document starts the
    // close check and stays open until it allowed).
    virtual bool windowControllerShouldClose(WindowController& controller) = 0;
    // The controller's window closed.
    virtual void windowControllerDidClose(WindowController& controller) = 0;
};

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
    // Closes the window without asking windowShouldClose (the document closing its windows).
    void closeWindowWithoutAsking();

    // The document shown (set by Document::addWindowController; not owned). The document follows
    // this controller in the responder chain.
    WindowControllerOwner* document() const { return m_document; }
    void setDocument(WindowControllerOwner* document);
    // Whether closing this window closes the document even while it has other windows.
    bool shouldCloseDocument() const { return m_shouldCloseDocument; }
    void setShouldCloseDocument(bool close) { m_shouldCloseDocument = close; }

    // The window's frame is kept in the user defaults under "NSWindow Frame <name>": read when the
    // name is set (or the window loads), written when the window closes and when the name changes.
    QString windowFrameAutosaveName() const { return m_frameName; }
    void setWindowFrameAutosaveName(const QString& name);
    // Whether a new window of this controller is placed below and right of the previous one.
    bool shouldCascadeWindows() const { return m_cascade; }
    void setShouldCascadeWindows(bool cascade) { m_cascade = cascade; }
    static QString frameDefaultsKey(const QString& name) { return QStringLiteral("NSWindow Frame ") + name; }

protected:
    virtual void loadWindow() {}
    virtual void windowDidLoad() {}
    virtual void windowWillClose() {}
    // Asked before the window closes; the default asks the document (Document::windowControllerShouldClose).
    virtual bool windowShouldClose();

private:
    void saveFrame() const;
    void restoreFrame();

    QPointer<Window> m_window;
    QMetaObject::Connection m_closeConnection;
    WindowControllerOwner* m_document = nullptr;
    bool m_shouldCloseDocument = false;
    bool m_closingWithoutAsking = false;
    bool m_cascade = true;
    QString m_frameName;
};

} // namespace platform
