/*
 * Tracks one press until it becomes a move: m_window is set by begin and cleared by end or once
 * the window system takes over, and while it is null moveTo does nothing.
 */
#include "platform/appkit/WindowBackgroundDrag.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

namespace platform {

WindowBackgroundDrag::WindowBackgroundDrag(SystemMove systemMove) : m_systemMove(std::move(systemMove)) {}

bool WindowBackgroundDrag::startSystemMove(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    return handle && handle->startSystemMove();
}

void WindowBackgroundDrag::begin(QWidget* widget, QPointF globalPosition)
{
    m_window = widget ? widget->window() : nullptr;
    m_movingFrame = false;
    m_pressPosition = globalPosition;
}

void WindowBackgroundDrag::moveTo(QPointF globalPosition)
{
    if (!m_window) return;
    if (!m_movingFrame) {
        if ((globalPosition - m_pressPosition).manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
            return;
        if (m_systemMove && m_systemMove(m_window)) {
            m_window = nullptr; // the window system follows the pointer from here
            return;
        }
        // Set after a refusal, so later moves neither test the distance nor ask again.
        m_movingFrame = true;
        m_startFrame = m_window->pos();
    }
    // Measured from the press, so rounding never accumulates: frame (20, 30), press (100, 100),
    // pointer (112, 95) gives (32, 25).
    m_window->move(m_startFrame + (globalPosition - m_pressPosition).toPoint());
}

} // namespace platform
