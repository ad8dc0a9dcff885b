#include "platform/appkit/WindowController.h"

#include "platform/appkit/ResponderChain.h"

namespace platform {

WindowController::~WindowController()
{
    if (!m_window) return;
    QObject::disconnect(m_closeConnection);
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
    m_closeConnection = QObject::connect(window, &Window::willClose, [this] { windowWillClose(); });
}

void WindowController::showWindow()
{
    Window* w = window();
    if (!w) return;
    w->show();
    w->raise();
    w->activateWindow();
}

void WindowController::close()
{
    if (m_window) m_window->close();
}

} // namespace platform
