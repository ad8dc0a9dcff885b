/*
 * Paints a group row in two layers: the style draws the item without its text, then the title is
 * drawn separately in drawingRectForBounds.
 */
#include "BRFramework/widgets/BRSidebarGroupHeaderCell.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

void BRSidebarGroupHeaderCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // Without this the style would draw the title too, and it would appear twice.
    opt.text.clear();
    // The row's background and selection as the style draws them; the title in the cell's own place.
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const QRectF area = drawingRectForBounds(titleRectForBounds(option.rect));
    // A row at most 20 points wide or 9 high has no room for a title and keeps only the style's
    // layer.
    if (area.width() <= 0 || area.height() <= 0) return;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const QString shown = QFontMetricsF(opt.font).elidedText(text, Qt::ElideRight, area.width());
    painter->drawText(area, Qt::AlignLeft | Qt::AlignTop, shown);
    painter->restore();
}
