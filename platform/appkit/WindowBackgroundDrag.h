#pragma once

#include <QPoint>
#include <QPointF>
#include <QPointer>

class QWidget;

namespace platform {

// Moves a window by a press and drag on its background. begin asks the window system to move the
// window (QWindow::startSystemMove), which then follows the pointer by itself; where it refuses
// (no window manager, as under Xvfb, or a platform without the request), the drag moves the
// window's frame by the pointer's offset from the press on each moveTo, until end.
//
// Positions are global (screen) coordinates. Main thread only; the window is watched, not owned.
class WindowBackgroundDrag {
public:
    // Starts at a press on widget (any widget of the window).
    void begin(QWidget* widget, QPointF globalPosition);
    void moveTo(QPointF globalPosition);
    void end() { m_window = nullptr; }
    // Whether this drag moves the window itself (the window system declined).
    bool isMovingFrame() const { return bool(m_window); }

private:
    QPointer<QWidget> m_window;
    QPointF m_pressPosition;
    QPoint m_startFrame;
};

} // namespace platform
