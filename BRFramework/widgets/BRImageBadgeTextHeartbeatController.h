#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class QAbstractItemView;

namespace platform {
class Timer;
}

// Turns the progress wheels of one column of a table or outline: while running, a 1/15 s timer
// advances the column's BRImageBadgeTextCell by one step and redraws the column, as long as the
// view's window is visible. The timer is a platform::Timer on the interface clock, driven by the
// main thread's event loop, so it keeps turning while a menu, a drag or a scroll runs its own
// nested loop. Closing the window stops it for good (the column is forgotten).
//
// Lifetimes: the view is not owned (watched; a deleted view is forgotten); the timer is owned and
// invalidated when the controller goes. Main thread only.
class BRImageBadgeTextHeartbeatController : public QObject {
    Q_OBJECT
public:
    static constexpr double kHeartbeatInterval = 1.0 / 15.0;

    BRImageBadgeTextHeartbeatController(QAbstractItemView* view, int column, QObject* parent = nullptr);
    ~BRImageBadgeTextHeartbeatController() override;

    // Nothing when already running.
    void startAnimation();
    // Stops the timer and draws once more.
    void stopAnimation();
    // One step, when the window is visible and the column's delegate is a badge cell.
    void animate();
    void windowWillClose();

    const std::shared_ptr<platform::Timer>& heartbeatTimer() const { return m_heartbeatTimer; }
    // Keeps the new timer and invalidates the old one.
    void setHeartbeatTimer(std::shared_ptr<platform::Timer> timer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopObservingWindow();

    QPointer<QAbstractItemView> m_view;
    int m_column;
    std::shared_ptr<platform::Timer> m_heartbeatTimer;
    QPointer<QWidget> m_observedWindow;
};
