#pragma once

#include <QStyledItemDelegate>

// A list or table cell that draws its text, and opens its editor, in the vertical middle of a
// cell taller than the text; a cell no taller than its text draws as the plain delegate does.
// Main thread only.
class BRVerticallyCenteredTextFieldCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text's rectangle in the cell: as high as the text, centred; the cell itself when it is
    // no taller.
    QRect drawingRectForBounds(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};
