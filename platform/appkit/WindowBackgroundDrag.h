#pragma once

#include <QPoint>
#include <QPointF>
#include <QPointer>

#include <functional>

class QWidget;

namespace platform {

// Moves a window by a press and drag on its background. Once the pointer has moved the system's
// drag distance from the press, the drag asks the window system to move the window
// (QWindow::startSystemMove), which then follows the pointer by itself; where it refuses (no window
// manager, as under Xvfb, or a platform without the request), the drag moves the window's frame by
// the pointer's offset from the press on each moveTo, until end. A click that does not move asks
// nothing: a window manager asked at the press takes the pointer and the keyboard for its move
// until the next click, and the keys typed after the click (Ctrl+Z) reach it instead of the window.
//
// Positions are global (screen) coordinates. Main thread only; the window is watched, not owned.
class WindowBackgroundDrag {
public:
    // How the window system is asked to move a window; true when it took the move. Tests replace it.
    using SystemMove = std::function<bool(QWidget* window)>;
    explicit WindowBackgroundDrag(SystemMove systemMove = startSystemMove);

    // Starts at a press on widget (any widget of the window).
    void begin(QWidget* widget, QPointF globalPosition);
    void moveTo(QPointF globalPosition);
    void end() { m_window = nullptr; }
    // Whether this drag moves the window itself (the window system declined).
    bool isMovingFrame() const { return bool(m_window) && m_movingFrame; }

    static bool startSystemMove(QWidget* window);

private:
    SystemMove m_systemMove;
    QPointer<QWidget> m_window; // the window pressed on, until the drag ends or the system moves it
    bool m_movingFrame = false;
    QPointF m_pressPosition;
    QPoint m_startFrame;
};

} // namespace platform
