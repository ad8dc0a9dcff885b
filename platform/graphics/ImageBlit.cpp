#include "platform/graphics/ImageBlit.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

namespace platform {

void blitImage(QPainter& painter, QPoint topLeft, const QImage& image)
{
    QRect area(topLeft, image.size());
    if (painter.hasClipping()) area &= painter.clipBoundingRect().toAlignedRect();
    for (int y = area.top(); y <= area.bottom(); y += kRowsPerBlit) {
        const QRect band(area.left(), y, area.width(), std::min(kRowsPerBlit, area.bottom() + 1 - y));
        painter.drawImage(band, image, band.translated(-topLeft));
    }
}

} // namespace platform
