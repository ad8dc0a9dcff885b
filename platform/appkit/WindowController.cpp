#include "platform/appkit/WindowController.h"

#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/files/UserDefaults.h"

#include <QCoreApplication>

namespace platform {

WindowController::~WindowController()
{
    // A controller released by work the event loop never ran goes while the application object
    // clears its queue (under its lock): the process ends, and the window is left to it.
    if (!m_window || QCoreApplication::closingDown()) return;
    QObject::disconnect(m_closeConnection);
    m_window->setShouldCloseHandler({});
    ResponderChain::detachController(m_window, this);
    m_window->hide();
    m_window->deleteLater();
}

Window* WindowController::window()
{
    if (!m_window) {
        loadWindow();
        if (m_window) windowDidLoad();
    }
    return m_window;
}

void WindowController::setWindow(Window* window)
{
    if (m_window) {
        QObject::disconnect(m_closeConnection);
        ResponderChain::detachController(m_window, this);
    }
    m_window = window;
    if (!window) return;
    ResponderChain::attachController(window, this);
    window->setShouldCloseHandler([this] { return m_closingWithoutAsking || windowShouldClose(); });
    m_closeConnection = QObject::connect(window, &Window::willClose, [this] {
        saveFrame();
        windowWillClose();
        if (m_document) m_document->windowControllerDidClose(*this);
    });
    restoreFrame();
}

void WindowController::showWindow()
{
    Window* w = window();
    if (!w) return;
    const bool placing = !w->isVisible();
    if (placing) keepWindowInsideScreen(*w);
    w->show();
    // Shown, the window has its title bar and borders, which may reach past the screen's edge.
    if (placing) keepWindowInsideScreen(*w);
    w->raise();
    w->activateWindow();
}

void WindowController::close()
{
    if (m_window) m_window->close();
}

void WindowController::closeWindowWithoutAsking()
{
    if (!m_window) return;
    m_closingWithoutAsking = true;
    m_window->close();
    m_closingWithoutAsking = false;
}

void WindowController::setDocument(WindowControllerOwner* document)
{
    m_document = document;
    setNextResponder(document);
}

bool WindowController::windowShouldClose()
{
    return !m_document || m_document->windowControllerShouldClose(*this);
}

void WindowController::setWindowFrameAutosaveName(const QString& name)
{
    if (name == m_frameName) return;
    saveFrame();
    m_frameName = name;
    restoreFrame();
}

void WindowController::saveFrame() const
{
    if (m_frameName.isEmpty() || !m_window) return;
    UserDefaults::standardUserDefaults().setObject(Value(m_window->saveGeometry()), frameDefaultsKey(m_frameName));
}

void WindowController::restoreFrame()
{
    if (m_frameName.isEmpty() || !m_window) return;
    const QByteArray geometry = UserDefaults::standardUserDefaults().dataForKey(frameDefaultsKey(m_frameName));
    if (geometry.isEmpty()) return;
    m_window->restoreGeometry(geometry);
    // Saved on another screen, or under other screen settings, it may lie partly outside this one.
    keepWindowInsideScreen(*m_window);
}

} // namespace platform
