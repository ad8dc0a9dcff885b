#pragma once

// Numbered fixture tiles for the map pictures of tools/: a light square with its level, column and
// row written in it and a cross through the middle, tinted by level, as PNG bytes.

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>

inline QByteArray mapFixtureTile(long z, long x, long y)
{
    QImage image(256, 256, QImage::Format_ARGB32);
    const int shade = (x + y) % 2 ? 215 : 235;
    image.fill(z == 2 ? QColor(shade, shade, 255) : z == 3 ? QColor(shade, 255, shade) : QColor(255, shade, shade));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(90, 90, 90), 2));
    painter.drawRect(1, 1, 254, 254);
    painter.drawLine(0, 128, 256, 128);
    painter.drawLine(128, 0, 128, 256);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 256, 256), Qt::AlignCenter, QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

