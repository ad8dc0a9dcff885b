#include "platform/appkit/WindowBackgroundDrag.h"

#include <QWidget>
#include <QWindow>

namespace platform {

void WindowBackgroundDrag::begin(QWidget* widget, QPointF globalPosition)
{
    m_window = nullptr;
    if (!widget) return;
    QWidget* window = widget->window();
    if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove()) return;
    m_window = window;
    m_pressPosition = globalPosition;
    m_startFrame = window->pos();
}

void WindowBackgroundDrag::moveTo(QPointF globalPosition)
{
    if (!m_window) return;
    m_window->move(m_startFrame + (globalPosition - m_pressPosition).toPoint());
}

} // namespace platform
