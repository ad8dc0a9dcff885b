#pragma once

#include <QContextMenuEvent>
#include <QObject>
#include <functional>

// Hands a widget's context-menu requests (right click, the menu key) to a function with the
// request's position in the widget; the event goes no further. Install it on the widget that gets
// the requests (an item view's viewport) and remove it before the function's owner goes.
class ContextMenuRequests : public QObject {
public:
    explicit ContextMenuRequests(std::function<void(QPoint)> show) : m_show(std::move(show)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu) return false;
        m_show(static_cast<QContextMenuEvent*>(event)->pos());
        return true;
    }

private:
    std::function<void(QPoint)> m_show;
};
