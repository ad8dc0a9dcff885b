/*
 * Filters key presses arriving at the window itself and offers each converted one to the responder
 * chain, before the window's own handlers see it.
 */
#include "platform/appkit/WindowKeyCommands.h"

#include "platform/appkit/ResponderChain.h"

#include <QEvent>
#include <QWidget>

namespace platform {

WindowKeyCommands::WindowKeyCommands(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

WindowKeyCommands* WindowKeyCommands::install(QWidget* window)
{
    // Direct children only, so the filter of a nested window is not mistaken for this one's.
    if (auto* existing = window->findChild<WindowKeyCommands*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new WindowKeyCommands(window);
}

bool WindowKeyCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress) return false;
    const std::optional<InputEvent> key = m_converter.convert(*event);
    // Returning false passes the key on to the window's own handling.
    if (!key || !ResponderChain::performKeyCommand(*key, ResponderChain::firstResponderWidget(m_window))) return false;
    event->accept();
    return true;
}

} // namespace platform
