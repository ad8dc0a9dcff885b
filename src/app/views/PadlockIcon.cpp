/*
 * Paints a padlock into a transparent pixmap: the outlined shackle first, then the filled body
 * over its lower end.
 */
#include "src/app/views/PadlockIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon padlockIcon(bool locked, const QColor& color, qreal scale)
{
    QPixmap pixmap(QSize(16, 16) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6));
    painter.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(5, 8);
    shackle.lineTo(5, 5);
    shackle.arcTo(QRectF(5, 1.5, 6, 6), 180, -180);
    shackle.lineTo(11, locked ? 8 : 5.5);
    // Shifting the open shackle puts its short leg's end at (14, 4.5), clear of the body's top at
    // 7.5.
    if (!locked) shackle.translate(3, -1);
    painter.drawPath(shackle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(3, 7.5, 10, 7.5), 1.5, 1.5);
    return QIcon(pixmap);
}

