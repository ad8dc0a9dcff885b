#pragma once

#include <QRectF>
#include <QStyledItemDelegate>

// The cell of a group row of the sidebar outline: the title drawn 10 points in and 9 points down
// from the row's top-left, inside a rectangle 20 points narrower and 9 points lower than the row.
// Its drawing writes no log line. Main thread only.
class BRSidebarGroupHeaderCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRectF titleRectForBounds(const QRectF& bounds) { return bounds; }
    static QRectF drawingRectForBounds(const QRectF& bounds)
    {
        return QRectF(bounds.x() + 10, bounds.y() + 9, bounds.width() - 20, bounds.height() - 9);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
