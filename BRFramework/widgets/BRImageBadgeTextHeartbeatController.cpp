/*
 * Turns progress wheels from a repeating timer: starting hooks the view's window and schedules the
 * timer, and each tick moves the column's shared delegate cell one step and invalidates that
 * column. The timer pointer itself is the running state, non-null from start to stop. Stopping,
 * closing the window and destruction all drop the window filter and the timer together.
 */
#include "BRFramework/widgets/BRImageBadgeTextHeartbeatController.h"

#include "BRFramework/widgets/BRImageBadgeTextCell.h"
#include "platform/foundation/dispatch/Timer.h"

#include <QEvent>
#include <QTableView>
#include <QTreeView>

BRImageBadgeTextHeartbeatController::BRImageBadgeTextHeartbeatController(QAbstractItemView* view, int column,
                                                                         QObject* parent)
    : QObject(parent), m_view(view), m_column(column)
{
}

BRImageBadgeTextHeartbeatController::~BRImageBadgeTextHeartbeatController()
{
    stopObservingWindow();
    // The timer's callback captures this, so it has to be invalidated before the members go.
    setHeartbeatTimer(nullptr);
}

void BRImageBadgeTextHeartbeatController::setHeartbeatTimer(std::shared_ptr<platform::Timer> timer)
{
    // The new timer is stored before the old one is invalidated, and passing the timer already
    // held leaves it running.
    std::shared_ptr<platform::Timer> old = std::exchange(m_heartbeatTimer, std::move(timer));
    if (old && old != m_heartbeatTimer) old->invalidate();
}

void BRImageBadgeTextHeartbeatController::startAnimation()
{
    if (m_heartbeatTimer || !m_view) return;
    m_observedWindow = m_view->window();
    m_observedWindow->installEventFilter(this);
    setHeartbeatTimer(platform::Timer::scheduledTimer(kHeartbeatInterval, true, [this] { animate(); }));
}

void BRImageBadgeTextHeartbeatController::stopAnimation()
{
    stopObservingWindow();
    setHeartbeatTimer(nullptr);
    animate();
}

void BRImageBadgeTextHeartbeatController::animate()
{
    if (!m_view || !m_view->window()->isVisible()) return;
    QAbstractItemDelegate* delegate = m_view->itemDelegateForColumn(m_column);
    // A column without a delegate of its own falls back to the view's general one; any other
    // delegate class ends the tick here.
    auto* cell = qobject_cast<BRImageBadgeTextCell*>(delegate ? delegate : m_view->itemDelegate());
    if (!cell) return;
    cell->nextProgressStep();
    // Every row shares the phase: the whole column is drawn again.
    QWidget* viewport = m_view->viewport();
    if (auto* table = qobject_cast<QTableView*>(m_view.data()))
        viewport->update(table->columnViewportPosition(m_column), 0, table->columnWidth(m_column), viewport->height());
    else if (auto* tree = qobject_cast<QTreeView*>(m_view.data()))
        viewport->update(tree->columnViewportPosition(m_column), 0, tree->columnWidth(m_column), viewport->height());
    else
        viewport->update();
}

void BRImageBadgeTextHeartbeatController::windowWillClose()
{
    stopObservingWindow();
    setHeartbeatTimer(nullptr);
    // With the view forgotten, a later startAnimation returns at its first check.
    m_view = nullptr;
}

void BRImageBadgeTextHeartbeatController::stopObservingWindow()
{
    if (m_observedWindow) m_observedWindow->removeEventFilter(this);
    m_observedWindow = nullptr;
}

bool BRImageBadgeTextHeartbeatController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_observedWindow && event->type() == QEvent::Close) windowWillClose();
    // False lets the window go on to handle the event itself, Close included.
    return false;
}
