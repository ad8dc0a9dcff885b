/*
 * Draws a template image at a wanted size and recolours it, both with one painter on a
 * premultiplied canvas.
 */
#include "BRFramework/NSImage+BRUtilities.h"

#include <QPainter>

QImage tintedImageFromTemplate(const QImage& templateImage, const std::optional<platform::Color>& color,
                               QSize targetSize)
{
    const QSize size = targetSize.isEmpty() ? templateImage.size() : targetSize;
    if (size.isEmpty()) return QImage();
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(QPoint(0, 0), size), templateImage);
    if (color) {
        // Source-atop weighs the colour by the alpha already drawn: transparent pixels stay
        // transparent, half-covered ones stay half covered.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(QRect(QPoint(0, 0), size), color->toQColor());
    }
    painter.end();
    return result;
}
