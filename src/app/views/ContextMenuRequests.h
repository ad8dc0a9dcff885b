#pragma once

#include "BRFramework/widgets/BRCollectionView.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/input/PopupMenu.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QObject>
#include <functional>
#include <memory>

// Hands a widget's context-menu requests (right click, the menu key) to a function with the
// request's position in the widget; the event goes no further. Install it on the widget that gets
// the requests (an item view's viewport) and remove it before the function's owner goes.
//
// The menus act on the selection, so a request made with the mouse first calls selectUnder with
// its position: the owner makes the item there the selection unless it is selected already (a
// multi-selection that holds it stays), as a click would, and leaves the selection as it is when
// no item is there. A request from the keyboard acts on the selection as it is.
class ContextMenuRequests : public QObject {
public:
    explicit ContextMenuRequests(std::function<void(QPoint)> show, std::function<void(QPoint)> selectUnder = {})
        : m_show(std::move(show)), m_selectUnder(std::move(selectUnder))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu) return false;
        const auto* request = static_cast<QContextMenuEvent*>(event);
        if (m_selectUnder && request->reason() == QContextMenuEvent::Mouse) m_selectUnder(request->pos());
        m_show(request->pos());
        return true;
    }

    // selectUnder for an item view: the row at position (viewport coordinates) becomes the
    // selection and the current row unless it is selected.
    static void selectRowUnder(QAbstractItemView& view, QPoint position)
    {
        const QModelIndex index = view.indexAt(position);
        QItemSelectionModel* selection = view.selectionModel();
        if (!index.isValid() || !selection || selection->isRowSelected(index.row(), index.parent())) return;
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Installed on a collection view: a request pops up menu() at its position through the view's
    // host, a mouse request first selecting the item under the pointer (BRCollectionViewController::
    // selectItemAtPoint). The caller keeps it and removes it from the view before the view goes.
    static std::unique_ptr<ContextMenuRequests> installOn(BRCollectionView& view,
                                                          std::function<platform::PopupMenuPtr()> menu)
    {
        auto requests = std::make_unique<ContextMenuRequests>(
            [&view, menu = std::move(menu)](QPoint at) {
                const platform::PopupMenuPtr shown = menu();
                view.controller().host().popUpMenu(*shown, hostPoint(view, at), std::nullopt);
            },
            [&view](QPoint at) { view.controller().selectItemAtPoint(hostPoint(view, at)); });
        view.installEventFilter(requests.get());
        return requests;
    }

    // A position in a layer host widget as a point of its root layer (y up).
    static platform::Point hostPoint(const QWidget& host, QPoint position)
    {
        return {double(position.x()), double(host.height() - position.y())};
    }

private:
    std::function<void(QPoint)> m_show;
    std::function<void(QPoint)> m_selectUnder;
};
