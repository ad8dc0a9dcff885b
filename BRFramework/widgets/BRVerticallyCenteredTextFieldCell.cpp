/*
 * Measures a cell's word-wrapped text and places it in the vertical middle of the cell, for
 * drawing and editing alike. drawingRectForBounds works out the rectangle, and both paint and
 * updateEditorGeometry take theirs from it, so the editor opens over the drawn text. Nothing is
 * kept between calls.
 */
#include "BRFramework/widgets/BRVerticallyCenteredTextFieldCell.h"

#include <QApplication>
#include <QPainter>

QRect BRVerticallyCenteredTextFieldCell::drawingRectForBounds(const QStyleOptionViewItem& option,
                                                             const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The height of 100000 is only room to wrap in; the result is the height the text takes at the
    // cell's width.
    const int content = opt.fontMetrics.boundingRect(QRect(0, 0, opt.rect.width(), 100000), Qt::TextWordWrap,
                                                     opt.text).height();
    QRect rect = opt.rect;
    if (rect.height() > content) {
        // For text 17 high in a cell 40 high the excess is 23, so the top moves down 11 and the
        // odd pixel stays below. setTop leaves the bottom edge in place, so the height has to be
        // set after it.
        const int excess = rect.height() - content;
        rect.setTop(rect.top() + excess / 2);
        rect.setHeight(content);
    }
    return rect;
}

void BRVerticallyCenteredTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    const QRect textRect = drawingRectForBounds(option, index);
    if (textRect == option.rect) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // With its text taken out, the style draws the rest of the item, and the text follows by hand
    // in the centred rectangle.
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    // Word wrap has to match the measuring above, or the text would not fit the rectangle.
    painter->drawText(textRect, int(opt.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextWordWrap,
                      text);
    painter->restore();
}

void BRVerticallyCenteredTextFieldCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                             const QModelIndex& index) const
{
    // The editor opens where the text is drawn (the rectangle is centred once, here).
    QStyleOptionViewItem centred = option;
    centred.rect = drawingRectForBounds(option, index);
    QStyledItemDelegate::updateEditorGeometry(editor, centred, index);
}
